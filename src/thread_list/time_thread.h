#pragma once
// The minute thread: it sleeps until the next minute begins on the wall clock and announces it.
#include <QDateTime>
#include <QString>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "thread_list/worker_thread.h"

namespace minute_tick {

// The tick's text: year-month-day hour:minute:second, 19 characters ("2023-02-04 09:05:00").
QString timestamp(const QDateTime& time);

// At the first reading of the clock, a minute that began less than this long ago is announced at once.
constexpr int start_window_ms = 500;
// The clock set back by more than this many minutes before the last minute announced: that minute is
// forgotten and the ticks follow the clock as it now is. Set back by less, the minutes already announced
// are not announced again.
constexpr int forget_after_minutes = 10;
// After a pass that failed, the next one runs this much later.
constexpr int retry_ms = 500;

// What the loop takes from the outside world. The thread hands it the wall clock and sleeps that
// stopping cuts short; tests hand it a clock of their own that the sleeps move, and that can jump.
struct Hooks {
    std::function<bool()> active;    // read at the top of every pass
    std::function<QDateTime()> now;  // local date and time
    // Returns once the wall clock has reached `until`, or earlier: when the clock is set, or when the
    // thread is asked to stop. The loop reads the clock again either way.
    std::function<void(const QDateTime& until)> sleep_until;
    std::function<void(int milliseconds)> pause;  // after a failed pass; stopping cuts it short
    std::function<void(const QString& timestamp)> tick;
    std::function<void(const QString& message)> trace;  // a pass failed
};

// While active: read the clock, announce the minute that has begun if it has not been announced, and
// sleep until the next minute begins. A minute is announced when the clock is at or past its start,
// with second 00; a jump forward over several minutes announces only the one now begun, and a jump back
// never repeats a minute (within forget_after_minutes, see above). A pass that throws is traced, and
// the loop goes on after retry_ms.
void run(const Hooks& hooks);

// Sleeps on the wall clock. On Linux, a timer on the real-time clock that fires at the wall-clock time
// asked for (also when the machine was suspended over it) and that the kernel cancels when the clock
// is set. Where such a timer cannot be made, a plain sleep for the time that remains, which sees a
// change of the clock only when it wakes.
class WallClockSleep {
public:
    explicit WallClockSleep(bool use_timer = true);
    ~WallClockSleep();
    WallClockSleep(const WallClockSleep&) = delete;
    WallClockSleep& operator=(const WallClockSleep&) = delete;

    bool uses_timer() const { return timer_fd_ >= 0; }

    // The local date and time. sleep_until() compares the clock with the last reading, to notice a
    // change of the clock that came before its timer was armed.
    QDateTime now();
    // Returns once the wall clock has reached `until`, or earlier: when the clock is set, or on wake().
    void sleep_until(const QDateTime& until);
    // The same for a time in milliseconds since the epoch.
    void sleep_until_ms(qint64 until_ms);
    // Returns after `milliseconds`, or earlier on wake().
    void pause(int milliseconds);
    // From any thread: ends the sleep in progress, or the next one if none is in progress.
    void wake();

private:
    void plain_sleep_until(qint64 until_ms);
    void drain_wake();

    int timer_fd_ = -1;
    int wake_fd_ = -1;
    qint64 last_reading_ms_ = 0;
    // The plain sleep's; wake() sets wake_pending_ on the timer's side too. Standard C++ locks, which the
    // thread sanitizer sees (the system's Qt is not built for it, so it cannot see Qt's).
    std::mutex mutex_;
    std::condition_variable woken_;
    bool wake_pending_ = false;
};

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
    minute_tick::WallClockSleep sleep_;
};
