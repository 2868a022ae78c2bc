#include "platform/own_socket.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

namespace own_socket {

namespace {

bool put(sockaddr_un* address, const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() >= static_cast<int>(sizeof address->sun_path))
        return false;
    std::memcpy(address->sun_path, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return true;
}

}  // namespace

Address::Address(const QString& path)
{
    address_.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    if (put(&address_, bytes)) {
        valid_ = true;
        return;
    }
    const QFileInfo info(path);
    folder_ = ::open(QFile::encodeName(info.path()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0)
        return;
    valid_ = put(&address_, QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(folder_) + '/' +
                                QFile::encodeName(info.fileName()));
}

Address::~Address()
{
    if (folder_ >= 0)
        ::close(folder_);
}

int connect_to(const QString& path, QString* why)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISSOCK(info.st_mode) ||
        info.st_uid != ::getuid()) {
        *why = QStringLiteral("没有本用户的套接字 %1").arg(path);
        return -1;
    }
    const Address address(path);
    if (!address.valid()) {
        *why = QStringLiteral("套接字路径过长");
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        *why = qt_error_string(errno);
        return -1;
    }
    // A local connection is taken at once (into the listener's queue) or refused; EAGAIN means the
    // queue is full.
    if (::connect(fd, address.get(), address.size()) != 0) {
        *why = qt_error_string(errno);
        ::close(fd);
        return -1;
    }
    ucred listener{};
    socklen_t size = sizeof listener;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &listener, &size) != 0 || listener.uid != ::getuid()) {
        *why = QStringLiteral("监听 %1 的进程不属于本用户").arg(path);
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace own_socket
