#pragma once
// What the X server announces about the screens, seen on the program's own connection as the events
// arrive: a change of outputs, modes, CRTCs or the screen's size (RandR's notifications, which the
// toolkit asks for on the root window), and new values of two properties of the root window: the work
// area the window manager publishes (_NET_WORKAREA) and the X resources (RESOURCE_MANAGER, which holds
// Xft.dpi). Nothing is polled: without a change, nothing wakes. A monitor set up with
// xrandr --setmonitor raises no event at all; whoever needs it reads the monitors again when it acts.
#include <QAbstractNativeEventFilter>
#include <QObject>

class X11ScreenWatch : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    // Watches from now on; outside X11 it stays silent.
    explicit X11ScreenWatch(QObject* parent = nullptr);
    ~X11ScreenWatch() override;

    bool nativeEventFilter(const QByteArray& type, void* message, long* result) override;

signals:
    // An output, a CRTC or the screen changed, or the work area did. Emitted from the event filter:
    // connect with a queued connection to ask the X server anything.
    void screens_changed();
    // The X resources were written (Xft.dpi may be new). Emitted as screens_changed is.
    void resources_changed();

private:
    quint32 root_ = 0;
    quint8 randr_event_base_ = 0;  // 0: the server has no RandR
    quint32 work_area_ = 0;
    quint32 resources_ = 0;
};
