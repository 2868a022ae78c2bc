#pragma once
// One whole panel for a test, in the surroundings the program has in a user's folder: a temporary
// working folder with the project's pictures, a loopback server that the weather pages and the content
// API ask (it answers 404 to every target it has not been given), the offscreen screen measured, message
// boxes recorded, and a clock of the test's own. start_panel makes the panel and lets it settle; its
// minute ticks come from the test alone. When the fixture goes, the panel quits as on 退出, and the
// seams, the service addresses, the server and the folder go back to what they were.
#include <QApplication>
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>
#include <atomic>
#include <memory>
#include <utility>

#include "loopback_http_server.h"
#include "panel_seams.h"
#include "util/panel_services.h"
#include "workdir.h"

class MyPyQtForm;

// The window of kind Window on screen, as a person finds it: the one such top-level window shown (null
// when none is, or more than one).
template <class Window>
Window* shown_window()
{
    Window* found = nullptr;
    int shown = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<Window*>(widget); window && window->isVisible()) {
            found = window;
            ++shown;
        }
    return shown == 1 ? found : nullptr;
}

// The card the panel shows: "weibo", "60s", "looking" or "reading" (several joined by commas, none
// empty).
QString shown_card(const MyPyQtForm& panel);

class PanelFixture {
public:
    // The clock the panel reads until set_clock moves it.
    explicit PanelFixture(const QDateTime& now = QDateTime(QDate(2023, 2, 4), QTime(9, 30)));
    ~PanelFixture();
    PanelFixture(const PanelFixture&) = delete;
    PanelFixture& operator=(const PanelFixture&) = delete;

    // How start_panel makes the panel, or-ed together; by default made, not shown, and settled.
    enum Start {
        settled = 0,
        shown = 1,      // shown once made, as the program shows it
        unsettled = 2,  // returned at once, while start-up's requests may still wait
        in_pieces = 4,  // made as the program makes it: the rest of start-up runs from the event loop
    };
    // Makes the panel (a former one quits first) with its minute ticks cut off: the test calls
    // time_trigger_update itself. Settled, it returns once start-up's requests have been answered and
    // shown; a start-up that does not settle within 20 s fails the test.
    MyPyQtForm& start_panel(int how = settled);
    // Quits the panel as 退出 does (unless it has begun to quit already) and destroys it.
    void end_panel();

    // Moves the clock the panel and its threads read.
    void set_clock(const QDateTime& now);

    // Message boxes come up as the program shows them, for a test that reads them on screen.
    void show_boxes();

    // Declared in the order they are made: the folder is the current directory before anything
    // starts in it.
    TempWorkdir workdir{true};
    LoopbackHttpServer server;
    QList<RecordedBox> boxes;
    // What start_panel gives the panel to hand to the desktop (empty: the desktop's own).
    PanelServices services;

private:
    std::atomic<qint64> clock_ms_;
    // The service addresses as they were before the fixture pointed them at the server.
    QList<std::pair<const char*, QByteArray>> saved_addresses_;
    std::unique_ptr<MyPyQtForm> panel_;
};
