#include "thread_list/time_thread.h"

#include "platform/console.h"

#include <cxxabi.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <QDeadlineTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <exception>

#include "util/thread_util.h"

namespace minute_tick {

namespace {

constexpr qint64 ms_per_minute = 60000;

// Minutes since the epoch, so that a change of the local time (daylight saving) changes nothing.
qint64 epoch_minute(qint64 ms) { return ms >= 0 ? ms / ms_per_minute : -((-ms + ms_per_minute - 1) / ms_per_minute); }

}  // namespace

QString timestamp(const QDateTime& time) { return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

void run(const Hooks& hooks)
{
    bool have_next = false;  // false until the clock has been read once
    qint64 next = 0;         // the minute whose start the loop sleeps for
    bool sent = false;
    qint64 last_sent = 0;  // the last minute announced
    while (hooks.active()) {
        bool failed = false;
        try {
            const QDateTime now = hooks.now();
            const qint64 ms = now.toMSecsSinceEpoch();
            const qint64 minute = epoch_minute(ms);
            const qint64 into_minute = ms - minute * ms_per_minute;
            if (sent && last_sent - minute > forget_after_minutes)
                sent = false;
            // A timer never fires early, but the clock may have been set back or the sleep cut short:
            // only a clock at or past the awaited start counts. `next` lies past the last minute
            // announced, so none is announced twice.
            const bool due = have_next ? minute >= next : into_minute < start_window_ms;
            if (due) {
                sent = true;
                last_sent = minute;
            }
            // Set back by a little, the clock first has to pass the last minute announced.
            next = (sent ? std::max(minute, last_sent) : minute) + 1;
            have_next = true;
            if (due)
                hooks.tick(timestamp(now.addMSecs(-into_minute)));
            hooks.sleep_until(now.addMSecs((next - minute) * ms_per_minute - into_minute));
        } catch (const std::exception& e) {
            hooks.trace(QString::fromLocal8Bit(e.what()));
            failed = true;
        } catch (abi::__forced_unwind&) {
            throw;  // the thread is being terminated: the unwinding must go on
        } catch (...) {
            hooks.trace(QStringLiteral("unknown exception"));
            failed = true;
        }
        if (failed && hooks.active())
            hooks.pause(retry_ms);
    }
}

WallClockSleep::WallClockSleep(bool use_timer)
{
    if (!use_timer)
        return;
    timer_fd_ = timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC | TFD_NONBLOCK);
    const int timer_error = errno;
    wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (timer_fd_ >= 0 && wake_fd_ >= 0)
        return;
    console::err(QStringLiteral("TimeThread: no wall-clock timer (%1), the minute tick sleeps without one")
                     .arg(QString::fromLocal8Bit(std::strerror(timer_fd_ < 0 ? timer_error : errno))));
    if (timer_fd_ >= 0)
        close(timer_fd_);
    if (wake_fd_ >= 0)
        close(wake_fd_);
    timer_fd_ = wake_fd_ = -1;
}

WallClockSleep::~WallClockSleep()
{
    if (timer_fd_ >= 0)
        close(timer_fd_);
    if (wake_fd_ >= 0)
        close(wake_fd_);
}

QDateTime WallClockSleep::now()
{
    last_reading_ms_ = QDateTime::currentMSecsSinceEpoch();
    return QDateTime::fromMSecsSinceEpoch(last_reading_ms_);
}

void WallClockSleep::sleep_until(const QDateTime& until) { sleep_until_ms(until.toMSecsSinceEpoch()); }

void WallClockSleep::sleep_until_ms(qint64 until_ms)
{
    if (timer_fd_ < 0 || until_ms <= 0)
        return plain_sleep_until(until_ms);
    itimerspec when{};
    when.it_value.tv_sec = static_cast<time_t>(until_ms / 1000);
    when.it_value.tv_nsec = static_cast<long>(until_ms % 1000) * 1000000;
    // The latest reading of the clock: a clock behind it has gone back.
    qint64 seen_ms = last_reading_ms_;
    for (;;) {
        if (timerfd_settime(timer_fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &when, nullptr) != 0)
            return plain_sleep_until(until_ms);
        // The timer is cancelled only by a change of the clock after it was armed; one between the
        // caller's reading and the arming shows as a clock behind that reading.
        const qint64 armed_ms = QDateTime::currentMSecsSinceEpoch();
        if (armed_ms < seen_ms)
            return;
        seen_ms = armed_ms;
        pollfd fds[2] = {{timer_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
        while (poll(fds, 2, -1) < 0) {
            if (errno != EINTR)
                return plain_sleep_until(until_ms);
        }
        if (fds[1].revents != 0) {
            drain_wake();
            return;
        }
        std::uint64_t expirations = 0;
        if (read(timer_fd_, &expirations, sizeof expirations) == static_cast<ssize_t>(sizeof expirations) ||
            errno != ECANCELED)
            return;
        // The clock was set. Gone back, the caller works out its next minute anew; set at or past the
        // time, the time has come. Set forward short of it, or to what it was (some virtual machines
        // set the clock many times a second), the same time is still the one to wait for.
        const qint64 now_ms = QDateTime::currentMSecsSinceEpoch();
        if (now_ms < seen_ms || now_ms >= until_ms)
            return;
        seen_ms = now_ms;
    }
}

void WallClockSleep::plain_sleep_until(qint64 until_ms)
{
    std::unique_lock<std::mutex> lock(mutex_);
    qint64 remaining = until_ms - QDateTime::currentMSecsSinceEpoch();
    while (!wake_pending_ && remaining > 0) {
        woken_.wait_for(lock, std::chrono::milliseconds(remaining));
        const qint64 left = until_ms - QDateTime::currentMSecsSinceEpoch();
        if (left >= remaining)
            break;  // the clock went back while sleeping: the caller has to see it
        remaining = left;
    }
    wake_pending_ = false;
}

void WallClockSleep::pause(int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds, Qt::PreciseTimer);
    if (wake_fd_ < 0) {
        std::unique_lock<std::mutex> lock(mutex_);
        woken_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return wake_pending_; });
        wake_pending_ = false;
        return;
    }
    pollfd fd = {wake_fd_, POLLIN, 0};
    int ready;
    while ((ready = poll(&fd, 1, static_cast<int>(deadline.remainingTime()))) < 0 && errno == EINTR) {
    }
    if (ready > 0)
        drain_wake();
}

// Both ways, so that a sleep on the timer that falls back to the plain one can still be woken.
void WallClockSleep::wake()
{
    std::lock_guard<std::mutex> lock(mutex_);
    wake_pending_ = true;
    woken_.notify_all();
    if (wake_fd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(wake_fd_, &one, sizeof one);
    }
}

void WallClockSleep::drain_wake()
{
    std::lock_guard<std::mutex> lock(mutex_);
    wake_pending_ = false;
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = read(wake_fd_, &count, sizeof count);
}

}  // namespace minute_tick

TimeThread::TimeThread(QObject* parent) : WorkerThread(parent) {}

TimeThread::~TimeThread() { close_one_thread(this); }

void TimeThread::run()
{
    minute_tick::Hooks hooks;
    hooks.active = [this] { return bool(active); };
    // The wall clock itself: the minute follows the real time, whatever a test does to the panel's clock.
    hooks.now = [this] { return sleep_.now(); };
    // A tick is sent once the end of the next sleep is worked out: that reads the local time zone, as
    // the GUI thread does at once with the tick, and the two threads would wait for each other's lock.
    QString unsent;
    const auto send = [this, &unsent] {
        if (unsent.isNull())
            return;
        const QString stamp = unsent;
        unsent = QString();
        emit zero_trigger(stamp);
    };
    hooks.sleep_until = [this, send](const QDateTime& until) {
        const qint64 until_ms = until.toMSecsSinceEpoch();
        send();
        sleep_.sleep_until_ms(until_ms);
    };
    hooks.pause = [this, send](int ms) {
        send();
        sleep_.pause(ms);
    };
    hooks.tick = [&unsent](const QString& stamp) { unsent = stamp; };
    hooks.trace = [](const QString& message) {
        console::err(QStringLiteral("TimeThread: a pass of the minute tick failed: ") + message);
    };
    minute_tick::run(hooks);
}

// `active` is cleared before this is called, and a wake with no sleep in progress ends the next one,
// so a stop is seen either at the top of the loop or by the sleep; it cannot fall between the two.
void TimeThread::interrupt() { sleep_.wake(); }
