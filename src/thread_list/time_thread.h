#pragma once
// The minute thread: it watches the wall clock and announces the start of every minute.
#include <QDateTime>
#include <QMutex>
#include <QString>
#include <QWaitCondition>
#include <functional>

#include "thread_list/worker_thread.h"

namespace minute_tick {

// The tick's text: year-month-day hour:minute:second, 19 characters ("2023-02-04 09:05:00").
QString timestamp(const QDateTime& time);

// What the loop takes from the outside world. The thread hands it the wall clock and sleeps that
// stopping cuts short; tests hand it a clock of their own and sleeps that only move that clock.
struct Hooks {
    std::function<bool()> active;                 // read at the top of every pass
    std::function<QDateTime()> now;               // local date and time
    std::function<bool(int milliseconds)> sleep;  // false when cut short because the thread is stopping
    std::function<void(const QString& timestamp)> tick;
    std::function<void(const QString& message)> trace;  // a pass failed
};

// While active: sleep 0.5 s and sample the clock; at second 0, tick with the sample and pause
// 2 s, so that no minute is announced twice. A pass that throws is traced and the loop goes on.
void run(const Hooks& hooks);

}  // namespace minute_tick

class TimeThread : public WorkerThread {
    Q_OBJECT
public:
    explicit TimeThread(QObject* parent = nullptr);
    ~TimeThread() override;

    // Cuts the current sleep short; with `active` cleared first, run() returns within milliseconds.
    void interrupt() override;

signals:
    void zero_trigger(const QString& datetime_now_str);

protected:
    void run() override;

private:
    bool sleep_while_active(int milliseconds);

    QMutex mutex_;
    QWaitCondition wake_;
};
