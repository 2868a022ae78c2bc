#pragma once
// The one way the panel opens a file of its own (settings, records, year files, the log, the pictures it
// keeps): never through a symbolic link, never waiting on a FIFO or a device (non-blocking open), and only
// once the descriptor is seen to be a regular file of the user's. Anything else in its place is refused
// with a reason for the log, so that nothing planted can hang a start, be read as ours, or be written to.
#include <sys/stat.h>
#include <QByteArray>
#include <QString>
#include <optional>

namespace regular_file {

// What an entry that is no regular file is, for the log ("符号链接", "命名管道", ...).
QString kind_of(mode_t mode);

// Why an entry with this status is not used, or nothing when it is a regular file of the user's of at
// most max_bytes (any size with a negative max_bytes).
std::optional<QString> refusal(const struct stat& info, qint64 max_bytes = -1);

// A descriptor of a regular file of the user's, closed with the object.
class Opened {
public:
    Opened() = default;
    explicit Opened(int fd) : fd_(fd) {}
    ~Opened();
    Opened(Opened&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Opened& operator=(Opened&& other) noexcept;
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;

    int fd() const { return fd_; }
    // Gives the descriptor away (to a QFile, say): the object no longer closes it.
    int release();

private:
    int fd_ = -1;
};

// What opening found: a descriptor, or that nothing is there, or why the entry was refused (with errno
// for a failure of the system).
struct Outcome {
    Opened file;
    bool missing = false;
    QString refused;  // empty when file is open or the entry is missing
    int error = 0;    // errno of a failed call, 0 for a refusal of what the entry is
    bool ok() const { return file.fd() >= 0; }
};

enum class Mode {
    read,     // an existing file, read only
    append,   // created when missing (0644 as the umask allows), written at its end
    replace,  // created when missing, emptied
};

// Whose file it must be: the user's own, never through a link (everything the panel writes, and its
// settings and records); or a file that came installed with the program (its pictures, which a package
// may hold as links, owned by root): any owner, a link followed, but a regular file all the same.
enum class Owner { user, installed };

// Opens the file at path as mode says (the descriptor is blocking again once the entry has been checked).
Outcome open(const QString& path, Mode mode, qint64 max_bytes = -1, Owner owner = Owner::user);

// The whole file at path, at most max_bytes (a longer file is refused); nothing with *why set when it
// could not be read or was refused, nothing with *why empty when it is missing.
std::optional<QByteArray> read_all(const QString& path, qint64 max_bytes, QString* why, Owner owner = Owner::user);

// Why a file at path may not be replaced by a write (rename over it), or nothing when it is missing or a
// regular file of the user's: a link in its place is not written through, a FIFO not written into.
std::optional<QString> replace_refusal(const QString& path);

}  // namespace regular_file
