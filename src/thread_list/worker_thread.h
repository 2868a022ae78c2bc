#pragma once
// A worker thread with the run flag that the GUI thread clears to stop it.
#include <QThread>
#include <atomic>

class WorkerThread : public QThread {
    Q_OBJECT
public:
    explicit WorkerThread(QObject* parent = nullptr) : QThread(parent)
    {
        // The last thing the thread does that is ours: emitting finished, after run() returned.
        connect(
            this, &QThread::finished, this, [this] { ended_.store(true, std::memory_order_release); },
            Qt::DirectConnection);
    }
    std::atomic_bool active{true};
    // Asks a blocked worker to return soon (the keyboard listener overrides it); the default does nothing.
    virtual void interrupt() {}
    // Called once wait() has returned true: orders everything the thread did before the caller's next
    // step also for the thread sanitizer, which cannot see the order QThread::wait() gives (the
    // system's Qt is not built for it).
    void joined() const { [[maybe_unused]] const bool ended = ended_.load(std::memory_order_acquire); }

private:
    std::atomic_bool ended_{false};
};
