#pragma once
// Tells whether any process opened a file while it was watched (inotify), so a test can show that the
// program never read a file that outside content named.
#include <QString>

class OpenWatcher {
public:
    // Starts watching path, which must exist; throws std::runtime_error when it cannot.
    explicit OpenWatcher(const QString& path);
    ~OpenWatcher();
    OpenWatcher(const OpenWatcher&) = delete;
    OpenWatcher& operator=(const OpenWatcher&) = delete;

    // How many times the file was opened since the watch began.
    int opens();

private:
    int fd_ = -1;
    int opens_ = 0;
};
