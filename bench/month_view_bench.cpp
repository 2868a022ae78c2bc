// Time of the month view's open (made, shown and painted once) and of a month's flip (the next page set and
// painted), min/median/max over runs. Goals: open within 50 ms, a flip within 16 ms (one frame).
// Usage: month-view-bench [--warm] [OPENS [FLIPS]] (defaults 20 and 200), with any Qt platform: under Xvfb
// for the X server's way (xvfb-run -a), or QT_QPA_PLATFORM=offscreen. The first open of a process pays
// for what Qt sets up once (the fonts' glyphs, the style's controls); with --warm a window with a label,
// buttons, a spin box and a combo box in Chinese is shown first, as the panel has shown its own by the time
// its date block is clicked.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    const double first = ms.front();
    std::sort(ms.begin(), ms.end());
    const double median = ms.size() % 2 ? ms[ms.size() / 2] : (ms[ms.size() / 2 - 1] + ms[ms.size() / 2]) / 2;
    const char* verdict = ms.back() <= goal ? "met by every run"
                          : median <= goal  ? "met by the median, not by the slowest"
                                            : "NOT met";
    std::printf("%-5s runs %3zu  first %6.2f ms  min %6.2f  median %6.2f  max %6.2f ms  goal %4.1f ms: %s\n", what,
                ms.size(), first, ms.front(), median, ms.back(), goal, verdict);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    QApplication app(argc, argv);
    fonts::map_missing_families();
    fonts::use_panel_face_by_default();
    int arg = 1;
    const bool warm = argc > arg && std::strcmp(argv[arg], "--warm") == 0;
    if (warm)
        ++arg;
    const int opens = argc > arg ? std::max(1, std::atoi(argv[arg])) : 20;
    const int flips = argc > arg + 1 ? std::max(1, std::atoi(argv[arg + 1])) : 200;
    if (warm) {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(new QLabel(QStringLiteral("2026年12月15日 星期二\n丙午马年 农历冬月初七"), &window));
        layout->addWidget(new QPushButton(QStringLiteral("城市选择"), &window));
        layout->addWidget(new QSpinBox(&window));
        layout->addWidget(new QComboBox(&window));
        PaintSeen paint;
        window.installEventFilter(&paint);
        window.show();
        while (!paint.seen)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QApplication::processEvents();
    }
    DayKinds kinds;
    const auto today = [] { return QDate(2026, 12, 15); };

    std::vector<double> open_ms;
    for (int i = 0; i < opens; ++i) {
        QElapsedTimer timer;
        timer.start();
        auto view = std::make_unique<MonthView>(kinds, today);
        const double made = timer.nsecsElapsed() / 1e6;
        PaintSeen paint;
        // The last cell is painted last of the window's first frame.
        view->cells().last()->installEventFilter(&paint);
        view->show();
        while (!paint.seen)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QApplication::processEvents();  // the rest of that frame
        open_ms.push_back(timer.nsecsElapsed() / 1e6);
        if (i == 0)
            std::printf("first open: made in %.2f ms, shown and painted in %.2f ms more\n", made, open_ms[0] - made);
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
