// The drinking reminder without the desktop: when a reminder falls due (a clock the test moves, the
// kinds of days of the built-in table), config/drink_reminder.json as it is read and written, the
// reminder's part of the settings window, and where its own window stands beside the tray.
#include <QCheckBox>
#include <QComboBox>
#include <QSignalSpy>
#include <QTimeEdit>
#include <QtTest>

#include "calendar/day_kinds.h"
#include "calendar/reminder_timing.h"
#include "config/drink_reminder_setting.h"
#include "config/json_file.h"
#include "drink_reminder/drink_reminder.h"
#include "drink_reminder/reminder_setting_section.h"
#include "drink_reminder/reminder_window.h"
#include "setting.h"
#include "util/drink_count.h"
#include "widgets/message_box.h"
#include "workdir.h"

// Drives the reminder's rules without a bus or a tray icon. The data slots lay out rows that Qt
// Test hands one by one to the slot of the same name; the timing rows carry small scripts that are
// replayed against a ReminderTiming whose clock is a local variable. The file tests write JSON
// into a temporary working folder, let the reading code or a DrinkReminder act on it, then compare
// both the values and the bytes left behind. Errors logged on the way gather in one list, emptied
// before each run.
Q_DECLARE_METATYPE(ReminderQuiet)

namespace {

// Turns an answer into the word the timing scripts use for it, so the two are compared as text and
// a failure can print the answer. A new enumerator needs its case here before a script can expect
// it.
const char* quiet_name(ReminderQuiet quiet)
{
    switch (quiet) {
        case ReminderQuiet::due:
            return "due";
        case ReminderQuiet::off:
            return "off";
        case ReminderQuiet::day_off:
            return "day_off";
        case ReminderQuiet::outside_hours:
            return "outside_hours";
        case ReminderQuiet::goal_met:
            return "goal_met";
        case ReminderQuiet::not_yet:
            return "not_yet";
        case ReminderQuiet::away:
            return "away";
    }
    // A value without a case ends here; "?" is no word of the scripts, so the step that met it
    // fails and shows it.
    return "?";
}

// Compared byte for byte with the file the panel writes, so the order of the members, the spaces
// and the two-digit hours all count.
const QByteArray default_file =
    R"({"enabled": false, "minutes": 60, "from": "09:00", "to": "18:00", "workdays_only": true})";

}  // namespace

// A day without a cup yet, its goal 8.
class NoCups : public DrinkCount {
public:
    int cups_today() const override { return 0; }
    int goal() const override { return 8; }
    // Counts nothing and emits nothing, so the count stays at 0 of 8 and the goal is never met
    // during a test.
    void add_cup() override {}
};

class TestDrinkReminder : public QObject {
    Q_OBJECT

    QStringList errors;

private slots:
    // Qt Test runs this before every slot and every data row, so a test that expects one error in
    // the list counts its own row's alone.
    void init()
    {
        errors.clear();
        json_file::set_error_log([this](const QString& line) { errors << line; });
        message_box::set_recorder([](message_box::Kind, const QString&, const QString&) {});
    }
    // Runs after a failed test too. The recorder of the settings window test refers to a list
    // local to that test, so it must not outlive it.
    void cleanup()
    {
        json_file::set_error_log({});
        message_box::set_recorder({});
    }

    // Each row runs a script against a clock the test moves: "HH:mm event" (on the row's day, or with a
    // leading "+1 " on the next, "-1 " on the one before), where the event is start (counting begins: the reminder is
    // made), cup, later, remind (a reminder must be due, and goes out) or the answer a check must give.
    void timing_data()
    {
        // The rows are streamed in the order of these columns, and timing() fetches them by these
        // names and types; a column added here needs a value in each row, including those written
        // without the helper below.
        QTest::addColumn<QDate>("day");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<bool>("workdays_only");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("cups");
        QTest::addColumn<int>("goal");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<int>("idle_minutes");  // -1: not known
        QTest::addColumn<QStringList>("script");

        const QDate monday(2027, 1, 4);
        // Fills in what most scripts leave alone: 60 minutes, working days only, switched on, 3
        // cups of 8, unlocked, idle for 0 minutes. The Monday is written out again because a
        // default argument cannot use a local variable.
        auto row = [&](const char* name, QStringList script, QDate day = QDate(2027, 1, 4)) {
            QTest::newRow(name) << day << 60 << true << true << 3 << 8 << false << 0 << script;
        };
        // The reminder that goes out at 11:00 starts the next interval, hence quiet at 11:59 and
        // due at 12:00.
        row("an interval from the start",
            {"10:00 start", "10:59 not_yet", "11:00 remind", "11:59 not_yet", "12:00 due"});
        row("an interval from the last cup",
            {"10:00 start", "10:40 cup", "11:00 not_yet", "11:39 not_yet", "11:40 due"});
        // At 11:40:00 only 59 minutes and 1 second have passed since the cup, yet the reminder is
        // due: the seconds of the cup are dropped, and 10:40 + 60 minutes is 11:40.
        row("counted in whole minutes: a cup at 10:40:59 counts from 10:40",
            {"10:00 start", "10:40:59 cup", "11:39:59 not_yet", "11:40 due"});
        // Counted from 07:30 the reminder would be due as soon as the hours open at 09:00; the
        // time before them does not count, so it comes at 10:00.
        row("counted from the start of the hours",
            {"07:30 start", "08:30 outside_hours", "09:00 not_yet", "09:59 not_yet", "10:00 due"});
        // At 18:01 the interval has not passed either (the next would be 19:00), but the answer
        // names the hours, which therefore take precedence over the interval.
        row("the hours end at 18:00, that minute included", {"17:00 start", "18:00 remind", "18:01 outside_hours"});
        row("overnight: the next day counts from the start of its hours",
            {"17:00 start", "18:00 remind", "+1 09:00 not_yet", "+1 09:59 not_yet", "+1 10:00 due"});
        // The intervals ending at 11:00, 12:00 and 13:00 went by unasked. The next one runs from
        // 13:05, when the reminder went out, and not from 13:00.
        row("a resume after three missed intervals: one reminder, the next counted from it",
            {"10:00 start", "13:05 remind", "13:06 not_yet", "14:04 not_yet", "14:05 due"});
        // The 10 minutes apply once: the reminder at 11:10 is followed by a full interval, to
        // 12:10.
        row("later: 10 minutes on, whatever the interval",
            {"10:00 start", "11:00 remind", "11:00 later", "11:09 not_yet", "11:10 remind", "12:09 not_yet",
             "12:10 due"});
        // The cup cancels the 11:10 that later had set; 11:05 + 60 minutes gives 12:05.
        row("a cup after later counts from the cup",
            {"10:00 start", "11:00 remind", "11:00 later", "11:05 cup", "11:10 not_yet", "12:04 not_yet", "12:05 due"});
        // 17:55 + 10 minutes is 18:05, past the end of the hours. Were it kept overnight, 09:00
        // would answer due at once.
        row("later past the hours is forgotten with the day",
            {"16:55 start", "17:55 remind", "17:55 later", "18:05 outside_hours", "+1 09:00 not_yet", "+1 10:00 due"});
        // The check at 09:30 finds the count begun in the future, at 10:00, and begins it again
        // from 09:30. Without that the reminder would wait until 11:00.
        row("a clock set back counts from its present", {"10:00 start", "09:30 not_yet", "10:29 not_yet", "10:30 due"});
        // Starts on a Tuesday so that the day before is a working Monday; otherwise the answer
        // would be day_off and say nothing about the clock.
        row("a clock set back a day", {"10:00 start", "11:00 remind", "-1 11:30 not_yet", "-1 12:30 due"},
            QDate(2027, 1, 5));
        // 2026-01-02, a Friday, is a day off for 元旦; 2026-01-04, a Sunday, a make-up working day; and
        // 2026-01-10 a plain Saturday (the built-in table of notices).
        row("a day off for a holiday", {"09:00 start", "11:00 day_off"}, QDate(2026, 1, 2));
        row("a make-up working day", {"09:00 start", "11:00 due"}, QDate(2026, 1, 4));
        row("a weekend", {"09:00 start", "11:00 day_off"}, QDate(2026, 1, 10));
        // The same holiday as above, but with workdays_only false the kind of day no longer
        // matters.
        QTest::newRow("a day off, reminders every day") << QDate(2026, 1, 2) << 60 << false << true << 3 << 8 << false
                                                        << 0 << QStringList{"09:00 start", "10:00 due"};
        QTest::newRow("switched off") << monday << 60 << true << false << 3 << 8 << false << 0
                                      << QStringList{"09:00 start", "11:00 off"};
        QTest::newRow("the goal reached")
            << monday << 60 << true << true << 8 << 8 << false << 0 << QStringList{"09:00 start", "11:00 goal_met"};
        // With the row before it, this fixes the rule as cups at or above the goal, not cups equal
        // to it.
        QTest::newRow("beyond the goal") << monday << 60 << true << true << 9 << 8 << false << 0
                                         << QStringList{"09:00 start", "11:00 goal_met"};
        QTest::newRow("the screen locked")
            << monday << 60 << true << true << 3 << 8 << true << 0 << QStringList{"09:00 start", "11:00 away"};
        QTest::newRow("away longer than the interval")
            << monday << 60 << true << true << 3 << 8 << false << 61 << QStringList{"09:00 start", "11:00 away"};
        // The limit is strict: 60 idle minutes with an interval of 60 still count as present, 61
        // do not.
        QTest::newRow("away as long as the interval")
            << monday << 60 << true << true << 3 << 8 << false << 60 << QStringList{"09:00 start", "11:00 due"};
        // An unknown idle time must not silence the reminder, so it is treated as a person being
        // there.
        QTest::newRow("idle time not known (Wayland)")
            << monday << 60 << true << true << 3 << 8 << false << -1 << QStringList{"09:00 start", "11:00 due"};
        // Started at 10:00:40 but counted from 10:00, so the first reminder goes out after 20
        // seconds; 10:01:30 lies in the minute already served.
        QTest::newRow("one minute, as a test file may set it")
            << monday << 1 << false << true << 0 << 8 << false << 0
            << QStringList{"10:00:40 start", "10:01 remind", "10:01:30 not_yet", "10:02 remind"};
    }

    void timing()
    {
        QFETCH(QDate, day);
        QFETCH(int, minutes);
        QFETCH(bool, workdays_only);
        QFETCH(bool, enabled);
        QFETCH(int, cups);
        QFETCH(int, goal);
        QFETCH(bool, locked);
        QFETCH(int, idle_minutes);
        QFETCH(QStringList, script);

        DayKinds days;
        // Declared before the timing object, whose clock reads it by reference, so that it is
        // destroyed after it.
        QDateTime now;
        ReminderSetting setting;
        setting.enabled = enabled;
        setting.minutes = minutes;
        setting.workdays_only = workdays_only;
        Presence presence;
        presence.locked = locked;
        // For -1 the field keeps what Presence starts with, which stands for not known; 61 minutes
        // become 3,660,000 ms.
        if (idle_minutes >= 0)
            presence.idle_ms = qint64(idle_minutes) * 60 * 1000;
        std::unique_ptr<ReminderTiming> timing;

        for (const QString& step : script) {
            QStringList words = step.split(QLatin1Char(' '));
            QDate date = day;
            // "+1 09:00 not_yet" splits into three words; once the day is taken off, the time and
            // the event stand at 0 and 1 as in the other steps. The shift is from the row's day,
            // not from the step before.
            if (words.first() == QLatin1String("+1") || words.first() == QLatin1String("-1")) {
                date = day.addDays(words.first().toInt());
                words.removeFirst();
            }
            // Five characters mean hours and minutes, anything else must have seconds too; a
            // mistyped time fails here with its step shown.
            const QTime time = QTime::fromString(words[0], words[0].size() == 5 ? "HH:mm" : "HH:mm:ss");
            QVERIFY2(time.isValid(), qPrintable(step));
            // The clock moves before the event is carried out, so whatever the timing object reads
            // during the step is the step's own time.
            now = QDateTime(date, time);
            const QString event = words[1];
            if (event == QLatin1String("start")) {
                timing = std::make_unique<ReminderTiming>([&now] { return now; }, days, setting);
                continue;
            }
            QVERIFY2(timing, "the script starts with start");
            if (event == QLatin1String("cup")) {
                timing->cup_counted();
            } else if (event == QLatin1String("later")) {
                timing->snooze();
            } else {
                // "remind" and "due" expect the same answer, but "due" only asks, while "remind"
                // also reports the reminder as sent. A misspelt event lands here as well and
                // fails, since no answer has that name.
                const bool remind = event == QLatin1String("remind");
                const QString answer = quiet_name(timing->check(cups, goal, presence));
                QVERIFY2(answer == (remind ? QStringLiteral("due") : event),
                         qPrintable(QStringLiteral("%1: %2").arg(step, answer)));
                // Tells the timing that the reminder went out, which begins the next interval;
                // check() alone leaves it due.
                if (remind)
                    timing->reminded();
            }
        }
    }

    // Made at 09:00 and switched on at 12:00: the first reminder is due at 13:00. Counted from
    // 09:00 it would be overdue the moment it is switched on.
    void switching_on_starts_counting_anew()
    {
        DayKinds days;
        QDateTime now(QDate(2027, 1, 4), QTime(9, 0));
        ReminderTiming timing([&now] { return now; }, days);
        now = now.addSecs(3 * 3600);
        ReminderSetting on;
        on.enabled = true;
        timing.set_setting(on);
        QCOMPARE(timing.check(0, 8, {}), ReminderQuiet::not_yet);
        QCOMPARE(timing.next_due(), QDateTime(QDate(2027, 1, 4), QTime(13, 0)));
        // Another interval keeps what was counted.
        on.minutes = 30;
        // Now 12:30, 30 minutes after switching on. It is due only if the new interval is measured
        // from 12:00; a count begun anew would say 13:00.
        now = now.addSecs(30 * 60);
        timing.set_setting(on);
        QCOMPARE(timing.check(0, 8, {}), ReminderQuiet::due);
    }

    // The file as the panel reads it: a member left out takes its default; one it cannot use moves
    // the file aside, and the defaults are used (and written in its place).
    void setting_file_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("moved_aside");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("workdays_only");

        // A null byte array stands for no file at all; setting_file() then writes none before
        // reading.
        QTest::newRow("no file: the default, written") << QByteArray() << false << false << 60 << "09:00"
                                                       << "18:00" << true;
        // Takes the shortest interval allowed, 1 minute; the next row takes the longest, 240, and
        // the refused rows step just outside both.
        QTest::newRow("every member")
            << QByteArray(R"({"enabled": true, "minutes": 1, "from": "07:30", "to": "22:15", "workdays_only": false})")
            << false << true << 1 << "07:30"
            << "22:15" << false;
        QTest::newRow("members left out")
            << QByteArray(R"({"enabled": true, "minutes": 240})") << false << true << 240 << "09:00"
            << "18:00" << true;
        QTest::newRow("members of another program kept out of the way")
            << QByteArray(R"({"enabled": true, "sound": "bell"})") << false << true << 60 << "09:00"
            << "18:00" << true;
        // One bad member discards the whole file, not just itself: most of these say enabled true,
        // and the setting still comes out switched off.
        const char* refused[][2] = {
            {"0 minutes", R"({"enabled": true, "minutes": 0})"},
            {"241 minutes", R"({"enabled": true, "minutes": 241})"},
            {"minutes as text", R"({"enabled": true, "minutes": "60"})"},
            {"a fraction of a minute", R"({"enabled": true, "minutes": 1.5})"},
            {"enabled as text", R"({"enabled": "yes"})"},
            {"an hour without its leading 0", R"({"enabled": true, "from": "9:00"})"},
            {"24:00", R"({"enabled": true, "to": "24:00"})"},
            {"the hours ending before they begin", R"({"enabled": true, "from": "18:00", "to": "09:00"})"},
            {"an array", R"([true, 60])"},
            {"not JSON", R"({"enabled": true,)"},
        };
        for (const auto& r : refused)
            QTest::newRow(r[0]) << QByteArray(r[1]) << true << false << 60 << "09:00"
                                << "18:00" << true;
    }

    void setting_file()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, moved_aside);
        QFETCH(bool, enabled);
        QFETCH(int, minutes);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, workdays_only);
        TempWorkdir dir;
        if (!file.isNull())
            dir.write("config/drink_reminder.json", file);

        // This single call does all that is checked below: it reads, moves a refused file aside
        // and writes the defaults.
        const ReminderSetting setting = get_drink_reminder_setting();
        QCOMPARE(setting.enabled, enabled);
        QCOMPARE(setting.minutes, minutes);
        QCOMPARE(setting.from.toString("HH:mm"), from);
        QCOMPARE(setting.to.toString("HH:mm"), to);
        QCOMPARE(setting.workdays_only, workdays_only);

        // The end of the name varies, so the file is found by pattern. The count is checked first,
        // as a failed comparison leaves the test before first() could be called on an empty list.
        const QStringList aside = QDir(dir.file("config")).entryList({"drink_reminder.json.corrupt-*"});
        QCOMPARE(aside.size(), moved_aside ? 1 : 0);
        if (moved_aside) {
            // The refused file keeps its bytes, so nothing a person typed is lost.
            QCOMPARE(dir.read("config/" + aside.first()), file);
            QCOMPARE(errors.size(), 1);
        } else {
            QVERIFY(errors.isEmpty());
        }
        // What the panel read is in the file; an untouched file is left as it was.
        QCOMPARE(dir.read("config/drink_reminder.json"), file.isNull() || moved_aside ? default_file : file);
    }

    // An edit of the file by hand counts from the next minute, without a restart; a minute without an
    // edit reads nothing anew (a broken edit is moved aside as at start-up, and the defaults stand).
    void hand_edit_is_followed()
    {
        TempWorkdir dir;
        dir.write("config/drink_reminder.json", R"({"enabled": false, "minutes": 60})");
        DayKinds days;
        // The clock stands still at 10:00, so no interval passes and the test sees only how the
        // file is followed.
        const QDateTime now(QDate(2027, 1, 4), QTime(10, 0));
        NoCups count;
        // A connection by a name that was never opened is not connected, so nothing here reaches a
        // real desktop.
        DrinkReminder reminder(
            days, [now] { return now; }, count, [] { return QRect(); }, QIcon(),
            QDBusConnection(QStringLiteral("no bus")));
        // Attached before start(), so the single signal expected below also proves that neither
        // the start nor the minute without an edit sent one.
        QSignalSpy switched(&reminder, &DrinkReminder::enabled_changed);
        reminder.start();
        QVERIFY(!reminder.enabled());
        reminder.minute_passed();
        QCOMPARE(reminder.setting().minutes, 60);

        dir.write("config/drink_reminder.json", R"({"enabled": true, "minutes": 45, "workdays_only": false})");
        reminder.minute_passed();
        QVERIFY(reminder.enabled());
        QCOMPARE(reminder.setting().minutes, 45);
        QVERIFY(!reminder.setting().workdays_only);
        QCOMPARE(switched.count(), 1);

        // 0 minutes is refused, so the interval goes back from 45 to the default 60 and one error
        // is logged.
        dir.write("config/drink_reminder.json", R"({"enabled": true, "minutes": 0})");
        reminder.minute_passed();
        QCOMPARE(reminder.setting().minutes, 60);
        QCOMPARE(errors.size(), 1);
    }

    void setting_written_whole()
    {
        TempWorkdir dir;
        ReminderSetting setting;
        setting.enabled = true;
        setting.minutes = 45;
        // Must be written as "08:05": the reader refuses an hour without its leading 0, and the
        // file is read back at the end.
        setting.from = QTime(8, 5);
        setting.to = QTime(20, 0);
        setting.workdays_only = false;
        set_drink_reminder_setting(setting);
        QCOMPARE(
            dir.read("config/drink_reminder.json"),
            QByteArray(R"({"enabled": true, "minutes": 45, "from": "08:05", "to": "20:00", "workdays_only": false})"));
        QVERIFY(get_drink_reminder_setting() == setting);
    }

    // The settings window shows the stored setting (an interval set by hand among the offered ones),
    // stores what is chosen beside the target, and stores nothing while the hours end before they begin.
    void settings_window_stores_the_reminder()
    {
        TempWorkdir dir;
        dir.write("config/drink_reminder.json",
                  R"({"enabled": true, "minutes": 1, "from": "09:00", "to": "18:00", "workdays_only": true})");
        QStringList boxes;
        message_box::set_recorder([&boxes](message_box::Kind, const QString&, const QString& text) { boxes << text; });
        // Made after the file is written, because its boxes show the setting as stored.
        SettingWindow window;
        ReminderSettingSection* section = window.reminder_section();
        QVERIFY(section->enabled_box()->isChecked());
        QCOMPARE(section->minutes_box()->currentText(), QStringLiteral("1分钟"));
        QStringList offered;
        for (int i = 0; i < section->minutes_box()->count(); ++i)
            offered << section->minutes_box()->itemText(i);
        QCOMPARE(offered, (QStringList{"1分钟", "30分钟", "45分钟", "60分钟", "90分钟", "120分钟"}));
        // The section lies inside the window, above the confirm button.
        QVERIFY(window.rect().contains(section->geometry()));
        QVERIFY(section->geometry().bottom() < window.push_button_ok->y());

        section->minutes_box()->setCurrentText(QStringLiteral("90分钟"));
        section->workdays_box()->setChecked(false);
        // 19:00 is later than the stored end of 18:00, which makes the hours invalid.
        section->from_edit()->setTime(QTime(19, 0));
        window.spin_box_drinking_count->setValue(6);
        // The target is changed to 6 along with the reminder, so comparing this file shows that a
        // refused reminder holds back the valid target too: either both are stored or neither.
        const QByteArray target_before = dir.read("config/drinking_setting.json");
        QSignalSpy stored(&window, &SettingWindow::setting_signal);
        window.push_button_ok_click();
        QCOMPARE(stored.count(), 0);
        QCOMPARE(boxes, QStringList{QStringLiteral("提醒时段的开始时间须早于结束时间")});
        QCOMPARE(dir.read("config/drinking_setting.json"), target_before);

        // Only the start is put right; the 90 minutes and the unticked box chosen before the
        // refusal are still in the window and are stored now.
        section->from_edit()->setTime(QTime(8, 30));
        window.push_button_ok_click();
        QCOMPARE(stored.count(), 1);
        QCOMPARE(
            dir.read("config/drink_reminder.json"),
            QByteArray(R"({"enabled": true, "minutes": 90, "from": "08:30", "to": "18:00", "workdays_only": false})"));
        QCOMPARE(boxes.last(), QStringLiteral("喝水设置成功"));

        // Switched off, the other choices rest.
        section->enabled_box()->setChecked(false);
        QVERIFY(!section->minutes_box()->isEnabled());
        QVERIFY(!section->from_edit()->isEnabled());
    }

    void own_window_stands_beside_the_tray_data()
    {
        // The rows write their arithmetic out: 8 is the gap, 280 by 110 the window. For the first,
        // the icon's right edge is 1300 + 22 = 1322, giving x = 1042, and y = 744 - 8 - 110 = 626.
        QTest::addColumn<QRect>("tray");
        QTest::addColumn<QPoint>("at");
        const QRect work(0, 0, 1366, 740);  // a taskbar of 28 pixels at the bottom
        const QSize size(280, 110);
        Q_UNUSED(size)
        QTest::newRow("icon in a bottom tray: above it, right edges aligned")
            << QRect(1300, 744, 22, 22) << QPoint(1322 - 280, 744 - 8 - 110);
        QTest::newRow("icon in a top tray: below it") << QRect(1200, 2, 22, 22) << QPoint(1222 - 280, 24 + 8);
        // Aligned with the icon's right edge, x would be 26 - 280 = -254; it is held at 0.
        QTest::newRow("icon at the left edge: kept on screen") << QRect(4, 744, 22, 22) << QPoint(0, 744 - 8 - 110);
        // An empty rectangle means the tray gives no position; the gap of 8 is then kept from both
        // edges of the work area, at (1078, 622).
        QTest::newRow("no icon: the lower right corner") << QRect() << QPoint(1366 - 8 - 280, 740 - 8 - 110);
    }

    void own_window_stands_beside_the_tray()
    {
        QFETCH(QRect, tray);
        QFETCH(QPoint, at);
        // The place is worked out from the three sizes alone, so no window has to be made or
        // shown.
        QCOMPARE(ReminderWindow::place_near(tray, QRect(0, 0, 1366, 740), QSize(280, 110)), at);
    }
};

// Supplies main() with the application object the widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestDrinkReminder)
#include "test_drink_reminder.moc"
