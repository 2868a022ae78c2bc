#include "platform/regular_file.h"

#include <fcntl.h>
#include <unistd.h>
#include <QFile>
#include <cerrno>
#include <cstring>

namespace regular_file {

QString kind_of(mode_t mode)
{
    if (S_ISLNK(mode))
        return QStringLiteral("符号链接");
    if (S_ISDIR(mode))
        return QStringLiteral("文件夹");
    if (S_ISFIFO(mode))
        return QStringLiteral("命名管道");
    if (S_ISSOCK(mode))
        return QStringLiteral("套接字");
    return QStringLiteral("设备文件");
}

std::optional<QString> refusal(const struct stat& info, qint64 max_bytes)
{
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("它是%1, 不是普通文件").arg(kind_of(info.st_mode));
    if (info.st_uid != ::getuid())
        return QStringLiteral("它属于另一个用户 (uid %1)").arg(info.st_uid);
    if (max_bytes >= 0 && info.st_size > max_bytes)
        return QStringLiteral("文件有 %1 字节, 最多 %2 字节").arg(info.st_size).arg(max_bytes);
    return std::nullopt;
}

Opened::~Opened()
{
    if (fd_ >= 0)
        ::close(fd_);
}

Opened& Opened::operator=(Opened&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

int Opened::release()
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

Outcome open(const QString& path, Mode mode, qint64 max_bytes, Owner owner)
{
    Outcome outcome;
    const QByteArray name = QFile::encodeName(path);
    int flags = O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (owner == Owner::user ? O_NOFOLLOW : 0);
    switch (mode) {
        case Mode::read:
            flags |= O_RDONLY;
            break;
        case Mode::append:
            flags |= O_WRONLY | O_APPEND | O_CREAT;
            break;
        case Mode::replace:
            flags |= O_WRONLY | O_CREAT;
            break;
    }
    int fd;
    do
        fd = ::open(name.constData(), flags, 0644);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        struct stat entry {};
        if (error == ENOENT && mode == Mode::read) {
            outcome.missing = true;
        } else if ((error == ELOOP || error == ENXIO || error == EISDIR || error == EWOULDBLOCK) &&
                   ::lstat(name.constData(), &entry) == 0) {
            // A link (not followed), a FIFO without reader, a folder: what it is, not a system failure.
            outcome.refused = refusal(entry).value_or(QString::fromLocal8Bit(strerror(error)));
        } else {
            outcome.refused = qt_error_string(error);
            outcome.error = error;
        }
        return outcome;
    }
    Opened opened(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        outcome.error = errno;
        outcome.refused = qt_error_string(outcome.error);
        return outcome;
    }
    const qint64 limit = mode == Mode::read ? max_bytes : -1;
    if (owner == Owner::installed && S_ISREG(info.st_mode))
        info.st_uid = ::getuid();  // any owner will do
    if (const std::optional<QString> why = refusal(info, limit)) {
        outcome.refused = *why;
        return outcome;
    }
    // Checked: from here on the descriptor waits as any file's does.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (mode == Mode::replace && ::ftruncate(fd, 0) != 0) {
        outcome.error = errno;
        outcome.refused = qt_error_string(outcome.error);
        return outcome;
    }
    outcome.file = std::move(opened);
    return outcome;
}

std::optional<QByteArray> read_all(const QString& path, qint64 max_bytes, QString* why, Owner owner)
{
    why->clear();
    // A picture built into the program (":/…") is no file of the file system: nothing can be planted there.
    if (path.startsWith(QLatin1String(":/"))) {
        QFile resource(path);
        if (!resource.open(QIODevice::ReadOnly))
            return std::nullopt;
        if (max_bytes >= 0 && resource.size() > max_bytes) {
            *why = QStringLiteral("文件有 %1 字节, 最多 %2 字节").arg(resource.size()).arg(max_bytes);
            return std::nullopt;
        }
        return resource.readAll();
    }
    Outcome outcome = open(path, Mode::read, max_bytes, owner);
    if (!outcome.ok()) {
        *why = outcome.refused;
        return std::nullopt;
    }
    struct stat info {};
    ::fstat(outcome.file.fd(), &info);
    // One byte more than allowed: a file that grew meanwhile is told apart.
    QByteArray bytes;
    bytes.resize(static_cast<int>((max_bytes >= 0 ? qMin<qint64>(info.st_size, max_bytes) : info.st_size) + 1));
    qint64 total = 0;
    for (;;) {
        if (total == bytes.size()) {
            if (max_bytes >= 0 && total > max_bytes)
                break;
            bytes.resize(bytes.size() * 2);
        }
        const ssize_t n =
            ::read(outcome.file.fd(), bytes.data() + total, static_cast<std::size_t>(bytes.size() - total));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *why = qt_error_string(errno);
            return std::nullopt;
        }
        if (n == 0)
            break;
        total += n;
    }
    if (max_bytes >= 0 && total > max_bytes) {
        *why = QStringLiteral("文件超过 %1 字节").arg(max_bytes);
        return std::nullopt;
    }
    bytes.truncate(static_cast<int>(total));
    return bytes;
}

std::optional<QString> replace_refusal(const QString& path)
{
    struct stat entry {};
    if (::lstat(QFile::encodeName(path).constData(), &entry) != 0)
        return std::nullopt;  // missing (or unreadable: the write itself then says why)
    return refusal(entry);
}

}  // namespace regular_file
