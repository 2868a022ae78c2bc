// The minute tick: the loop on a simulated wall clock that sleeps can move and that can be set, suspended
// over, or stopped while it sleeps; the sleep on the real wall clock; and the thread's clean stop.
#include <QElapsedTimer>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

#include <ctime>

#include "output_capture.h"
#include "thread_list/time_thread.h"
#include "util/thread_util.h"

namespace {

QDateTime at(int hour, int minute, int second, int ms = 0)
{
    return QDateTime(QDate(2023, 2, 4), QTime(hour, minute, second, ms));
}

// What happens to the simulated machine while the loop sleeps, at a time of the wall clock.
struct Event {
    enum Kind {
        set,      // the clock is set to `to`: no time passes, and a sleep on the wall clock ends
        suspend,  // the machine sleeps until the wall clock reads `to`; a sleep whose time has come ends then
        wake,     // the sleep is cut short, the thread still active
        stop,     // the thread is asked to stop while sleeping
    };
    Kind kind = set;
    QDateTime at;
    QDateTime to;
};
using Events = QVector<Event>;

// The minute loop on a simulated machine: a sleep ends `late_ms` after the wall-clock time it asked
// for, unless an event comes first. The run ends once `run_for_ms` of real time has passed (the wall
// clock, which can be set, does not say that) or the thread was stopped.
struct Simulation {
    QDateTime clock;
    qint64 run_for_ms = 0;
    int late_ms = 2;
    Events events;  // in the order they happen
    std::function<QDateTime(const QDateTime&)> sample;

    QStringList ticks;
    QList<qint64> tick_delays_ms;  // from the start of the minute announced to the tick
    QStringList traces;
    int sleeps = 0;
    qint64 elapsed_ms = 0;
    bool stopped = false;

    void run()
    {
        minute_tick::Hooks hooks;
        hooks.active = [this] { return !stopped && elapsed_ms < run_for_ms; };
        hooks.now = [this] { return sample ? sample(clock) : clock; };
        hooks.sleep_until = [this](const QDateTime& until) {
            ++sleeps;
            sleep(until);
        };
        hooks.pause = [this](int ms) { sleep(clock.addMSecs(ms)); };
        hooks.tick = [this](const QString& stamp) {
            ticks << stamp;
            tick_delays_ms << QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-dd HH:mm:ss")).msecsTo(clock);
        };
        hooks.trace = [this](const QString& message) { traces << message; };
        minute_tick::run(hooks);
    }

    void pass_to(const QDateTime& time)
    {
        elapsed_ms += clock.msecsTo(time);
        clock = time;
    }

    void sleep(const QDateTime& until)
    {
        const QDateTime wake_at = until.addMSecs(late_ms);
        while (!events.isEmpty() && events.first().at < wake_at) {
            const Event e = events.takeFirst();
            if (e.at < clock)
                qFatal("simulated events out of order");
            pass_to(e.at);
            switch (e.kind) {
                case Event::set:
                    clock = e.to;
                    return;
                case Event::suspend:
                    pass_to(e.to);
                    if (clock >= until) {
                        pass_to(clock.addMSecs(late_ms));
                        return;
                    }
                    break;
                case Event::stop:
                    stopped = true;
                    return;
                case Event::wake:
                    return;
            }
        }
        pass_to(wake_at);
    }
};

QStringList stamps(const QStringList& minutes)
{
    QStringList out;
    for (const QString& m : minutes)
        out << QStringLiteral("2023-02-04 %1:00").arg(m);
    return out;
}

// Runs `body`, which sleeps on `sleep`, on a thread of its own, and wakes the sleep `wake_after_ms`
// after the start (not at all when negative). True if the body returns within 10 s; if it does not, it
// is woken until it does, so that nothing it uses goes away under it.
bool returns_in_time(minute_tick::WallClockSleep& sleep, std::function<void()> body, int wake_after_ms = -1)
{
    std::atomic_bool returned{false};
    std::thread thread([&] {
        body();
        returned = true;
    });
    if (wake_after_ms >= 0) {
        QThread::msleep(wake_after_ms);
        sleep.wake();
    }
    QElapsedTimer waited;
    waited.start();
    while (!returned && waited.elapsed() < 10000)
        QThread::msleep(5);
    const bool in_time = returned;
    while (!returned) {
        sleep.wake();
        QThread::msleep(100);
    }
    thread.join();
    return in_time;
}

void both_sleeps()
{
    QTest::addColumn<bool>("use_timer");
    QTest::newRow("timer") << true;
    QTest::newRow("plain sleep") << false;
}

}  // namespace

Q_DECLARE_METATYPE(Events)

class TestMinuteTick : public QObject {
    Q_OBJECT

private slots:
    // Whatever the phase of the start against the minute and however late the sleeps return, every
    // minute is announced exactly once, with second 00, within half a second of its start, after one
    // sleep per minute. A start in the first half second of a minute announces that minute.
    void one_tick_per_minute_data()
    {
        QTest::addColumn<int>("late_ms");
        QTest::newRow("punctual sleeps") << 0;
        QTest::newRow("a little late") << 3;
        QTest::newRow("late sleeps") << 45;
    }
    void one_tick_per_minute()
    {
        QFETCH(int, late_ms);
        for (int start_ms = 0; start_ms < 60000; start_ms += 137) {
            Simulation sim;
            sim.late_ms = late_ms;
            sim.clock = at(23, 55, 0).addMSecs(start_ms);
            sim.run_for_ms = (9 * 60 + 30) * 1000 - start_ms;  // across midnight
            sim.run();
            QStringList expected;
            for (int minute = 1; minute < 10; ++minute)
                expected << minute_tick::timestamp(at(23, 55, 0).addSecs(minute * 60));
            if (start_ms < minute_tick::start_window_ms)
                expected.prepend(minute_tick::timestamp(at(23, 55, 0)));
            QCOMPARE(sim.ticks, expected);
            for (qint64 delay : sim.tick_delays_ms)
                QVERIFY2(delay >= 0 && delay < 500, qPrintable(QString::number(delay)));
            QCOMPARE(sim.sleeps, 10);
        }
    }

    // The wall clock changing under the loop, or the loop woken before its time.
    void clock_changes_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<int>("run_for_s");
        QTest::addColumn<Events>("events");
        QTest::addColumn<QStringList>("ticks");

        QTest::newRow("normal minutes") << at(9, 4, 59, 800) << 100 << Events{} << stamps({"09:05", "09:06"});
        // Stalled over a minute's start (the thread ran 1.6 s late): that minute is announced late.
        QTest::newRow("late wake") << at(10, 0, 30) << 200
                                   << Events{{Event::suspend, at(10, 1, 59, 900), at(10, 2, 1, 500)}}
                                   << stamps({"10:01", "10:02", "10:03"});
        QTest::newRow("suspended for hours")
            << at(10, 0, 30) << int(at(10, 0, 30).secsTo(at(13, 18, 50)))
            << Events{{Event::suspend, at(10, 1, 20), at(13, 17, 25)}} << stamps({"10:01", "13:17", "13:18"});
        QTest::newRow("set forward over a minute's start")
            << at(10, 0, 30) << 140 << Events{{Event::set, at(10, 0, 40), at(10, 1, 10)}}
            << stamps({"10:01", "10:02", "10:03"});
        QTest::newRow("set forward over several minutes")
            << at(10, 0, 30) << 100 << Events{{Event::set, at(10, 0, 40), at(10, 5, 10)}} << stamps({"10:05", "10:06"});
        QTest::newRow("set forward within the minute")
            << at(10, 0, 30) << 100 << Events{{Event::set, at(10, 0, 40), at(10, 0, 55)}} << stamps({"10:01", "10:02"});
        // A small step back just after a minute was announced: its start comes round again.
        QTest::newRow("set back over a minute announced")
            << at(10, 0, 30) << 110 << Events{{Event::set, at(10, 1, 0, 500), at(10, 0, 59)}}
            << stamps({"10:01", "10:02"});
        QTest::newRow("set back a few minutes")
            << at(10, 0, 30) << 110 + int(at(9, 57, 40).secsTo(at(10, 3, 30)))
            << Events{{Event::set, at(10, 2, 20), at(9, 57, 40)}} << stamps({"10:01", "10:02", "10:03"});
        QTest::newRow("set back to the limit")
            << at(10, 0, 30) << 110 + int(at(9, 52, 20).secsTo(at(10, 3, 30)))
            << Events{{Event::set, at(10, 2, 20), at(9, 52, 20)}} << stamps({"10:01", "10:02", "10:03"});
        QTest::newRow("set back beyond the limit")
            << at(10, 0, 30) << 110 + 150 << Events{{Event::set, at(10, 2, 20), at(9, 51, 20)}}
            << stamps({"10:01", "10:02", "09:52", "09:53"});
        QTest::newRow("woken early") << at(10, 0, 30) << 140
                                     << Events{{Event::wake, at(10, 0, 45), {}}, {Event::wake, at(10, 1, 59, 999), {}}}
                                     << stamps({"10:01", "10:02"});
        QTest::newRow("stopped while sleeping")
            << at(10, 0, 30) << 600 << Events{{Event::stop, at(10, 1, 30), {}}} << stamps({"10:01"});
    }
    void clock_changes()
    {
        QFETCH(QDateTime, start);
        QFETCH(int, run_for_s);
        QFETCH(Events, events);
        QFETCH(QStringList, ticks);
        Simulation sim;
        sim.clock = start;
        sim.run_for_ms = run_for_s * 1000LL;
        sim.events = events;
        sim.run();
        QCOMPARE(sim.ticks, ticks);
        QVERIFY(sim.events.isEmpty());  // every event happened
    }

    // A pass whose reading of the clock throws is traced, and the next one runs half a second later;
    // when the failure falls on the start of a minute, that minute is announced by the next pass.
    void failing_pass_does_not_end_the_loop_data()
    {
        QTest::addColumn<int>("failing_reading");
        QTest::addColumn<qint64>("first_tick_delay_ms");
        QTest::newRow("first reading") << 1 << qint64(2);
        QTest::newRow("reading at the minute") << 2 << qint64(2 + minute_tick::retry_ms + 2);
    }
    void failing_pass_does_not_end_the_loop()
    {
        QFETCH(int, failing_reading);
        QFETCH(qint64, first_tick_delay_ms);
        Simulation sim;
        sim.clock = at(9, 4, 59, 0);
        sim.run_for_ms = 90000;
        int readings = 0;
        sim.sample = [&](const QDateTime& t) {
            if (++readings == failing_reading)
                throw std::runtime_error("clock unreadable");
            return t;
        };
        sim.run();
        QCOMPARE(sim.traces, QStringList({"clock unreadable"}));
        QCOMPARE(sim.ticks, stamps({"09:05", "09:06"}));
        QCOMPARE(sim.tick_delays_ms.first(), first_tick_delay_ms);
    }

    void inactive_loop_does_nothing()
    {
        Simulation sim;
        sim.clock = at(9, 5, 0);
        sim.run();
        QCOMPARE(sim.sleeps, 0);
        QVERIFY(sim.ticks.isEmpty());
    }

    // The sleep on the real wall clock, with the kernel's timer and without it.

    void wall_clock_sleep_reaches_its_time_data() { both_sleeps(); }
    void wall_clock_sleep_reaches_its_time()
    {
        QFETCH(bool, use_timer);
        minute_tick::WallClockSleep sleep(use_timer);
        QCOMPARE(sleep.uses_timer(), use_timer);
        for (int i = 0; i < 3; ++i) {
            const QDateTime until = sleep.now().addMSecs(60);
            sleep.sleep_until(until);
            QVERIFY(QDateTime::currentDateTime() >= until);
        }
    }

    // A wake ends the sleep in progress, or the next one; it ends one sleep only.
    void wall_clock_sleep_ends_on_wake_data() { both_sleeps(); }
    void wall_clock_sleep_ends_on_wake()
    {
        QFETCH(bool, use_timer);
        minute_tick::WallClockSleep sleep(use_timer);
        const QDateTime far = QDateTime::currentDateTime().addSecs(3600);

        sleep.wake();
        sleep.wake();
        QVERIFY(returns_in_time(sleep, [&] { sleep.sleep_until(far); }));
        const QDateTime until = QDateTime::currentDateTime().addMSecs(60);
        sleep.sleep_until(until);
        QVERIFY(QDateTime::currentDateTime() >= until);

        QVERIFY(returns_in_time(
            sleep, [&] { sleep.sleep_until(far); }, 50));
        QVERIFY(returns_in_time(
            sleep, [&] { sleep.pause(3600 * 1000); }, 50));
        sleep.wake();
        QVERIFY(returns_in_time(sleep, [&] { sleep.pause(3600 * 1000); }));
    }

    // Setting the clock to the time it shows (as some virtual machines do many times a second) cancels
    // the wall-clock timer, but the sleep goes on to its time. Setting the clock needs the right to.
    void wall_clock_sleep_outlasts_clock_sets_to_the_same_time()
    {
        minute_tick::WallClockSleep sleep(true);
        if (!sleep.uses_timer())
            QSKIP("no wall-clock timer here");
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        if (clock_settime(CLOCK_REALTIME, &now) != 0)
            QSKIP("the clock cannot be set here");
        const QDateTime until = sleep.now().addMSecs(300);
        std::atomic<bool> done{false};
        std::thread sleeper([&] {
            sleep.sleep_until(until);
            done = true;
        });
        for (int i = 0; i < 4 && !done; ++i) {
            QThread::msleep(50);
            clock_gettime(CLOCK_REALTIME, &now);
            clock_settime(CLOCK_REALTIME, &now);
        }
        const bool ended_early = done;
        sleeper.join();
        QVERIFY2(!ended_early, "a clock set to the same time ended the sleep");
        QVERIFY(QDateTime::currentDateTime() >= until);
    }

    // Stopped while it sleeps until the next minute, the thread returns by itself: close_one_thread
    // reports only a thread it had to terminate.
    void time_thread_stops_cleanly()
    {
        TimeThread t;
        t.start();
        QThread::msleep(50);
        QVERIFY(t.isRunning());
        OutputCapture err(2);
        close_one_thread(&t);
        QVERIFY(t.isFinished());
        QCOMPARE(err.text(), QString());
    }
};

QTEST_MAIN(TestMinuteTick)
#include "test_minute_tick.moc"
