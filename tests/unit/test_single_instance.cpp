// One panel per user and display: the first start holds the lock and listens, a later start hands
// over to it, a crashed run's leftovers are taken over, and a lock without a listener is reported.
#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <csignal>
#include <future>

#include "platform/single_instance.h"

using Claim = SingleInstance::Claim;

namespace {

// The pid of a process that has ended (and been reaped): a crashed run's owner.
qint64 dead_pid()
{
    QProcess p;
    p.start(QStringLiteral("true"), QStringList());
    if (!p.waitForStarted())
        return -1;
    const qint64 pid = p.processId();
    p.waitForFinished();
    return pid;
}

// A socket file that nobody listens on any more, as a process killed with -9 leaves it.
bool leave_dead_socket(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = path.toLocal8Bit();
    if (fd < 0 || bytes.size() >= int(sizeof(address.sun_path)))
        return false;
    memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound && QFileInfo::exists(path);
}

// The lock file of a run that crashed: its owner's pid is that of a process that has ended.
bool leave_dead_lock(const QString& path)
{
    const qint64 pid = dead_pid();
    QFile lock(path);
    if (pid <= 0 || !lock.open(QIODevice::WriteOnly))
        return false;
    const QByteArray content =
        QStringLiteral("%1\nvantor-desktop-tool\n%2\n").arg(pid).arg(QSysInfo::machineHostName()).toUtf8();
    return lock.write(content) == content.size();
}

// A later start's claim, as from a process of its own: it waits for the running panel's confirmation
// while the event loop of this thread, where the running panel listens, goes on.
Claim claim_alongside(SingleInstance& later, QString* error, int patience_ms = 3000,
                      SingleInstance::Request request = SingleInstance::Request::activate)
{
    auto claimed = std::async(std::launch::async, [&] { return later.claim(error, patience_ms, request); });
    while (claimed.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return claimed.get();
}

// A connection to the socket at path that sends nothing, or -1 (also when the listen queue is full).
int idle_connection(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
        return fd;
    ::close(fd);
    return -1;
}

}  // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void later_starts_hand_over_to_the_first()
    {
        QTemporaryDir dir;
        SingleInstance first(dir.path(), QStringLiteral("panel"));
        QSignalSpy requests(&first, &SingleInstance::activation_requested);
        QString error;
        QCOMPARE(first.claim(&error), Claim::first);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The panel runs for days: an old lock of a live owner is still its lock.
        QFile lock(dir.filePath(QStringLiteral("panel.lock")));
        QVERIFY(lock.open(QIODevice::ReadWrite));
        QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
        lock.close();

        for (int i = 0; i < 2; ++i) {
            SingleInstance later(dir.path(), QStringLiteral("panel"));
            QElapsedTimer took;
            took.start();
            QCOMPARE(claim_alongside(later, &error), Claim::handed_over);
            QVERIFY(took.elapsed() < 1000);
        }
        QTRY_COMPARE(requests.count(), 2);

        // Another display (another name) is another panel.
        SingleInstance elsewhere(dir.path(), QStringLiteral("panel-other"));
        QCOMPARE(elsewhere.claim(&error), Claim::first);
    }

    void each_request_reaches_the_running_panel_data()
    {
        qRegisterMetaType<SingleInstance::Request>();
        QTest::addColumn<SingleInstance::Request>("request");
        QTest::newRow("toggle") << SingleInstance::Request::toggle;
        QTest::newRow("show") << SingleInstance::Request::show;
        QTest::newRow("hide") << SingleInstance::Request::hide;
    }

    void each_request_reaches_the_running_panel()
    {
        QFETCH(SingleInstance::Request, request);
        QTemporaryDir dir;
        SingleInstance first(dir.path(), QStringLiteral("panel"));
        QSignalSpy plain(&first, &SingleInstance::activation_requested);
        QSignalSpy commands(&first, &SingleInstance::command_requested);
        QString error;
        QCOMPARE(first.claim(&error), Claim::first);
        {
            SingleInstance later(dir.path(), QStringLiteral("panel"));
            QCOMPARE(claim_alongside(later, &error, 3000, request), Claim::handed_over);
        }
        {
            SingleInstance plain_start(dir.path(), QStringLiteral("panel"));
            QCOMPARE(claim_alongside(plain_start, &error), Claim::handed_over);
        }
        // In the order they came, each as what it is.
        QTRY_COMPARE(commands.count() + plain.count(), 2);
        QCOMPARE(commands.count(), 1);
        QCOMPARE(commands.at(0).at(0).value<SingleInstance::Request>(), request);
        QCOMPARE(plain.count(), 1);
    }

    void only_the_user_and_only_the_request_get_in()
    {
        QTemporaryDir dir;
        SingleInstance first(dir.path(), QStringLiteral("panel"));
        QSignalSpy requests(&first, &SingleInstance::activation_requested);
        QSignalSpy commands(&first, &SingleInstance::command_requested);
        QString error;
        QCOMPARE(first.claim(&error), Claim::first);
        const QString socket_path = dir.filePath(QStringLiteral("panel.socket"));
        QCOMPARE(QFileInfo(socket_path).permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                          QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::Permissions());
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList({"panel.lock", "panel.socket"}));

        // A peer that sends other lines, and one that sends an endless line and stays, change nothing
        // and keep no later start out.
        const auto connected = [&socket_path] {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray bytes = socket_path.toLocal8Bit();
            memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
            return ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 ? fd : -1;
        };
        const int other = connected();
        const int endless = connected();
        QVERIFY(other >= 0 && endless >= 0);
        QCOMPARE(::write(other, "quit\nactivate now\nTOGGLE\n", 26), 26);
        const QByteArray long_line(4096, 'a');
        QCOMPARE(::write(endless, long_line.constData(), size_t(long_line.size())), 4096);
        QTest::qWait(200);
        QCOMPARE(requests.count(), 0);
        QCOMPARE(commands.count(), 0);
        SingleInstance later(dir.path(), QStringLiteral("panel"));
        QCOMPARE(claim_alongside(later, &error), Claim::handed_over);
        QTRY_COMPARE(requests.count(), 1);
        ::close(other);
        ::close(endless);
    }

    void a_clean_end_frees_the_place()
    {
        QTemporaryDir dir;
        QString error;
        {
            SingleInstance first(dir.path(), QStringLiteral("panel"));
            QCOMPARE(first.claim(&error), Claim::first);
        }
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("panel.lock"))));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("panel.socket"))));
        SingleInstance next(dir.path(), QStringLiteral("panel"));
        QCOMPARE(next.claim(&error), Claim::first);
    }

    void a_crashed_runs_lock_and_socket_are_taken_over()
    {
        QTemporaryDir dir;
        QVERIFY(leave_dead_lock(dir.filePath(QStringLiteral("panel.lock"))));
        QVERIFY(leave_dead_socket(dir.filePath(QStringLiteral("panel.socket"))));

        SingleInstance first(dir.path(), QStringLiteral("panel"));
        QSignalSpy requests(&first, &SingleInstance::activation_requested);
        QString error;
        QCOMPARE(first.claim(&error), Claim::first);
        QVERIFY2(error.isEmpty(), qPrintable(error));  // it listens on the socket's path again
        SingleInstance later(dir.path(), QStringLiteral("panel"));
        QCOMPARE(claim_alongside(later, &error), Claim::handed_over);
        QTRY_COMPARE(requests.count(), 1);
    }

    void a_crashed_runs_lock_it_cannot_replace_leaves_it_unguarded()
    {
        // Under a file size limit the lock of a crashed run can be found stale but not replaced: no
        // panel runs, so this one must run (unguarded), not wait for an owner that is gone.
        QTemporaryDir dir;
        QVERIFY(leave_dead_lock(dir.filePath(QStringLiteral("panel.lock"))));

        rlimit saved{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto previous_handler = ::signal(SIGXFSZ, SIG_IGN);
        rlimit none = saved;
        none.rlim_cur = 0;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &none), 0);
        SingleInstance instance(dir.path(), QStringLiteral("panel"));
        QString error;
        QElapsedTimer took;
        took.start();
        const Claim claim = instance.claim(&error, 300);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        ::signal(SIGXFSZ, previous_handler);
        QCOMPARE(claim, Claim::unguarded);
        QVERIFY2(error.contains(dir.path()), qPrintable(error));
        QVERIFY(took.elapsed() < 300);
    }

    void a_lock_without_a_listener_is_unreachable()
    {
        // A live process (this one) holds the lock but never listens: the later start waits its
        // patience out, then says so instead of opening a second panel.
        QTemporaryDir dir;
        QLockFile held(dir.filePath(QStringLiteral("panel.lock")));
        QVERIFY(held.tryLock(0));
        SingleInstance later(dir.path(), QStringLiteral("panel"));
        QString error;
        QElapsedTimer took;
        took.start();
        QCOMPARE(later.claim(&error, 300), Claim::unreachable);
        QVERIFY(took.elapsed() >= 300 && took.elapsed() < 3000);
        QVERIFY(!error.isEmpty());
    }

    // Idle connections (any process of the user can make them) are each closed by their own deadline
    // (2 s), all at once; a request is read while they wait, and is confirmed within 1 s whatever their
    // number. Past the number served at once, the oldest idle one makes room.
    void idle_connections_do_not_keep_later_starts_out_data()
    {
        QTest::addColumn<int>("idle_count");
        QTest::newRow("20") << 20;
        QTest::newRow("100") << 100;
        QTest::newRow("600, past the number served at once") << 600;
    }
    void idle_connections_do_not_keep_later_starts_out()
    {
        QFETCH(int, idle_count);
        qRegisterMetaType<SingleInstance::Request>();
        QTemporaryDir dir;
        SingleInstance first(dir.path(), QStringLiteral("panel"));
        QSignalSpy commands(&first, &SingleInstance::command_requested);
        QString error;
        QCOMPARE(first.claim(&error), Claim::first);
        QList<int> idle;
        for (int i = 0; i < idle_count; ++i) {
            idle << idle_connection(dir.filePath(QStringLiteral("panel.socket")));
            QVERIFY(idle.last() >= 0);
            if (i % 50 == 0)
                QCoreApplication::processEvents();
        }
        QTest::qWait(100);  // the panel has taken them
        SingleInstance later(dir.path(), QStringLiteral("panel"));
        QElapsedTimer took;
        took.start();
        QCOMPARE(claim_alongside(later, &error, 3000, SingleInstance::Request::show), Claim::handed_over);
        QVERIFY2(took.elapsed() < 1000, qPrintable(QString::number(took.elapsed())));
        QTRY_COMPARE(commands.count(), 1);
        QCOMPARE(commands.at(0).at(0).value<SingleInstance::Request>(), SingleInstance::Request::show);
        // Every idle one was closed by the panel, within its own deadline of 2 s (and a little).
        QTest::qWait(2300 - int(took.elapsed()));
        QCoreApplication::processEvents();
        int still_open = 0;
        for (const int fd : idle) {
            char byte = 0;
            if (::recv(fd, &byte, 1, MSG_DONTWAIT) != 0)
                ++still_open;
            ::close(fd);
        }
        QCOMPARE(still_open, 0);
    }

    // A listener of the user's that takes the request but does not confirm it (a panel that is stuck, an
    // old one): the later start says so (the toggle may not have happened) instead of claiming success.
    void a_request_that_is_not_confirmed_is_unreachable()
    {
        QTemporaryDir dir;
        QLockFile held(dir.filePath(QStringLiteral("panel.lock")));
        QVERIFY(held.tryLock(0));
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("panel.socket")));
        memcpy(address.sun_path, path.constData(), size_t(path.size()));
        QCOMPARE(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        QCOMPARE(::listen(listener, 4), 0);
        // It reads the request and closes the connection without a word.
        auto silent = std::async(std::launch::async, [listener] {
            const int fd = ::accept(listener, nullptr, nullptr);
            char bytes[64];
            const ssize_t n = ::recv(fd, bytes, sizeof bytes, 0);
            ::close(fd);
            return n;
        });
        SingleInstance later(dir.path(), QStringLiteral("panel"));
        QString error;
        QCOMPARE(later.claim(&error, 3000, SingleInstance::Request::toggle), Claim::unreachable);
        QVERIFY2(error.contains(QStringLiteral("没有确认")), qPrintable(error));
        QCOMPARE(silent.get(), ssize_t(7));  // "toggle\n", sent once
        ::close(listener);
    }

    // A private folder whose path is longer than a socket address holds (a home folder with a long
    // name): the panel listens there all the same, and a later start hands over.
    void a_long_folder_path_still_hands_over()
    {
        QTemporaryDir dir;
        const QString folder =
            dir.filePath(QString(100, QLatin1Char('h')) + QStringLiteral("/.cache/vantor-desktop-tool"));
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
        const QString name = SingleInstance::default_name();
        SingleInstance first(folder, name);
        QSignalSpy requests(&first, &SingleInstance::activation_requested);
        QString error;
        QCOMPARE(first.claim(&error), Claim::first);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(QFileInfo(folder + "/" + name + ".socket").exists());
        SingleInstance later(folder, name);
        QCOMPARE(claim_alongside(later, &error), Claim::handed_over);
        QTRY_COMPARE(requests.count(), 1);
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden).size(),
                 2);
    }

    void without_a_place_for_the_lock_it_runs_unguarded()
    {
        SingleInstance instance(QStringLiteral("/nonexistent-folder"), QStringLiteral("panel"));
        QString error;
        QCOMPARE(instance.claim(&error, 300), Claim::unguarded);
        QVERIFY(error.contains(QStringLiteral("/nonexistent-folder")));
    }

    // What is found where the lock, QLockFile's removal guard or the socket belong and is not a file or
    // socket of the user's own is removed, said, and the start goes on at once: a FIFO would block the
    // lock's reading for good, a link to /dev/zero would have it read without end.
    void planted_entries_are_removed_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        QTest::newRow("FIFO as the lock") << "panel.lock"
                                          << "fifo" << QStringLiteral("命名管道");
        QTest::newRow("link to /dev/zero as the lock") << "panel.lock"
                                                       << "zero" << QStringLiteral("符号链接");
        QTest::newRow("FIFO as the removal guard of a crashed run's lock") << "panel.lock.rmlock"
                                                                           << "fifo" << QStringLiteral("命名管道");
        QTest::newRow("folder as the lock") << "panel.lock"
                                            << "folder" << QStringLiteral("文件夹");
        QTest::newRow("file as the socket") << "panel.socket"
                                            << "file" << QStringLiteral("文件");
    }

    void planted_entries_are_removed()
    {
        QFETCH(QString, entry);
        QFETCH(QString, kind);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString path = dir.filePath(entry);
        if (entry.endsWith(QLatin1String(".rmlock")))
            QVERIFY(leave_dead_lock(dir.filePath(QStringLiteral("panel.lock"))));
        const QByteArray native = QFile::encodeName(path);
        if (kind == "fifo")
            QCOMPARE(::mkfifo(native.constData(), 0600), 0);
        else if (kind == "zero")
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        else if (kind == "folder")
            QVERIFY(QDir().mkdir(path));
        else
            QVERIFY(QFile(path).open(QIODevice::WriteOnly));

        SingleInstance instance(dir.path(), QStringLiteral("panel"));
        QSignalSpy requests(&instance, &SingleInstance::activation_requested);
        QString error;
        QElapsedTimer took;
        took.start();
        QCOMPARE(instance.claim(&error, 300), Claim::first);
        QVERIFY(took.elapsed() < 2000);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY2(instance.notes().join(QLatin1Char('\n')).contains(said), qPrintable(instance.notes().join('\n')));
        QVERIFY(instance.notes().join(QLatin1Char('\n')).contains(path));
        QVERIFY(QFileInfo::exists(QStringLiteral("/dev/zero")));
        // It holds the place: a later start reaches it.
        SingleInstance later(dir.path(), QStringLiteral("panel"));
        QCOMPARE(claim_alongside(later, &error, 300), Claim::handed_over);
        QTRY_COMPARE(requests.count(), 1);
    }

    void a_lock_naming_another_users_process_is_not_a_panel()
    {
        // PID 1 belongs to root: for any other user, a lock naming it was not left by their panel.
        if (::getuid() == 0)
            QSKIP("PID 1 is root's own process; the run as a second user covers this");
        QTemporaryDir dir;
        QFile lock(dir.filePath(QStringLiteral("panel.lock")));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(QStringLiteral("1\nvantor-desktop-tool\n%1\n").arg(QSysInfo::machineHostName()).toUtf8());
        lock.close();
        SingleInstance instance(dir.path(), QStringLiteral("panel"));
        QString error;
        QCOMPARE(instance.claim(&error, 300), Claim::first);
        QVERIFY2(instance.notes().join(QLatin1Char('\n')).contains(QStringLiteral("另一个用户的进程 1")),
                 qPrintable(instance.notes().join('\n')));
    }

    // A folder that others can write to, or that is a link, is not used: the panel runs without the
    // one-panel check and says why, and nothing is made there.
    void a_folder_that_is_not_private_is_not_used_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        QTest::newRow("world-writable") << "world" << QStringLiteral("其他用户也能写入");
        QTest::newRow("group-writable") << "group" << QStringLiteral("其他用户也能写入");
        QTest::newRow("link to a private folder") << "link" << QStringLiteral("符号链接");
    }

    void a_folder_that_is_not_private_is_not_used()
    {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        QTemporaryDir dir;
        QString folder = dir.filePath(QStringLiteral("run"));
        QVERIFY(QDir().mkdir(folder));
        const QByteArray native = QFile::encodeName(folder);
        if (kind == "world")
            QCOMPARE(::chmod(native.constData(), 01777), 0);
        else if (kind == "group")
            QCOMPARE(::chmod(native.constData(), 0770), 0);
        else {
            QCOMPARE(::chmod(native.constData(), 0700), 0);
            QVERIFY(QFile::link(folder, dir.filePath(QStringLiteral("link"))));
            folder = dir.filePath(QStringLiteral("link"));
        }
        SingleInstance instance(folder, QStringLiteral("panel"));
        QString error;
        QCOMPARE(instance.claim(&error, 300), Claim::unguarded);
        QVERIFY2(error.contains(said) && error.contains(folder), qPrintable(error));
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    }

    // Without a private $XDG_RUNTIME_DIR the place is a folder of the user's own in the cache folder,
    // made private; never the shared temporary folder.
    void the_default_folder_is_private_data()
    {
        QTest::addColumn<QString>("runtime");
        QTest::addColumn<bool>("runtime_taken");
        QTest::newRow("no XDG_RUNTIME_DIR") << "" << false;
        QTest::newRow("XDG_RUNTIME_DIR writable by all") << "world" << false;
        QTest::newRow("XDG_RUNTIME_DIR missing") << "missing" << false;
        QTest::newRow("a private XDG_RUNTIME_DIR") << "private" << true;
        QTest::newRow("no XDG_RUNTIME_DIR, the login's private runtime folder") << "login" << true;
    }

    void the_default_folder_is_private()
    {
        QFETCH(QString, runtime);
        QFETCH(bool, runtime_taken);
        QTemporaryDir dir;
        const QString runtime_dir = dir.filePath(QStringLiteral("runtime"));
        if (runtime == "world" || runtime == "private") {
            QVERIFY(QDir().mkdir(runtime_dir));
            QCOMPARE(::chmod(QFile::encodeName(runtime_dir).constData(), runtime == "world" ? 01777 : 0700), 0);
        }
        const QByteArray saved_runtime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray saved_cache = qgetenv("XDG_CACHE_HOME");
        if (runtime.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_dir));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("cache"))));
        if (runtime == "login") {
            qunsetenv("XDG_RUNTIME_DIR");
            QVERIFY(QDir().mkdir(runtime_dir));
            QCOMPARE(::chmod(QFile::encodeName(runtime_dir).constData(), 0700), 0);
        }
        QString note;
        const QString folder =
            SingleInstance::default_folder(&note, runtime == "login" ? runtime_dir : dir.filePath("no-login-runtime"));
        qputenv("XDG_RUNTIME_DIR", saved_runtime);
        qputenv("XDG_CACHE_HOME", saved_cache);

        if (runtime_taken) {
            QCOMPARE(folder, runtime_dir);
            QVERIFY(note.isEmpty());
            return;
        }
        QCOMPARE(folder, dir.filePath(QStringLiteral("cache/vantor-desktop-tool")));
        QString why;
        QVERIFY2(SingleInstance::is_private_folder(folder, &why), qPrintable(why));
        QCOMPARE(QFileInfo(folder).permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther |
                                                    QFileDevice::ReadGroup | QFileDevice::WriteGroup),
                 QFileDevice::Permissions());
        QCOMPARE(note.isEmpty(), runtime.isEmpty());
        if (!runtime.isEmpty())
            QVERIFY2(note.contains(runtime_dir), qPrintable(note));
    }

    // Without HOME (a start with env -i, or from a service) the home folder comes from the user
    // database; the folder is never a guessed one under "/".
    void without_home_the_user_database_names_the_home_folder()
    {
        const QByteArray saved_home = qgetenv("HOME");
        const QByteArray saved_runtime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray saved_cache = qgetenv("XDG_CACHE_HOME");
        qunsetenv("HOME");
        qunsetenv("XDG_RUNTIME_DIR");
        qunsetenv("XDG_CACHE_HOME");
        QString note;
        const QString folder = SingleInstance::default_folder(&note, QString());
        qputenv("HOME", saved_home);
        qputenv("XDG_RUNTIME_DIR", saved_runtime);
        qputenv("XDG_CACHE_HOME", saved_cache);
        const passwd* entry = ::getpwuid(::getuid());
        QVERIFY(entry && entry->pw_dir);
        const QString home = QFile::decodeName(entry->pw_dir);
        if (home == QLatin1String("/") || !QDir::isAbsolutePath(home)) {
            QCOMPARE(folder, QString());
            return;
        }
        QCOMPARE(folder, QDir(home).filePath(QStringLiteral(".cache/vantor-desktop-tool")));
        QVERIFY2(note.contains(home), qPrintable(note));
        QVERIFY(!folder.startsWith(QStringLiteral("/.cache")));
    }

    void one_name_per_display_data()
    {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("same_as");
        QTest::addColumn<bool>("same");
        QTest::newRow("screen 0 of :0 is :0") << ":0.0"
                                              << ":0" << true;
        QTest::newRow(":1 is not :0") << ":1"
                                      << ":0" << false;
        QTest::newRow(":10 is not :1") << ":10"
                                       << ":1" << false;
        QTest::newRow("a remote display") << "localhost:10.0"
                                          << "localhost:10" << true;
        QTest::newRow("no display") << ""
                                    << ":0" << false;
    }

    void one_name_per_display()
    {
        QFETCH(QString, display);
        QFETCH(QString, same_as);
        QFETCH(bool, same);
        const QByteArray saved = qgetenv("DISPLAY");
        qputenv("DISPLAY", display.toLocal8Bit());
        const QString name = SingleInstance::default_name();
        qputenv("DISPLAY", same_as.toLocal8Bit());
        const QString other = SingleInstance::default_name();
        qputenv("DISPLAY", saved);
        QCOMPARE(name == other, same);
        QVERIFY(name.contains(QString::number(getuid())));
        QVERIFY(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char(':')));
    }
};

QTEST_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
