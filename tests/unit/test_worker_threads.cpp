// The worker threads: stopping them (cleanly, and within a bound that leaves a thread that does not
// answer running, never terminated), and the keyboard thread's listener life cycle. The minute thread has tests of its
// own.
#include <QElapsedTimer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QtTest>
#include <atomic>
#include <thread>

#include "output_capture.h"
#include "thread_list/keyboard_thread.h"
#include "util/thread_util.h"

namespace {

// A worker that records what the stop sequence did to it. How it runs depends on the mode.
class ProbeThread : public WorkerThread {
public:
    enum Mode { returns_at_once, waits_for_interrupt, ignores_stop };
    explicit ProbeThread(Mode mode) : mode_(mode) {}
    ~ProbeThread() override
    {
        wait();
        joined();
    }

    void interrupt() override
    {
        ++interrupts;
        wake_.release();
    }

    std::atomic_int interrupts{0};
    std::atomic_bool started{false};
    std::atomic_bool returned{false};  // run() reached its end, so it was not terminated
    std::atomic_bool let_go{false};    // ends a thread that ignores the stop

protected:
    void run() override
    {
        started = true;
        if (mode_ == waits_for_interrupt) {
            while (active)
                wake_.tryAcquire(1, 10000);
        } else if (mode_ == ignores_stop) {
            while (!let_go)
                QThread::msleep(20);
        }
        returned = true;
    }

private:
    Mode mode_;
    QSemaphore wake_;
};

void start_and_wait_until_running(ProbeThread& t)
{
    t.start();
    QTRY_VERIFY(t.started);
}

// A listener that blocks until stopped, as the desktop's does.
class BlockingListener : public GlobalKeyListener {
public:
    explicit BlockingListener(std::atomic_int& runs_ended) : runs_ended_(runs_ended) {}
    bool open(QString*) override { return true; }
    Outcome run(const Handler&, QString*) override
    {
        stopped_.acquire();
        ++runs_ended_;
        return Outcome::stopped;
    }
    void stop() override { stopped_.release(); }

private:
    QSemaphore stopped_;
    std::atomic_int& runs_ended_;
};

// The keyboard thread with listeners of the test's making. `opening` holds make_listener back
// until the test lets it go, to stop the thread while a listener is being opened.
class ScriptedKeyboardThread : public KeyboardThread {
public:
    ~ScriptedKeyboardThread() override { close_one_thread(this); }

    std::atomic_int listeners_made{0};
    std::atomic_int runs_ended{0};  // listeners whose run() returned, rather than being cut off
    QSemaphore opening{1000};
    bool fail_to_open = false;

protected:
    std::unique_ptr<GlobalKeyListener> make_listener(QString* error) override
    {
        opening.acquire();
        if (fail_to_open) {
            *error = QStringLiteral("no display");
            return nullptr;
        }
        ++listeners_made;
        return std::make_unique<BlockingListener>(runs_ended);
    }
};

}  // namespace

class TestWorkerThreads : public QObject {
    Q_OBJECT

private slots:
    // close_one_thread

    // Null is no thread: nothing is stopped, nothing is said (a forced termination would be reported).
    void close_null_does_nothing()
    {
        OutputCapture err(2);
        close_one_thread(nullptr);
        QCOMPARE(err.bytes(), QByteArray());
    }

    void close_finished_thread_asks_once()
    {
        ProbeThread t(ProbeThread::returns_at_once);
        t.start();
        QVERIFY(t.wait(5000));
        t.joined();
        close_one_thread(&t);
        QCOMPARE(t.interrupts.load(), 1);
        QVERIFY(!t.active);
        QVERIFY(t.isFinished());
    }

    void close_never_started_thread_returns()
    {
        ProbeThread t(ProbeThread::returns_at_once);
        close_one_thread(&t);
        QCOMPARE(t.interrupts.load(), 1);
        QVERIFY(!t.isRunning());
    }

    void close_running_thread_stops_it_cleanly()
    {
        ProbeThread t(ProbeThread::waits_for_interrupt);
        start_and_wait_until_running(t);
        close_one_thread(&t);
        QVERIFY(t.isFinished());
        QVERIFY(t.returned);  // ended by itself, not terminated
    }

    // A thread that does not answer (blocked in a call that no stop reaches) is waited for until the
    // deadline and left running: terminating it could end it inside a lock the process still needs.
    void unresponsive_thread_is_waited_for_until_the_deadline_and_left_running()
    {
        ProbeThread t(ProbeThread::ignores_stop);
        start_and_wait_until_running(t);
        QElapsedTimer elapsed;
        elapsed.start();
        ask_to_stop(&t);
        QVERIFY(!wait_until_stopped(&t, QDeadlineTimer(300)));
        QVERIFY2(elapsed.elapsed() >= 290 && elapsed.elapsed() < 2000, qPrintable(QString::number(elapsed.elapsed())));
        QVERIFY(t.isRunning());
        QCOMPARE(t.interrupts.load(), 1);
        // Let go, it ends by itself: run() reached its end.
        t.let_go = true;
        QVERIFY(wait_until_stopped(&t, QDeadlineTimer(5000)));
        QVERIFY(t.returned);
    }

    // close_one_thread waits for a slow thread as long as it takes, saying so once, and never cuts it off.
    void close_slow_thread_waits_for_it_without_terminating()
    {
        ProbeThread t(ProbeThread::ignores_stop);
        start_and_wait_until_running(t);
        QTimer::singleShot(700, [&t] { t.let_go = true; });
        OutputCapture err(2);
        std::thread closer([&t] { close_one_thread(&t); });
        QTRY_VERIFY_WITH_TIMEOUT(t.let_go, 3000);
        closer.join();
        QVERIFY(t.isFinished());
        QVERIFY(t.returned);
        QVERIFY(err.bytes().contains("did not stop within 400 ms"));
    }

    // Keyboard thread

    void keyboard_thread_without_x11_says_so_and_ends()
    {
        // Offscreen tests have no X11 session: the desktop's listener is unavailable.
        KeyboardThread t;
        QSignalSpy errors(&t, &KeyboardThread::listener_error_signal);
        t.start();
        QVERIFY(t.wait(5000));
        t.joined();
        QCOMPARE(errors.count(), 1);
        QVERIFY(errors.at(0).at(0).toString().startsWith(QStringLiteral("全局快捷键Alt+1不可用: ")));
    }

    void keyboard_thread_stops_its_listener()
    {
        ScriptedKeyboardThread t;
        t.start();
        QTRY_COMPARE(t.listeners_made.load(), 1);
        close_one_thread(&t);
        QVERIFY(t.isFinished());
        QCOMPARE(t.runs_ended.load(), 1);  // stopped, not terminated
    }

    void keyboard_thread_stopped_while_opening_ends()
    {
        ScriptedKeyboardThread t;
        t.opening.acquire(1000);
        t.start();
        QThread::msleep(20);
        t.active = false;
        t.interrupt();  // no listener yet
        t.opening.release(1000);
        QVERIFY(t.wait(2000));
        t.joined();
        QCOMPARE(t.listeners_made.load(), 1);
    }

    void keyboard_thread_restarts_an_interrupted_listener()
    {
        ScriptedKeyboardThread t;
        t.start();
        QTRY_COMPARE(t.listeners_made.load(), 1);
        t.interrupt();  // `active` still set
        QTRY_COMPARE(t.listeners_made.load(), 2);
        QVERIFY(t.isRunning());
        close_one_thread(&t);
    }

    void keyboard_thread_failing_to_open_ends()
    {
        ScriptedKeyboardThread t;
        t.fail_to_open = true;
        QSignalSpy errors(&t, &KeyboardThread::listener_error_signal);
        t.start();
        QVERIFY(t.wait(2000));
        t.joined();
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("全局快捷键Alt+1不可用: no display"));
    }
};

QTEST_MAIN(TestWorkerThreads)
#include "test_worker_threads.moc"
