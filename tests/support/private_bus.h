#pragma once
// A D-Bus daemon of the test's own, with nothing on it but what the test puts there: a session bus's
// usual configuration would start the machine's own portal or tray watcher as soon as a name is asked
// for. Connections to it get names of their own and are closed with the bus.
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

    // Whether the daemon runs; why not, where it does not.
    bool running() const { return !address_.isEmpty(); }
    QString error() const { return error_; }
    QString address() const { return address_; }

    // A new connection to the bus.
    QDBusConnection connect_new();
    // Closes every connection made so far.
    void disconnect_all();

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
    QString error_;
    int connections_ = 0;
};
