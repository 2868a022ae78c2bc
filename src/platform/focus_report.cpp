/*
 * Decides whether a bus message is a genuine focus report and what it says, then condenses such
 * readings into one signal per burst. read checks kind, sender, address and signature before it
 * looks at the text, and FocusReports::take acts on the verdict.
 */
#include "platform/focus_report.h"

#include "platform/dbus_answer.h"

namespace focus_report {

namespace {

// A process id as the desktop writes it: decimal digits, no sign, no space, at most Linux's limit.
std::optional<qint64> process_id(const QString& text)
{
    // The upper limit, 4194304, has seven digits, so longer text cannot be valid and the
    // conversion below cannot overflow.
    if (text.isEmpty() || text.size() > 7)
        return std::nullopt;
    // Checked by hand because toLongLong would also accept a sign or surrounding spaces.
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    const qint64 pid = text.toLongLong();
    if (pid < 1 || pid > (1 << 22))
        return std::nullopt;
    return pid;
}

Reading refused(const QString& why) { return {Verdict::refused, why}; }

}  // namespace

Reading read(const QDBusMessage& message, QDBusMessage::MessageType type, const QString& desktop, qint64 own_pid)
{
    if (message.type() != type)
        return refused(QStringLiteral("消息类型不对"));
    // Tested before the comparison, since a message with an empty sender would otherwise equal an
    // unknown desktop.
    if (desktop.isEmpty())
        return refused(QStringLiteral("还不知道桌面在总线上的名字, 来自 %1").arg(message.service()));
    if (message.service() != desktop)
        return refused(QStringLiteral("来自 %1, 不是桌面(%2)").arg(message.service(), desktop));
    if (message.path() != QLatin1String(path) || message.interface() != QLatin1String(interface) ||
        message.member() != QLatin1String(member))
        return refused(
            QStringLiteral("不是焦点报告: %1 %2.%3").arg(message.path(), message.interface(), message.member()));
    QString why;
    if (!dbus_answer::has_signature(message, QStringLiteral("s"), &why))
        return refused(why);
    // The signature check guarantees exactly one string argument, so constFirst has something to
    // return.
    const QString text = message.arguments().constFirst().toString();
    if (text.isEmpty())
        return {Verdict::nothing_active, QString()};
    const std::optional<qint64> pid = process_id(text);
    // The quoted text is cut to 40 characters because its length is up to the sender.
    if (!pid)
        return refused(QStringLiteral("不是进程号: \"%1\"").arg(text.left(40)));
    return {*pid == own_pid ? Verdict::own_window : Verdict::other_window, QString()};
}

}  // namespace focus_report

FocusReports::FocusReports(QObject* parent) : QObject(parent)
{
    burst_.setSingleShot(true);
    burst_.setInterval(burst_ms);
    connect(&burst_, &QTimer::timeout, this, &FocusReports::focus_moved);
}

void FocusReports::take(const focus_report::Reading& reading)
{
    switch (reading.verdict) {
        case focus_report::Verdict::other_window:
            // A running timer is not restarted, or a steady stream of reports would put the signal
            // off for ever: reports at 0 and 30 ms give one focus_moved at about 40 ms, not 70.
            if (!burst_.isActive())
                burst_.start();
            break;
        case focus_report::Verdict::own_window:
            // The panel's own window became active after another one: what came before it in the
            // burst is past.
            burst_.stop();
            break;
        case focus_report::Verdict::nothing_active:
            break;
        case focus_report::Verdict::refused:
            // Each refusal is counted, but only the one that finds the count at 0 is announced.
            if (refused_++ == 0)
                emit first_refused(reading.why);
            break;
    }
}
