// One panel per user and display: the first start holds the lock and listens, a later start hands
// over to it, a crashed run's leftovers are taken over, and a lock without a listener is reported.
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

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
            QCOMPARE(later.claim(&error), Claim::handed_over);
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
            QCOMPARE(later.claim(&error, 3000, request), Claim::handed_over);
        }
        {
            SingleInstance plain_start(dir.path(), QStringLiteral("panel"));
            QCOMPARE(plain_start.claim(&error), Claim::handed_over);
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
        QCOMPARE(later.claim(&error), Claim::handed_over);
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
        QCOMPARE(later.claim(&error), Claim::handed_over);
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

    void without_a_place_for_the_lock_it_runs_unguarded()
    {
        SingleInstance instance(QStringLiteral("/nonexistent-folder"), QStringLiteral("panel"));
        QString error;
        QCOMPARE(instance.claim(&error, 300), Claim::unguarded);
        QVERIFY(error.contains(QStringLiteral("/nonexistent-folder")));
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
