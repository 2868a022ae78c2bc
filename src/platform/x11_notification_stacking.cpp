/*
 * Keeps one window, panel_, stacked below the notifications shown on the root window and reports
 * the areas they cover. follow() looks up the window types, installs the tap, asks for
 * substructure events and does a first pass; afterwards handle_event() schedules keep_below_now()
 * for changes among the root's other children. That pass takes a snapshot with read_stack(), emits
 * notifications_shown() if the areas differ from told_, and lowers the panel if
 * sibling_to_go_below() finds a window. panel_ at 0 means that nothing is followed; stop() returns
 * to that state.
 */
#include "platform/x11_notification_stacking.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

#include "platform/x11_events.h"

namespace {

}  // namespace

X11NotificationStacking::X11NotificationStacking(xcb_connection_t* connection, quint32 root, QObject* parent)
    : QObject(parent), connection_(connection), root_(root)
{
}

X11NotificationStacking::~X11NotificationStacking()
{
    stop();
    tap_.reset();
}

// Finds the lowest notification under the panel; going below that one puts the panel below the
// rest too. Bottom to top, 10 plain, 20 notification, 30 plain, 40 notification and 50 panel give
// 20. Notifications already above the panel lie outside the searched range, so an order that is
// right gives 0, as does a stack without the panel.
quint32 X11NotificationStacking::sibling_to_go_below(const std::vector<Layer>& bottom_to_top, quint32 panel)
{
    const auto own =
        std::find_if(bottom_to_top.begin(), bottom_to_top.end(), [panel](const Layer& l) { return l.window == panel; });
    if (own == bottom_to_top.end())
        return 0;
    const auto lowest = std::find_if(bottom_to_top.begin(), own, [](const Layer& l) { return l.notification; });
    return lowest == own ? 0 : lowest->window;
}

void X11NotificationStacking::set_root_events(bool substructure)
{
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, root_), nullptr);
    // Writing a mask replaces the whole of it, so without the current one nothing is changed,
    // rather than other bits being lost.
    if (!attributes)
        return;
    // The event mask is this connection's own: only the one bit is added or taken away.
    quint32 mask = attributes->your_event_mask;
    std::free(attributes);
    mask =
        substructure ? mask | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY : mask & ~quint32(XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
}

void X11NotificationStacking::follow(quint32 panel)
{
    if (!connection_ || xcb_connection_has_error(connection_) || !panel)
        return;
    // Names that the server does not know yet are left out; while none is known the list stays
    // empty, keep_below_now() does nothing, and the next follow() looks again.
    if (types_.empty()) {
        type_atom_ = x11_events::intern_atom(connection_, "_NET_WM_WINDOW_TYPE");
        for (const char* name : {"_NET_WM_WINDOW_TYPE_NOTIFICATION", "_KDE_NET_WM_WINDOW_TYPE_CRITICAL_NOTIFICATION",
                                 "_KDE_NET_WM_WINDOW_TYPE_ON_SCREEN_DISPLAY"})
            if (const quint32 atom = x11_events::intern_atom(connection_, name))
                types_.push_back(atom);
    }
    if (!tap_ && QCoreApplication::instance())
        tap_ = std::make_unique<x11_events::EventTap>([this](const xcb_generic_event_t* event) {
            handle_event(event);
            return false;
        });
    const bool was_following = panel_ != 0;
    panel_ = panel;
    if (!was_following)
        set_root_events(true);
    keep_below_now();
}

void X11NotificationStacking::stop()
{
    if (!panel_)
        return;
    // Cleared before the signal, so a slot finds the following ended, and a check still queued
    // returns without touching the stack.
    panel_ = 0;
    // Listeners get an empty list once, so that they can give up the areas they last heard of.
    if (!told_.isEmpty()) {
        told_.clear();
        emit notifications_shown(told_);
    }
    if (connection_ && !xcb_connection_has_error(connection_))
        set_root_events(false);
}

bool X11NotificationStacking::unmanaged_drawn_on_top()
{
    if (!connection_ || xcb_connection_has_error(connection_))
        return false;
    // The window manager names itself on the window that _NET_SUPPORTING_WM_CHECK names.
    const quint32 check = x11_events::intern_atom(connection_, "_NET_SUPPORTING_WM_CHECK");
    const quint32 name = x11_events::intern_atom(connection_, "_NET_WM_NAME");
    const quint32 utf8 = x11_events::intern_atom(connection_, "UTF8_STRING");
    if (!check || !name || !utf8)
        return false;
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, root_, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
    const quint32 wm = r && r->format == 32 && xcb_get_property_value_length(r) >= 4
                           ? *static_cast<const quint32*>(xcb_get_property_value(r))
                           : 0;
    std::free(r);
    if (!wm)
        return false;
    r = xcb_get_property_reply(connection_, xcb_get_property(connection_, 0, wm, name, utf8, 0, 64), nullptr);
    const QByteArray text =
        r ? QByteArray(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r))
          : QByteArray();
    std::free(r);
    return text == "KWin";
}

std::vector<X11NotificationStacking::Layer> X11NotificationStacking::read_stack()
{
    std::vector<Layer> stack;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr);
    if (!tree)
        return stack;
    // The server lists children from bottom to top, the order that sibling_to_go_below() relies
    // on.
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const int n = xcb_query_tree_children_length(tree);
    // All these requests go out before the first reply is read, so the loop waits about one round
    // trip instead of one for each window.
    std::vector<xcb_get_window_attributes_cookie_t> attribute_cookies;
    for (int i = 0; i < n; ++i)
        attribute_cookies.push_back(xcb_get_window_attributes(connection_, children[i]));
    std::vector<bool> shown(size_t(n), false);
    for (int i = 0; i < n; ++i) {
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(connection_, attribute_cookies[i], nullptr);
        shown[size_t(i)] = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
    }
    // A notification is known by its window type, on the window itself where the window manager left
    // it alone, or on the client inside the frame it put around it (at most three levels down: KWin
    // puts a wrapper between).
    auto is_notification = [this](xcb_window_t top) {
        std::vector<xcb_window_t> level{top};
        // Goes breadth first: depth 0 is the top window itself and depths 1 to 3 are its
        // descendants. The first window with a readable type ends the search with a yes or a no;
        // windows without one hand on their children.
        for (int depth = 0; depth < 4 && !level.empty(); ++depth) {
            std::vector<xcb_window_t> next;
            for (xcb_window_t w : level) {
                xcb_get_property_reply_t* type = xcb_get_property_reply(
                    connection_, xcb_get_property(connection_, 0, w, type_atom_, XCB_ATOM_ATOM, 0, 16), nullptr);
                if (type && type->format == 32 && xcb_get_property_value_length(type) >= 4) {
                    const auto* atoms = static_cast<const quint32*>(xcb_get_property_value(type));
                    const int count = xcb_get_property_value_length(type) / 4;
                    bool found = false;
                    for (int i = 0; i < count && !found; ++i)
                        found = std::find(types_.begin(), types_.end(), atoms[i]) != types_.end();
                    std::free(type);
                    return found;  // the client's type decides
                }
                std::free(type);
                if (xcb_query_tree_reply_t* sub =
                        xcb_query_tree_reply(connection_, xcb_query_tree(connection_, w), nullptr)) {
                    const xcb_window_t* c = xcb_query_tree_children(sub);
                    next.insert(next.end(), c, c + xcb_query_tree_children_length(sub));
                    std::free(sub);
                }
            }
            level.swap(next);
        }
        return false;
    };
    for (int i = 0; i < n; ++i) {
        // The panel is recorded even when it is not mapped, because its place in the list marks
        // where the search for a sibling ends.
        if (children[i] == panel_) {
            stack.push_back({children[i], false});
        } else if (shown[size_t(i)]) {
            const bool notification = is_notification(children[i]);
            QRect geometry;
            if (notification) {
                xcb_get_geometry_reply_t* g =
                    xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, children[i]), nullptr);
                // X gives the size without the border but the position with it, so 300 by 80 with
                // a border of 1 covers 302 by 82.
                if (g)
                    geometry = QRect(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
                std::free(g);
            }
            stack.push_back({children[i], notification, geometry});
        }
    }
    std::free(tree);
    return stack;
}

bool X11NotificationStacking::keep_below_now()
{
    // Reset first, so that events from here on can schedule another check, and a timer still
    // waiting finds its work done.
    check_pending_ = false;
    if (!panel_ || types_.empty() || !type_atom_ || xcb_connection_has_error(connection_))
        return false;
    const std::vector<Layer> stack = read_stack();
    QList<QRect> shown;
    for (const Layer& layer : stack)
        if (layer.notification && !layer.geometry.isEmpty())
            shown << layer.geometry;
    // The lists are compared in stacking order, so two notifications that swap places count as a
    // change as well.
    if (shown != told_) {
        told_ = shown;
        emit notifications_shown(told_);
    }
    const quint32 sibling = sibling_to_go_below(stack, panel_);
    if (!sibling)
        return false;
    // The panel lands directly under that sibling. The configure event this causes names the
    // panel, which handle_event() ignores, so the pass does not trigger itself.
    const quint32 values[] = {sibling, XCB_STACK_MODE_BELOW};
    xcb_configure_window(connection_, panel_, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    xcb_flush(connection_);
    return true;
}

void X11NotificationStacking::handle_event(const xcb_generic_event_t* event)
{
    if (!panel_)
        return;
    const quint8 type = event->response_type & 0x7f;
    quint32 window = 0;
    if (type == XCB_MAP_NOTIFY) {
        const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
        // The same kinds of event can also arrive through a selection on a window itself, with
        // event naming that window; those are skipped.
        if (map->event != root_)
            return;
        window = map->window;
    } else if (type == XCB_CONFIGURE_NOTIFY) {
        const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
        if (configure->event != root_)
            return;
        window = configure->window;
    } else if (type == XCB_UNMAP_NOTIFY) {
        // A notification that goes leaves its place free again.
        const auto* unmap = reinterpret_cast<const xcb_unmap_notify_event_t*>(event);
        if (unmap->event != root_)
            return;
        window = unmap->window;
    } else {
        return;
    }
    // The panel's own moves (each step of a slide) change nothing of the order among the others.
    if (window == panel_ || check_pending_)
        return;
    // Once for a burst of events, after the window manager has done its restacking.
    check_pending_ = true;
    // The zero timer runs from the event loop, so ten events read before it fires lead to a single
    // check. With this object as its context, the call is dropped if the object goes first.
    QTimer::singleShot(0, this, [this] {
        if (check_pending_)
            keep_below_now();
    });
}
