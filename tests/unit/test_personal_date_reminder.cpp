// The reminders of one's own dates: when they are due (on the day, days before, after a suspend or a
// later start, once, again tomorrow), and the way to the person against a stand-in of the notification
// service on a bus of the test's own: the notice's texts and actions, 明天再提醒, and the panel's own
// window where there is no service.
#include <QPushButton>
#include <QtTest>
#include <memory>

#include "calendar/personal_date_book.h"
#include "calendar/personal_reminder_timing.h"
#include "config/personal_dates_file.h"
#include "drink_reminder/reminder_window.h"
#include "notifications_stand_in.h"
#include "personal_dates/personal_date_reminder.h"
#include "private_bus.h"
#include "workdir.h"

using personal_dates::PersonalDate;

namespace {

// 农历三月初八, born 1964: 2026-04-24, 62 岁; reminded on the day and a day before at 09:00.
PersonalDate mother()
{
    PersonalDate date;
    date.name = QStringLiteral("妈妈生日");
    date.calendar = personal_dates::Calendar::lunar;
    date.month = 3;
    date.day = 8;
    date.origin_year = 1964;
    date.remind_days_before = {1};
    return date;
}

const QDate birthday(2026, 4, 24);

QDateTime at(const QDate& day, int hour, int minute = 0) { return QDateTime(day, QTime(hour, minute)); }

QStringList texts(const QList<personal_reminders::Due>& due)
{
    QStringList lines;
    for (const auto& d : due)
        lines << d.text;
    return lines;
}

}  // namespace

class TestPersonalDateReminder : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateBus> bus;
    QDateTime now;

private slots:
    void initTestCase()
    {
        QCOMPARE(personal_dates::occurrence_in(mother(), 2026), birthday);
        bus = std::make_unique<PrivateBus>();
        QVERIFY2(bus->running(), qPrintable(bus->error()));
    }
    void cleanupTestCase() { bus.reset(); }

    // Checks at minutes of the clock, as the panel makes them: what is due at each.
    void timing_data()
    {
        QTest::addColumn<QList<QDateTime>>("checks");
        QTest::addColumn<QList<QStringList>>("due");
        const QStringList before{QStringLiteral("明天是妈妈生日 (农历三月初八) · 62 岁")};
        const QStringList on_day{QStringLiteral("今天是妈妈生日 (农历三月初八) · 62 岁")};
        QTest::newRow("a day before, on time, once")
            << QList<QDateTime>{at(birthday.addDays(-1), 8, 59), at(birthday.addDays(-1), 9),
                                at(birthday.addDays(-1), 9, 1)}
            << QList<QStringList>{{}, before, {}};
        QTest::newRow("on the day") << QList<QDateTime>{at(birthday, 8, 59), at(birthday, 9), at(birthday, 23, 59)}
                                    << QList<QStringList>{{}, on_day, {}};
        // Asleep from 08:00 to 15:30: the first minute after the suspend reminds, once.
        QTest::newRow("after a suspend") << QList<QDateTime>{at(birthday, 8), at(birthday, 15, 30),
                                                             at(birthday, 15, 31)}
                                         << QList<QStringList>{{}, on_day, {}};
        // Not running the day before: its reminder is not caught up the next day.
        QTest::newRow("a day missed") << QList<QDateTime>{at(birthday, 8)} << QList<QStringList>{{}};
        // Started late the day before: its 09:00 reminder goes out; at midnight the day's is not due yet.
        QTest::newRow("a start late the day before")
            << QList<QDateTime>{at(birthday.addDays(-1), 23, 59), at(birthday, 0, 0)} << QList<QStringList>{before, {}};
    }
    void timing()
    {
        QFETCH(QList<QDateTime>, checks);
        QFETCH(QList<QStringList>, due);
        personal_reminders::State state;
        for (int i = 0; i < checks.size(); ++i) {
            const auto found = personal_reminders::due({mother()}, state, checks[i]);
            QCOMPARE(texts(found), due[i]);
            personal_reminders::mark_shown(state, found);
        }
    }

    // 明天再提醒: again at the same time the next day, with the text of that day, and then no more.
    void again_tomorrow()
    {
        personal_reminders::State state;
        const auto first = personal_reminders::due({mother()}, state, at(birthday, 9));
        QCOMPARE(first.size(), 1);
        personal_reminders::snooze(state, first, at(birthday, 9, 5));
        QVERIFY(personal_reminders::due({mother()}, state, at(birthday, 23, 0)).isEmpty());
        QVERIFY(personal_reminders::due({mother()}, state, at(birthday.addDays(1), 8, 59)).isEmpty());
        const auto again = personal_reminders::due({mother()}, state, at(birthday.addDays(1), 9));
        QCOMPARE(texts(again), QStringList{QStringLiteral("1 天前是妈妈生日 (农历三月初八) · 62 岁")});
        personal_reminders::mark_shown(state, again);
        QVERIFY(personal_reminders::due({mother()}, state, at(birthday.addDays(1), 9, 1)).isEmpty());
        // The kept state is forgotten once nothing of it can be due.
        personal_reminders::prune(state, birthday.addDays(9));
        QVERIFY(state.shown.isEmpty() && state.snoozed.isEmpty());
    }

    // The state goes through its file: a later start the same day does not remind again.
    void a_later_start_remembers()
    {
        TempWorkdir dir;
        personal_reminders::State state;
        const auto first = personal_reminders::due({mother()}, state, at(birthday, 9));
        personal_reminders::mark_shown(state, first);
        personal_reminders::snooze(state, {}, at(birthday, 9));
        personal_dates_file::save_reminder_state(state);
        const personal_reminders::State read = personal_dates_file::load_reminder_state();
        QVERIFY(read == state);
        QVERIFY(personal_reminders::due({mother()}, read, at(birthday, 14)).isEmpty());
    }

    // Through the stand-in service: the notice on the day, a day before, after a suspend; the actions.
    void through_the_service_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("check");
        QTest::addColumn<QString>("body");
        QTest::newRow("on the day") << at(birthday, 8, 59) << at(birthday, 9)
                                    << QStringLiteral("今天是妈妈生日 (农历三月初八) · 62 岁");
        QTest::newRow("a day before") << at(birthday.addDays(-1), 8, 59) << at(birthday.addDays(-1), 9)
                                      << QStringLiteral("明天是妈妈生日 (农历三月初八) · 62 岁");
        QTest::newRow("after a suspend") << at(birthday, 7) << at(birthday, 16, 12)
                                         << QStringLiteral("今天是妈妈生日 (农历三月初八) · 62 岁");
    }
    void through_the_service()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, check);
        QFETCH(QString, body);
        TempWorkdir dir;
        Desktop desktop(*bus);
        NotificationsStandIn& service = *desktop.notifications();
        PersonalDateBook book;
        book.set_dates({mother()});
        now = start;
        PersonalDateReminder reminder(
            book, [this] { return now; }, QIcon(QPixmap(16, 16)), bus->connect_new(), [] { return QRect(); });
        QStringList log;
        connect(&reminder, &PersonalDateReminder::log_info, this, [&log](const QString& line) { log << line; });
        reminder.start();
        QTRY_VERIFY(log.join(QLatin1Char('\n')).contains(QStringLiteral("stand-in 1.0")));
        QVERIFY(service.calls("Notify").isEmpty());

        now = check;
        reminder.minute_passed();
        QTRY_COMPARE(service.calls("Notify").size(), 1);
        const QList<QVariant> args = service.calls("Notify").at(0).arguments();
        QCOMPARE(args.at(0).toString(), QStringLiteral("Vantor的桌面工具"));
        QCOMPARE(args.at(3).toString(), QStringLiteral("纪念日提醒"));
        QCOMPARE(args.at(4).toString(), body);
        QCOMPARE(args.at(5).toStringList(),
                 (QStringList{"done", QStringLiteral("知道了"), "tomorrow", QStringLiteral("明天再提醒")}));

        // Once: the next minutes, and a new start of the program the same day, say nothing more.
        now = now.addSecs(60);
        reminder.minute_passed();
        PersonalDateReminder restarted(
            book, [this] { return now; }, QIcon(QPixmap(16, 16)), bus->connect_new(), [] { return QRect(); });
        restarted.start();
        QTest::qWait(200);
        restarted.minute_passed();
        QTest::qWait(200);
        QCOMPARE(service.calls("Notify").size(), 1);

        // 明天再提醒 on the notice: again the next day at 09:00.
        service.invoke(41, QStringLiteral("tomorrow"));
        QTRY_VERIFY(log.contains(QStringLiteral("纪念日提醒明天再提醒")));
        now = at(check.date().addDays(1), 9);
        reminder.minute_passed();
        QTRY_COMPARE(service.calls("Notify").size(), 2);
    }

    // Without a service: the panel's own window, with the two answers.
    void without_a_service()
    {
        TempWorkdir dir;
        PersonalDateBook book;
        book.set_dates({mother()});
        now = at(birthday, 10);
        PersonalDateReminder reminder(
            book, [this] { return now; }, QIcon(QPixmap(16, 16)), bus->connect_new(), [] { return QRect(); });
        reminder.start();
        QTRY_VERIFY(reminder.window());
        QVERIFY(reminder.window()->isVisible());
        QCOMPARE(reminder.window()->drink_button()->text(), QStringLiteral("知道了"));
        QCOMPARE(reminder.window()->later_button()->text(), QStringLiteral("明天再提醒"));
        QTest::mouseClick(reminder.window()->drink_button(), Qt::LeftButton);
        QVERIFY(!reminder.window()->isVisible());
        QVERIFY(personal_dates_file::load_reminder_state().snoozed.isEmpty());
        QCOMPARE(personal_dates_file::load_reminder_state().shown.size(), 1);
    }
};

QTEST_MAIN(TestPersonalDateReminder)
#include "test_personal_date_reminder.moc"
