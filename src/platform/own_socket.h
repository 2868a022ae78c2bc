#pragma once
// Local stream sockets of the user's own: a connection is made only to a socket file that belongs to
// the user, with a process of the user's own listening on it, so that another user of the machine can
// neither receive what is sent nor answer in its place.
#include <sys/un.h>
#include <QString>

namespace own_socket {

// The address of a socket file; false when the path is too long for one.
bool address_of(const QString& path, sockaddr_un* address);

// A non-blocking, close-on-exec connection to the listener at `path`, or -1 with the reason in `why`.
int connect_to(const QString& path, QString* why);

}  // namespace own_socket
