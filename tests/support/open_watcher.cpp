#include "open_watcher.h"

#include <QFile>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

OpenWatcher::OpenWatcher(const QString& path) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (fd_ < 0 || inotify_add_watch(fd_, QFile::encodeName(path).constData(), IN_OPEN) < 0) {
        if (fd_ >= 0)
            close(fd_);
        throw std::runtime_error("cannot watch " + path.toStdString());
    }
}

OpenWatcher::~OpenWatcher() { close(fd_); }

int OpenWatcher::opens()
{
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->mask & IN_OPEN)
                ++opens_;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    return opens_;
}
