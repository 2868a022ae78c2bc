#pragma once
// The seams that tests of a whole panel set: the services pointed at a loopback server, the screen the
// panel is given to measure, and the message boxes recorded instead of shown. PanelFixture (panel_fixture.h) sets
// them all around one panel.
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>

#include "util/panel_services.h"
#include "widgets/message_box.h"

struct RecordedBox {
    message_box::Kind kind;
    QString title;
    QString text;
};

// The environment variables of the addresses point_services_at sets: the weather pages' and the
// content API's, the services a panel asks at start-up.
inline constexpr const char* pointed_services[] = {"VANTOR_WEATHER_PAGE_BASE", "VANTOR_CONTENT_API_BASE"};
// Points the weather pages and the content API at base (the other services keep their settings).
void point_services_at(const QString& base);
// The panel measures the offscreen platform's 800 x 600 screen with a 40-pixel taskbar at the bottom:
// slid in it stands at x = 400, parked at x = 800, 560 high.
inline constexpr QRect offscreen_screen{0, 0, 800, 600};
inline constexpr QRect offscreen_work_area{0, 0, 800, 560};
// The screen source (PanelServices::screen) that answers that screen for any name.
PanelServices::ScreenSource offscreen_screen_source();
// Every message box is appended to into (or dropped, with null) instead of being shown.
void record_boxes(QList<RecordedBox>* into);
// Runs the event loop until every request started alongside it has been answered, what its answer
// gives has been prepared on the worker threads and shown, and the callbacks have returned (the panel
// has settled); false when some still wait after timeout_ms.
bool wait_for_requests(int timeout_ms = 20000);
// A request starter for PanelServices that hands each request to `seen` before it starts it as the
// panel would.
PanelServices::Starter observing(std::function<void(const http_client::Request&)> seen);
// The records of a log.log's content from byte `from` on, each without its time stamp ("[INFO] ...").
QStringList log_messages(const QByteArray& log, qint64 from = 0);
// Puts the boxes and the clock back to the real ones.
void reset_panel_seams();
