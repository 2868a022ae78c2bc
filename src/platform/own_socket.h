#pragma once
// Local stream sockets of the user's own: a connection is made only to a socket file that belongs to
// the user, with a process of the user's own listening on it, so that another user of the machine can
// neither receive what is sent nor answer in its place.
#include <sys/socket.h>
#include <sys/un.h>
#include <QString>

namespace own_socket {

// The address of the socket file at `path`, for bind() or connect(). An address holds at most 107
// bytes of path: a longer path (a home folder with a long name) is reached through its folder, held
// open while the object lives, as /proc/self/fd/<folder>/<name>.
class Address {
public:
    explicit Address(const QString& path);
    ~Address();
    Address(const Address&) = delete;
    Address& operator=(const Address&) = delete;

    // False when the path cannot be put in an address at all (its folder cannot be opened, or the name
    // alone is too long).
    bool valid() const { return valid_; }
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&address_); }
    socklen_t size() const { return sizeof address_; }
    // The path as the address names it.
    const char* path() const { return address_.sun_path; }

private:
    sockaddr_un address_{};
    int folder_ = -1;
    bool valid_ = false;
};

// A non-blocking, close-on-exec connection to the listener at `path`, or -1 with the reason in `why`.
int connect_to(const QString& path, QString* why);

}  // namespace own_socket
