#pragma once
// One panel per user and X display. The first start holds a lock file and listens on a local socket
// beside it; a later start finds the lock held, connects, asks the running panel to come in, and ends.
// A lock left by a run that crashed (its process is gone) is taken over, and the socket file it left
// is replaced. The socket is the system's own (no network library is loaded for it); only the user's
// own processes can reach it, by its permissions and by the peer's credentials.
#include <QByteArray>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <map>
#include <memory>

class QSocketNotifier;

class SingleInstance : public QObject {
    Q_OBJECT

public:
    // The lock file and the socket are `folder`/`name`.lock and `folder`/`name`.socket.
    SingleInstance(const QString& folder, const QString& name, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The folder and name for the current user and X display: $XDG_RUNTIME_DIR when there is one,
    // else the temporary folder with the user id in the name.
    static QString default_folder();
    static QString default_name();

    enum class Claim {
        first,        // this process runs the panel; later starts reach it through activation_requested
        handed_over,  // another process runs it and has been asked to come in
        unreachable,  // another process holds the lock but did not take the request (*error says why)
        unguarded,    // no lock could be made (*error says why): this process runs the panel anyway
    };
    // Waits at most `patience_ms` for a panel that holds the lock but is not listening yet (two starts
    // at the same moment).
    Claim claim(QString* error, int patience_ms = 3000);

signals:
    void activation_requested();

private:
    struct Connection {
        std::unique_ptr<QSocketNotifier> readable;
        QByteArray pending;  // bytes of a line not yet ended
    };

    bool listen(QString* error);
    bool lock_owner_has_ended() const;
    void take_connections();
    void read_from(int fd);
    void drop(int fd);

    QString socket_path_;
    QLockFile lock_;
    int listener_ = -1;
    std::unique_ptr<QSocketNotifier> listening_;
    std::map<int, Connection> connections_;
};
