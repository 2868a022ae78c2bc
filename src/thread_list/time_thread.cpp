#include "thread_list/time_thread.h"

#include <cxxabi.h>
#include <QDeadlineTimer>
#include <cstdio>
#include <exception>

#include "util/thread_util.h"

namespace minute_tick {

QString timestamp(const QDateTime& time) { return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

void run(const Hooks& hooks)
{
    while (hooks.active()) {
        try {
            if (!hooks.sleep(500))
                continue;  // stopping: the loop ends at the top
            const QDateTime now = hooks.now();
            if (now.time().second() == 0) {
                hooks.tick(timestamp(now));
                hooks.sleep(2000);
            }
        } catch (const std::exception& e) {
            hooks.trace(QString::fromLocal8Bit(e.what()));
        } catch (abi::__forced_unwind&) {
            throw;  // the thread is being terminated: the unwinding must go on
        } catch (...) {
            hooks.trace(QStringLiteral("unknown exception"));
        }
    }
}

}  // namespace minute_tick

TimeThread::TimeThread(QObject* parent) : WorkerThread(parent) {}

TimeThread::~TimeThread() { close_one_thread(this); }

void TimeThread::run()
{
    minute_tick::Hooks hooks;
    hooks.active = [this] { return bool(active); };
    // The wall clock itself: the minute follows the real time, whatever a test does to the panel's clock.
    hooks.now = [] { return QDateTime::currentDateTime(); };
    hooks.sleep = [this](int ms) { return sleep_while_active(ms); };
    hooks.tick = [this](const QString& stamp) { emit zero_trigger(stamp); };
    hooks.trace = [](const QString& message) {
        std::fprintf(stderr, "TimeThread: a pass of the minute tick failed: %s\n", message.toLocal8Bit().constData());
    };
    minute_tick::run(hooks);
}

bool TimeThread::sleep_while_active(int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds, Qt::PreciseTimer);
    QMutexLocker lock(&mutex_);
    // `active` is cleared before interrupt() takes the lock, so a stop is seen either here or by
    // the wake-up; it cannot fall between the two.
    while (active && !deadline.hasExpired())
        wake_.wait(&mutex_, deadline);
    return active;
}

void TimeThread::interrupt()
{
    QMutexLocker lock(&mutex_);
    wake_.wakeAll();
}
