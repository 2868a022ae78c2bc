#include "platform/x11_screen_watch.h"

#include <xcb/xcb.h>
#include <QCoreApplication>
#include <QX11Info>
#include <cstring>

#include "platform/window_system.h"

namespace {

// RandR's events, as offsets from its first event, and RRNotify's kinds (the protocol's numbers).
constexpr quint8 randr_screen_change_notify = 0;
constexpr quint8 randr_notify = 1;
constexpr quint8 randr_notify_crtc_change = 0;
constexpr quint8 randr_notify_output_change = 1;
constexpr quint8 randr_notify_resource_change = 5;

quint8 randr_event_base(xcb_connection_t* connection)
{
    const char name[] = "RANDR";
    xcb_query_extension_reply_t* reply = xcb_query_extension_reply(
        connection, xcb_query_extension(connection, uint16_t(std::strlen(name)), name), nullptr);
    quint8 base = 0;
    if (reply && reply->present)
        base = reply->first_event;
    free(reply);
    return base;
}

}  // namespace

X11ScreenWatch::X11ScreenWatch(QObject* parent) : QObject(parent)
{
    if (!window_system::is_x11() || !QX11Info::connection())
        return;
    // The toolkit has the root window's property changes and RandR's notifications sent to this
    // connection already (it follows the screens and the work area itself); they only need seeing.
    root_ = quint32(QX11Info::appRootWindow());
    randr_event_base_ = randr_event_base(QX11Info::connection());
    work_area_ = window_system::atom_of("_NET_WORKAREA");
    resources_ = window_system::atom_of("RESOURCE_MANAGER");
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11ScreenWatch::~X11ScreenWatch()
{
    if (root_)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool X11ScreenWatch::nativeEventFilter(const QByteArray& type, void* message, long*)
{
    if (type != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const quint8 kind = event->response_type & 0x7f;
    if (kind == XCB_PROPERTY_NOTIFY) {
        const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (property->window != root_)
            return false;
        if (property->atom == work_area_ && work_area_)
            emit screens_changed();
        else if (property->atom == resources_ && resources_)
            emit resources_changed();
    } else if (randr_event_base_ && kind == quint8(randr_event_base_ + randr_screen_change_notify)) {
        emit screens_changed();
    } else if (randr_event_base_ && kind == quint8(randr_event_base_ + randr_notify)) {
        // The second byte of an RRNotify is its kind. Output properties (a backlight's level, say)
        // leave the monitors as they are.
        const quint8 sub = reinterpret_cast<const quint8*>(event)[1];
        if (sub == randr_notify_crtc_change || sub == randr_notify_output_change || sub == randr_notify_resource_change)
            emit screens_changed();
    }
    return false;
}
