#pragma once
// A D-Bus bus of a test's own (dbus-daemon on a temporary socket), for stand-ins of the desktop's
// services: nothing the machine has installed is started on it, whatever name is asked for.
#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Empty when the daemon did not start.
    QString address() const { return address_; }
    // A new connection to the bus under a name of its own; disconnected when the bus object goes.
    QDBusConnection connect_new();

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
    QStringList connections_;
};
