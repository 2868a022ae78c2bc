#include "platform/single_instance.h"

#include "platform/failure.h"
#include "platform/own_socket.h"

#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <limits>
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
// A later start writes one short line, waits for the confirmation and goes; more than this from one
// peer is not one of ours.
constexpr int max_pending_bytes = 256;
// Connections served at once, each closed by its own deadline. A new one past this number takes the place
// of the oldest (the nearest to its deadline anyway): the listener never stops taking connections, so a
// request is read at once however many silent peers wait, and silent peers cannot take every descriptor.
constexpr std::size_t max_connections = 256;
// A connection lives this long at most: one that sends nothing (or nothing we know) is closed, so that
// idle connections cannot keep later starts out.
constexpr int connection_ms = 2000;
// What the running panel answers to a request it has taken.
constexpr char confirmation[] = "ok\n";
// How long a later start waits for it: past connection_ms, for a request that waited in the queue
// behind idle connections, and past the start-up of a panel started at the same moment (its
// listener answers once its event loop runs).
constexpr int confirmation_ms = 10000;

bool entry_at(const QString& path, struct stat* info)
{
    return ::lstat(QFile::encodeName(path).constData(), info) == 0;
}

QString kind_of(const struct stat& info)
{
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("符号链接");
    if (S_ISFIFO(info.st_mode))
        return QStringLiteral("命名管道");
    if (S_ISSOCK(info.st_mode))
        return QStringLiteral("套接字");
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("文件夹");
    if (S_ISREG(info.st_mode))
        return QStringLiteral("文件");
    return QStringLiteral("设备文件");
}

enum class ProcessOwner { gone, user, other };

// Whose process `pid` is. /proc/<pid> belongs to the process's user; without /proc, a signal that may
// be sent tells the same for a user who is not root.
ProcessOwner owner_of_process(qint64 pid)
{
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return ProcessOwner::gone;
    struct stat info {};
    if (::stat("/proc/self", &info) == 0) {
        const QByteArray path = QByteArrayLiteral("/proc/") + QByteArray::number(pid);
        if (::stat(path.constData(), &info) != 0)
            return ProcessOwner::gone;
        return info.st_uid == ::getuid() ? ProcessOwner::user : ProcessOwner::other;
    }
    if (::kill(static_cast<pid_t>(pid), 0) == 0)
        return ProcessOwner::user;
    return errno == EPERM ? ProcessOwner::other : ProcessOwner::gone;
}

enum class Asked { not_reached, confirmed, unconfirmed };

// Connects to the running panel, writes the request and waits for its confirmation. Only a socket of
// the user's own, with a process of the user's own listening on it, is asked. not_reached: nobody took
// the connection (try again); unconfirmed: a listener took the request but did not confirm it (*why).
Asked ask_running_panel(const QString& socket_path, const QByteArray& request, int wait_ms, QString* why)
{
    const int fd = own_socket::connect_to(socket_path, why);
    if (fd < 0)
        return Asked::not_reached;
    const ssize_t n = ::send(fd, request.constData(), static_cast<std::size_t>(request.size()), MSG_NOSIGNAL);
    if (n != request.size()) {
        *why = system_error_text(errno);
        ::close(fd);
        return Asked::not_reached;
    }
    QByteArray answer;
    QElapsedTimer waited;
    waited.start();
    bool closed = false;
    while (!closed && !answer.contains('\n') && waited.elapsed() < wait_ms) {
        pollfd readable{fd, POLLIN, 0};
        const int ready = ::poll(&readable, 1, static_cast<int>(wait_ms - waited.elapsed()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char bytes[16];
        const ssize_t got = ::recv(fd, bytes, sizeof bytes, 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (got <= 0)
            closed = true;
        else
            answer.append(bytes, static_cast<int>(got));
    }
    ::close(fd);
    if (answer.startsWith(confirmation))
        return Asked::confirmed;
    *why = closed ? QStringLiteral("它没有确认就关闭了连接") : QStringLiteral("它在%1秒内没有确认").arg(wait_ms / 1000);
    return Asked::unconfirmed;
}

// The home folder: $HOME, else the user database's (a start with a bare environment, env -i, or from a
// service). Empty when neither names a folder other than "/": nothing is guessed under "/".
QString home_folder(QString* note)
{
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty() && QDir::isAbsolutePath(home))
        return home;
    QByteArray buffer(16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), static_cast<std::size_t>(buffer.size()), &found) != 0 ||
        !found || !found->pw_dir)
        return QString();
    const QString from_database = QFile::decodeName(found->pw_dir);
    if (!QDir::isAbsolutePath(from_database) || QDir::cleanPath(from_database) == QLatin1String("/"))
        return QString();
    if (note)
        *note = QStringLiteral("HOME 未设置, 单实例锁使用用户数据库中的主文件夹 %1").arg(from_database);
    return from_database;
}

}  // namespace

SingleInstance::SingleInstance(const QString& folder, const QString& name, QObject* parent)
    : QObject(parent),
      folder_(folder),
      socket_path_(QDir(folder).filePath(name + QStringLiteral(".socket"))),
      lock_path_(QDir(folder).filePath(name + QStringLiteral(".lock"))),
      lock_(lock_path_)
{
    // The lock is held for the whole run, however long: only a dead owner makes it stale.
    lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() { release(); }

void SingleInstance::remove_files() const
{
    if (listener_ >= 0)
        ::unlink(QFile::encodeName(socket_path_).constData());
    if (lock_.isLocked())
        ::unlink(QFile::encodeName(lock_path_).constData());
}

void SingleInstance::release()
{
    while (!connections_.empty())
        drop(connections_.begin()->first);
    if (listener_ >= 0) {
        listening_.reset();
        ::close(listener_);
        listener_ = -1;
        QFile::remove(socket_path_);
    }
    if (lock_.isLocked())
        lock_.unlock();
}

QString SingleInstance::default_folder(QString* note)
{
    return default_folder(note, QStringLiteral("/run/user/%1").arg(::getuid()));
}

QString SingleInstance::default_folder(QString* note, const QString& login_runtime)
{
    QStringList notes;
    const auto said = [&] {
        if (note)
            *note = notes.join(QStringLiteral("; "));
    };
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QString why;
    if (!runtime.isEmpty()) {
        if (is_private_folder(runtime, &why))
            return runtime;
        notes << QStringLiteral("XDG_RUNTIME_DIR %1 不用于单实例锁: %2").arg(runtime, why);
    }
    // The login's own runtime folder, where the variable was not passed on.
    if (!login_runtime.isEmpty() && runtime != login_runtime && is_private_folder(login_runtime, &why)) {
        said();
        return login_runtime;
    }
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || QDir::isRelativePath(cache)) {
        QString home_note;
        const QString home = home_folder(&home_note);
        if (!home_note.isEmpty())
            notes << home_note;
        if (home.isEmpty()) {
            said();
            return QString();
        }
        cache = QDir(home).filePath(QStringLiteral(".cache"));
    }
    said();
    const QString folder = QDir(cache).filePath(QStringLiteral("vantor-desktop-tool"));
    QDir().mkpath(cache);
    const QByteArray path = QFile::encodeName(folder);
    ::mkdir(path.constData(), S_IRWXU);
    // Made by the user with other permissions: private again. A folder that is not the user's own
    // stays as it is; claim() then does without it.
    struct stat info {};
    if (::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
        (info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        ::chmod(path.constData(), S_IRWXU);
    return folder;
}

bool SingleInstance::is_private_folder(const QString& folder, QString* why)
{
    struct stat info {};
    if (!entry_at(folder, &info)) {
        *why = system_error_text(errno);
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        *why = QStringLiteral("它是%1, 不是文件夹").arg(kind_of(info));
        return false;
    }
    if (info.st_uid != ::getuid()) {
        *why = QStringLiteral("它属于另一个用户 (uid %1)").arg(info.st_uid);
        return false;
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        *why = QStringLiteral("其他用户也能写入 (权限 %1)").arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
        return false;
    }
    return true;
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
    QString why;
    if (folder_.isEmpty()) {
        *error =
            QStringLiteral("没有可存放单实例锁的私有文件夹(XDG_RUNTIME_DIR 和 /run/user/%1 不可用, 也没有主文件夹)")
                .arg(::getuid());
        return Claim::unguarded;
    }
    if (!is_private_folder(folder_, &why)) {
        *error = QStringLiteral("不使用 %1 存放单实例锁: %2").arg(folder_, why);
        return Claim::unguarded;
    }
    if (!clear_foreign_entries(error))
        return Claim::unguarded;
    // QLockFile may itself take such a lock for stale, or not (it cannot always tell whose process a
    // number is): looked at first, so that it is always said.
    lock_names_a_foreign_process();
    QElapsedTimer waited;
    waited.start();
    bool ended_owner_seen = false;
    for (;;) {
        if (lock_.tryLock(0)) {
            listen(error);
            return Claim::first;
        }
        if (lock_.error() == QLockFile::LockFailedError && lock_names_a_foreign_process())
            continue;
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
        const Asked asked = ask_running_panel(socket_path_, line_of(request), confirmation_ms, &why);
        if (asked == Asked::confirmed)
            return Claim::handed_over;
        // Taken but not confirmed: asking again could do it twice (a toggle in and out again).
        if (asked == Asked::unconfirmed) {
            *error = QStringLiteral("已有一个实例在运行, 但它没有确认这次请求: %1").arg(why);
            return Claim::unreachable;
        }
        // The owner may have only just taken the lock, or may just have died: try both again.
        if (waited.elapsed() >= patience_ms) {
            *error = QStringLiteral("已有一个实例在运行, 但它没有回应: %1").arg(why);
            return Claim::unreachable;
        }
        QThread::msleep(50);
    }
}

bool SingleInstance::clear_foreign_entries(QString* error)
{
    // Only the user's own lock files and socket belong here. Anything else was put here by someone
    // else: a FIFO or a link to a device would stop the lock from being read, a file or socket of
    // another user would pose as a running panel. Removing an entry of a folder touches no target.
    const struct {
        QString path;
        bool socket;
    } entries[] = {
        {lock_path_, false},
        {lock_path_ + QStringLiteral(".rmlock"), false},
        {socket_path_, true},
    };
    for (const auto& entry : entries) {
        struct stat info {};
        if (!entry_at(entry.path, &info))
            continue;
        const bool right_kind = entry.socket ? S_ISSOCK(info.st_mode) : S_ISREG(info.st_mode);
        if (right_kind && info.st_uid == ::getuid())
            continue;
        const QString what = info.st_uid == ::getuid()
                                 ? kind_of(info)
                                 : QStringLiteral("另一个用户 (uid %1) 的%2").arg(info.st_uid).arg(kind_of(info));
        if (::remove(QFile::encodeName(entry.path).constData()) != 0) {
            *error =
                QStringLiteral("单实例锁的位置 %1 是%2, 无法删除: %3").arg(entry.path, what, system_error_text(errno));
            return false;
        }
        notes_ << QStringLiteral("单实例锁的位置 %1 是%2, 不是本程序留下的, 已删除").arg(entry.path, what);
    }
    return true;
}

bool SingleInstance::lock_names_a_foreign_process()
{
    qint64 pid = 0;
    QString host;
    if (!lock_.getLockInfo(&pid, &host, nullptr) || (!host.isEmpty() && host != QSysInfo::machineHostName()) ||
        owner_of_process(pid) != ProcessOwner::other)
        return false;
    // Removed under the same guard as QLockFile removes a stale lock, so that two starts at the same
    // moment never remove the lock one of them has just taken.
    QLockFile guard(lock_path_ + QStringLiteral(".rmlock"));
    if (!guard.tryLock(0))
        return false;
    qint64 still = 0;
    if (!lock_.getLockInfo(&still, nullptr, nullptr) || still != pid)
        return false;
    if (::unlink(QFile::encodeName(lock_path_).constData()) != 0)
        return false;
    notes_ << QStringLiteral("锁文件 %1 指向另一个用户的进程 %2, 不是本用户的面板, 已删除").arg(lock_path_).arg(pid);
    return true;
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
    // The socket file is made under a short name in a folder only we can enter and given the user's
    // permissions there, then moved into place over whatever a run that has ended left: nobody else
    // can connect to it in between. A path longer than an address holds is bound through its folder.
    QByteArray folder = QFile::encodeName(QDir(folder_).filePath(QStringLiteral(".socket-XXXXXX")));
    if (!::mkdtemp(folder.data()))
        return fail(system_error_text(errno));
    const QByteArray private_path = folder + "/s";
    const own_socket::Address address(QFile::decodeName(private_path));
    if (!address.valid()) {
        ::rmdir(folder.constData());
        return fail(QStringLiteral("套接字路径过长"));
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    bool ok = fd >= 0 && ::bind(fd, address.get(), address.size()) == 0 &&
              ::chmod(private_path.constData(), S_IRUSR | S_IWUSR) == 0 && ::listen(fd, SOMAXCONN) == 0 &&
              ::rename(private_path.constData(), QFile::encodeName(socket_path_).constData()) == 0;
    const QString why = ok ? QString() : system_error_text(errno);
    ::unlink(private_path.constData());  // left only when the move failed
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
    if (listener_ < 0)
        return;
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
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid()) {
            ::close(fd);
            continue;
        }
        if (connections_.size() >= max_connections) {
            const auto oldest =
                std::min_element(connections_.begin(), connections_.end(),
                                 [](const auto& a, const auto& b) { return a.second.taken < b.second.taken; });
            drop(oldest->first);
        }
        Connection& connection = connections_[fd];
        connection.taken = ++taken_;
        connection.readable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(connection.readable.get(), &QSocketNotifier::activated, this, [this, fd] { read_from(fd); });
        connection.deadline = std::make_unique<QTimer>();
        connection.deadline->setSingleShot(true);
        connect(connection.deadline.get(), &QTimer::timeout, this, [this, fd] { drop(fd); });
        connection.deadline->start(connection_ms);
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
            if (const std::optional<Request> request = request_of(pending.left(end + 1))) {
                asked.push_back(*request);
                // Taken: the later start may go. (It may have gone already: nothing is waited for.)
                ::send(fd, confirmation, sizeof confirmation - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            }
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
    // Either may be the sender of the signal that ends the connection: deleted once it has returned.
    found->second.readable->setEnabled(false);
    found->second.readable.release()->deleteLater();
    found->second.deadline->stop();
    found->second.deadline.release()->deleteLater();
    connections_.erase(found);
    ::close(fd);
}
