/*
 * Follows the root window's _NET_ACTIVE_WINDOW property and emits focus_moved() when a change
 * takes the user to a window outside the program. start() checks that the window manager supports
 * the property, selects property events, caches the current value in active_ and installs the tap
 * where there is an application. From then on the tap passes events to handle_event(), which
 * rereads the property, asks who has the keyboard and leaves the verdict to
 * another_window_active(). Events are of use only after start(), since atom_ is 0 until then.
 */
#include "platform/x11_active_window_watch.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>
#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

#include "platform/x11_events.h"

namespace {

bool program_window(X11ActiveWindowWatch::WindowId w)
{
    // The handle() test comes first because winId() on a QWindow without a native window would
    // create one.
    for (const QWindow* window : QGuiApplication::allWindows())
        if (window->handle() && X11ActiveWindowWatch::WindowId(window->winId()) == w)
            return true;
    return false;
}

}  // namespace

X11ActiveWindowWatch::X11ActiveWindowWatch(xcb_connection_t* connection, quint32 root, OwnWindow own, QObject* parent)
    : QObject(parent), connection_(connection), root_(root), own_(own ? std::move(own) : OwnWindow(program_window))
{
}

X11ActiveWindowWatch::~X11ActiveWindowWatch() { tap_.reset(); }

bool X11ActiveWindowWatch::another_window_active(WindowId before, WindowId now, WindowId keyboard, const OwnWindow& own)
{
    // 0 is screened out before the predicate is called, so a focus query that failed, passed in as
    // keyboard 0, does not count as the program's own and does not hold the signal back.
    const auto is_own = [&own](WindowId w) { return w != 0 && own && own(w); };
    return now != 0 && now != before && !is_own(now) && !is_own(keyboard);
}

bool X11ActiveWindowWatch::start()
{
    if (!connection_ || xcb_connection_has_error(connection_))
        return false;
    atom_ = x11_events::intern_atom(connection_, "_NET_ACTIVE_WINDOW");
    const quint32 supported = x11_events::intern_atom(connection_, "_NET_SUPPORTED");
    bool named = false;
    if (atom_ && supported) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, root_, supported, XCB_ATOM_ATOM, 0, 4096), nullptr);
        if (reply && reply->format == 32) {
            const auto* atoms = static_cast<const quint32*>(xcb_get_property_value(reply));
            // The length is in bytes and an item of format 32 takes 4, so 12 bytes are 3 atoms.
            const int n = xcb_get_property_value_length(reply) / 4;
            for (int i = 0; i < n && !named; ++i)
                named = atoms[i] == atom_;
        }
        std::free(reply);
    }
    if (!named)
        return false;
    // An event mask is each client's own: the root's property changes are added to what this
    // connection asked for already (Qt asks for some of its own).
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, root_), nullptr);
    const quint32 mask = (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
    std::free(attributes);
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
    // Read after the events are selected: a change that falls between the two still arrives as an
    // event and corrects active_.
    active_ = read_active();
    if (!tap_ && QCoreApplication::instance())
        tap_ = std::make_unique<x11_events::EventTap>([this](const xcb_generic_event_t* event) {
            handle_event(event);
            return false;
        });
    return true;
}

X11ActiveWindowWatch::WindowId X11ActiveWindowWatch::read_active() const
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, root_, atom_, XCB_ATOM_WINDOW, 0, 1), nullptr);
    WindowId w = 0;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        w = *static_cast<const quint32*>(xcb_get_property_value(reply));
    std::free(reply);
    return w;
}

void X11ActiveWindowWatch::handle_event(const xcb_generic_event_t* event)
{
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY || !atom_)
        return;
    const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    if (change->window != root_ || change->atom != atom_)
        return;
    const WindowId before = active_;
    // The cache also takes a 0, so a sequence 5, 0, 5 reaches the decision at the second 5 with
    // before 0; there the keyboard's holder settles it.
    active_ = change->state == XCB_PROPERTY_DELETE ? 0 : read_active();
    if (active_ == 0 || active_ == before)
        return;
    xcb_get_input_focus_reply_t* focus =
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
    const WindowId keyboard = focus ? focus->focus : 0;
    std::free(focus);
    if (another_window_active(before, active_, keyboard, own_))
        emit focus_moved();
}
