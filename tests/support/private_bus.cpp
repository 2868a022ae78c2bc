#include "private_bus.h"

#include <QDeadlineTimer>
#include <QFile>

PrivateBus::PrivateBus()
{
    QFile config(dir_.filePath(QStringLiteral("bus.conf")));
    if (!config.open(QIODevice::WriteOnly))
        return;
    // No <servicedir>: the bus starts no service of the machine's for a name asked for.
    config.write("<busconfig><type>session</type><listen>unix:dir=" + QFile::encodeName(dir_.path()) +
                 "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
                 "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>");
    config.close();
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--config-file=") + config.fileName(), "--nofork", "--print-address=1"});
    if (!daemon_.waitForStarted())
        return;
    const QDeadlineTimer deadline(10000);
    while (!daemon_.canReadLine() && !deadline.hasExpired())
        daemon_.waitForReadyRead(100);
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
}

PrivateBus::~PrivateBus()
{
    for (const QString& name : connections_)
        QDBusConnection::disconnectFromBus(name);
    daemon_.terminate();
    daemon_.waitForFinished();
}

QDBusConnection PrivateBus::connect_new()
{
    static int count = 0;
    const QString name = QStringLiteral("private-bus-%1").arg(++count);
    connections_ << name;
    return QDBusConnection::connectToBus(address_, name);
}
