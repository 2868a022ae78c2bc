#include "platform/single_instance.h"

#include <unistd.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>

namespace {
const QByteArray request = QByteArrayLiteral("activate\n");
}  // namespace

SingleInstance::SingleInstance(const QString& folder, const QString& name, QObject* parent)
    : QObject(parent),
      socket_path_(QDir(folder).filePath(name + QStringLiteral(".socket"))),
      lock_(QDir(folder).filePath(name + QStringLiteral(".lock")))
{
    // The lock is held for the whole run, however long: only a dead owner makes it stale.
    lock_.setStaleLockTime(0);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::take_connection);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::default_folder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime;
    return QDir::tempPath();
}

QString SingleInstance::default_name()
{
    // ":0" and ":0.0" are the same display; anything but plain characters is kept out of a file name.
    QString display = qEnvironmentVariable("DISPLAY");
    const int screen = display.lastIndexOf(QLatin1Char('.'));
    if (screen > display.lastIndexOf(QLatin1Char(':')) && screen + 1 < display.size()) {
        bool number = false;
        display.midRef(screen + 1).toInt(&number);
        if (number)
            display.truncate(screen);
    }
    for (QChar& c : display) {
        const bool plain = c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('_') ||
                                                 c == QLatin1Char('.') || c == QLatin1Char('-'));
        if (!plain)
            c = QLatin1Char('_');
    }
    return QStringLiteral("vantor-desktop-tool-%1-%2").arg(getuid()).arg(display);
}

SingleInstance::Claim SingleInstance::claim(QString* error, int patience_ms)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (lock_.tryLock(0)) {
            // Whatever socket file is there belongs to a run that has ended.
            QLocalServer::removeServer(socket_path_);
            if (!server_.listen(socket_path_))
                *error = QStringLiteral("无法监听 %1: %2").arg(socket_path_, server_.errorString());
            return Claim::first;
        }
        if (lock_.error() != QLockFile::LockFailedError) {
            *error = QStringLiteral("无法创建锁文件 %1").arg(QFileInfo(socket_path_).path());
            return Claim::unguarded;
        }
        QLocalSocket socket;
        socket.connectToServer(socket_path_);
        if (socket.waitForConnected(500)) {
            socket.write(request);
            if (socket.waitForBytesWritten(500)) {
                socket.disconnectFromServer();
                return Claim::handed_over;
            }
        }
        // The owner may have only just taken the lock, or may just have died: try both again.
        if (waited.elapsed() >= patience_ms) {
            *error = QStringLiteral("已有一个实例在运行, 但它没有回应: %1").arg(socket.errorString());
            return Claim::unreachable;
        }
        QThread::msleep(50);
    }
}

void SingleInstance::take_connection()
{
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        // A start that asked and ended at once may be gone before its line is read here.
        auto read_requests = [this, socket] {
            while (socket->canReadLine()) {
                if (socket->readLine() == request)
                    emit activation_requested();
            }
        };
        connect(socket, &QLocalSocket::readyRead, this, read_requests);
        connect(socket, &QLocalSocket::disconnected, this, [socket, read_requests] {
            read_requests();
            socket->deleteLater();
        });
    }
}
