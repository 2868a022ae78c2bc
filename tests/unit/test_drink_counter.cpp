// The cup counter on the panel: the add and reset buttons store at once, start-up restores today's
// count, and a count from before midnight never lands under the new day's date.
#include <sys/resource.h>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>
#include <QtTest>
#include <csignal>
#include <memory>

#include "config/json_file.h"
#include "module/drink_counter.h"
#include "module/drink_paint.h"
#include "my_pyqt_form.h"
#include "panel_fixture.h"
#include "widgets/message_box.h"

class TestDrinkCounter : public QObject {
    Q_OBJECT

    // Each test's own panel, folder and server; every service answers 404 here: start-up goes on
    // without network content.
    std::unique_ptr<PanelFixture> fixture;

    void set_now(const QDate& date, const QTime& time) { fixture->set_clock(QDateTime(date, time)); }
    // The count needs nothing of the services: the panel is used as soon as it is made, as a person may
    // press ＋ before the forecast comes.
    MyPyQtForm& start_panel() { return fixture->start_panel(PanelFixture::unsettled); }

private slots:
    void init() { fixture = std::make_unique<PanelFixture>(QDateTime(QDate(2023, 2, 4), QTime(9, 30, 0))); }
    void cleanup() { fixture.reset(); }

    void buttons_store_today_at_once()
    {
        TempWorkdir& dir = fixture->workdir;
        dir.write("config/drinking_config.json", R"([{"date": "2023-02-03", "count": 6}])");
        MyPyQtForm& panel = start_panel();
        QCOMPARE(panel.schedule, 0);
        for (int i = 0; i < 3; ++i)
            panel.push_button_add_click();
        QCOMPARE(panel.schedule, 3);
        QCOMPARE(dir.read("config/drinking_config.json"),
                 QByteArray(R"([{"date": "2023-02-03", "count": 6}, {"date": "2023-02-04", "count": 3}])"));
        panel.push_button_clear_click();
        QCOMPARE(panel.schedule, 0);
        QCOMPARE(dir.read("config/drinking_config.json"),
                 QByteArray(R"([{"date": "2023-02-03", "count": 6}, {"date": "2023-02-04", "count": 0}])"));
        QVERIFY(fixture->boxes.isEmpty());
    }

    // A right click on the ring opens 撤销一杯 and 清零; each stores today's record at once, and a count
    // never goes below 0.
    void ring_menu_takes_a_cup_back_data()
    {
        QTest::addColumn<QByteArray>("records");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("stored");
        const QByteArray three = R"([{"date": "2023-02-03", "count": 6}, {"date": "2023-02-04", "count": 3}])";
        QTest::newRow("撤销一杯 at 3")
            << three << "撤销一杯" << 2
            << QByteArray(R"([{"date": "2023-02-03", "count": 6}, {"date": "2023-02-04", "count": 2}])");
        QTest::newRow("撤销一杯 at 0, no record of today yet")
            << QByteArray(R"([{"date": "2023-02-03", "count": 6}])") << "撤销一杯" << 0
            << QByteArray(R"([{"date": "2023-02-03", "count": 6}, {"date": "2023-02-04", "count": 0}])");
        QTest::newRow("清零 at 3")
            << three << "清零" << 0
            << QByteArray(R"([{"date": "2023-02-03", "count": 6}, {"date": "2023-02-04", "count": 0}])");
    }
    void ring_menu_takes_a_cup_back()
    {
        QFETCH(QByteArray, records);
        QFETCH(QString, entry);
        QFETCH(int, count);
        QFETCH(QByteArray, stored);
        TempWorkdir& dir = fixture->workdir;
        dir.write("config/drinking_config.json", records);
        MyPyQtForm& panel = start_panel();
        auto* menu = panel.findChild<QMenu*>(QStringLiteral("drink_ring_menu"));
        QVERIFY(menu);

        // The card is painted on the panel's content widget, where its buttons and labels are too.
        QWidget* content = panel.panel_content;
        QVERIFY(content);
        // Beside the card: no menu.
        QContextMenuEvent beside(QContextMenuEvent::Mouse, QPoint(300, 300), content->mapToGlobal(QPoint(300, 300)));
        QApplication::sendEvent(content, &beside);
        QVERIFY(!menu->isVisible());
        // On the ring, also through the label in its middle.
        const QPoint ring(102, 340);
        QWidget* under = content->childAt(ring);
        QWidget* target = under ? under : content;
        QContextMenuEvent click(QContextMenuEvent::Mouse, target->mapFrom(content, ring), content->mapToGlobal(ring));
        QApplication::sendEvent(target, &click);
        QTRY_VERIFY(menu->isVisible());
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << action->text();
        QCOMPARE(texts, (QStringList{"撤销一杯", "清零", "撤销清零"}));
        for (QAction* action : menu->actions())
            if (action->text() == entry)
                action->trigger();
        menu->hide();
        QCOMPARE(panel.schedule, count);
        QCOMPARE(dir.read("config/drinking_config.json"), stored);
        QVERIFY(fixture->boxes.isEmpty());
    }

    // 〇 (or 清零) is taken back through the ring's 撤销清零 or the 撤销 beside the ring: the wiped count
    // comes back with the cups counted since, stored at once; once only, and not on another day.
    void reset_can_be_undone_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("added_since");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("stored");
        const QByteArray back6 = R"([{"date": "2023-02-03", "count": 2}, {"date": "2023-02-04", "count": 6}])";
        QTest::newRow("撤销清零 in the ring's menu") << "menu" << 0 << 6 << back6;
        QTest::newRow("撤销 beside the ring") << "button" << 0 << 6 << back6;
        QTest::newRow("a cup counted after the reset stays")
            << "menu" << 1 << 7
            << QByteArray(R"([{"date": "2023-02-03", "count": 2}, {"date": "2023-02-04", "count": 7}])");
        QTest::newRow("not on the next day")
            << "next day" << 0 << 0
            << QByteArray(R"([{"date": "2023-02-03", "count": 2}, {"date": "2023-02-04", "count": 0}])");
    }
    void reset_can_be_undone()
    {
        QFETCH(QString, how);
        QFETCH(int, added_since);
        QFETCH(int, count);
        QFETCH(QByteArray, stored);
        TempWorkdir& dir = fixture->workdir;
        dir.write("config/drinking_config.json",
                  R"([{"date": "2023-02-03", "count": 2}, {"date": "2023-02-04", "count": 6}])");
        MyPyQtForm& panel = start_panel();
        panel.show();
        auto* menu = panel.findChild<QMenu*>(QStringLiteral("drink_ring_menu"));
        QVERIFY(menu);
        const auto undo_entry = [menu]() -> QAction* {
            for (QAction* action : menu->actions())
                if (action->text() == QStringLiteral("撤销清零"))
                    return action;
            return nullptr;
        };
        QVERIFY(undo_entry());
        emit menu->aboutToShow();
        QVERIFY(!undo_entry()->isEnabled());  // nothing reset yet

        panel.push_button_clear_click();
        QCOMPARE(panel.schedule, 0);
        QVERIFY(dir.read("config/drinking_config.json").contains(R"({"date": "2023-02-04", "count": 0})"));
        auto* undo = panel.findChild<QPushButton*>(QStringLiteral("push_button_undo_reset"));
        QVERIFY(undo);
        QVERIFY(undo->isVisible());
        QCOMPARE(undo->text(), QStringLiteral("撤销"));
        // On the drinking card, clear of ＋ and 〇 and outside the ring (centred in the card, 60 in
        // radius, and its line).
        QVERIFY(drink_paint::card_rect.contains(undo->geometry()));
        QVERIFY(!undo->geometry().intersects(panel.label_add->geometry()));
        QVERIFY(!undo->geometry().intersects(panel.push_button_restart->geometry()));
        const QPoint centre = drink_paint::card_rect.center();
        for (const QPoint& corner : {undo->geometry().topLeft(), undo->geometry().bottomLeft(),
                                     undo->geometry().topRight(), undo->geometry().bottomRight()}) {
            const QPoint d = corner - centre;
            QVERIFY2(d.x() * d.x() + d.y() * d.y() > 64 * 64,
                     qPrintable(QStringLiteral("%1,%2").arg(corner.x()).arg(corner.y())));
        }
        for (int i = 0; i < added_since; ++i)
            panel.push_button_add_click();
        if (how == QStringLiteral("next day"))
            set_now(QDate(2023, 2, 5), QTime(8, 0));
        emit menu->aboutToShow();
        QCOMPARE(undo_entry()->isEnabled(), how != QStringLiteral("next day"));
        if (how == QStringLiteral("button"))
            QTest::mouseClick(undo, Qt::LeftButton);
        else
            undo_entry()->trigger();
        QCOMPARE(panel.schedule, how == QStringLiteral("next day") ? 0 : count);
        QCOMPARE(dir.read("config/drinking_config.json"), stored);
        QVERIFY(!undo->isVisible());
        // Once only.
        emit menu->aboutToShow();
        QVERIFY(!undo_entry()->isEnabled());
        QVERIFY(fixture->boxes.isEmpty());
    }

    // The 撤销 beside the ring goes by itself after a few seconds; the reset stays undoable in the menu.
    void undo_beside_the_ring_goes_by_itself()
    {
        fixture->workdir.write("config/drinking_config.json", R"([{"date": "2023-02-04", "count": 3}])");
        MyPyQtForm& panel = start_panel();
        panel.show();
        panel.push_button_clear_click();
        auto* undo = panel.findChild<QPushButton*>(QStringLiteral("push_button_undo_reset"));
        QVERIFY(undo && undo->isVisible());
        QTest::qWait(drink_counter::undo_shown_ms - 1000);
        QVERIFY(undo->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!undo->isVisible(), 2000);
        QVERIFY(drink_counter::can_undo_reset(&panel));
        // A reset of a count of 0 has nothing to take back.
        drink_counter::undo_reset(&panel);
        QCOMPARE(panel.schedule, 3);
        panel.push_button_clear_click();
        panel.push_button_clear_click();
        QVERIFY(drink_counter::can_undo_reset(&panel));
        drink_counter::undo_reset(&panel);
        QCOMPARE(panel.schedule, 3);
    }

    void start_up_restores_todays_count_data()
    {
        QTest::addColumn<QByteArray>("records");  // empty: no file
        QTest::addColumn<int>("count");
        QTest::newRow("no records file") << QByteArray() << 0;
        QTest::newRow("today's record")
            << QByteArray(R"([{"date": "2023-02-03", "count": 2}, {"date": "2023-02-04", "count": 5}])") << 5;
        QTest::newRow("other days only")
            << QByteArray(R"([{"date": "2023-02-02", "count": 2}, {"date": "2023-02-03", "count": 7}])") << 0;
        QTest::newRow("the first record of the day counts")
            << QByteArray(R"([{"date": "2023-02-04", "count": 4}, {"date": "2023-02-04", "count": 9}])") << 4;
    }
    void start_up_restores_todays_count()
    {
        QFETCH(QByteArray, records);
        QFETCH(int, count);
        TempWorkdir& dir = fixture->workdir;
        if (!records.isEmpty())
            dir.write("config/drinking_config.json", records);
        dir.write("config/drinking_setting.json", R"({"drinking_count": "6", "view_message": "negative"})");
        MyPyQtForm& panel = start_panel();
        QCOMPARE(panel.schedule, count);
        QCOMPARE(panel.drinking_count, 6);
        QCOMPARE(panel.view_message, QStringLiteral("negative"));
        // The next press goes on from the restored count.
        panel.push_button_add_click();
        QVERIFY(dir.read("config/drinking_config.json")
                    .contains(QStringLiteral(R"({"date": "2023-02-04", "count": %1})").arg(count + 1).toUtf8()));
    }

    void missed_midnight_starts_the_new_day_from_zero_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("today");
        QTest::newRow("＋") << "add" << 1;
        QTest::newRow("〇") << "reset" << 0;
        QTest::newRow("minute store") << "store" << 0;
    }
    void missed_midnight_starts_the_new_day_from_zero()
    {
        QFETCH(QString, action);
        QFETCH(int, today);
        TempWorkdir& dir = fixture->workdir;
        set_now(QDate(2023, 2, 4), QTime(23, 58, 0));
        dir.write("config/drinking_config.json", R"([{"date": "2023-02-04", "count": 5}])");
        MyPyQtForm& panel = start_panel();
        QCOMPARE(panel.schedule, 5);

        // The computer sleeps over midnight: no tick sees 00:00.
        set_now(QDate(2023, 2, 5), QTime(7, 15, 0));
        if (action == "add")
            panel.push_button_add_click();
        else if (action == "reset")
            panel.push_button_clear_click();
        else
            drink_counter::store_today(&panel);
        QCOMPARE(panel.schedule, today);
        QCOMPARE(panel.schedule_date, QDate(2023, 2, 5));
        QCOMPARE(dir.read("config/drinking_config.json"),
                 QStringLiteral(R"([{"date": "2023-02-04", "count": 5}, {"date": "2023-02-05", "count": %1}])")
                     .arg(today)
                     .toUtf8());
    }

    void settings_saved_after_midnight_keep_yesterdays_count_out()
    {
        TempWorkdir& dir = fixture->workdir;
        set_now(QDate(2023, 2, 4), QTime(22, 0, 0));
        dir.write("config/drinking_config.json", R"([{"date": "2023-02-04", "count": 5}])");
        MyPyQtForm& panel = start_panel();
        set_now(QDate(2023, 2, 5), QTime(8, 0, 0));
        panel.setting_update(QStringLiteral("success"));  // re-reads: no record for the new day yet
        drink_counter::store_today(&panel);
        QCOMPARE(dir.read("config/drinking_config.json"),
                 QByteArray(R"([{"date": "2023-02-04", "count": 5}, {"date": "2023-02-05", "count": 0}])"));
    }

    // The clock goes back across midnight (an NTP correction, a manual change, a dual-boot clock) and
    // forward again: each date keeps its own count. A date's record is raised only by ＋ and lowered
    // only by 〇 on that date; the minute's store writes nothing new.
    void clock_set_back_keeps_each_days_record_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QDate>("back_to");
        QTest::addColumn<int>("count_back");
        QTest::addColumn<QByteArray>("file_back");
        QTest::addColumn<QByteArray>("file_forward");  // after ＋ on 2026-12-16 again
        const QDate dec15(2026, 12, 15);
        QTest::newRow("＋") << "add" << dec15 << 6
                            << QByteArray(R"([{"date": "2026-12-15", "count": 6}, {"date": "2026-12-16", "count": 2}])")
                            << QByteArray(
                                   R"([{"date": "2026-12-15", "count": 6}, {"date": "2026-12-16", "count": 3}])");
        QTest::newRow("minute store")
            << "store" << dec15 << 5
            << QByteArray(R"([{"date": "2026-12-15", "count": 5}, {"date": "2026-12-16", "count": 2}])")
            << QByteArray(R"([{"date": "2026-12-15", "count": 5}, {"date": "2026-12-16", "count": 3}])");
        QTest::newRow("〇") << "reset" << dec15 << 0
                            << QByteArray(R"([{"date": "2026-12-15", "count": 0}, {"date": "2026-12-16", "count": 2}])")
                            << QByteArray(
                                   R"([{"date": "2026-12-15", "count": 0}, {"date": "2026-12-16", "count": 3}])");
        QTest::newRow("＋ on a day without a record")
            << "add" << QDate(2026, 12, 14) << 1
            << QByteArray(R"([{"date": "2026-12-15", "count": 5}, {"date": "2026-12-16", "count": 2}, )"
                          R"({"date": "2026-12-14", "count": 1}])")
            << QByteArray(R"([{"date": "2026-12-15", "count": 5}, {"date": "2026-12-16", "count": 3}, )"
                          R"({"date": "2026-12-14", "count": 1}])");
    }
    void clock_set_back_keeps_each_days_record()
    {
        QFETCH(QString, action);
        QFETCH(QDate, back_to);
        QFETCH(int, count_back);
        QFETCH(QByteArray, file_back);
        QFETCH(QByteArray, file_forward);
        TempWorkdir& dir = fixture->workdir;
        dir.write("config/drinking_config.json",
                  R"([{"date": "2026-12-15", "count": 5}, {"date": "2026-12-16", "count": 2}])");
        set_now(QDate(2026, 12, 16), QTime(0, 20, 0));
        MyPyQtForm& panel = start_panel();
        QCOMPARE(panel.schedule, 2);

        set_now(back_to, QTime(23, 58, 0));
        if (action == "add")
            panel.push_button_add_click();
        else if (action == "reset")
            panel.push_button_clear_click();
        drink_counter::store_today(&panel);  // the minute's store follows each of them
        QCOMPARE(panel.schedule, count_back);
        QCOMPARE(dir.read("config/drinking_config.json"), file_back);

        set_now(QDate(2026, 12, 16), QTime(0, 25, 0));
        drink_counter::store_today(&panel);
        QCOMPARE(panel.schedule, 2);
        panel.push_button_add_click();
        QCOMPARE(dir.read("config/drinking_config.json"), file_forward);
        QVERIFY(fixture->boxes.isEmpty());
    }

    // Counts stay within 0..max_cups: ＋ at the maximum changes nothing, and a stored count outside the
    // range is the user's all the same: kept, brought into range, the file as it was copied aside once.
    void counts_stay_in_range_data()
    {
        QTest::addColumn<QByteArray>("records");
        QTest::addColumn<bool>("copied_aside");
        QTest::addColumn<int>("after_add");
        QTest::addColumn<QByteArray>("also_kept");  // another day's record, as the file holds it after the add
        QTest::newRow("the maximum") << QByteArray(R"([{"date": "2023-02-04", "count": 999}])") << false << 999
                                     << QByteArray();
        QTest::newRow("one below") << QByteArray(R"([{"date": "2023-02-04", "count": 998}])") << false << 999
                                   << QByteArray();
        QTest::newRow("int's maximum") << QByteArray(R"([{"date": "2023-02-04", "count": 2147483647}])") << true << 999
                                       << QByteArray();
        QTest::newRow("beyond int") << QByteArray(R"([{"date": "2023-02-04", "count": 99999999999}])") << true << 999
                                    << QByteArray();
        QTest::newRow("above the maximum, another day")
            << QByteArray(R"([{"date": "2023-02-03", "count": 1000}, {"date": "2023-02-04", "count": 4}])") << true << 5
            << QByteArray(R"({"date": "2023-02-03", "count": 999})");
        QTest::newRow("negative") << QByteArray(R"([{"date": "2023-02-04", "count": -3}])") << true << 1
                                  << QByteArray();
    }
    void counts_stay_in_range()
    {
        QFETCH(QByteArray, records);
        QFETCH(bool, copied_aside);
        QFETCH(int, after_add);
        QFETCH(QByteArray, also_kept);
        TempWorkdir& dir = fixture->workdir;
        dir.write("config/drinking_config.json", records);
        MyPyQtForm& panel = start_panel();
        QVERIFY(panel.schedule >= 0 && panel.schedule <= drink_counter::max_cups);
        panel.push_button_add_click();
        QCOMPARE(panel.schedule, after_add);
        const QStringList aside = QDir(dir.file("config")).entryList({"drinking_config.json.corrupt-*"});
        QCOMPARE(aside.size(), copied_aside ? 1 : 0);
        if (copied_aside) {
            QCOMPARE(dir.read("config/" + aside.at(0)), records);
            QVERIFY(QString::fromUtf8(dir.read("log.log")).contains(QStringLiteral("超出 0 到 999")));
        }
        const QByteArray stored = dir.read("config/drinking_config.json");
        QVERIFY(stored.contains(QStringLiteral(R"({"date": "2023-02-04", "count": %1})").arg(after_add).toUtf8()));
        if (!also_kept.isEmpty())
            QVERIFY2(stored.contains(also_kept), stored.constData());
    }

    // One bad record never hides the others: every good record stays, in its place, today's count is
    // right, each dropped record is named by its date in the log, and the file as it was is copied aside
    // once (a second start finds a clean file and copies nothing more).
    void bad_records_are_dropped_alone()
    {
        TempWorkdir& dir = fixture->workdir;
        const QByteArray records = R"([{"date": "2023-02-01", "count": 3}, {"date": "2023-02-02", "count": 5000}, )"
                                   R"({"date": "2023-02-03", "count": "many"}, {"count": 4}, 17, )"
                                   R"({"date": "2023-02-04", "count": 2}])";
        dir.write("config/drinking_config.json", records);
        MyPyQtForm& panel = start_panel();
        QCOMPARE(panel.schedule, 2);
        QCOMPARE(dir.read("config/drinking_config.json"),
                 QByteArray(R"([{"date": "2023-02-01", "count": 3}, {"date": "2023-02-02", "count": 999}, )"
                            R"({"date": "2023-02-04", "count": 2}])"));
        const QStringList aside = QDir(dir.file("config")).entryList({"drinking_config.json.corrupt-*"});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(dir.read("config/" + aside.at(0)), records);
        const QString log = QString::fromUtf8(dir.read("log.log"));
        QVERIFY2(log.contains(QStringLiteral("日期 2023-02-03 的记录没有有效的杯数, 已丢弃")), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("(没有日期)")), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("不是一条记录: 17")), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("日期 2023-02-02 的杯数 5000 超出 0 到 999, 按 999 杯保存")),
                 qPrintable(log));
        panel.push_button_add_click();
        QCOMPARE(panel.schedule, 3);
        QCOMPARE(QDir(dir.file("config")).entryList({"drinking_config.json.corrupt-*"}).size(), 1);
    }

    // A store that fails (no config folder, a full disk or a file size limit) keeps the change and says
    // so: the box names the count and when it will be saved, and never asks for another click, which
    // would count the cup twice. Once there is room, the minute's store writes the kept count.
    void failed_store_keeps_the_change_and_says_so_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("kept");
        QTest::addColumn<QString>("said");
        QTest::newRow("config is a file, ＋") << "folder"
                                              << "add" << 3 << QStringLiteral("这一杯已计入(今天第3杯)");
        QTest::newRow("file size limit, ＋") << "size"
                                             << "add" << 3 << QStringLiteral("这一杯已计入(今天第3杯)");
        QTest::newRow("file size limit, 〇") << "size"
                                             << "reset" << 0 << QStringLiteral("今天的杯数已清零");
    }

    void failed_store_keeps_the_change_and_says_so()
    {
        QFETCH(QString, fault);
        QFETCH(QString, action);
        QFETCH(int, kept);
        QFETCH(QString, said);
        TempWorkdir& dir = fixture->workdir;
        dir.write("config/drinking_config.json", R"([{"date": "2023-02-04", "count": 2}])");
        MyPyQtForm& panel = start_panel();
        QCOMPARE(panel.schedule, 2);

        rlimit saved{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto previous_handler = ::signal(SIGXFSZ, SIG_IGN);
        if (fault == "folder") {
            QDir(dir.file("config")).removeRecursively();
            dir.write("config", "not a folder");
        } else {
            rlimit none = saved;
            none.rlim_cur = 0;
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &none), 0);
        }
        if (action == "add")
            panel.push_button_add_click();
        else
            panel.push_button_clear_click();
        const bool minute_store_failed = [&] {
            try {
                drink_counter::store_today(&panel);
                return false;
            } catch (const std::exception&) {
                return true;
            }
        }();
        ::setrlimit(RLIMIT_FSIZE, &saved);
        ::signal(SIGXFSZ, previous_handler);

        QCOMPARE(panel.schedule, kept);
        QVERIFY(minute_store_failed);
        QCOMPARE(fixture->boxes.size(), 1);
        QCOMPARE(fixture->boxes[0].kind, message_box::Kind::error);
        QCOMPARE(fixture->boxes[0].title, QStringLiteral("错误信息"));
        QVERIFY2(fixture->boxes[0].text.startsWith(said), qPrintable(fixture->boxes[0].text));
        QVERIFY2(fixture->boxes[0].text.contains(QStringLiteral("不必重按")), qPrintable(fixture->boxes[0].text));
        QVERIFY2(!fixture->boxes[0].text.contains(QStringLiteral("重试")), qPrintable(fixture->boxes[0].text));
        if (fault == "folder")  // under the size limit the log cannot grow either
            QVERIFY(QString::fromUtf8(dir.read("log.log")).contains(QStringLiteral("保存喝水记录失败")));

        // Room again: the next minute's store writes the count kept in memory, counted once.
        if (fault == "folder") {
            QFile::remove(dir.file("config"));
            QVERIFY(QDir().mkpath(dir.file("config")));
        }
        drink_counter::store_today(&panel);
        QCOMPARE(dir.read("config/drinking_config.json"),
                 QStringLiteral(R"([{"date": "2023-02-04", "count": %1}])").arg(kept).toUtf8());
    }
};

QTEST_MAIN(TestDrinkCounter)
#include "test_drink_counter.moc"
