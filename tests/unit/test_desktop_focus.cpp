// What KWin's script and GNOME Shell's extension tell the panel over the session bus, on a bus of the
// test's own: KWin and GNOME Shell are stand-ins that own their names there, and a stranger is another
// connection. Only the desktop's own report of another window slides the panel out; a message from
// another sender, of another shape, or on another interface never does and stops nothing; a flood
// slides it out once per burst.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>
#include <mutex>
#include <optional>

#include "platform/focus_report.h"
#include "platform/gnome_focus_extension.h"
#include "platform/kwin_focus_script.h"
#include "private_bus.h"

namespace {

// KWin's scripting interface as 5.27 answers it: loadScript gives the script's number, run starts it.
// Keeps the calls and the text of the script it was given.
class KwinStandIn : public QDBusVirtualObject {
public:
    explicit KwinStandIn(const QDBusConnection& bus) : bus_(bus) {}
    QString introspect(const QString&) const override { return QString(); }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_ << message.path() + QLatin1Char(' ') + message.member() + QLatin1Char(' ') +
                      message.arguments().value(message.member() == QLatin1String("loadScript") ? 1 : 0).toString();
        if (message.member() == QLatin1String("loadScript")) {
            QFile file(message.arguments().value(0).toString());
            if (file.open(QIODevice::ReadOnly))
                script_ = QString::fromUtf8(file.readAll());
            bus_.send(message.createReply(7));
        } else if (message.member() == QLatin1String("unloadScript")) {
            bus_.send(message.createReply(true));

        } else {
            bus_.send(message.createReply());
        }
        return true;
    }
    QStringList calls()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    QString script()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return script_;
    }

private:
    QDBusConnection bus_;
    std::mutex mutex_;
    QStringList calls_;
    QString script_;
};

// GNOME Shell's extension interface: the extension's state as GetExtensionInfo gives it (a double;
// an empty dictionary for one not installed).
class ShellStandIn : public QDBusVirtualObject {
public:
    explicit ShellStandIn(const QDBusConnection& bus, std::optional<double> state) : bus_(bus), state_(state) {}
    QString introspect(const QString&) const override { return QString(); }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        QVariantMap info;
        if (state_)
            info.insert(QStringLiteral("state"), *state_);
        bus_.send(message.createReply(info));
        return true;
    }

private:
    QDBusConnection bus_;
    std::optional<double> state_;
};

// One message of a row: who sends it (the desktop or a stranger), its member and its arguments.
struct Sent {
    bool from_desktop;
    QString member;
    QVariantList arguments;
};
using SentList = QList<Sent>;

QString own_pid() { return QString::number(QCoreApplication::applicationPid()); }

Sent report(const QString& pid) { return {true, QLatin1String(focus_report::member), {pid}}; }

SentList repeated(const Sent& one, int times)
{
    SentList list;
    for (int i = 0; i < times; ++i)
        list << one;
    return list;
}

}  // namespace

Q_DECLARE_METATYPE(Sent)
Q_DECLARE_METATYPE(SentList)

namespace {

// The rows common to KWin's calls and the extension's signals.
void focus_rows()
{
    QTest::addColumn<SentList>("sent");
    QTest::addColumn<int>("moves");     // focus_moved signals
    QTest::addColumn<bool>("refused");  // the first refusal was told

    QTest::newRow("another program's window") << SentList{report(QStringLiteral("4242"))} << 1 << false;
    QTest::newRow("the panel's own window") << SentList{report(own_pid())} << 0 << false;
    QTest::newRow("no window active") << SentList{report(QString())} << 0 << false;
    QTest::newRow("another program's, then the panel's own in the same burst")
        << SentList{report(QStringLiteral("4242")), report(own_pid())} << 0 << false;
    QTest::newRow("from another sender")
        << SentList{{false, QLatin1String(focus_report::member), {QStringLiteral("4242")}}} << 0 << true;
    QTest::newRow("another sender floods")
        << repeated(Sent{false, QLatin1String(focus_report::member), {QStringLiteral("4242")}}, 300) << 0 << true;
    QTest::newRow("a number, not a text") << SentList{{true, QLatin1String(focus_report::member), {4242}}} << 0 << true;
    QTest::newRow("two texts") << SentList{{true,
                                            QLatin1String(focus_report::member),
                                            {QStringLiteral("4242"), QStringLiteral("x")}}}
                               << 0 << true;
    QTest::newRow("no arguments") << SentList{{true, QLatin1String(focus_report::member), {}}} << 0 << true;
    QTest::newRow("a text that is no process id")
        << SentList{report(QStringLiteral("42; rm -rf ~")), report(QStringLiteral("-5")), report(QStringLiteral("0")),
                    report(QStringLiteral("99999999999")), report(QStringLiteral(" 42"))}
        << 0 << true;
}

}  // namespace

class TestDesktopFocus : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(bus_.running(), qPrintable(bus_.error())); }

    void kwin_script_reports_data()
    {
        focus_rows();
        // KWin's calls come to the panel's object whatever their member: one of another is refused.
        QTest::newRow("another member") << SentList{{true, QStringLiteral("WindowClosed"), {QStringLiteral("4242")}}}
                                        << 0 << true;
    }
    void gnome_extension_reports_data()
    {
        focus_rows();
        // The panel listens to the extension's one signal: another never reaches it.
        QTest::newRow("another member") << SentList{{true, QStringLiteral("WindowClosed"), {QStringLiteral("4242")}}}
                                        << 0 << false;
    }

    // KWin's script calls the panel: each row's calls, then KWin's report of another window, which must
    // still slide the panel out (nothing before it stopped the watch).
    void kwin_script_reports()
    {
        QFETCH(SentList, sent);
        QFETCH(int, moves);
        QFETCH(bool, refused);
        QDBusConnection panel = bus_.connect_new(), kwin = bus_.connect_new(), stranger = bus_.connect_new();
        KwinStandIn scripting(kwin);
        QVERIFY(kwin.registerVirtualObject(QStringLiteral("/Scripting"), &scripting));
        QVERIFY(kwin.registerService(QStringLiteral("org.kde.KWin")));
        KwinFocusScript script(panel);
        QSignalSpy watching(&script, &KwinFocusScript::watching), moved(&script, &KwinFocusScript::focus_moved),
            told(&script, &KwinFocusScript::refused), unavailable(&script, &KwinFocusScript::unavailable);
        script.start();
        QVERIFY2(watching.wait(5000), qPrintable(unavailable.value(0).value(0).toString()));
        // The script calls the panel back by its own unique name, nothing of it taken from elsewhere.
        QVERIFY2(scripting.script().contains(QStringLiteral("callDBus(\"%1\"").arg(panel.baseService())),
                 qPrintable(scripting.script()));
        for (const Sent& one : sent) {
            QDBusMessage call = QDBusMessage::createMethodCall(panel.baseService(), QLatin1String(focus_report::path),
                                                               QLatin1String(focus_report::interface), one.member);
            call.setArguments(one.arguments);
            (one.from_desktop ? kwin : stranger).asyncCall(call);
        }
        QTest::qWait(FocusReports::burst_ms * 5);
        QCOMPARE(moved.count(), moves);
        QCOMPARE(!told.isEmpty(), refused);
        QDBusMessage call =
            QDBusMessage::createMethodCall(panel.baseService(), QLatin1String(focus_report::path),
                                           QLatin1String(focus_report::interface), QLatin1String(focus_report::member));
        call << QStringLiteral("4343");
        kwin.asyncCall(call);
        QTRY_COMPARE(moved.count(), moves + 1);
        gone(kwin);
    }

    // GNOME Shell's extension sends signals: the same rows.
    void gnome_extension_reports()
    {
        QFETCH(SentList, sent);
        QFETCH(int, moves);
        QFETCH(bool, refused);
        QDBusConnection panel = bus_.connect_new(), shell = bus_.connect_new(), stranger = bus_.connect_new();
        ShellStandIn extensions(shell, 1.0);
        QVERIFY(shell.registerVirtualObject(QStringLiteral("/org/gnome/Shell"), &extensions));
        QVERIFY(shell.registerService(QStringLiteral("org.gnome.Shell")));
        GnomeFocusExtension extension(panel);
        QSignalSpy watching(&extension, &GnomeFocusExtension::watching),
            moved(&extension, &GnomeFocusExtension::focus_moved), told(&extension, &GnomeFocusExtension::refused),
            unavailable(&extension, &GnomeFocusExtension::unavailable);
        extension.start();
        QVERIFY2(watching.wait(5000), qPrintable(unavailable.value(0).value(0).toString()));
        for (const Sent& one : sent) {
            QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(focus_report::path),
                                                             QLatin1String(focus_report::interface), one.member);
            signal.setArguments(one.arguments);
            QVERIFY((one.from_desktop ? shell : stranger).send(signal));
        }
        QTest::qWait(FocusReports::burst_ms * 5);
        QCOMPARE(moved.count(), moves);
        QCOMPARE(!told.isEmpty(), refused);
        QDBusMessage signal =
            QDBusMessage::createSignal(QLatin1String(focus_report::path), QLatin1String(focus_report::interface),
                                       QLatin1String(focus_report::member));
        signal << QStringLiteral("4343");
        QVERIFY(shell.send(signal));
        QTRY_COMPARE(moved.count(), moves + 1);
    }

    // Thousands of reports from the desktop itself: the panel slides out at most once per burst, and
    // the watch goes on.
    void floods_are_one_move_per_burst()
    {
        QDBusConnection panel = bus_.connect_new(), shell = bus_.connect_new();
        ShellStandIn extensions(shell, 1.0);
        QVERIFY(shell.registerVirtualObject(QStringLiteral("/org/gnome/Shell"), &extensions));
        QVERIFY(shell.registerService(QStringLiteral("org.gnome.Shell")));
        GnomeFocusExtension extension(panel);
        QSignalSpy watching(&extension, &GnomeFocusExtension::watching),
            moved(&extension, &GnomeFocusExtension::focus_moved);
        extension.start();
        QVERIFY(watching.wait(5000));
        QElapsedTimer took;
        took.start();
        const int flood = 5000;
        for (int i = 0; i < flood; ++i) {
            QDBusMessage signal =
                QDBusMessage::createSignal(QLatin1String(focus_report::path), QLatin1String(focus_report::interface),
                                           QLatin1String(focus_report::member));
            signal << QString::number(1000 + i % 50);
            shell.send(signal);
        }
        QTRY_VERIFY(!moved.isEmpty());
        QTest::qWait(FocusReports::burst_ms * 5);
        const qint64 bursts = took.elapsed() / FocusReports::burst_ms + 1;
        QVERIFY2(
            moved.count() <= bursts,
            qPrintable(
                QStringLiteral("%1 moves in %2 ms for %3 reports").arg(moved.count()).arg(took.elapsed()).arg(flood)));
    }

    // A stranger floods KWin's path with calls: no slide, and KWin's report still comes through
    // afterwards.
    void kwin_flood_from_a_stranger()
    {
        QDBusConnection panel = bus_.connect_new(), kwin = bus_.connect_new(), stranger = bus_.connect_new();
        KwinStandIn scripting(kwin);
        QVERIFY(kwin.registerVirtualObject(QStringLiteral("/Scripting"), &scripting));
        QVERIFY(kwin.registerService(QStringLiteral("org.kde.KWin")));
        KwinFocusScript script(panel);
        QSignalSpy watching(&script, &KwinFocusScript::watching), moved(&script, &KwinFocusScript::focus_moved);
        script.start();
        QVERIFY(watching.wait(5000));
        for (int i = 0; i < 2000; ++i) {
            QDBusMessage call = QDBusMessage::createMethodCall(panel.baseService(), QLatin1String(focus_report::path),
                                                               QLatin1String(focus_report::interface),
                                                               QLatin1String(focus_report::member));
            call << QStringLiteral("4242");
            stranger.asyncCall(call);
        }
        QTest::qWait(FocusReports::burst_ms * 5);
        QCOMPARE(moved.count(), 0);
        QDBusMessage call =
            QDBusMessage::createMethodCall(panel.baseService(), QLatin1String(focus_report::path),
                                           QLatin1String(focus_report::interface), QLatin1String(focus_report::member));
        call << QStringLiteral("4343");
        kwin.asyncCall(call);
        QTRY_COMPARE(moved.count(), 1);
        gone(kwin);
    }

    // A script of the same name left behind (a panel that did not end cleanly) is unloaded before
    // the panel's own is loaded and run. (Its unloading at the panel's end is seen in the KDE
    // session's run.)
    void kwin_script_loaded_after_unloading_a_stale_one()
    {
        QDBusConnection panel = bus_.connect_new(), kwin = bus_.connect_new();
        KwinStandIn scripting(kwin);
        QVERIFY(kwin.registerVirtualObject(QStringLiteral("/Scripting"), &scripting));
        QVERIFY(kwin.registerService(QStringLiteral("org.kde.KWin")));
        auto* script = new KwinFocusScript(panel);
        QSignalSpy watching(script, &KwinFocusScript::watching);
        script->start();
        QVERIFY(watching.wait(5000));
        const QString name = KwinFocusScript::plugin_name();
        QCOMPARE(scripting.calls(),
                 QStringList({QStringLiteral("/Scripting unloadScript ") + name,
                              QStringLiteral("/Scripting loadScript ") + name, QStringLiteral("/Scripting start ")}));
        gone(kwin);
        delete script;
    }

    // What the panel says while the extension does not report: missing, off, failed.
    void gnome_extension_state_data()
    {
        QTest::addColumn<double>("state");  // negative: not installed
        QTest::addColumn<QString>("said");  // part of what unavailable says; empty: watching
        QTest::newRow("on") << 1.0 << QString();
        QTest::newRow("off") << 2.0 << QStringLiteral("未启用");
        QTest::newRow("failed") << 3.0 << QStringLiteral("出错");
        QTest::newRow("not installed") << -1.0 << QStringLiteral("未安装");
    }
    void gnome_extension_state()
    {
        QFETCH(double, state);
        QFETCH(QString, said);
        QDBusConnection panel = bus_.connect_new(), shell = bus_.connect_new();
        ShellStandIn extensions(shell, state < 0 ? std::nullopt : std::optional<double>(state));
        QVERIFY(shell.registerVirtualObject(QStringLiteral("/org/gnome/Shell"), &extensions));
        QVERIFY(shell.registerService(QStringLiteral("org.gnome.Shell")));
        GnomeFocusExtension extension(panel);
        QSignalSpy watching(&extension, &GnomeFocusExtension::watching),
            unavailable(&extension, &GnomeFocusExtension::unavailable);
        extension.start();
        QTRY_VERIFY(!watching.isEmpty() || !unavailable.isEmpty());
        if (said.isEmpty()) {
            QCOMPARE(unavailable.count(), 0);
        } else {
            QCOMPARE(watching.count(), 0);
            const QString why = unavailable.value(0).value(0).toString();
            QVERIFY2(why.contains(said) && why.contains(GnomeFocusExtension::uuid()), qPrintable(why));
        }
    }

    // Without KWin or GNOME Shell on the bus, each says so.
    void desktop_not_on_the_bus()
    {
        QDBusConnection panel = bus_.connect_new();
        KwinFocusScript script(panel);
        GnomeFocusExtension extension(panel);
        QSignalSpy kwin_missing(&script, &KwinFocusScript::unavailable),
            shell_missing(&extension, &GnomeFocusExtension::unavailable);
        script.start();
        extension.start();
        QTRY_COMPARE(kwin_missing.count(), 1);
        QTRY_COMPARE(shell_missing.count(), 1);
        QVERIFY(kwin_missing.value(0).value(0).toString().contains(QStringLiteral("KWin")));
        QVERIFY(shell_missing.value(0).value(0).toString().contains(QStringLiteral("GNOME Shell")));
    }

    void cleanup() { bus_.disconnect_all(); }

private:
    // The KWin stand-in leaves the bus before the script's end asks it to unload the script: a
    // blocking call's answer cannot come from this same process's stand-in.
    static void gone(QDBusConnection& kwin) { kwin.unregisterService(QStringLiteral("org.kde.KWin")); }

    PrivateBus bus_;
};

QTEST_GUILESS_MAIN(TestDesktopFocus)
#include "test_desktop_focus.moc"
