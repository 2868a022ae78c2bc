/*
 * Has KWin run two small scripts and takes the D-Bus calls the first one makes, which tell whose
 * window became active. start() registers the receiver and asks who owns KWin's bus name;
 * owner_known() then writes the focus script and load_and_run() unloads, loads and runs it, each
 * step begun by the answer to the one before. Reports reach handleMessage() on Qt's D-Bus thread
 * and are queued to arrived() on the owner's thread. The second script, loaded by panel_came_in()
 * and unloaded by panel_went_out(), takes focus from windows and moves notifications aside.
 */
#include "platform/kwin_focus_script.h"

#include <QCoreApplication>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVirtualObject>
#include <QFile>
#include <QRegularExpression>

#include "platform/dbus_answer.h"
#include "platform/focus_report.h"

namespace {

const QString kwin_service = QStringLiteral("org.kde.KWin");
const QString scripting_path = QStringLiteral("/Scripting");
const QString scripting_interface = QStringLiteral("org.kde.kwin.Scripting");
// Milliseconds allowed for each asynchronous call. A KWin that does not answer thus ends in an
// error reply, and the three calls of load_and_run() report back after 15 s at the latest.
constexpr int call_ms = 5000;

}  // namespace

// Takes KWin's calls on the panel's path. Qt hands them over on its D-Bus thread: each one is passed
// on to the GUI thread as it came, and answered at once (KWin does not wait for the panel).
class KwinFocusReceiver : public QDBusVirtualObject {
public:
    explicit KwinFocusReceiver(KwinFocusScript* owner) : owner_(owner) {}
    QString introspect(const QString&) const override { return QString(); }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.type() != QDBusMessage::MethodCallMessage)
            return false;
        // fetch_add gives the count before this call: were the limit 3, calls that see 0, 1 and 2
        // pass, and one that sees 3 gives its place back and is refused. This bounds the messages
        // piling up while the GUI thread is busy. The D-Bus thread adds and the GUI thread
        // subtracts, hence the atomic operations.
        if (owner_->waiting_.fetch_add(1) >= KwinFocusScript::max_waiting) {
            owner_->waiting_.fetch_sub(1);
            connection.send(message.createErrorReply(QDBusError::LimitsExceeded, QStringLiteral("too many calls")));
            return true;
        }
        KwinFocusScript* owner = owner_;
        // With owner as the context object, Qt drops the queued call if the owner is destroyed
        // first. The lambda holds its own copy of the message and does not touch the receiver.
        QMetaObject::invokeMethod(
            owner,
            [owner, message] {
                owner->waiting_.fetch_sub(1);
                owner->arrived(message);
            },
            Qt::QueuedConnection);
        // Returning true marks the message as handled, also when the caller wants no reply and
        // none is sent.
        if (!message.isReplyRequired() || message.isDelayedReply())
            return true;
        connection.send(message.createReply());
        return true;
    }

private:
    // Not owned; the owner holds this receiver in receiver_ and unregisters it before releasing
    // it.
    KwinFocusScript* owner_;
};

QString KwinFocusScript::plugin_name() { return QStringLiteral("vantor-desktop-tool-focus"); }

// The service name goes into the script's quotes unescaped, so the caller must check it first, as
// owner_known() does. With ":1.42" and an active window of process 4711, the script sends "4711"
// to that name; with no window, or no positive process id, it sends an empty text.
QString KwinFocusScript::script_text(const QString& service)
{
    // Plasma 6 names the signal windowActivated, Plasma 5 clientActivated; both hand over the window
    // (null when none is active). The process id goes as a text: a number's D-Bus type differs between
    // KWin's versions.
    return QStringLiteral(
               R"(// Tells Vantor的桌面工具 which window became active, so that its panel slides out on a click elsewhere.
(function () {
    function report(window) {
        callDBus("%1", "%2", "%3", "%4", window && window.pid > 0 ? String(window.pid) : "");
    }
    if (workspace.windowActivated)
        workspace.windowActivated.connect(report);
    else
        workspace.clientActivated.connect(report);
})();
)")
        .arg(service, QLatin1String(focus_report::path), QLatin1String(focus_report::interface),
             QLatin1String(focus_report::member));
}

KwinFocusScript::KwinFocusScript(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), bus_(bus), reports_(new FocusReports(this))
{
    connect(reports_, &FocusReports::focus_moved, this, &KwinFocusScript::focus_moved);
    connect(reports_, &FocusReports::first_refused, this, &KwinFocusScript::refused);
}

KwinFocusScript::~KwinFocusScript()
{
    // receiver_ is set only while the path is registered, as start() resets it when registration
    // fails. The bus keeps a plain pointer to it, so it must be unregistered before the members
    // are destroyed.
    if (receiver_)
        bus_.unregisterObject(QLatin1String(focus_report::path));
    if (loaded_) {
        QDBusMessage unload = QDBusMessage::createMethodCall(kwin_service, scripting_path, scripting_interface,
                                                             QStringLiteral("unloadScript"));
        unload << plugin_name();
        // Blocks for one second at most, so a KWin that hangs cannot hold up the end of the
        // program for longer.
        bus_.call(unload, QDBus::Block, 1000);
    }
}

void KwinFocusScript::start()
{
    if (!bus_.isConnected()) {
        emit unavailable(QStringLiteral("没有会话总线"));
        return;
    }
    // A repeated start() keeps the registration it has and goes on to ask for KWin again.
    if (!receiver_) {
        receiver_ = std::make_unique<KwinFocusReceiver>(this);
        if (!bus_.registerVirtualObject(QLatin1String(focus_report::path), receiver_.get())) {
            receiver_.reset();
            emit unavailable(QStringLiteral("无法在会话总线上登记 %1").arg(QLatin1String(focus_report::path)));
            return;
        }
    }
    QDBusMessage ask =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    ask << kwin_service;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(ask, call_ms), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        // The bus answers GetNameOwner with an error when nobody holds the name; a time-out ends
        // here too.
        if (reply.type() == QDBusMessage::ErrorMessage) {
            emit unavailable(QStringLiteral("KWin不在会话总线上: %1").arg(dbus_answer::error_text(reply)));
            return;
        }
        QString why;
        if (!dbus_answer::has_signature(reply, QStringLiteral("s"), &why)) {
            emit unavailable(why);
            return;
        }
        owner_known(reply.arguments().constFirst().toString());
    });
}

void KwinFocusScript::owner_known(const QString& owner)
{
    // Set before the script is loaded, so that arrived() has it for the first report. It is the
    // unique name because the bus stamps messages with that as their sender, not with
    // org.kde.KWin.
    kwin_ = owner;
    // The script calls the panel by its unique name (":1.42"): nothing else goes into its text.
    static const QRegularExpression unique_name(QStringLiteral("^:[0-9]+\\.[0-9]+$"));
    const QString own = bus_.baseService();
    if (!unique_name.match(own).hasMatch()) {
        emit unavailable(QStringLiteral("面板在会话总线上的名字不对: %1").arg(own));
        return;
    }
    if (!dir_.isValid()) {
        emit unavailable(QStringLiteral("无法建立临时文件夹: %1").arg(dir_.errorString()));
        return;
    }
    QFile file(dir_.filePath(QStringLiteral("focus.js")));
    // QFile buffers what is written, so a full disk may show only at flush(). KWin opens the file
    // by its path, which is why it must be complete before loading starts.
    if (!file.open(QIODevice::WriteOnly) || file.write(script_text(own).toUtf8()) < 0 || !file.flush()) {
        emit unavailable(QStringLiteral("无法写入KWin脚本 %1: %2").arg(file.fileName(), file.errorString()));
        return;
    }
    file.close();
    load_and_run(plugin_name(), [this](const QString& why) {
        if (why.isEmpty())
            emit watching();
        else
            emit unavailable(why);
    });
}

// Does nothing until the focus script is loaded. releasing_ stays set until load_and_run() reports
// back, with success or not, so a second call meanwhile neither rewrites release.js nor starts
// another load under the same name.
void KwinFocusScript::panel_came_in(int left)
{
    if (!loaded_ || releasing_)
        return;
    releasing_ = true;
    QFile release(dir_.filePath(QStringLiteral("release.js")));
    if (!release.open(QIODevice::WriteOnly) || release.write(release_text(left).toUtf8()) < 0 || !release.flush()) {
        releasing_ = false;
        return;
    }
    release.close();
    load_and_run(plugin_name() + QStringLiteral("-release"), [this](const QString&) { releasing_ = false; });
}

void KwinFocusScript::panel_went_out()
{
    if (!release_loaded_)
        return;
    // Cleared before the call goes out, so a repeated panel_went_out() sends nothing. The answer
    // is not waited for.
    release_loaded_ = false;
    QDBusMessage unload = QDBusMessage::createMethodCall(kwin_service, scripting_path, scripting_interface,
                                                         QStringLiteral("unloadScript"));
    unload << plugin_name() + QStringLiteral("-release");
    bus_.asyncCall(unload, call_ms);
}

// With left = 1500, a notification at x = 1400 and 300 wide ends at 1700 and is moved to 1500 -
// 300 - 8 = 1192. It then ends at 1492, so the geometry change caused by the move finds nothing
// more to do. Math.max keeps x from going below 0 when there is too little room.
QString KwinFocusScript::release_text(int left)
{
    return QStringLiteral(
               R"(// Vantor的桌面工具's panel is in (its left edge at x = %1): no window keeps the keyboard, and the
// desktop's notifications stand left of the panel, which would hide them.
(function () {
    var left = %1;
    if (workspace.activeWindow !== undefined)
        workspace.activeWindow = null;
    else
        workspace.activeClient = null;
    function clear(window) {
        if (!window || !(window.notification || window.criticalNotification))
            return;
        var g = window.frameGeometry;
        if (g.x + g.width <= left)
            return;
        window.frameGeometry = {x: Math.max(0, left - g.width - 8), y: g.y, width: g.width, height: g.height};
    }
    function follow(window) {
        if (!window || !(window.notification || window.criticalNotification))
            return;
        clear(window);
        window.frameGeometryChanged.connect(function () { clear(window); });
    }
    var windows = workspace.windowList ? workspace.windowList() : workspace.clientList();
    for (var i = 0; i < windows.length; ++i)
        follow(windows[i]);
    (workspace.windowAdded || workspace.clientAdded).connect(follow);
})();
)")
        .arg(left);
}

// Calls done with an empty text once the script runs, otherwise with the reason it does not. Any
// name but plugin_name() stands for release.js, which must have been written before.
void KwinFocusScript::load_and_run(const QString& name, std::function<void(const QString& why)> done)
{
    // A script of the same name still loaded (run before, or left by a panel that did not end
    // cleanly) is unloaded first: KWin loads no second script of one name.
    const QString file =
        dir_.filePath(name == plugin_name() ? QStringLiteral("focus.js") : QStringLiteral("release.js"));
    QDBusMessage unload = QDBusMessage::createMethodCall(kwin_service, scripting_path, scripting_interface,
                                                         QStringLiteral("unloadScript"));
    unload << name;
    auto* unloading = new QDBusPendingCallWatcher(bus_.asyncCall(unload, call_ms), this);
    // The answer to the unload is not looked at: having nothing to unload is the usual case, and
    // loading is tried either way.
    connect(unloading, &QDBusPendingCallWatcher::finished, this, [this, unloading, name, file, done] {
        unloading->deleteLater();
        QDBusMessage call = QDBusMessage::createMethodCall(kwin_service, scripting_path, scripting_interface,
                                                           QStringLiteral("loadScript"));
        call << file << name;
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, call_ms), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, name, done] {
            watcher->deleteLater();
            const QDBusMessage reply = watcher->reply();
            if (reply.type() == QDBusMessage::ErrorMessage) {
                done(QStringLiteral("KWin没有加载脚本: %1").arg(dbus_answer::error_text(reply)));
                return;
            }
            QString why;
            // The count is checked first because constFirst() must not be called on an empty list.
            const std::optional<int> id =
                reply.arguments().size() == 1
                    ? dbus_answer::read<int>(reply.arguments().constFirst(), QStringLiteral("i"), &why)
                    : std::nullopt;
            if (!id) {
                done(QStringLiteral("KWin对加载脚本的回答格式不对(%1)").arg(why));
                return;
            }
            // A well-formed answer can still be a refusal: KWin gives -1 when it did not load the
            // script, while 0 is a valid id.
            if (*id < 0) {
                done(QStringLiteral("KWin没有加载脚本"));
                return;
            }
            // Set on loading, before the script is started, so that it is unloaded later even if
            // starting it fails.
            if (name == plugin_name())
                loaded_ = true;
            else
                release_loaded_ = true;
            run_loaded(done);
        });
    });
}

void KwinFocusScript::run_loaded(std::function<void(const QString& why)> done)
{
    // KWin starts every script loaded and not yet running. (The number loadScript gives names the
    // script's object only while no script before it was unloaded: it is the count of scripts.)
    QDBusMessage call =
        QDBusMessage::createMethodCall(kwin_service, scripting_path, scripting_interface, QStringLiteral("start"));
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, call_ms), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, done] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        if (reply.type() == QDBusMessage::ErrorMessage) {
            done(QStringLiteral("KWin没有运行脚本: %1").arg(dbus_answer::error_text(reply)));
            return;
        }
        done(QString());
    });
}

// Runs on this object's thread, queued there by handleMessage(). What is read from the message
// goes to reports_, whose signals the constructor passes on as this class's own.
void KwinFocusScript::arrived(const QDBusMessage& message)
{
    reports_->take(
        focus_report::read(message, QDBusMessage::MethodCallMessage, kwin_, QCoreApplication::applicationPid()));
}
