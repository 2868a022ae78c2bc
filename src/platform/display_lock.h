#pragma once
// The one-panel lock where no private folder can hold the lock file and socket (no HOME, no runtime
// folder, a home folder that cannot be written): an X selection, one per user, owned by a window of the
// running panel. The X server keeps it for as long as the panel's connection lives, and gives it up by
// itself when the panel ends or crashes. A later start on the same display finds the owner and hands it
// its request in a ClientMessage; there is no confirmation on this path.
#include <QObject>
#include <QString>
#include <memory>

#include "platform/single_instance.h"

class QSocketNotifier;

class DisplayLock : public QObject {
    Q_OBJECT

public:
    explicit DisplayLock(QObject* parent = nullptr);
    ~DisplayLock() override;
    DisplayLock(const DisplayLock&) = delete;
    DisplayLock& operator=(const DisplayLock&) = delete;

    enum class Claim {
        first,        // this process owns the selection: later starts reach it through the two signals
        handed_over,  // another process owns it and has been sent the request
        unavailable,  // no X display (*error says why): nothing keeps a second panel out
    };
    // Two starts at the same moment may both take the selection: the one that holds it after
    // `settle_ms` runs, the other hands over to it.
    Claim claim(SingleInstance::Request request, QString* error, int settle_ms = 150);

    // The selection's name for the current user.
    static QString selection_name();

signals:
    void activation_requested();
    void command_requested(SingleInstance::Request request);

private:
    void read_events();
    bool send_request(unsigned long owner, SingleInstance::Request request);

    struct X;
    std::unique_ptr<X> x_;
    std::unique_ptr<QSocketNotifier> notifier_;
};
