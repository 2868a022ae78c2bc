#include "platform/quit_signals.h"

#include "platform/quit_deadline.h"

#include <fcntl.h>
#include <unistd.h>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

namespace {

constexpr int caught[] = {SIGTERM, SIGINT, SIGHUP};
// Both ends of the pipe; the write end is all the handler touches.
int pipe_ends[2] = {-1, -1};

extern "C" void write_signal_number(int signal_number)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal_number);
    // The pipe is non-blocking: when it is full, an end has been asked for many times already.
    [[maybe_unused]] const ssize_t n = ::write(pipe_ends[1], &byte, 1);
    // The end is bounded from this moment on, even while the GUI thread waits on a stopped X server.
    quit_deadline::arm();
    errno = saved;
}

}  // namespace

QuitSignals::QuitSignals(std::function<void(int)> receiver, QString* error, QObject* parent)
    : QObject(parent), receiver_(std::move(receiver))
{
    if (pipe_ends[0] >= 0 || ::pipe2(pipe_ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        *error = pipe_ends[0] >= 0 ? QStringLiteral("信号已由另一个接收者处理")
                                   : QStringLiteral("无法接收结束信号: %1").arg(qt_error_string(errno));
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(pipe_ends[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &QuitSignals::take_pending);
    struct sigaction action {};
    action.sa_handler = write_signal_number;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal_number : caught)
        ::sigaction(signal_number, &action, nullptr);
}

QuitSignals::~QuitSignals()
{
    if (!notifier_)
        return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal_number : caught)
        ::sigaction(signal_number, &action, nullptr);
    notifier_.reset();
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    pipe_ends[0] = pipe_ends[1] = -1;
}

QString QuitSignals::name_of(int signal_number)
{
    switch (signal_number) {
        case SIGTERM:
            return QStringLiteral("SIGTERM");
        case SIGINT:
            return QStringLiteral("SIGINT");
        case SIGHUP:
            return QStringLiteral("SIGHUP");
        default:
            return QString::number(signal_number);
    }
}

void QuitSignals::take_pending()
{
    unsigned char bytes[16];
    for (;;) {
        const ssize_t n = ::read(pipe_ends[0], bytes, sizeof bytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        for (ssize_t i = 0; i < n; ++i)
            receiver_(bytes[i]);
    }
}
