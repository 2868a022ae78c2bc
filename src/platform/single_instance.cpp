#include "platform/single_instance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>

namespace {

// One line per request on the socket. A panel that does not know a line leaves it alone.
struct RequestLine {
    SingleInstance::Request request;
    const char* line;
};
constexpr RequestLine request_lines[] = {
    {SingleInstance::Request::activate, "activate\n"},
    {SingleInstance::Request::toggle, "toggle\n"},
    {SingleInstance::Request::show, "show\n"},
    {SingleInstance::Request::hide, "hide\n"},
};

QByteArray line_of(SingleInstance::Request request)
{
    for (const RequestLine& known : request_lines) {
        if (known.request == request)
            return QByteArray(known.line);
    }
    return QByteArray();
}

std::optional<SingleInstance::Request> request_of(const QByteArray& line)
{
    for (const RequestLine& known : request_lines) {
        if (line == known.line)
            return known.request;
    }
    return std::nullopt;
}
// A later start writes one short line and goes; more than this from one peer is not one of ours.
constexpr int max_pending_bytes = 256;
constexpr std::size_t max_connections = 16;

// The address of a socket file; false when the path is too long for one.
bool address_of(const QString& path, sockaddr_un* address)
{
    const QByteArray bytes = QFile::encodeName(path);
    *address = sockaddr_un{};
    address->sun_family = AF_UNIX;
    if (bytes.isEmpty() || bytes.size() >= static_cast<int>(sizeof address->sun_path))
        return false;
    std::memcpy(address->sun_path, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return true;
}

// Connects to the running panel and writes the request; false (with the reason) when nobody took it.
bool ask_running_panel(const QString& socket_path, const QByteArray& request, QString* why)
{
    sockaddr_un address;
    if (!address_of(socket_path, &address)) {
        *why = QStringLiteral("套接字路径过长");
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        *why = qt_error_string(errno);
        return false;
    }
    bool sent = false;
    // A local connection is taken at once or refused; EAGAIN means the panel's queue is full.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const ssize_t n = ::send(fd, request.constData(), static_cast<std::size_t>(request.size()), MSG_NOSIGNAL);
        sent = n == request.size();
    }
    if (!sent)
        *why = qt_error_string(errno);
    ::close(fd);
    return sent;
}

}  // namespace

SingleInstance::SingleInstance(const QString& folder, const QString& name, QObject* parent)
    : QObject(parent),
      socket_path_(QDir(folder).filePath(name + QStringLiteral(".socket"))),
      lock_(QDir(folder).filePath(name + QStringLiteral(".lock")))
{
    // The lock is held for the whole run, however long: only a dead owner makes it stale.
    lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    while (!connections_.empty())
        drop(connections_.begin()->first);
    if (listener_ >= 0) {
        listening_.reset();
        ::close(listener_);
        QFile::remove(socket_path_);
    }
}

QString SingleInstance::default_folder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime;
    return QDir::tempPath();
}

QString SingleInstance::default_name()
{
    // ":0" and ":0.0" are the same display; anything but plain characters is kept out of a file name.
    QString display = qEnvironmentVariable("DISPLAY");
    const int screen = display.lastIndexOf(QLatin1Char('.'));
    if (screen > display.lastIndexOf(QLatin1Char(':')) && screen + 1 < display.size()) {
        bool number = false;
        display.midRef(screen + 1).toInt(&number);
        if (number)
            display.truncate(screen);
    }
    for (QChar& c : display) {
        const bool plain = c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('_') ||
                                                 c == QLatin1Char('.') || c == QLatin1Char('-'));
        if (!plain)
            c = QLatin1Char('_');
    }
    return QStringLiteral("vantor-desktop-tool-%1-%2").arg(getuid()).arg(display);
}

SingleInstance::Claim SingleInstance::claim(QString* error, int patience_ms, Request request)
{
    QElapsedTimer waited;
    waited.start();
    bool ended_owner_seen = false;
    for (;;) {
        if (lock_.tryLock(0)) {
            listen(error);
            return Claim::first;
        }
        // tryLock replaces the lock of a run that has ended; when it could not even then (a full disk,
        // a file size limit), no panel runs, and this one runs without the lock.
        const bool owner_ended = lock_.error() == QLockFile::LockFailedError && lock_owner_has_ended();
        if (lock_.error() != QLockFile::LockFailedError || (owner_ended && ended_owner_seen)) {
            *error = QStringLiteral("无法创建锁文件 %1").arg(QFileInfo(socket_path_).path());
            return Claim::unguarded;
        }
        if (owner_ended) {
            ended_owner_seen = true;  // it may have ended just after tryLock looked: once more
            continue;
        }
        QString why;
        if (ask_running_panel(socket_path_, line_of(request), &why))
            return Claim::handed_over;
        // The owner may have only just taken the lock, or may just have died: try both again.
        if (waited.elapsed() >= patience_ms) {
            *error = QStringLiteral("已有一个实例在运行, 但它没有回应: %1").arg(why);
            return Claim::unreachable;
        }
        QThread::msleep(50);
    }
}

bool SingleInstance::lock_owner_has_ended() const
{
    qint64 pid = 0;
    return lock_.getLockInfo(&pid, nullptr, nullptr) && pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 &&
           errno == ESRCH;
}

bool SingleInstance::listen(QString* error)
{
    const auto fail = [&](const QString& why) {
        *error = QStringLiteral("无法监听 %1: %2").arg(socket_path_, why);
        return false;
    };
    // The socket file is made in a folder only we can enter and given the user's permissions there,
    // then moved into place over whatever a run that has ended left: nobody else can connect to it in
    // between.
    QByteArray folder = QFile::encodeName(socket_path_ + QStringLiteral(".XXXXXX"));
    if (!::mkdtemp(folder.data()))
        return fail(qt_error_string(errno));
    const QString private_path = QFile::decodeName(folder) + QStringLiteral("/socket");
    sockaddr_un address;
    if (!address_of(private_path, &address)) {
        ::rmdir(folder.constData());
        return fail(QStringLiteral("套接字路径过长"));
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              ::chmod(address.sun_path, S_IRUSR | S_IWUSR) == 0 && ::listen(fd, 8) == 0 &&
              ::rename(address.sun_path, QFile::encodeName(socket_path_).constData()) == 0;
    const QString why = ok ? QString() : qt_error_string(errno);
    ::unlink(address.sun_path);  // left only when the move failed
    ::rmdir(folder.constData());
    if (!ok) {
        if (fd >= 0)
            ::close(fd);
        return fail(why);
    }
    listener_ = fd;
    listening_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(listening_.get(), &QSocketNotifier::activated, this, &SingleInstance::take_connections);
    return true;
}

void SingleInstance::take_connections()
{
    for (;;) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return;  // none left (EAGAIN), or a connection that went before it was taken
        }
        // Only this user's own processes may ask; the file's permissions say so too.
        ucred peer{};
        socklen_t size = sizeof peer;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid() ||
            connections_.size() >= max_connections) {
            ::close(fd);
            continue;
        }
        Connection& connection = connections_[fd];
        connection.readable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(connection.readable.get(), &QSocketNotifier::activated, this, [this, fd] { read_from(fd); });
    }
}

void SingleInstance::read_from(int fd)
{
    const auto found = connections_.find(fd);
    if (found == connections_.end())
        return;
    QByteArray& pending = found->second.pending;
    // A start that asked and ended at once may be gone before its line is read here: what it wrote
    // is read all the same, up to the end of the stream.
    std::vector<Request> asked;
    bool ended = false;
    char bytes[256];
    for (;;) {
        const ssize_t n = ::recv(fd, bytes, sizeof bytes, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (n <= 0) {
            ended = true;
            break;
        }
        pending.append(bytes, static_cast<int>(n));
        for (int end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            if (const std::optional<Request> request = request_of(pending.left(end + 1)))
                asked.push_back(*request);
            pending.remove(0, end + 1);
        }
        if (pending.size() > max_pending_bytes) {
            ended = true;
            break;
        }
    }
    if (ended)
        drop(fd);
    // Told last, when nothing of this connection is in use any more: a receiver may run an event
    // loop of its own.
    for (const Request request : asked) {
        if (request == Request::activate)
            emit activation_requested();
        else
            emit command_requested(request);
    }
}

void SingleInstance::drop(int fd)
{
    const auto found = connections_.find(fd);
    if (found == connections_.end())
        return;
    found->second.readable.reset();
    connections_.erase(found);
    ::close(fd);
}
