#pragma once
// Small pieces shared by the watches that read the X server's events on Qt's own connection (the
// active window, the notifications' stacking, the Alt+1 grab).
#include <QAbstractNativeEventFilter>
#include <QtGlobal>
#include <functional>

#include <xcb/xcb.h>

namespace x11_events {

// The atom of `name` (made if the server has none yet); 0 where the server did not answer.
quint32 intern_atom(xcb_connection_t* connection, const char* name);

// Hands each X event that Qt reads to `handle` from its making to its end, on the GUI thread. `handle`
// returns true to keep the event from Qt (a key press that is the program's own), false to pass it on.
class EventTap : public QAbstractNativeEventFilter {
public:
    using Handler = std::function<bool(const xcb_generic_event_t*)>;
    explicit EventTap(Handler handle);
    ~EventTap() override;
    EventTap(const EventTap&) = delete;
    EventTap& operator=(const EventTap&) = delete;

    bool nativeEventFilter(const QByteArray& type, void* message, long* result) override;

private:
    Handler handle_;
};

}  // namespace x11_events
