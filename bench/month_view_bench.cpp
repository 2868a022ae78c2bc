// Time of the month view's open (made, shown and painted once) and of a month's flip (the next page set and
// painted), min/median/max over runs. Goals: open within 50 ms, a flip within 16 ms (one frame).
// Usage: month-view-bench [OPENS [FLIPS]] (defaults 20 and 200), with any Qt platform: under Xvfb for the
// X server's way (xvfb-run -a), or QT_QPA_PLATFORM=offscreen.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "calendar/day_kinds.h"
#include "month_view/day_cell.h"
#include "month_view/month_view.h"
#include "platform/fonts.h"

namespace {

// Notes the first paint of a widget.
class PaintSeen : public QObject {
public:
    bool seen = false;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            seen = true;
        return false;
    }
};

void report(const char* what, std::vector<double> ms, double goal)
{
    std::sort(ms.begin(), ms.end());
    const double median = ms.size() % 2 ? ms[ms.size() / 2] : (ms[ms.size() / 2 - 1] + ms[ms.size() / 2]) / 2;
    std::printf("%-6s runs %3zu  min %7.2f ms  median %7.2f ms  max %7.2f ms  goal %5.1f ms: %s\n", what, ms.size(),
                ms.front(), median, ms.back(), goal, median <= goal ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    QApplication app(argc, argv);
    fonts::map_missing_families();
    fonts::use_panel_face_by_default();
    const int opens = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const int flips = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
    DayKinds kinds;
    const auto today = [] { return QDate(2026, 12, 15); };

    std::vector<double> open_ms;
    for (int i = 0; i < opens; ++i) {
        QElapsedTimer timer;
        timer.start();
        auto view = std::make_unique<MonthView>(kinds, today);
        PaintSeen paint;
        // The last cell is painted last of the window's first frame.
        view->cells().last()->installEventFilter(&paint);
        view->show();
        while (!paint.seen)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QApplication::processEvents();  // the rest of that frame
        open_ms.push_back(timer.nsecsElapsed() / 1e6);
        view.reset();
        QApplication::processEvents();
    }

    MonthView view(kinds, today);
    view.show();
    QApplication::processEvents();
    std::vector<double> flip_ms;
    for (int i = 0; i < flips; ++i) {
        const QDate page = QDate(2026, 1, 1).addMonths(i % 36);
        QElapsedTimer timer;
        timer.start();
        view.show_month(page.year(), page.month());
        view.repaint();
        flip_ms.push_back(timer.nsecsElapsed() / 1e6);
        QApplication::processEvents();
    }
    std::printf("platform %s, scale %.2f\n", qPrintable(QGuiApplication::platformName()), view.devicePixelRatioF());
    report("open", open_ms, 50);
    report("flip", flip_ms, 16);
    return 0;
}
