/*
 * Wraps an atom lookup and a native event filter that stays installed as long as its EventTap
 * object lives; a tap made before the application object exists is not installed later.
 */
#include "platform/x11_events.h"

#include <QCoreApplication>
#include <cstdlib>
#include <cstring>

namespace x11_events {

// The argument 1 means only if it exists: a name that no client has interned yet gives 0, as a
// missing reply does.
quint32 intern_atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, quint16(std::strlen(name)), name), nullptr);
    const quint32 atom = reply ? reply->atom : 0;
    std::free(reply);
    return atom;
}

EventTap::EventTap(Handler handle) : handle_(std::move(handle))
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installNativeEventFilter(this);
}

EventTap::~EventTap()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool EventTap::nativeEventFilter(const QByteArray& type, void* message, long*)
{
    return type == "xcb_generic_event_t" && handle_(static_cast<const xcb_generic_event_t*>(message));
}

}  // namespace x11_events
