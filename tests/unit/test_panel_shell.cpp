// The panel shell: docking figures, refused close, slides (also when another start asks), tray menu
// and its two texts, start-up log.
#include <QAction>
#include <QElapsedTimer>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSequentialAnimationGroup>
#include <QSystemTrayIcon>
#include <QWheelEvent>
#include <QtTest>
#include <cerrno>

#include <sys/wait.h>

#include "month_view/month_view.h"
#include "my_pyqt_form.h"
#include "panel_fixture.h"
#include "platform/window_system.h"
#include "thread_list/keyboard_thread.h"
#include "thread_list/time_thread.h"
#include "util/resolution_util.h"
#include "widgets/message_box.h"

class TestPanelShell : public QObject {
    Q_OBJECT

    // Each test's own panel, folder and server: every service answers 404 here, start-up goes on with
    // the placeholder texts. The tests watch start-up itself: the panel comes back before it settles.
    static MyPyQtForm* make_panel(PanelFixture& fixture)
    {
        return &fixture.start_panel(PanelFixture::shown | PanelFixture::unsettled);
    }

    static void settle(MyPyQtForm* panel)
    {
        QTRY_VERIFY_WITH_TIMEOUT(!panel->group || panel->group->state() == QAbstractAnimation::Stopped, 2000);
    }

private slots:
    // Where the panel stands, in physical pixels: slid in flush with the work area's right edge, its top
    // and its bottom, to the pixel at every scale (Qt's own rounding of a logical geometry misses by one
    // where the screen's logical width is not whole, as 2560 / 1.5); parked, beyond the monitor's right
    // edge, or beyond every monitor where another one lies there; a tray icon that reserves no room keeps
    // its strip.
    void docking_figures_data()
    {
        QTest::addColumn<QRect>("logical_screen");
        QTest::addColumn<QRect>("monitor");
        QTest::addColumn<QRect>("work_area");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QList<QRect>>("others");
        QTest::addColumn<QRect>("tray_icon");
        QTest::addColumn<QRect>("in_rect");
        QTest::addColumn<int>("parked_x");
        QTest::addColumn<int>("top");     // logical
        QTest::addColumn<int>("height");  // logical
        const QList<QRect> alone;
        const QRect no_icon;
        QTest::newRow("100 %, no taskbar")
            << QRect(0, 0, 1920, 1080) << QRect(0, 0, 1920, 1080) << QRect(0, 0, 1920, 1080) << 1.0 << alone << no_icon
            << QRect(1520, 0, 400, 1080) << 1920 << 0 << 1080;
        QTest::newRow("150 %, 60-pixel bottom taskbar")
            << QRect(0, 0, 1280, 720) << QRect(0, 0, 1920, 1080) << QRect(0, 0, 1920, 1020) << 1.5 << alone << no_icon
            << QRect(1320, 0, 600, 1020) << 1920 << 0 << 680;
        QTest::newRow("150 % on 2560 x 1440, 32-pixel taskbar")
            << QRect(0, 0, 1707, 960) << QRect(0, 0, 2560, 1440) << QRect(0, 0, 2560, 1408) << 1.5 << alone << no_icon
            << QRect(1960, 0, 600, 1408) << 2560 << 0 << 939;
        QTest::newRow("200 %, an odd work area")
            << QRect(0, 0, 960, 540) << QRect(0, 0, 1920, 1080) << QRect(0, 0, 1920, 1039) << 2.0 << alone << no_icon
            << QRect(1120, 0, 800, 1039) << 1920 << 0 << 520;
        QTest::newRow("125 %, 48-pixel taskbar")
            << QRect(0, 0, 1536, 864) << QRect(0, 0, 1920, 1080) << QRect(0, 0, 1920, 1032) << 1.25 << alone << no_icon
            << QRect(1420, 0, 500, 1032) << 1920 << 0 << 826;
        QTest::newRow("150 %, 1366 x 768, 37-pixel taskbar")
            << QRect(0, 0, 911, 512) << QRect(0, 0, 1366, 768) << QRect(0, 0, 1366, 731) << 1.5 << alone << no_icon
            << QRect(766, 0, 600, 731) << 1366 << 0 << 488;
        QTest::newRow("taskbar at the top")
            << QRect(0, 0, 1920, 1080) << QRect(0, 0, 1920, 1080) << QRect(0, 40, 1920, 1040) << 1.0 << alone << no_icon
            << QRect(1520, 40, 400, 1040) << 1920 << 40 << 1040;
        QTest::newRow("taskbar on the right edge")
            << QRect(0, 0, 1920, 1080) << QRect(0, 0, 1920, 1080) << QRect(0, 0, 1860, 1080) << 1.0 << alone << no_icon
            << QRect(1460, 0, 400, 1080) << 1920 << 0 << 1080;
        QTest::newRow("primary right of another")
            << QRect(1920, 0, 1920, 1080) << QRect(1920, 0, 1920, 1080) << QRect(1920, 0, 1920, 1040) << 1.0
            << QList<QRect>{QRect(0, 0, 1920, 1080)} << no_icon << QRect(3440, 0, 400, 1040) << 3840 << 0 << 1040;
        QTest::newRow("primary left of another: parked beyond both")
            << QRect(0, 0, 1920, 1080) << QRect(0, 0, 1920, 1080) << QRect(0, 0, 1920, 1040) << 1.0
            << QList<QRect>{QRect(1920, 0, 1920, 1080)} << no_icon << QRect(1520, 0, 400, 1040) << 3840 << 0 << 1040;
        QTest::newRow("primary below another")
            << QRect(0, 1080, 1920, 1080) << QRect(0, 1080, 1920, 1080) << QRect(0, 1080, 1920, 1040) << 1.0
            << QList<QRect>{QRect(0, 0, 1920, 1080)} << no_icon << QRect(1520, 1080, 400, 1040) << 1920 << 1080 << 1040;
        QTest::newRow("150 %, right of another")
            << QRect(2560, 0, 1280, 720) << QRect(2560, 0, 1920, 1080) << QRect(2560, 0, 1920, 1020) << 1.5
            << QList<QRect>{QRect(0, 0, 2560, 1440)} << no_icon << QRect(3880, 0, 600, 1020) << 4480 << 0 << 680;
        QTest::newRow("right of a taller one, lower down")
            << QRect(1920, 360, 1280, 1024) << QRect(1920, 360, 1280, 1024) << QRect(1920, 360, 1280, 1024) << 1.0
            << QList<QRect>{QRect(0, 0, 1920, 1440)} << no_icon << QRect(2800, 360, 400, 1024) << 3200 << 360 << 1024;
        QTest::newRow("the left half of a monitor set up inside it")
            << QRect(0, 0, 960, 1080) << QRect(0, 0, 960, 1080) << QRect(0, 0, 960, 1080) << 1.0
            << QList<QRect>{QRect(960, 0, 960, 1080), QRect(0, 0, 1920, 1080)} << no_icon << QRect(560, 0, 400, 1080)
            << 1920 << 0 << 1080;
        QTest::newRow("a tray icon at the top right that reserves no room")
            << QRect(0, 0, 1920, 1080) << QRect(0, 0, 1920, 1080) << QRect(0, 0, 1920, 1080) << 1.0 << alone
            << QRect(1880, 2, 24, 24) << QRect(1520, 26, 400, 1054) << 1920 << 26 << 1054;
        QTest::newRow("a tray icon at the bottom right that reserves no room")
            << QRect(0, 0, 1920, 1080) << QRect(0, 0, 1920, 1080) << QRect(0, 0, 1920, 1080) << 1.0 << alone
            << QRect(1890, 1054, 24, 24) << QRect(1520, 0, 400, 1054) << 1920 << 0 << 1054;
        QTest::newRow("a tray icon left of where the panel comes")
            << QRect(0, 0, 1920, 1080) << QRect(0, 0, 1920, 1080) << QRect(0, 0, 1920, 1040) << 1.0 << alone
            << QRect(1400, 1050, 24, 24) << QRect(1520, 0, 400, 1040) << 1920 << 0 << 1040;
    }

    void docking_figures()
    {
        QFETCH(QRect, logical_screen);
        QFETCH(QRect, monitor);
        QFETCH(QRect, work_area);
        QFETCH(double, scale);
        QFETCH(QList<QRect>, others);
        QFETCH(QRect, tray_icon);
        QFETCH(QRect, in_rect);
        window_system::PrimaryScreen screen(logical_screen, {monitor, work_area});
        screen.scale = scale;
        screen.others.assign(others.begin(), others.end());
        const Resolution r =
            resolution_from(screen, 400, tray_icon.isNull() ? std::nullopt : std::optional<QRect>(tray_icon));
        QCOMPARE(r.in_rect, in_rect);
        QTEST(r.parked_rect.x(), "parked_x");
        QCOMPARE(r.parked_rect.y(), in_rect.y());
        QCOMPARE(r.parked_rect.size(), in_rect.size());
        QTEST(r.desktop_top, "top");
        QTEST(r.panel_height, "height");
        // Parked, nothing of it lies on a monitor; its logical height covers its physical one.
        QVERIFY(!r.parked_rect.intersects(monitor));
        for (const QRect& other : others)
            QVERIFY2(!r.parked_rect.intersects(other), "the parked panel shows on another monitor");
        QVERIFY(qRound(r.panel_height * scale) >= r.in_rect.height());
        QCOMPARE(r.slide_edge, monitor.x() + monitor.width());
    }

    // A work area shorter than the layout's 1032: the card area gives up height down to 180, its cards
    // scrolling what they cannot show; shorter still, the whole panel scrolls. Every button stays
    // inside what can be scrolled to.
    void short_work_areas_fold_the_card_area_then_scroll_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("card");
        QTest::addColumn<int>("panel_scrolls_by");
        QTest::newRow("2560 x 1440 at 96 dpi") << 1400 << 531 << 0;
        QTest::newRow("the layout's own height") << 1032 << 531 << 0;
        QTest::newRow("1920 x 1080 at 125 %") << 825 << 324 << 0;
        QTest::newRow("1366 x 768") << 738 << 237 << 0;
        QTest::newRow("1920 x 1080 at 150 %") << 699 << 198 << 0;
        QTest::newRow("the least card area") << 681 << 180 << 0;
        QTest::newRow("1920 x 1080 at 200 %") << 519 << 180 << 162;
    }
    void short_work_areas_fold_the_card_area_then_scroll()
    {
        QFETCH(int, height);
        QFETCH(int, card);
        QFETCH(int, panel_scrolls_by);
        PanelFixture fixture;
        fixture.services.screen = [height](const QString&) {
            return window_system::PrimaryScreen{QRect(0, 0, 1366, height),
                                                {QRect(0, 0, 1366, height), QRect(0, 0, 1366, height)}};
        };
        MyPyQtForm* panel = make_panel(fixture);
        settle(panel);
        QCOMPARE(panel->height(), height);
        QCOMPARE(panel->push_button_info->geometry(), QRect(12, 490, 376, card));
        QCOMPARE(panel->reading_area->height(), card - 11);
        QCOMPARE(panel->weibo_text_browser->height(), card - 20);
        QCOMPARE(panel->panel_content->height(), qMax(height, 490 + card + 11));
        QCOMPARE(panel->panel_scroll->verticalScrollBar()->maximum(), panel_scrolls_by);
        // The content keeps the panel's width, so the cards' margins are alike on both sides; a panel
        // that scrolls shows its scroll bar in the right margin, beside the cards, and it scrolls it.
        QCOMPARE(panel->panel_scroll->viewport()->width(), 400);
        auto* bar = panel->findChild<QScrollBar*>(QStringLiteral("panel_scroll_bar"));
        QVERIFY(bar);
        QCOMPARE(bar->isVisibleTo(panel), panel_scrolls_by > 0);
        if (panel_scrolls_by > 0) {
            QVERIFY(bar->geometry().left() > panel->push_button_info->geometry().right());
            QVERIFY(bar->geometry().right() < panel->width());
            QCOMPARE(bar->maximum(), panel_scrolls_by);
            // The wheel over the content scrolls the panel, and the bar shows it.
            QWidget* viewport = panel->panel_scroll->viewport();
            QWheelEvent wheel(QPointF(200, 300), viewport->mapToGlobal(QPoint(200, 300)), QPoint(), QPoint(0, -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
            QVERIFY(panel->panel_scroll->verticalScrollBar()->value() > 0);
            QCOMPARE(bar->value(), panel->panel_scroll->verticalScrollBar()->value());
            bar->setValue(bar->maximum());
            QCOMPARE(panel->panel_scroll->verticalScrollBar()->value(), panel_scrolls_by);
            QCOMPARE(panel->panel_content->mapTo(panel, QPoint(0, 0)).y(), -panel_scrolls_by);
        }
        // Every button of the panel lies inside its content, and each card's buttons inside what the
        // card scrolls; the outline beneath the card never pokes out of it.
        const QRect content = panel->panel_content->rect();
        for (QPushButton* button : panel->panel_content->findChildren<QPushButton*>()) {
            if (button->parentWidget() == panel->panel_content)
                QVERIFY2(content.contains(button->geometry()), qPrintable(button->objectName()));
        }
        for (QPushButton* button :
             panel->scrollAreaWidgetContents_3->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly))
            QVERIFY2(panel->scrollAreaWidgetContents_3->rect().contains(button->geometry()),
                     qPrintable(button->objectName()));
        if (panel->push_button_copy_bottom->isVisibleTo(panel))
            QVERIFY(panel->push_button_info->geometry().contains(panel->push_button_copy_bottom->geometry()));
    }

    // Started before the taskbar (as at login), the panel takes the new work area at its next slide-in,
    // by the hotkey or the tray icon; a taskbar that goes gives the height back.
    void slide_in_follows_the_work_area()
    {
        QRect work_area(0, 0, 800, 600);
        PanelFixture fixture;
        fixture.services.screen = [&work_area](const QString&) {
            return window_system::PrimaryScreen{QRect(0, 0, 800, 600), {QRect(0, 0, 800, 600), work_area}};
        };
        MyPyQtForm* panel = make_panel(fixture);
        settle(panel);
        QCOMPARE(panel->geometry(), QRect(800, 0, 400, 600));

        work_area = QRect(0, 0, 800, 560);  // a taskbar along the bottom
        panel->keyboard_active(QStringLiteral("11"));
        settle(panel);
        QCOMPARE(panel->geometry(), QRect(400, 0, 400, 560));
        panel->keyboard_active(QStringLiteral("11"));
        settle(panel);
        QCOMPARE(panel->geometry(), QRect(800, 0, 400, 560));

        work_area = QRect(0, 0, 800, 600);  // and gone again
        panel->show_hide_form(QSystemTrayIcon::Trigger);
        settle(panel);
        QCOMPARE(panel->geometry(), QRect(400, 0, 400, 600));
    }

    // A screen set to another size while the panel is parked: the next slide-in comes to its new right
    // edge, and the panel parks beyond it.
    void slide_in_follows_a_screen_of_another_size()
    {
        QRect screen(0, 0, 800, 600);
        PanelFixture fixture;
        fixture.services.screen = [&screen](const QString&) {
            return window_system::PrimaryScreen{screen, {screen, screen}};
        };
        MyPyQtForm* panel = make_panel(fixture);
        settle(panel);
        QCOMPARE(panel->geometry(), QRect(800, 0, 400, 600));

        screen = QRect(0, 0, 1024, 768);
        panel->keyboard_active(QStringLiteral("11"));
        settle(panel);
        QCOMPARE(panel->geometry(), QRect(624, 0, 400, 768));
        panel->keyboard_active(QStringLiteral("11"));
        settle(panel);
        QCOMPARE(panel->geometry(), QRect(1024, 0, 400, 768));
    }

    // The whole panel on a desktop whose primary monitor is right of another one, with a 40-pixel
    // taskbar: it parks at the primary's right edge and slides in onto the primary.
    void docks_on_a_primary_away_from_the_origin()
    {
        PanelFixture fixture;
        fixture.services.screen = [](const QString&) {
            return window_system::PrimaryScreen{QRect(1920, 200, 1280, 1024),
                                                {QRect(1920, 200, 1280, 1024), QRect(1920, 200, 1280, 984)}};
        };
        MyPyQtForm* panel = make_panel(fixture);
        settle(panel);
        QCOMPARE(panel->geometry(), QRect(3200, 200, 400, 984));
        panel->keyboard_active(QStringLiteral("11"));
        settle(panel);
        QCOMPARE(panel->geometry(), QRect(2800, 200, 400, 984));
    }

    // The program starts in pieces: the parked panel (log open, threads and date block, cards hidden, its
    // slide out started) before the event loop runs, the rest (requests, buttons, drinking state) one step
    // a turn of it; the tests' panels start at once. Both end alike.
    void startup_docks_parks_and_logs_data()
    {
        QTest::addColumn<bool>("in_pieces");
        QTest::newRow("at once") << false;
        QTest::newRow("in pieces, as the program starts") << true;
    }
    void startup_docks_parks_and_logs()
    {
        QFETCH(bool, in_pieces);
        PanelFixture fixture;
        TempWorkdir& dir = fixture.workdir;
        MyPyQtForm* panel = &fixture.start_panel(PanelFixture::unsettled | (in_pieces ? PanelFixture::in_pieces : 0));
        if (in_pieces) {
            QVERIFY(!dir.read("log.log").contains("V2.1.1启动完成"));
            QCOMPARE(http_client::requests_in_flight(), 0);
            QVERIFY(panel->time_thread_object);
            QVERIFY(panel->group && panel->group->state() == QAbstractAnimation::Running);
        }
        panel->show();
        if (in_pieces)
            QTRY_VERIFY(dir.read("log.log").contains("启动完成"));
        settle(panel);  // the start-up slide out
        // Parked beyond the 800-pixel screen's right edge, down to the top of its 40-pixel taskbar.
        QCOMPARE(panel->geometry(), QRect(800, 0, 400, 560));
        QCOMPARE(panel->show_form, false);
        QCOMPARE(panel->windowTitle(), QStringLiteral("Vantor的桌面工具V2.1.1"));
        QVERIFY(panel->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(QDir(dir.file("config")).exists());

        // The card area shows only its white background; the four cards sit at their place, hidden. In a
        // panel 560 high the card area has its least height, and the panel scrolls to show it whole.
        for (QWidget* card : std::initializer_list<QWidget*>{panel->weibo_text_browser, panel->scroll_area,
                                                             panel->looking_area, panel->reading_area})
            QVERIFY(!card->isVisible());
        QCOMPARE(panel->push_button_info->geometry(), QRect(12, 490, 376, 180));
        QCOMPARE(panel->weibo_text_browser->geometry(), QRect(20, 500, 361, 160));
        QCOMPARE(panel->reading_area->geometry(), QRect(18, 495, 364, 169));
        QCOMPARE(panel->panel_content->height(), 681);
        QVERIFY(!panel->weibo_text_browser->openLinks());
        QCOMPARE(panel->weibo_text_browser->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        int shadows = 0;
        for (QWidget* w : panel->findChildren<QWidget*>())
            if (qobject_cast<QGraphicsDropShadowEffect*>(w->graphicsEffect()))
                ++shadows;
        QCOMPARE(shadows, 5);
        QVERIFY(panel->label->graphicsEffect() != nullptr);
        QVERIFY(panel->push_button_info->graphicsEffect() == nullptr);

        QVERIFY(wait_for_requests());
        const QStringList lines = QString::fromUtf8(dir.read("log.log")).split('\n', Qt::SkipEmptyParts);
        QStringList messages;
        for (const QString& line : lines)
            messages << line.section(QStringLiteral("] "), 1);
        const QStringList expected_start = {
            QStringLiteral("[INFO] Vantor的桌面工具V2.1.1启动中..."),
            QStringLiteral("[INFO] Vantor的桌面工具V2.1.1线程启动完成"),
        };
        QCOMPARE(messages.mid(0, 2), expected_start);
        QVERIFY2(messages.contains(QStringLiteral("[INFO] 2023年02月04日")), qPrintable(messages.join('|')));
        const int done = messages.indexOf(QStringLiteral("[INFO] Vantor的桌面工具V2.1.1启动完成"));
        QVERIFY(done > messages.indexOf(QStringLiteral("[INFO] 2023年02月04日")));
        // The weather was not read, so no weather line; the holiday list logged its failure and came from
        // the compiled-in table.
        QVERIFY(!messages.contains(QStringLiteral("[INFO] 天气更新完成")));
        const int holiday_failure = messages.indexOf(QStringLiteral("[ERROR] 节假日接口: HTTP 状态 404"));
        QVERIFY2(holiday_failure >= 0, qPrintable(messages.join('|')));
        QCOMPARE(messages.value(holiday_failure + 1), QStringLiteral("[INFO] 倒计时更新完成"));
        // Start-up asks and goes on: the answers are told after it has ended.
        QVERIFY(holiday_failure > done);
    }

    // Each service address left empty is told in log.log before "…启动完成", with where to set it (the
    // yearly holiday files' with what their absence means); the ones that are set are not.
    void empty_addresses_are_told_before_startup_ends()
    {
        PanelFixture fixture;
        TempWorkdir& dir = fixture.workdir;
        for (const char* variable : {"VANTOR_CONTENT_API_BASE", "VANTOR_HOLIDAY_YEAR_BASE"})
            qputenv(variable, "");
        fixture.start_panel();
        QStringList messages;
        for (const QString& line : QString::fromUtf8(dir.read("log.log")).split('\n', Qt::SkipEmptyParts))
            messages << line.section(QStringLiteral("] "), 1);
        const int done = messages.indexOf(QStringLiteral("[INFO] Vantor的桌面工具V2.1.1启动完成"));
        QVERIFY(done > 0);
        const int content = messages.indexOf(QStringLiteral(
            "[INFO] 内容接口地址未设置 (content_api_base): 用到它的按钮会报错; 请在托盘菜单的“服务设置”中填写"));
        QVERIFY2(content >= 0 && content < done, qPrintable(messages.join('|')));
        const int years = messages.indexOf(
            QStringLiteral("[INFO] 节假日年度文件地址未设置 (holiday_year_base): 不下载节假日年度文件, 只用已保存的; "
                           "请在托盘菜单的“服务设置”中填写"));
        QVERIFY2(years >= 0 && years < done, qPrintable(messages.join('|')));
        // The weather's address is set: nothing is said of it.
        QVERIFY(!dir.read("log.log").contains("weather_page_base"));
    }

    // Before a card is chosen the empty card area says what shows there; a card chosen, it is gone.
    void empty_card_area_says_what_shows_there()
    {
        PanelFixture fixture;
        MyPyQtForm& panel = fixture.start_panel(PanelFixture::shown);
        QCOMPARE(panel.push_button_info->text(),
                 QStringLiteral("点击上方的 微博热搜、60秒读世界、Looking 或 Reading,\n内容在这里显示"));
        QVERIFY(panel.push_button_info->isVisible());
        const QFontMetrics metrics(panel.push_button_info->font());
        for (const QString& line : panel.push_button_info->text().split(QLatin1Char('\n')))
            QVERIFY2(metrics.horizontalAdvance(line) + 16 <= panel.push_button_info->width(), qPrintable(line));
        panel.push_button_looking_click();
        QTRY_VERIFY(panel.looking_area->isVisible());
        QCOMPARE(panel.push_button_info->text(), QString());
    }

    // A first start with the weather service down and no forecast kept: no weather label shows the
    // layout's placeholder forecast, and the strip says that the weather could not be read.
    void startup_without_weather_shows_no_fake_forecast()
    {
        PanelFixture fixture;
        MyPyQtForm* panel = make_panel(fixture);
        // Until the answers come, the strip and the holiday list say that they are on their way.
        QCOMPARE(panel->weather_label->text(), QStringLiteral("正在获取天气…"));
        QCOMPARE(panel->daily_schedule_label->text(), QStringLiteral("正在获取节假日…"));
        QVERIFY(wait_for_requests());
        for (const WeatherSlot& slot : panel->weather_list) {
            QCOMPARE(slot.info->text(), QString());
            QCOMPARE(slot.temp->text(), QString());
            QVERIFY(slot.image->pixmap(Qt::ReturnByValue).isNull());
        }
        for (QLabel* label : panel->findChildren<QLabel*>())
            for (const QString& placeholder :
                 {QStringLiteral("小到中雨"), QStringLiteral("1℃--17℃"), QStringLiteral("23日")})
                QVERIFY2(!label->text().contains(placeholder), qPrintable(label->objectName() + ": " + label->text()));
        QCOMPARE(panel->weather_label->text(), QStringLiteral("天气获取失败"));
        QVERIFY(panel->weather_label->isVisibleTo(panel));
        QCOMPARE(panel->weather_position_label->text(), QStringLiteral("◉ 杭州"));
    }

    // Services that accept and never answer hold nothing up: start-up ends at once, and quitting while
    // their requests wait ends the helpers that run them.
    void startup_does_not_wait_for_silent_services()
    {
        PanelFixture fixture;
        LoopbackResponse silent;
        silent.delay_ms = 30000;
        for (const char* target : {"/weather/101210101.shtml", "/api/dm-jiejiari"})
            fixture.server.set_response(QString::fromLatin1(target), silent);
        QElapsedTimer timer;
        timer.start();
        MyPyQtForm* panel = make_panel(fixture);
        QVERIFY2(timer.elapsed() < 1500, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(http_client::requests_in_flight(), 2);
        QTRY_COMPARE(fixture.server.requests().size() >= 2, true);
        QVERIFY(panel->weather_list.first().temp->text().isEmpty());
        QCOMPARE(panel->weather_label->text(), QStringLiteral("正在获取天气…"));
        QCOMPARE(panel->daily_schedule_label->text(), QStringLiteral("正在获取节假日…"));

        fixture.end_panel();
        QCOMPARE(http_client::requests_in_flight(), 0);
        int status = 0;
        QVERIFY(::waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD);  // no helper left, none unwaited
    }

    void close_requests_are_refused()
    {
        PanelFixture fixture;
        MyPyQtForm* panel = make_panel(fixture);
        settle(panel);  // the start-up slide out
        QVERIFY(!panel->close());
        QVERIFY(panel->isVisible());
    }

    void tray_click_slides_in_only_from_rest()
    {
        PanelFixture fixture;
        MyPyQtForm* panel = make_panel(fixture);
        settle(panel);  // the start-up slide out
        const int out_x = offscreen_screen.right() + 1, in_x = out_x - 400;

        panel->show_hide_form(QSystemTrayIcon::Context);  // the menu request never moves the panel
        QCOMPARE(panel->show_form, false);
        QVERIFY(!panel->group || panel->group->state() == QAbstractAnimation::Stopped);

        panel->show_hide_form(QSystemTrayIcon::Trigger);
        QCOMPARE(panel->show_form, true);
        // Ignored while moving, also before the slide's first step: the slide goes on, not a new one
        // (a new group may reuse the old one's address, hence the guarded pointer).
        QPointer<QAbstractAnimation> first = panel->group;
        panel->show_hide_form(QSystemTrayIcon::DoubleClick);
        QVERIFY(first);
        QCOMPARE(panel->group, first.data());
        settle(panel);
        QCOMPARE(panel->x(), in_x);

        panel->show_hide_form(QSystemTrayIcon::Trigger);  // in: nothing by itself
        QCOMPARE(panel->show_form, true);
        QCOMPARE(panel->x(), in_x);

        // Activation leaving the panel slides it out.
        QEvent deactivate(QEvent::WindowDeactivate);
        if (QApplication::activeWindow() == panel)
            QApplication::setActiveWindow(nullptr);
        QApplication::sendEvent(panel, &deactivate);
        QCOMPARE(panel->show_form, false);
        settle(panel);
        QCOMPARE(panel->x(), out_x);
        QApplication::sendEvent(panel, &deactivate);  // out: unchanged
        QVERIFY(panel->group->state() == QAbstractAnimation::Stopped);
    }

    void another_start_brings_the_panel_in()
    {
        PanelFixture fixture;
        MyPyQtForm* panel = make_panel(fixture);
        const int out_x = offscreen_screen.right() + 1, in_x = out_x - 400;

        // At once, while the start-up slide out still runs (two starts at the same moment).
        QVERIFY(panel->group && panel->group->state() == QAbstractAnimation::Running);
        panel->bring_in();
        QCOMPARE(panel->show_form, true);
        settle(panel);
        QCOMPARE(panel->x(), in_x);

        QAbstractAnimation* slide = panel->group;
        panel->bring_in();  // in: it stays, without a new slide
        QCOMPARE(panel->group, slide);
        QCOMPARE(panel->x(), in_x);

        panel->keyboard_active(QStringLiteral("11"));
        settle(panel);
        QCOMPARE(panel->x(), out_x);
        panel->bring_in();  // parked
        QCOMPARE(panel->show_form, true);
        settle(panel);
        QCOMPARE(panel->x(), in_x);
    }

    void later_start_commands_data()
    {
        qRegisterMetaType<SingleInstance::Request>();
        QTest::addColumn<bool>("in_before");
        QTest::addColumn<SingleInstance::Request>("request");
        QTest::addColumn<bool>("in_after");
        QTest::newRow("toggle, parked") << false << SingleInstance::Request::toggle << true;
        QTest::newRow("toggle, in") << true << SingleInstance::Request::toggle << false;
        QTest::newRow("show, parked") << false << SingleInstance::Request::show << true;
        QTest::newRow("show, in") << true << SingleInstance::Request::show << true;
        QTest::newRow("hide, parked") << false << SingleInstance::Request::hide << false;
        QTest::newRow("hide, in") << true << SingleInstance::Request::hide << false;
    }

    void later_start_commands()
    {
        QFETCH(bool, in_before);
        QFETCH(SingleInstance::Request, request);
        QFETCH(bool, in_after);
        PanelFixture fixture;
        MyPyQtForm* panel = make_panel(fixture);
        settle(panel);
        const int out_x = offscreen_screen.right() + 1, in_x = out_x - 400;
        if (in_before) {
            panel->bring_in();
            settle(panel);
        }
        QAbstractAnimation* before = panel->group;
        panel->command_requested(request);
        QCOMPARE(panel->show_form, in_after);
        if (in_before == in_after)  // nothing to do: no new slide
            QCOMPARE(panel->group, before);
        settle(panel);
        QCOMPARE(panel->x(), in_after ? in_x : out_x);
    }

    // In a Wayland session the panel comes in without the keyboard (the compositor would take it back at
    // once, and its loss would slide the panel out): no loss of activation follows a second tray click,
    // which takes the panel out itself there.
    void tray_click_in_each_session_data()
    {
        QTest::addColumn<QByteArray>("session_type");
        QTest::addColumn<bool>("second_click_takes_it_out");
        QTest::newRow("x11") << QByteArray("x11") << false;
        QTest::newRow("wayland") << QByteArray("wayland") << true;
    }

    void tray_click_in_each_session()
    {
        QFETCH(QByteArray, session_type);
        QFETCH(bool, second_click_takes_it_out);
        const QByteArray saved_type = qgetenv("XDG_SESSION_TYPE"), saved_display = qgetenv("WAYLAND_DISPLAY"),
                         saved_bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("XDG_SESSION_TYPE", session_type);
        qunsetenv("WAYLAND_DISPLAY");
        // No session bus: the tray host and the desktop's shortcut are looked for, and not found.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        const auto restore = qScopeGuard([&] {
            for (const auto& [name, value] : {std::pair{"XDG_SESSION_TYPE", saved_type},
                                              {"WAYLAND_DISPLAY", saved_display},
                                              {"DBUS_SESSION_BUS_ADDRESS", saved_bus}}) {
                if (value.isNull())
                    qunsetenv(name);
                else
                    qputenv(name, value);
            }
        });
        PanelFixture fixture;
        MyPyQtForm* panel = make_panel(fixture);
        settle(panel);
        const int out_x = offscreen_screen.right() + 1, in_x = out_x - 400;

        panel->show_hide_form(QSystemTrayIcon::Trigger);
        settle(panel);
        QCOMPARE(panel->x(), in_x);
        panel->show_hide_form(QSystemTrayIcon::Trigger);
        QCOMPARE(panel->show_form, !second_click_takes_it_out);
        settle(panel);
        QCOMPARE(panel->x(), second_click_takes_it_out ? out_x : in_x);
    }

    void hotkey_toggles_and_interrupts()
    {
        PanelFixture fixture;
        MyPyQtForm* panel = make_panel(fixture);
        settle(panel);  // the start-up slide out
        const int out_x = offscreen_screen.right() + 1, in_x = out_x - 400;

        panel->keyboard_active(QStringLiteral("11"));
        QCOMPARE(panel->show_form, true);
        QCOMPARE(panel->x(), out_x);  // a slide in starts at the parked position
        panel->keyboard_active(QStringLiteral("11"));
        // A second press at once starts the slide out from the fully-in position.
        QCOMPARE(panel->show_form, false);
        QCOMPARE(panel->x(), in_x);
        settle(panel);
        QCOMPARE(panel->x(), out_x);
        QCOMPARE(panel->height(), 560);
    }

    void tray_menu_and_information_texts()
    {
        PanelFixture fixture;
        MyPyQtForm* panel = make_panel(fixture);
        settle(panel);  // the start-up slide out
        QVERIFY(panel->tray_icon);
        // The program's name as a person reads it, not the command's.
        QCOMPARE(panel->tray_icon->toolTip(), QStringLiteral("Vantor的桌面工具"));
        const QList<QAction*> actions = panel->tray_icon->contextMenu()->actions();
        QStringList texts;
        for (QAction* a : actions)
            texts << a->text();
        QCOMPARE(texts, (QStringList{"显示面板", "城市选择", "月历", "喝水设置", "喝水记录", "喝水提醒", "更新记录",
                                     "说明", "服务设置", "显示设置", "纪念日", "退出"}));
        // Reminders are off until switched on: the entry shows it.
        QVERIFY(actions[5]->isCheckable());
        QVERIFY(!actions[5]->isChecked());

        // The first entry toggles the panel and says what it does next, also when the panel goes out
        // by another way.
        actions[0]->trigger();
        QCOMPARE(panel->show_form, true);
        QCOMPARE(actions[0]->text(), QStringLiteral("隐藏面板"));
        settle(panel);
        actions[0]->trigger();
        QCOMPARE(panel->show_form, false);
        QCOMPARE(actions[0]->text(), QStringLiteral("显示面板"));
        settle(panel);
        panel->command_requested(SingleInstance::Request::show);
        QCOMPARE(actions[0]->text(), QStringLiteral("隐藏面板"));
        panel->keyboard_active(QStringLiteral("11"));
        QCOMPARE(panel->show_form, false);
        QCOMPARE(actions[0]->text(), QStringLiteral("显示面板"));
        settle(panel);

        actions[6]->trigger();
        actions[7]->trigger();
        QCOMPARE(fixture.boxes.size(), 2);
        QCOMPARE(fixture.boxes[0].kind, message_box::Kind::information);
        QCOMPARE(fixture.boxes[0].title, QStringLiteral("更新记录"));
        // The product's own texts first, as they always were; what this version added beneath them.
        const QStringList update_lines = fixture.boxes[0].text.split('\n');
        QCOMPARE(update_lines.size(), 33);  // 32 lines, each ended by a line feed
        QCOMPARE(update_lines.first(), QStringLiteral("版本:"));
        QCOMPARE(update_lines[16],
                 QStringLiteral("V2.0.1: Reading卡片修改：历史上的今天调整展示、优化隐藏状态下性能问题"));
        QCOMPARE(update_lines[23], QStringLiteral("计划: 增加快捷键设置菜单、修改弹出框样式"));
        QCOMPARE(update_lines[25], QStringLiteral("V2.1.1 还新增了:"));
        for (const char* added : {"月历: ", "喝水提醒: ", "清零可以撤销: ", "显示设置: ", "服务设置: ", "深色外观: "})
            QVERIFY2(fixture.boxes[0].text.contains(QLatin1Char('\n') + QString::fromUtf8(added)), added);
        QCOMPARE(fixture.boxes[1].title, QStringLiteral("说明"));
        const QString about = fixture.boxes[1].text;
        QVERIFY2(
            about.startsWith(QStringLiteral("说明：\n1. 可以将托盘区小图标拖到任务栏，然后点击小图标可以隐藏和展示\n"
                                            "2. 使用快捷键Alt+1可以隐藏和展示\n3. ")),
            qPrintable(about));
        // The ways in on each desktop.
        for (const char* way : {"KDE Plasma、UKUI、Xfce: 点击托盘图标", "GNOME: 装上AppIndicator扩展",
                                "vantor-desktop-tool --toggle", "sway"})
            QVERIFY2(about.contains(QString::fromUtf8(way)), way);
        QCOMPARE(panel->x(), offscreen_screen.right() + 1);  // parked still: the boxes change nothing

        actions.last()->trigger();  // 退出: hidden at once, both workers stopped
        QVERIFY(!panel->isVisible());
        QVERIFY(panel->time_thread_object->isFinished());
        QVERIFY(panel->keyboard_thread_object->isFinished());
    }

    // A click on the date block, and the tray menu's 月历, open the month calendar beside where the panel
    // stands, at the top of the work area and inside the screen; the panel slides out of its way.
    void date_block_opens_the_month_view()
    {
        PanelFixture fixture;
        MyPyQtForm* panel = make_panel(fixture);
        settle(panel);
        QCOMPARE(panel->date_label->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(panel->date_label->toolTip(), QStringLiteral("点击打开月历"));
        panel->show_hide_form(QSystemTrayIcon::Trigger);
        settle(panel);
        QVERIFY(!shown_window<MonthView>());

        // A press that leaves the block before its release is no click.
        QTest::mousePress(panel->date_label, Qt::LeftButton);
        QTest::mouseRelease(panel->date_label, Qt::LeftButton, {}, QPoint(-5, -5));
        QVERIFY(!shown_window<MonthView>());

        QTest::mouseClick(panel->date_label, Qt::LeftButton);
        MonthView* month = shown_window<MonthView>();
        QVERIFY(month);
        QCOMPARE(month->selected_day(), QDate(2023, 2, 4));
        const QRect view = month->frameGeometry();
        const int in_x = offscreen_screen.right() + 1 - 400;
        QCOMPARE(view.top(), offscreen_work_area.top());
        QVERIFY(view.left() >= 0);
        QVERIFY(view.right() <= offscreen_screen.right());
        if (view.width() <= in_x)
            QCOMPARE(view.right() + 1, in_x);
        QCOMPARE(panel->show_form, false);

        const QPointer<MonthView> first(month);
        const QList<QAction*> actions = panel->tray_icon->contextMenu()->actions();
        QCOMPARE(actions[2]->text(), QStringLiteral("月历"));
        actions[2]->trigger();
        QVERIFY(!first);
        QVERIFY(shown_window<MonthView>());
    }

    void unopenable_log_fails_startup_with_the_path()
    {
        PanelFixture fixture;
        TempWorkdir& dir = fixture.workdir;
        QDir(dir.path()).mkdir(QStringLiteral("log.log"));  // a folder where the log file should be
        try {
            fixture.start_panel();
            QFAIL("the panel started without a log file");
        } catch (const std::runtime_error& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(dir.file("log.log")), e.what());
        }
    }
};

QTEST_MAIN(TestPanelShell)
#include "test_panel_shell.moc"
