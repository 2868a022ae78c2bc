#pragma once
// One panel per user and X display. The first start holds a lock file and listens on a local socket
// beside it; a later start finds the lock held, connects, tells the running panel what it was started
// for (come in, toggle, slide in, slide out), waits for the panel's confirmation, and ends. A
// connection is served for 2 s at most, 16 at a time; more wait in the listen queue.
// A lock left by a run that crashed (its process is gone) is taken over, and the socket file it left
// is replaced. The socket is the system's own (no network library is loaded for it); only the user's
// own processes can reach it, by its permissions and by the peer's credentials.
//
// Both live in a folder that only the user can write to: nothing another user plants there (a FIFO, a
// symbolic link, a lock naming a process of theirs, a socket of theirs) can keep the panel from
// starting or receive its requests. What is found there that is not the user's own is removed and
// said in notes(); a folder that is not private is not used at all.
#include <QByteArray>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

class QSocketNotifier;
class QTimer;

class SingleInstance : public QObject {
    Q_OBJECT

public:
    // The lock file and the socket are `folder`/`name`.lock and `folder`/`name`.socket.
    SingleInstance(const QString& folder, const QString& name, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The folder and name for the current user and X display: $XDG_RUNTIME_DIR when it is a private
    // folder of the user's, else the login's runtime folder /run/user/<uid> when it is, else a private
    // folder in the user's cache folder, created when missing (never a predictable name in the shared
    // temporary folder). The home folder is $HOME, else the user database's; with neither, nothing is
    // guessed and the result is empty (claim() then runs unguarded). *note, when given, says why
    // $XDG_RUNTIME_DIR was not taken when it is set, and that the home folder came from the database.
    static QString default_folder(QString* note = nullptr);
    // The same with another login runtime folder than /run/user/<uid> (empty: none), for tests.
    static QString default_folder(QString* note, const QString& login_runtime);
    static QString default_name();

    // What a later start asks of the running panel: come in as on a click of its tray icon (a plain
    // start), or what a desktop's shortcut or a script asks for.
    enum class Request { activate, toggle, show, hide };
    Q_ENUM(Request)

    // Whether `folder` is a real folder (not a symbolic link) of the current user that nobody else can
    // write to; *why says what it is instead.
    static bool is_private_folder(const QString& folder, QString* why);

    enum class Claim {
        first,        // this process runs the panel; later starts reach it through the two signals
        handed_over,  // another process runs it and has confirmed the request
        unreachable,  // another process holds the lock but did not take or confirm the request (*error)
        unguarded,    // no lock could be made (*error says why): this process runs the panel anyway
    };
    // Waits at most `patience_ms` for a panel that holds the lock but is not listening yet (two starts
    // at the same moment). `request` is what a running panel is handed.
    Claim claim(QString* error, int patience_ms = 3000, Request request = Request::activate);

    // What claim() found in the folder that was not the user's own and removed, one line each.
    QStringList notes() const { return notes_; }

    // Stops listening and gives up the lock and the socket now, as the destructor does (for an end
    // that cannot wait for it: the X server gone).
    void release();
    // Removes the socket and the lock file only, touching no object: safe from any thread, for an end
    // that comes from another thread than this object's.
    void remove_files() const;

signals:
    // A later start without options: come in.
    void activation_requested();
    // A later start with --toggle, --show or --hide.
    void command_requested(SingleInstance::Request request);

private:
    struct Connection {
        std::unique_ptr<QSocketNotifier> readable;
        std::unique_ptr<QTimer> deadline;  // the connection is closed when it runs out
        QByteArray pending;                // bytes of a line not yet ended
        quint64 taken = 0;                 // the order it was taken in
    };

    bool listen(QString* error);
    bool lock_owner_has_ended() const;
    bool clear_foreign_entries(QString* error);
    bool lock_names_a_foreign_process();
    void take_connections();
    void read_from(int fd);
    void drop(int fd);

    QString folder_;
    QString socket_path_;
    QString lock_path_;
    QStringList notes_;
    QLockFile lock_;
    int listener_ = -1;
    std::unique_ptr<QSocketNotifier> listening_;
    std::map<int, Connection> connections_;
    quint64 taken_ = 0;  // connections taken so far
};
