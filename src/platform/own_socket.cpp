#include "platform/own_socket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <cerrno>
#include <cstring>

namespace own_socket {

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

int connect_to(const QString& path, QString* why)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISSOCK(info.st_mode) ||
        info.st_uid != ::getuid()) {
        *why = QStringLiteral("没有本用户的套接字 %1").arg(path);
        return -1;
    }
    sockaddr_un address;
    if (!address_of(path, &address)) {
        *why = QStringLiteral("套接字路径过长");
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        *why = qt_error_string(errno);
        return -1;
    }
    // A local connection is taken at once or refused; EAGAIN means the listener's queue is full.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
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
