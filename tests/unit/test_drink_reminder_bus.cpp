// The drinking reminder's way to the person, against stand-ins of the desktop's services on a bus of
// the test's own: the notice as org.freedesktop.Notifications receives it (texts, actions, hints, the
// one it replaces), the answers a person picks on it (喝了一杯 counts one cup in the record file, from the
// service alone and once), a locked screen holding it back, and the panel's own window where there is
// no service.
#include <QAction>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QtTest>
#include <memory>
#include <mutex>

#include "calendar/day_kinds.h"
#include "drink_reminder/drink_reminder.h"
#include "drink_reminder/reminder_window.h"
#include "my_pyqt_form.h"
#include "notifications_stand_in.h"
#include "panel_fixture.h"
#include "platform/desktop_notifications.h"
#include "private_bus.h"
#include "util/drink_count.h"
#include "workdir.h"

namespace {

// A screen saver that says whether it is active, and says so again when that changes.
class ScreenSaverStandIn : public QDBusVirtualObject {
public:
    explicit ScreenSaverStandIn(const QDBusConnection& bus) : bus_(bus) {}
    QString introspect(const QString&) const override { return QString(); }
    std::atomic<bool> active{false};

    void set_active(bool on)
    {
        active = on;
        QDBusMessage signal =
            QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/ScreenSaver"),
                                       QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("ActiveChanged"));
        signal << on;
        bus_.send(signal);
    }

protected:
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        if (message.member() == QLatin1String("GetActive"))
            return bus_.send(message.createReply(bool(active)));
        return bus_.send(message.createErrorReply(QDBusError::UnknownMethod, message.member()));
    }

private:
    QDBusConnection bus_;
};

QStringList strings_of(const QVariant& value) { return value.toStringList(); }

QVariantMap hints_of(const QDBusMessage& notify)
{
    QVariantMap hints;
    notify.arguments().at(6).value<QDBusArgument>() >> hints;
    return hints;
}

const QByteArray every_minute =
    R"({"enabled": true, "minutes": 1, "from": "00:00", "to": "23:59", "workdays_only": false})";

}  // namespace

// Today's count as the panel gives it: a cup asked for is counted and told.
class Count : public DrinkCount {
public:
    int cups = 3;
    int cups_today() const override { return cups; }
    int goal() const override { return 8; }
    void add_cup() override
    {
        ++cups;
        emit changed();
        emit cup_added();
    }
};

class TestDrinkReminderBus : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateBus> bus;
    QDateTime now;
    QStringList log;

    // One test's scene: a working folder whose reminder speaks every minute of every day, the desktop's
    // side of the bus (stand-ins are added to it before the reminder starts), and a reminder as the panel
    // makes one, with `cups` of 8 counted.
    struct Scene {
        explicit Scene(TestDrinkReminderBus& test) : desktop(*test.bus)
        {
            dir.write("config/drink_reminder.json", every_minute);
            reminder = std::make_unique<DrinkReminder>(
                days, [&test] { return test.now; }, count, [] { return QRect(); }, QIcon(QPixmap(16, 16)),
                test.bus->connect_new());
            connect(reminder.get(), &DrinkReminder::log_info, &test,
                    [&test](const QString& line) { test.log << line; });
            connect(reminder.get(), &DrinkReminder::log_error, &test,
                    [&test](const QString& line) { test.log << line; });
        }

        TempWorkdir dir;
        Desktop desktop;
        DayKinds days;
        Count count;
        int& cups = count.cups;
        std::unique_ptr<DrinkReminder> reminder;
    };

    bool log_says(const QString& part) const
    {
        for (const QString& line : log)
            if (line.contains(part))
                return true;
        return false;
    }

    void next_minute(DrinkReminder& reminder)
    {
        now = now.addSecs(60);
        reminder.minute_passed();
    }

private slots:
    void initTestCase()
    {
        bus = std::make_unique<PrivateBus>();
        QVERIFY2(!bus->address().isEmpty(), "dbus-daemon did not start");
        // The panel's own connection to the session bus goes to the test's bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus->address().toUtf8());
    }
    void init()
    {
        log.clear();
        now = QDateTime(QDate(2027, 1, 4), QTime(10, 0, 20));
    }
    void cleanupTestCase() { bus.reset(); }

    void notice_through_the_service_data()
    {
        QTest::addColumn<bool>("actions");
        QTest::newRow("a service that shows actions") << true;
        QTest::newRow("a service that shows none: the notice says what to do") << false;
    }

    void notice_through_the_service()
    {
        QFETCH(bool, actions);
        Scene scene(*this);
        NotificationsStandIn& service = *scene.desktop.notifications();
        service.actions = actions;
        DrinkReminder* reminder = scene.reminder.get();
        reminder->start();
        QTRY_VERIFY(log_says(QStringLiteral("stand-in 1.0")));
        QVERIFY(service.calls("Notify").isEmpty());

        next_minute(*reminder);
        QTRY_COMPARE(service.calls("Notify").size(), 1);
        const QDBusMessage first = service.calls("Notify").at(0);
        const QList<QVariant> a = first.arguments();
        QCOMPARE(first.signature(), QStringLiteral("susssasa{sv}i"));
        QCOMPARE(a.at(0).toString(), QStringLiteral("Vantor的桌面工具"));
        QCOMPARE(a.at(1).toUInt(), 0u);
        QCOMPARE(a.at(2).toString(), QStringLiteral("vantor-desktop-tool"));
        QCOMPARE(a.at(3).toString(), QStringLiteral("该喝水了"));
        QCOMPARE(a.at(7).toInt(), -1);
        const QVariantMap hints = hints_of(first);
        QCOMPARE(hints.value("desktop-entry").toString(), QStringLiteral("vantor-desktop-tool"));
        QVERIFY(hints.contains("image-data"));
        if (actions) {
            QCOMPARE(a.at(4).toString(), QStringLiteral("今天已喝3杯,目标8杯"));
            QCOMPARE(strings_of(a.at(5)), (QStringList{"drink", "喝了一杯", "later", "稍后提醒"}));
        } else {
            QCOMPARE(a.at(4).toString(), QStringLiteral("今天已喝3杯,目标8杯\n喝了水请在面板上按＋记一杯"));
            QVERIFY(strings_of(a.at(5)).isEmpty());
        }

        // A second tick within the same minute brings nothing; the next minute's notice takes the
        // first one's place.
        reminder->minute_passed();
        next_minute(*reminder);
        QTRY_COMPARE(service.calls("Notify").size(), 2);
        QCOMPARE(service.calls("Notify").at(1).arguments().at(1).toUInt(), 41u);
        QCOMPARE(service.calls("Notify").size(), 2);
    }

    // Only the service's own report, for the notice standing, of one of its keys, and only once.
    void answers_on_the_notice()
    {
        Scene scene(*this);
        NotificationsStandIn& service = *scene.desktop.notifications();
        DrinkReminder* reminder = scene.reminder.get();
        QSignalSpy drink(reminder, &DrinkReminder::drink_requested);
        reminder->start();
        QTRY_VERIFY(log_says(QStringLiteral("stand-in")));
        next_minute(*reminder);
        QTRY_COMPARE(service.calls("Notify").size(), 1);

        // Another program on the bus, a notice that is not ours, a key the notice does not have, a
        // report of another shape: none is a person's answer.
        QDBusConnection other = bus->connect_new();
        QDBusMessage forged = QDBusMessage::createSignal(
            DesktopNotifications::path(), DesktopNotifications::interface_name(), QStringLiteral("ActionInvoked"));
        forged << 41u << QStringLiteral("drink");
        QVERIFY(other.send(forged));
        service.invoke(7, QStringLiteral("drink"));
        service.invoke(41, QStringLiteral("default"));
        QDBusMessage misshapen = QDBusMessage::createSignal(
            DesktopNotifications::path(), DesktopNotifications::interface_name(), QStringLiteral("ActionInvoked"));
        misshapen << QStringLiteral("41") << QStringLiteral("drink");
        QVERIFY(scene.desktop.connection.send(misshapen));
        QTest::qWait(200);
        QCOMPARE(drink.count(), 0);

        service.invoke(41, QStringLiteral("drink"));
        service.invoke(41, QStringLiteral("drink"));
        QTRY_COMPARE(drink.count(), 1);
        QTest::qWait(200);
        QCOMPARE(drink.count(), 1);

        // 稍后提醒: nothing at the next minutes, the notice again 10 minutes on.
        next_minute(*reminder);
        QTRY_COMPARE(service.calls("Notify").size(), 2);
        service.invoke(41, QStringLiteral("later"));
        QTRY_VERIFY(log_says(QStringLiteral("10分钟后再提醒")));
        for (int i = 1; i < 10; ++i)
            next_minute(*reminder);
        QTest::qWait(100);
        QCOMPARE(service.calls("Notify").size(), 2);
        next_minute(*reminder);
        QTRY_COMPARE(service.calls("Notify").size(), 3);
    }

    // A cup counted, or the goal met by another way, takes the notice standing away.
    void notice_taken_away_when_it_says_nothing_true()
    {
        Scene scene(*this);
        NotificationsStandIn& service = *scene.desktop.notifications();
        DrinkReminder& reminder = *scene.reminder;
        reminder.start();
        QTRY_VERIFY(log_says(QStringLiteral("stand-in")));
        next_minute(reminder);
        QTRY_COMPARE(service.calls("Notify").size(), 1);
        reminder.cup_counted();
        QTRY_COMPARE(service.calls("CloseNotification").size(), 1);
        QCOMPARE(service.calls("CloseNotification").at(0).arguments().at(0).toUInt(), 41u);

        next_minute(reminder);
        QTRY_COMPARE(service.calls("Notify").size(), 2);
        scene.cups = 8;
        next_minute(reminder);
        QTRY_COMPARE(service.calls("CloseNotification").size(), 2);
        // Met, it stays quiet, and asks the service nothing more.
        next_minute(reminder);
        next_minute(reminder);
        QTest::qWait(100);
        QCOMPARE(service.calls("Notify").size(), 2);
        QCOMPARE(service.calls("CloseNotification").size(), 2);
    }

    void locked_screen_holds_the_notice_back()
    {
        Scene scene(*this);
        NotificationsStandIn& service = *scene.desktop.notifications();
        ScreenSaverStandIn& saver = *scene.desktop.serve<ScreenSaverStandIn>(
            QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("org.freedesktop.ScreenSaver"));
        saver.active = true;  // locked before the reminder starts: its first question finds it so
        DrinkReminder* reminder = scene.reminder.get();
        reminder->start();
        QTRY_VERIFY(log_says(QStringLiteral("stand-in")));
        QTest::qWait(100);
        next_minute(*reminder);
        next_minute(*reminder);
        QTest::qWait(100);
        QCOMPARE(service.calls("Notify").size(), 0);

        saver.set_active(false);
        QTest::qWait(100);
        next_minute(*reminder);
        QTRY_COMPARE(service.calls("Notify").size(), 1);  // one, for all the minutes locked
        saver.set_active(true);
        QTest::qWait(100);
        next_minute(*reminder);
        QTest::qWait(100);
        QCOMPARE(service.calls("Notify").size(), 1);
    }

    // A screen saver that leaves the bus while "locked" locks nothing any more: the reminders come back.
    // A new one is asked at once: one that says "locked" holds them back from its first answer.
    void presence_comes_back_when_the_saver_leaves()
    {
        Scene scene(*this);
        NotificationsStandIn& service = *scene.desktop.notifications();
        ScreenSaverStandIn& saver = *scene.desktop.serve<ScreenSaverStandIn>(
            QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("org.freedesktop.ScreenSaver"));
        saver.active = true;
        DrinkReminder* reminder = scene.reminder.get();
        reminder->start();
        QTRY_VERIFY(log_says(QStringLiteral("stand-in")));
        QTest::qWait(100);
        next_minute(*reminder);
        QTest::qWait(100);
        QCOMPARE(service.calls("Notify").size(), 0);

        // The saver goes, saying nothing more.
        QVERIFY(scene.desktop.connection.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver")));
        QTest::qWait(200);
        next_minute(*reminder);
        QTRY_COMPARE(service.calls("Notify").size(), 1);

        // A new saver that is locked from the start (it never sends ActiveChanged): asked at once.
        saver.active = true;
        QVERIFY(scene.desktop.connection.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
        QTest::qWait(200);
        next_minute(*reminder);
        next_minute(*reminder);
        QTest::qWait(100);
        QCOMPARE(service.calls("Notify").size(), 1);
    }

    void own_window_without_a_service_data()
    {
        QTest::addColumn<bool>("misshapen");
        QTest::newRow("no notification service on the bus") << false;
        QTest::newRow("a service whose answer has another shape") << true;
    }

    void own_window_without_a_service()
    {
        QFETCH(bool, misshapen);
        Scene scene(*this);
        NotificationsStandIn* service = misshapen ? scene.desktop.notifications() : nullptr;
        if (service)
            service->misshapen = true;
        DrinkReminder* reminder = scene.reminder.get();
        QSignalSpy drink(reminder, &DrinkReminder::drink_requested);
        reminder->start();
        QTRY_VERIFY(log_says(QStringLiteral("面板自己的小窗口")));
        QCOMPARE(std::count_if(log.begin(), log.end(),
                               [](const QString& l) { return l.contains(QStringLiteral("面板自己的小窗口")); }),
                 1);
        QVERIFY(!reminder->window());

        next_minute(*reminder);
        QTRY_VERIFY(reminder->window() && reminder->window()->isVisible());
        ReminderWindow* window = reminder->window();
        QStringList texts;
        for (QLabel* label : window->findChildren<QLabel*>())
            texts << label->text();
        QCOMPARE(texts, (QStringList{"该喝水了", "今天已喝3杯,目标8杯"}));
        QCOMPARE(window->drink_button()->text(), QStringLiteral("喝了一杯"));
        QCOMPARE(window->later_button()->text(), QStringLiteral("稍后提醒"));
        QVERIFY(window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        QTest::mouseClick(window->drink_button(), Qt::LeftButton);
        QCOMPARE(drink.count(), 1);
        QVERIFY(!window->isVisible());

        // The next one in the same window; 稍后提醒 puts the next 10 minutes on.
        next_minute(*reminder);
        QVERIFY(window->isVisible());
        QTest::mouseClick(window->later_button(), Qt::LeftButton);
        QVERIFY(!window->isVisible());
        for (int i = 1; i < 10; ++i)
            next_minute(*reminder);
        QVERIFY(!window->isVisible());
        next_minute(*reminder);
        QVERIFY(window->isVisible());
        QCOMPARE(drink.count(), 1);
        if (service)
            QVERIFY(service->calls("Notify").isEmpty());
    }

    // A notice the service refuses comes in the panel's own window; the next goes to the service again.
    void refused_notice_comes_in_the_own_window()
    {
        Scene scene(*this);
        NotificationsStandIn& service = *scene.desktop.notifications();
        service.refuses = true;
        DrinkReminder* reminder = scene.reminder.get();
        reminder->start();
        QTRY_VERIFY(log_says(QStringLiteral("stand-in")));
        next_minute(*reminder);
        QTRY_VERIFY(reminder->window() && reminder->window()->isVisible());
        QVERIFY(log_says(QStringLiteral("没能通过通知服务发出(too many)")));

        service.refuses = false;
        QTest::qWait(100);  // the service asked again after the refusal
        next_minute(*reminder);
        QTRY_COMPARE(service.calls("Notify").size(), 2);
        QVERIFY(!reminder->window()->isVisible());
    }

    // Answers lost in a busy bus (the notice's, then the question asked after it) never mark the service
    // as gone: the next reminder asks it again, and reaches it.
    void lost_answers_do_not_lose_the_service()
    {
        Scene scene(*this);
        NotificationsStandIn& service = *scene.desktop.notifications();
        DrinkReminder* reminder = scene.reminder.get();
        reminder->start();
        QTRY_VERIFY(log_says(QStringLiteral("stand-in")));
        service.lose = 2;
        next_minute(*reminder);
        // The notice's answer times out (3 s): the panel's own window; then the question after it (5 s).
        QTRY_VERIFY_WITH_TIMEOUT(reminder->window() && reminder->window()->isVisible(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(log_says(QStringLiteral("桌面没有可用的通知服务")), 7000);
        QCOMPARE(service.calls("Notify").size(), 1);
        next_minute(*reminder);
        QTRY_COMPARE(service.calls("Notify").size(), 2);
        QTRY_VERIFY(!reminder->window()->isVisible());
    }

    // The whole panel on the test's bus as its session bus: the notice's 喝了一杯 stores one cup more
    // in today's record at once, as ＋ does.
    void drink_on_the_notice_stores_one_cup()
    {
        Desktop desktop(*bus);
        NotificationsStandIn& service = *desktop.notifications();
        PanelFixture fixture(QDateTime(QDate(2023, 2, 4), QTime(9, 30, 10)));
        TempWorkdir& dir = fixture.workdir;
        dir.write("config/drink_reminder.json", every_minute);
        dir.write("config/drinking_config.json",
                  R"([{"date": "2023-02-03", "count": 5}, {"date": "2023-02-04", "count": 2}])");
        // Only the test's minutes reach the panel.
        MyPyQtForm& panel = fixture.start_panel();
        // The tray menu's 喝水提醒 shows the reminders on.
        QAction* entry = nullptr;
        for (QAction* action : panel.tray_icon->contextMenu()->actions())
            if (action->text() == QStringLiteral("喝水提醒"))
                entry = action;
        QVERIFY(entry);
        QVERIFY(entry->isChecked());
        QTRY_VERIFY(dir.read("log.log").contains("stand-in"));

        fixture.set_clock(QDateTime(QDate(2023, 2, 4), QTime(9, 31)));
        panel.time_trigger_update(QStringLiteral("2023-02-04 09:31:00"));
        QTRY_COMPARE(service.calls("Notify").size(), 1);
        QCOMPARE(service.calls("Notify").at(0).arguments().at(4).toString(), QStringLiteral("今天已喝2杯,目标8杯"));
        service.invoke(41, QStringLiteral("drink"));
        QTRY_COMPARE(panel.schedule, 3);
        QCOMPARE(dir.read("config/drinking_config.json"),
                 QByteArray(R"([{"date": "2023-02-03", "count": 5}, {"date": "2023-02-04", "count": 3}])"));
        service.invoke(41, QStringLiteral("drink"));
        QTest::qWait(200);
        QCOMPARE(panel.schedule, 3);

        // The tray entry switches reminders off, in the file too: no notice comes after it.
        entry->trigger();
        QCOMPARE(
            dir.read("config/drink_reminder.json"),
            QByteArray(R"({"enabled": false, "minutes": 1, "from": "00:00", "to": "23:59", "workdays_only": false})"));
        fixture.set_clock(QDateTime(QDate(2023, 2, 4), QTime(9, 40)));
        panel.time_trigger_update(QStringLiteral("2023-02-04 09:40:00"));
        QTest::qWait(100);
        QCOMPARE(service.calls("Notify").size(), 1);
    }

    // The reminder hears of the panel's cups through the panel's count alone: ＋ takes the notice
    // standing away and starts the interval anew; 〇 and a new day are told as changes, not as cups.
    void the_panel_count_tells_the_reminder()
    {
        Desktop desktop(*bus);
        NotificationsStandIn& service = *desktop.notifications();
        PanelFixture fixture(QDateTime(QDate(2023, 2, 4), QTime(9, 30, 10)));
        fixture.workdir.write("config/drink_reminder.json", every_minute);
        fixture.workdir.write("config/drinking_config.json", R"([{"date": "2023-02-04", "count": 2}])");
        MyPyQtForm& panel = fixture.start_panel();
        QVERIFY(panel.drink_count);
        QTRY_VERIFY(fixture.workdir.read("log.log").contains("stand-in"));
        QCOMPARE(panel.drink_count->cups_today(), 2);
        QCOMPARE(panel.drink_count->goal(), 8);
        QSignalSpy changed(panel.drink_count, &DrinkCount::changed);
        QSignalSpy cups(panel.drink_count, &DrinkCount::cup_added);

        fixture.set_clock(QDateTime(QDate(2023, 2, 4), QTime(9, 31)));
        panel.time_trigger_update(QStringLiteral("2023-02-04 09:31:00"));
        QTRY_COMPARE(service.calls("Notify").size(), 1);
        QTest::mouseClick(panel.label_add, Qt::LeftButton);
        QCOMPARE(panel.drink_count->cups_today(), 3);
        QCOMPARE(cups.count(), 1);
        QVERIFY(changed.count() >= 1);
        QTRY_COMPARE(service.calls("CloseNotification").size(), 1);

        const int changes = changed.count();
        QTest::mouseClick(panel.push_button_restart, Qt::LeftButton);
        QCOMPARE(panel.drink_count->cups_today(), 0);
        QVERIFY(changed.count() > changes);
        QCOMPARE(cups.count(), 1);

        // Past midnight yesterday's count is not today's, even before the new day is entered.
        QTest::mouseClick(panel.label_add, Qt::LeftButton);
        QCOMPARE(panel.drink_count->cups_today(), 1);
        QCOMPARE(cups.count(), 2);
        fixture.set_clock(QDateTime(QDate(2023, 2, 5), QTime(0, 1)));
        QCOMPARE(panel.drink_count->cups_today(), 0);
    }
};

QTEST_MAIN(TestDrinkReminderBus)
#include "test_drink_reminder_bus.moc"
