#pragma once
// Keeps the slid-in panel beneath the desktop's notifications on X11. The panel bypasses the window
// manager (so that it can park beyond the screen's edge) and is raised above every window as it comes
// in; a notification bubble up at that moment, or one the window manager stacks below the panel
// later, would be hidden behind it. While following, the panel is put right below the lowest
// notification window each time one is shown or restacked. KWin draws every window that bypasses it
// above all the windows it manages, whatever their order on the X server: there the notifications'
// rectangles are told instead, for the panel to leave them free.
#include <QList>
#include <QObject>
#include <QRect>
#include <memory>
#include <vector>

#include <xcb/xcb.h>

namespace x11_events {
class EventTap;
}

class X11NotificationStacking : public QObject {
    Q_OBJECT

public:
    X11NotificationStacking(xcb_connection_t* connection, quint32 root, QObject* parent = nullptr);
    ~X11NotificationStacking() override;

    // A top-level window of the stack (a child of the root), and whether it shows a notification.
    struct Layer {
        quint32 window;
        bool notification;
        QRect geometry = QRect();  // on the root, in physical pixels
    };
    // The decision, on the stack from bottom to top: the window the panel must go right below (the
    // lowest notification, where one is below the panel), or 0 when every notification is above it.
    static quint32 sibling_to_go_below(const std::vector<Layer>& bottom_to_top, quint32 panel);

    // Puts `panel` (a child of the root) below any notification beneath it, now and at each window
    // shown or restacked, until stop(). Stopping also ends the extra events, so that a parked panel
    // is not woken by other windows' moves.
    void follow(quint32 panel);
    void stop();

    // Restacks at once; true when the panel was moved down.
    bool keep_below_now();

    // Whether the window manager draws windows that bypass it above all its own (KWin).
    bool unmanaged_drawn_on_top();

    // Takes window-shown and restack events from the connection's event stream (never consumes one).
    void handle_event(const xcb_generic_event_t* event);

signals:
    // The rectangles of the notification windows shown now (physical pixels on the root), each time
    // they change while following; empty at stop().
    void notifications_shown(const QList<QRect>& rectangles);

private:
    std::vector<Layer> read_stack();
    void set_root_events(bool substructure);

    xcb_connection_t* connection_;
    quint32 root_;
    quint32 panel_ = 0;
    bool check_pending_ = false;
    std::vector<quint32> types_;  // the window types that are notifications (atoms)
    quint32 type_atom_ = 0;
    std::unique_ptr<x11_events::EventTap> tap_;  // our look at the events Qt reads
    QList<QRect> told_;
};
