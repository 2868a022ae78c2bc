#include "platform/busy_cursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <QX11Info>
#include <atomic>

#include <xcb/xcb.h>

namespace {
std::atomic_int in_force{0};
int nothing_shown = 0;  // GUI thread only

// Qt hands cursor changes to the X server with the next batch of requests, which a blocked event
// loop never sends.
void flush_window_system()
{
    if (QX11Info::isPlatformX11())
        xcb_flush(QX11Info::connection());
}
}  // namespace

BusyCursor::BusyCursor()
{
    ++in_force;
    if (nothing_shown == 0 && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        flush_window_system();
        shown_ = true;
    }
}

BusyCursor::~BusyCursor()
{
    if (shown_) {
        QGuiApplication::restoreOverrideCursor();
        flush_window_system();
    }
    --in_force;
}

int BusyCursor::active() { return in_force; }

BusyCursor::NothingShown::NothingShown() { ++nothing_shown; }
BusyCursor::NothingShown::~NothingShown() { --nothing_shown; }
