#pragma once
// The signals that ask a program to end (SIGTERM when the session logs out or a service manager stops
// it, SIGINT from Ctrl+C in a terminal, SIGHUP when its terminal goes) are brought to the GUI thread,
// so that the program ends through its own quit path instead of dying where it stands.
//
// The handler only writes the signal's number into a pipe (all it may safely do); a QSocketNotifier on
// the other end calls the receiver from the event loop.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QSocketNotifier;

class QuitSignals : public QObject {
    Q_OBJECT

public:
    // Catches SIGTERM, SIGINT and SIGHUP from now on; each one that arrives calls `receiver` with its
    // number on this object's thread, once the event loop runs. One instance per process. When the
    // pipe cannot be made, *error says why and the signals keep their default action.
    QuitSignals(std::function<void(int)> receiver, QString* error, QObject* parent = nullptr);
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // "SIGTERM", "SIGINT", "SIGHUP", or the number.
    static QString name_of(int signal_number);

private:
    void take_pending();

    std::function<void(int)> receiver_;
    std::unique_ptr<QSocketNotifier> notifier_;
};
