// What the panel asks of the desktop over the session bus, against stand-ins on a bus of the test's
// own: the tray icon waits for a StatusNotifierWatcher that reports a host, and the global shortcut
// goes through the portal's GlobalShortcuts conversation (or says why it cannot).
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/global_shortcut_portal.h"
#include "platform/tray_host_watch.h"

namespace {

// One shortcut as the portal names it on the bus: (sa{sv}).
struct BusShortcut {
    QString id;
    QVariantMap properties;
};
using BusShortcuts = QList<BusShortcut>;

}  // namespace

Q_DECLARE_METATYPE(BusShortcut)
Q_DECLARE_METATYPE(BusShortcuts)

namespace {

QDBusArgument& operator<<(QDBusArgument& argument, const BusShortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, BusShortcut& shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

// A shortcut list as it came over the bus, bare or inside a variant.
BusShortcuts shortcuts_of(const QVariant& value)
{
    const QVariant inner = value.canConvert<QDBusVariant>() ? value.value<QDBusVariant>().variant() : value;
    BusShortcuts list;
    inner.value<QDBusArgument>() >> list;
    return list;
}

QVariantMap map_of(const QVariant& value)
{
    QVariantMap map;
    value.value<QDBusArgument>() >> map;
    return map;
}

// Answers every call on its path from the bus's own thread, so that a call that blocks the test's
// thread still gets its answer; keeps each call for the test to read.
class StandIn : public QDBusVirtualObject {
public:
    explicit StandIn(const QDBusConnection& bus) : bus_(bus) {}
    QString introspect(const QString&) const override { return QString(); }

    QList<QDBusMessage> calls_named(const QString& member)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        QList<QDBusMessage> named;
        for (const QDBusMessage& call : calls_) {
            if (call.member() == member)
                named << call;
        }
        return named;
    }

    QStringList members()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        QStringList names;
        for (const QDBusMessage& call : calls_)
            names << call.member();
        return names;
    }

protected:
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            calls_ << message;
        }
        QDBusMessage follow_up;
        bus_.send(answer(message, &follow_up));
        if (follow_up.type() == QDBusMessage::SignalMessage)
            bus_.send(follow_up);
        return true;
    }
    virtual QDBusMessage answer(const QDBusMessage& message, QDBusMessage* follow_up) = 0;

    QDBusConnection bus_;

private:
    std::mutex mutex_;
    QList<QDBusMessage> calls_;
};

class WatcherStandIn : public StandIn {
public:
    using StandIn::StandIn;
    std::atomic<bool> host{false};
    // Set before the stand-in is registered: the arguments of its answer instead of a boolean variant.
    std::optional<QList<QVariant>> hostile_answer;

protected:
    QDBusMessage answer(const QDBusMessage& message, QDBusMessage*) override
    {
        if (message.member() == QLatin1String("Get") &&
            message.arguments().value(1).toString() == QLatin1String("IsStatusNotifierHostRegistered")) {
            if (hostile_answer) {
                QDBusMessage reply = message.createReply();
                reply.setArguments(*hostile_answer);
                return reply;
            }
            return message.createReply(QVariant::fromValue(QDBusVariant(bool(host))));
        }
        return message.createErrorReply(QDBusError::UnknownMethod, message.member());
    }
};

// The portal as KDE's 5.27 answers a program without an app id (portal 1.16 has no registry): the
// shortcut belongs to a group named after the session's token, and a key stays with the group that
// had it first, whatever later sessions ask for. A press goes to the newest session of that group.
class PortalStandIn : public StandIn {
public:
    using StandIn::StandIn;
    std::atomic<bool> has_shortcuts{true};
    std::atomic<bool> has_registry{true};
    std::atomic<uint> create_response{0};
    // KDE's way: the answer to CreateSession lists the shortcuts it bound with their keys.
    std::atomic<bool> lists_on_create{false};
    // Set before the stand-in is registered, for answers of another shape: a value in CreateSession's
    // results (the key and what it holds), or the whole of its Response signal's arguments.
    QString hostile_key;
    QVariant hostile_value;
    std::optional<QList<QVariant>> hostile_response;

    // The session that a press of the key is delivered to, or nothing.
    QString session_of_key()
    {
        std::lock_guard<std::mutex> lock(groups_mutex_);
        return sessions_.value(key_holder_);
    }

protected:
    QDBusMessage answer(const QDBusMessage& message, QDBusMessage* follow_up) override
    {
        const QString member = message.member();
        if (member == QLatin1String("Get")) {
            if (!has_shortcuts)
                return message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("No such interface"));
            return message.createReply(QVariant::fromValue(QDBusVariant(uint(1))));
        }
        if (member == QLatin1String("Register")) {
            if (!has_registry)
                return message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such interface"));
            return message.createReply();
        }
        if (member != QLatin1String("CreateSession") && member != QLatin1String("BindShortcuts"))
            return message.createErrorReply(QDBusError::UnknownMethod, member);
        // The answer comes on the request object named by the caller's token.
        const QVariantMap options = map_of(message.arguments().constLast());
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString request = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                    .arg(sender, options.value(QStringLiteral("handle_token")).toString());
        *follow_up = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                                QStringLiteral("Response"));
        QVariantMap results;
        if (member == QLatin1String("CreateSession")) {
            const QString group = options.value(QStringLiteral("session_handle_token")).toString();
            const QString session = QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2").arg(sender, group);
            {
                std::lock_guard<std::mutex> lock(groups_mutex_);
                sessions_.insert(group, session);
                if (key_holder_.isEmpty())
                    key_holder_ = group;
            }
            results.insert(QStringLiteral("session_handle"), session);
            if (lists_on_create)
                results.insert(QStringLiteral("shortcuts"), QVariant::fromValue(BusShortcuts{alt_1()}));
            if (!hostile_key.isEmpty())
                results.insert(hostile_key, hostile_value);
            if (hostile_response)
                follow_up->setArguments(*hostile_response);
            else
                *follow_up << uint(create_response) << results;
        } else {
            // KDE describes the key asked for, also to a group that did not get it.
            results.insert(QStringLiteral("shortcuts"), QVariant::fromValue(BusShortcuts{alt_1()}));
            *follow_up << uint(0) << results;
        }
        return message.createReply(QVariant::fromValue(QDBusObjectPath(request)));
    }

public:
    static BusShortcut alt_1()
    {
        BusShortcut bound{QStringLiteral("toggle-panel"), {}};
        bound.properties.insert(QStringLiteral("trigger_description"), QStringLiteral("Alt+1"));
        return bound;
    }

private:
    std::mutex groups_mutex_;
    QMap<QString, QString> sessions_;  // group: its newest session
    QString key_holder_;
};

}  // namespace

class TestDesktopBus : public QObject {
    Q_OBJECT

    QProcess daemon;
    QTemporaryDir bus_dir;
    QString address;
    int connections = 0;
    // The desktop's side answers from a thread of its own: the panel's one blocking question is then
    // answered while the test's thread waits.
    QThread desktop_thread;

    // A new connection to the test's bus, under a name of its own.
    QDBusConnection connect_new()
    {
        return QDBusConnection::connectToBus(address, QStringLiteral("test-%1").arg(++connections));
    }

    // A stand-in of the desktop, living on the desktop's thread until `done` ends it there.
    template <typename T>
    std::shared_ptr<T> stand_in(const QDBusConnection& bus)
    {
        T* object = new T(bus);
        object->moveToThread(&desktop_thread);
        return std::shared_ptr<T>(object, [](T* o) {
            QMetaObject::invokeMethod(
                o, [o] { delete o; }, Qt::BlockingQueuedConnection);
        });
    }

    void send_activated(QDBusConnection& desktop, const QString& session, const QString& id)
    {
        QDBusMessage activated = QDBusMessage::createSignal(GlobalShortcutPortal::path(),
                                                            QStringLiteral("org.freedesktop.portal.GlobalShortcuts"),
                                                            QStringLiteral("Activated"));
        activated << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong(1) << QVariantMap();
        QVERIFY(desktop.send(activated));
    }

private slots:
    void initTestCase()
    {
        qDBusRegisterMetaType<BusShortcut>();
        qDBusRegisterMetaType<BusShortcuts>();
        // A bus of the stand-ins alone: a session bus's usual configuration would start the machine's
        // own portal or tray watcher, where installed, as soon as the panel asks for its name.
        QFile config(bus_dir.filePath(QStringLiteral("bus.conf")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("<busconfig><type>session</type><listen>unix:dir=" + QFile::encodeName(bus_dir.path()) +
                     "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/><allow "
                     "receive_sender=\"*\"/>"
                     "<allow own=\"*\"/></policy></busconfig>");
        config.close();
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--config-file=") + config.fileName(), "--nofork", "--print-address=1"});
        QVERIFY2(daemon.waitForStarted(), "dbus-daemon did not start");
        QTRY_VERIFY(daemon.canReadLine());
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        QVERIFY(!address.isEmpty());
        desktop_thread.start();
    }

    void cleanup()
    {
        for (int i = 1; i <= connections; ++i)
            QDBusConnection::disconnectFromBus(QStringLiteral("test-%1").arg(i));
    }

    void cleanupTestCase()
    {
        desktop_thread.quit();
        desktop_thread.wait();
        daemon.terminate();
        daemon.waitForFinished();
    }

    void tray_icon_waits_for_a_host()
    {
        QDBusConnection panel = connect_new();
        QDBusConnection desktop = connect_new();
        QVERIFY(panel.isConnected() && desktop.isConnected());
        QVERIFY(!TrayHostWatch::host_registered_now(panel));

        TrayHostWatch watch(panel);
        QSignalSpy ready(&watch, &TrayHostWatch::host_ready);
        watch.start();
        // The watcher comes, but no host has registered with it yet: Qt would answer "no tray" now.
        const auto watcher = stand_in<WatcherStandIn>(desktop);
        QVERIFY(desktop.registerVirtualObject(QStringLiteral("/StatusNotifierWatcher"), watcher.get()));
        QVERIFY(desktop.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
        QTRY_VERIFY(!watcher->calls_named(QStringLiteral("Get")).isEmpty());
        QTest::qWait(100);
        QCOMPARE(ready.count(), 0);
        QVERIFY(!TrayHostWatch::host_registered_now(panel));

        // A host registers: the watcher says so with a signal.
        watcher->host = true;
        QVERIFY(desktop.send(QDBusMessage::createSignal(QStringLiteral("/StatusNotifierWatcher"),
                                                        QStringLiteral("org.kde.StatusNotifierWatcher"),
                                                        QStringLiteral("StatusNotifierHostRegistered"))));
        QTRY_COMPARE(ready.count(), 1);
        QVERIFY(TrayHostWatch::host_registered_now(panel));
        // Once only, whatever comes after.
        QVERIFY(desktop.send(QDBusMessage::createSignal(QStringLiteral("/StatusNotifierWatcher"),
                                                        QStringLiteral("org.kde.StatusNotifierWatcher"),
                                                        QStringLiteral("StatusNotifierHostRegistered"))));
        QTest::qWait(100);
        QCOMPARE(ready.count(), 1);
    }

    void tray_icon_comes_at_once_with_a_host_there()
    {
        QDBusConnection panel = connect_new();
        QDBusConnection desktop = connect_new();
        const auto watcher = stand_in<WatcherStandIn>(desktop);
        watcher->host = true;
        QVERIFY(desktop.registerVirtualObject(QStringLiteral("/StatusNotifierWatcher"), watcher.get()));
        QVERIFY(desktop.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
        QVERIFY(TrayHostWatch::host_registered_now(panel));
        TrayHostWatch watch(panel);
        QSignalSpy ready(&watch, &TrayHostWatch::host_ready);
        watch.start();
        QTRY_COMPARE(ready.count(), 1);
    }

    void shortcut_through_the_portal_data()
    {
        QTest::addColumn<bool>("has_registry");
        QTest::addColumn<bool>("lists_on_create");
        QTest::newRow("portal with the host registry") << true << false;
        QTest::newRow("portal before the registry (1.16)") << false << false;
        // KDE's BindShortcuts would open System Settings at every start: it is not called.
        QTest::newRow("the session's answer lists the shortcut bound (KDE)") << false << true;
    }

    void shortcut_through_the_portal()
    {
        QFETCH(bool, has_registry);
        QFETCH(bool, lists_on_create);
        QDBusConnection panel = connect_new();
        QDBusConnection desktop = connect_new();
        const auto portal = stand_in<PortalStandIn>(desktop);
        portal->has_registry = has_registry;
        portal->lists_on_create = lists_on_create;
        QVERIFY(desktop.registerVirtualObject(GlobalShortcutPortal::path(), portal.get()));
        QVERIFY(desktop.registerService(GlobalShortcutPortal::service()));

        GlobalShortcutPortal shortcut(
            panel, QStringLiteral("vantor-desktop-tool"),
            {QStringLiteral("toggle-panel"), QStringLiteral("显示或隐藏面板"), QStringLiteral("ALT+1")});
        QSignalSpy bound(&shortcut, &GlobalShortcutPortal::bound);
        QSignalSpy unavailable(&shortcut, &GlobalShortcutPortal::unavailable);
        QSignalSpy activated(&shortcut, &GlobalShortcutPortal::activated);
        shortcut.start();
        QTRY_COMPARE(bound.count(), 1);
        QCOMPARE(unavailable.count(), 0);
        QCOMPARE(bound.at(0).at(0).toString(), QStringLiteral("Alt+1"));
        QStringList expected_calls{"Get", "Register", "CreateSession", "BindShortcuts"};
        if (lists_on_create)
            expected_calls.removeLast();
        QCOMPARE(portal->members(), expected_calls);

        // The app id first; the shortcut both with the session (KDE reads it only there) and bound.
        QCOMPARE(portal->calls_named(QStringLiteral("Register")).at(0).arguments().at(0).toString(),
                 QStringLiteral("vantor-desktop-tool"));
        const QVariantMap options =
            map_of(portal->calls_named(QStringLiteral("CreateSession")).at(0).arguments().at(0));
        QVERIFY(!options.value(QStringLiteral("handle_token")).toString().isEmpty());
        QVERIFY(!options.value(QStringLiteral("session_handle_token")).toString().isEmpty());
        const QString session = portal->session_of_key();
        QVERIFY(!session.isEmpty());
        QList<BusShortcuts> asked{shortcuts_of(options.value(QStringLiteral("shortcuts")))};
        if (!lists_on_create) {
            const QDBusMessage bind = portal->calls_named(QStringLiteral("BindShortcuts")).at(0);
            QCOMPARE(bind.arguments().at(0).value<QDBusObjectPath>().path(), session);
            asked << shortcuts_of(bind.arguments().at(1));
        }
        for (const BusShortcuts& list : asked) {
            QCOMPARE(list.size(), 1);
            QCOMPARE(list.at(0).id, QStringLiteral("toggle-panel"));
            QCOMPARE(list.at(0).properties.value(QStringLiteral("preferred_trigger")).toString(),
                     QStringLiteral("ALT+1"));
            QCOMPARE(list.at(0).properties.value(QStringLiteral("description")).toString(),
                     QStringLiteral("显示或隐藏面板"));
        }

        // Only this session's shortcut toggles the panel.
        send_activated(desktop, QStringLiteral("/org/freedesktop/portal/desktop/session/1_1/other"),
                       QStringLiteral("toggle-panel"));
        send_activated(desktop, session, QStringLiteral("something-else"));
        send_activated(desktop, session, QStringLiteral("toggle-panel"));
        QTRY_COMPARE(activated.count(), 1);
        QTest::qWait(100);
        QCOMPARE(activated.count(), 1);
    }

    // The panel ends and starts again in the same desktop session: the key still reaches it.
    void shortcut_keeps_its_key_at_the_next_start()
    {
        QDBusConnection desktop = connect_new();
        const auto portal = stand_in<PortalStandIn>(desktop);
        portal->has_registry = false;
        QVERIFY(desktop.registerVirtualObject(GlobalShortcutPortal::path(), portal.get()));
        QVERIFY(desktop.registerService(GlobalShortcutPortal::service()));
        const GlobalShortcutPortal::Shortcut toggle{QStringLiteral("toggle-panel"), QStringLiteral("显示或隐藏面板"),
                                                    QStringLiteral("ALT+1")};
        {
            GlobalShortcutPortal first(connect_new(), QStringLiteral("vantor-desktop-tool"), toggle);
            QSignalSpy bound(&first, &GlobalShortcutPortal::bound);
            first.start();
            QTRY_COMPARE(bound.count(), 1);
        }
        GlobalShortcutPortal second(connect_new(), QStringLiteral("vantor-desktop-tool"), toggle);
        QSignalSpy bound(&second, &GlobalShortcutPortal::bound);
        QSignalSpy activated(&second, &GlobalShortcutPortal::activated);
        second.start();
        QTRY_COMPARE(bound.count(), 1);
        send_activated(desktop, portal->session_of_key(), QStringLiteral("toggle-panel"));
        QTRY_COMPARE(activated.count(), 1);
    }

    void without_the_portal_shortcut_it_says_why_data()
    {
        QTest::addColumn<bool>("portal_there");
        QTest::addColumn<bool>("has_shortcuts");
        QTest::addColumn<uint>("create_response");
        QTest::addColumn<QString>("reason_part");
        QTest::newRow("no portal") << false << true << 0u << QStringLiteral("全局快捷键接口");
        QTest::newRow("portal without GlobalShortcuts") << true << false << 0u << QStringLiteral("No such interface");
        QTest::newRow("session refused") << true << true << 1u << QStringLiteral("没有建立会话");
    }

    void without_the_portal_shortcut_it_says_why()
    {
        QFETCH(bool, portal_there);
        QFETCH(bool, has_shortcuts);
        QFETCH(uint, create_response);
        QFETCH(QString, reason_part);
        QDBusConnection panel = connect_new();
        QDBusConnection desktop = connect_new();
        const auto portal = stand_in<PortalStandIn>(desktop);
        portal->has_shortcuts = has_shortcuts;
        portal->create_response = create_response;
        if (portal_there) {
            QVERIFY(desktop.registerVirtualObject(GlobalShortcutPortal::path(), portal.get()));
            QVERIFY(desktop.registerService(GlobalShortcutPortal::service()));
        }
        GlobalShortcutPortal shortcut(panel, QStringLiteral("vantor-desktop-tool"),
                                      {QStringLiteral("toggle-panel"), QStringLiteral("x"), QStringLiteral("ALT+1")});
        QSignalSpy bound(&shortcut, &GlobalShortcutPortal::bound);
        QSignalSpy unavailable(&shortcut, &GlobalShortcutPortal::unavailable);
        shortcut.start();
        QTRY_COMPARE(unavailable.count(), 1);
        QVERIFY2(unavailable.at(0).at(0).toString().contains(reason_part),
                 qPrintable(unavailable.at(0).at(0).toString()));
        QTest::qWait(100);
        QCOMPARE(bound.count(), 0);
        QCOMPARE(unavailable.count(), 1);
        QVERIFY(portal->calls_named(QStringLiteral("BindShortcuts")).isEmpty());
    }

    // Whoever owns the portal's name can answer in any shape. None crashes the panel: an answer of
    // another shape is said once and counts as not offered. A list of shortcuts that cannot be read is
    // no list (the shortcut is then bound by BindShortcuts); a session or a Response that cannot be read
    // ends the conversation as a refusal.
    void portal_answers_of_another_shape_data()
    {
        QTest::addColumn<QString>("key");  // in CreateSession's results; empty: the whole Response
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariantList>("response");
        QTest::addColumn<bool>("bound");
        QTest::addColumn<QString>("said");  // in answer_refused, or in unavailable; empty: nothing said

        const QVariant shortcut_props = QVariantMap{{QStringLiteral("trigger_description"), QStringLiteral("Alt+1")}};
        const QVariantList none;
        QTest::newRow("shortcuts av") << "shortcuts"
                                      << QVariant(QVariantList{QStringLiteral("toggle-panel"), shortcut_props}) << none
                                      << true << "应为 a(sa{sv}), 收到 av";
        QTest::newRow("shortcuts a{sv} in place of a(sa{sv})")
            << "shortcuts" << QVariant(QVariantMap{{QStringLiteral("toggle-panel"), shortcut_props}}) << none << true
            << "收到 a{sv}";
        QTest::newRow("shortcuts a text")
            << "shortcuts" << QVariant(QStringLiteral("Alt+1")) << none << true << "收到 s";
        QTest::newRow("shortcuts nested in a variant")
            << "shortcuts"
            << QVariant::fromValue(QDBusVariant(QVariant::fromValue(BusShortcuts{PortalStandIn::alt_1()}))) << none
            << true << "收到 v";
        QTest::newRow("shortcuts empty") << "shortcuts" << QVariant::fromValue(BusShortcuts{}) << none << true << "";
        BusShortcut odd_key = PortalStandIn::alt_1();
        odd_key.properties.insert(QStringLiteral("trigger_description"), QVariantList{1, 2});
        QTest::newRow("trigger_description av") << "shortcuts" << QVariant::fromValue(BusShortcuts{odd_key}) << none
                                                << true << "trigger_description: 应为 s, 收到 av";
        QTest::newRow("session_handle a{sv}") << "session_handle" << QVariant(QVariantMap{{"a", 1}}) << none << false
                                              << "会话没有可用的名字(应为 o, 收到 a{sv})";
        QTest::newRow("session_handle a text that is no path")
            << "session_handle" << QVariant(QStringLiteral("../session")) << none << false << "应为对象路径";
        QTest::newRow("Response empty") << "" << QVariant() << none << false << "应为 ua{sv}, 收到空值";
        QTest::newRow("Response uav") << "" << QVariant() << QVariantList{uint(0), QVariant(QVariantList{1, "x"})}
                                      << false << "应为 ua{sv}, 收到 uav";
        QTest::newRow("Response results nested in a variant")
            << "" << QVariant()
            << QVariantList{uint(0), QVariant::fromValue(QDBusVariant(QVariantMap{{"session_handle", "/a"}}))} << false
            << "收到 uv";
    }

    void portal_answers_of_another_shape()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(QVariantList, response);
        QFETCH(bool, bound);
        QFETCH(QString, said);
        QDBusConnection panel = connect_new();
        QDBusConnection desktop = connect_new();
        const auto portal = stand_in<PortalStandIn>(desktop);
        portal->hostile_key = key;
        portal->hostile_value = value;
        if (key.isEmpty())
            portal->hostile_response = response;
        QVERIFY(desktop.registerVirtualObject(GlobalShortcutPortal::path(), portal.get()));
        QVERIFY(desktop.registerService(GlobalShortcutPortal::service()));

        GlobalShortcutPortal shortcut(panel, QStringLiteral("vantor-desktop-tool"),
                                      {QStringLiteral("toggle-panel"), QStringLiteral("x"), QStringLiteral("ALT+1")});
        QSignalSpy bound_spy(&shortcut, &GlobalShortcutPortal::bound);
        QSignalSpy unavailable(&shortcut, &GlobalShortcutPortal::unavailable);
        QSignalSpy refused(&shortcut, &GlobalShortcutPortal::answer_refused);
        shortcut.start();
        QTRY_COMPARE(bound_spy.count() + unavailable.count(), 1);
        QTest::qWait(100);
        QCOMPARE(bound_spy.count() + unavailable.count(), 1);
        QVERIFY(refused.count() <= 1);
        const QString told = refused.isEmpty() ? QString() : refused.at(0).at(0).toString();
        if (bound) {
            QCOMPARE(bound_spy.count(), 1);
            // Bound through BindShortcuts, whose answer is of the right shape.
            QCOMPARE(portal->calls_named(QStringLiteral("BindShortcuts")).size(), 1);
            QCOMPARE(bound_spy.at(0).at(0).toString(), QStringLiteral("Alt+1"));
            if (said.isEmpty())
                QCOMPARE(told, QString());
            else
                QVERIFY2(told.contains(said), qPrintable(told));
            send_activated(desktop, portal->session_of_key(), QStringLiteral("toggle-panel"));
            QSignalSpy activated(&shortcut, &GlobalShortcutPortal::activated);
            QTRY_COMPARE(activated.count(), 1);
        } else {
            QCOMPARE(unavailable.count(), 1);
            const QString reason = unavailable.at(0).at(0).toString();
            QVERIFY2(reason.contains(said), qPrintable(reason));
            QVERIFY(portal->calls_named(QStringLiteral("BindShortcuts")).isEmpty());
        }
    }

    // The tray watcher's answer counts only as a boolean in a variant: anything else is no host, said
    // once, and the icon waits (as for a watcher without a host).
    void tray_answers_of_another_shape_data()
    {
        QTest::addColumn<QVariantList>("answer");
        QTest::addColumn<QString>("said");
        QTest::newRow("a text in the variant")
            << QVariantList{QVariant::fromValue(QDBusVariant(QStringLiteral("true")))} << "应为 b, 收到 s";
        QTest::newRow("a variant in the variant")
            << QVariantList{QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(true))))}
            << "应为 b, 收到 v";
        QTest::newRow("a boolean without the variant") << QVariantList{true} << "应为 v, 收到 b";
        QTest::newRow("an array of booleans in the variant")
            << QVariantList{QVariant::fromValue(QDBusVariant(QVariantList{true}))} << "应为 b, 收到 av";
        QTest::newRow("empty") << QVariantList{} << "应为 v, 收到空值";
        QTest::newRow("two variants") << QVariantList{QVariant::fromValue(QDBusVariant(true)),
                                                      QVariant::fromValue(QDBusVariant(true))}
                                      << "应为 v, 收到 vv";
    }

    void tray_answers_of_another_shape()
    {
        QFETCH(QVariantList, answer);
        QFETCH(QString, said);
        QDBusConnection panel = connect_new();
        QDBusConnection desktop = connect_new();
        const auto watcher = stand_in<WatcherStandIn>(desktop);
        watcher->hostile_answer = answer;
        QVERIFY(desktop.registerVirtualObject(QStringLiteral("/StatusNotifierWatcher"), watcher.get()));
        QVERIFY(desktop.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
        QString refused_now;
        QVERIFY(!TrayHostWatch::host_registered_now(panel, &refused_now));
        QVERIFY2(refused_now.contains(said), qPrintable(refused_now));

        TrayHostWatch watch(panel);
        QSignalSpy ready(&watch, &TrayHostWatch::host_ready);
        QSignalSpy refused(&watch, &TrayHostWatch::answer_refused);
        watch.start();
        QTRY_COMPARE(refused.count(), 1);
        QVERIFY2(refused.at(0).at(0).toString().contains(said), qPrintable(refused.at(0).at(0).toString()));
        // Asked again when the watcher's name comes anew: still no host, and said only once.
        QVERIFY(desktop.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher")));
        QVERIFY(desktop.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
        QTRY_COMPARE(watcher->calls_named(QStringLiteral("Get")).size(), 3);
        QTest::qWait(100);
        QCOMPARE(ready.count(), 0);
        QCOMPARE(refused.count(), 1);
    }

    void without_a_session_bus()
    {
        const QDBusConnection none =
            QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("none"));
        QVERIFY(!TrayHostWatch::host_registered_now(none));
        GlobalShortcutPortal shortcut(none, QStringLiteral("vantor-desktop-tool"),
                                      {QStringLiteral("toggle-panel"), QStringLiteral("x"), QStringLiteral("ALT+1")});
        QSignalSpy unavailable(&shortcut, &GlobalShortcutPortal::unavailable);
        shortcut.start();
        QCOMPARE(unavailable.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestDesktopBus)
#include "test_desktop_bus.moc"
