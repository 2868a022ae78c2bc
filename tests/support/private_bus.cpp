#include "private_bus.h"

#include <QFile>

PrivateBus::PrivateBus()
{
    QFile config(dir_.filePath(QStringLiteral("bus.conf")));
    if (!config.open(QIODevice::WriteOnly)) {
        error_ = QStringLiteral("cannot write the bus configuration");
        return;
    }
    config.write("<busconfig><type>session</type><listen>unix:dir=" + QFile::encodeName(dir_.path()) +
                 "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
                 "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>");
    config.close();
    daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config.fileName(),
                                                  QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!daemon_.waitForStarted()) {
        error_ = QStringLiteral("dbus-daemon did not start");
        return;
    }
    for (int waited = 0; !daemon_.canReadLine() && waited < 100; ++waited)
        daemon_.waitForReadyRead(50);
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    if (address_.isEmpty())
        error_ = QStringLiteral("dbus-daemon printed no address");
}

PrivateBus::~PrivateBus()
{
    disconnect_all();
    daemon_.terminate();
    daemon_.waitForFinished();
}

QDBusConnection PrivateBus::connect_new()
{
    return QDBusConnection::connectToBus(address_,
                                         QStringLiteral("private-bus-%1-%2").arg(quintptr(this)).arg(++connections_));
}

void PrivateBus::disconnect_all()
{
    for (int i = 1; i <= connections_; ++i)
        QDBusConnection::disconnectFromBus(QStringLiteral("private-bus-%1-%2").arg(quintptr(this)).arg(i));
    connections_ = 0;
}
