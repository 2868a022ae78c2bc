#pragma once
// A worker thread with the run flag that the GUI thread clears to stop it.
#include <QThread>
#include <atomic>

class WorkerThread : public QThread {
    Q_OBJECT
public:
    using QThread::QThread;
    std::atomic_bool active{true};
    // Asks a blocked worker to return soon (the keyboard listener overrides it); the default does nothing.
    virtual void interrupt() {}
};
