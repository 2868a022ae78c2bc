// The X11 keyboard listener against a real X server: an Xvfb of the test's own, with key events
// sent through XTEST by xdotool. Skipped where Xvfb or xdotool is not installed.
#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>
#include <atomic>
#include <mutex>
#include <thread>

#include "platform/global_key_listener.h"
#include "thread_list/hotkey_rules.h"
#include "thread_list/keyboard_thread.h"
#include "util/thread_util.h"

// After the Qt headers: Xlib's macros (None, KeyPress, ...) would clash with names in them.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// Key events to send: a keysym each, pressed (true) or released (false).
using KeySteps = QList<QPair<int, bool>>;

QString token(KeyKind key, bool pressed)
{
    const char* name = key == KeyKind::alt ? "A" : key == KeyKind::one ? "1" : "x";
    return QString::fromLatin1(name) + (pressed ? "+" : "-");
}

// Runs a listener on a thread of its own and keeps what it reports as "A+ 1+ 1- A-" tokens.
class RecordingRun {
public:
    explicit RecordingRun(GlobalKeyListener& listener) : listener_(listener)
    {
        thread_ = std::thread([this] {
            QString error;
            outcome = listener_.run(
                [this](KeyKind key, bool pressed) {
                    std::lock_guard<std::mutex> lock(mutex_);
                    events_ << token(key, pressed);
                },
                &error);
            done = true;
        });
    }
    ~RecordingRun()
    {
        listener_.stop();
        thread_.join();
    }
    QStringList take()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::exchange(events_, {});
    }
    int count()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_.size();
    }

    std::atomic_bool done{false};
    GlobalKeyListener::Outcome outcome = GlobalKeyListener::Outcome::failed;

private:
    GlobalKeyListener& listener_;
    std::mutex mutex_;
    QStringList events_;
    std::thread thread_;
};

// The desktop's listener, on the test's display, counting what passes through it.
class CountingListener : public X11RecordKeyListener {
public:
    CountingListener(const QString& display, std::atomic_int& seen, std::atomic_int& stopped)
        : X11RecordKeyListener(display), seen_(seen), stopped_(stopped)
    {
    }
    Outcome run(const Handler& handler, QString* error) override
    {
        const Outcome outcome = X11RecordKeyListener::run(
            [&](KeyKind key, bool pressed) {
                ++seen_;
                handler(key, pressed);
            },
            error);
        if (outcome == Outcome::stopped)
            ++stopped_;
        return outcome;
    }

private:
    std::atomic_int& seen_;
    std::atomic_int& stopped_;
};

class DisplayKeyboardThread : public KeyboardThread {
public:
    explicit DisplayKeyboardThread(const QString& display) : display_(display) {}
    ~DisplayKeyboardThread() override { close_one_thread(this); }
    std::atomic_int seen{0};
    std::atomic_int stopped{0};

protected:
    std::unique_ptr<GlobalKeyListener> make_listener(QString* error) override
    {
        auto listener = std::make_unique<CountingListener>(display_, seen, stopped);
        if (!listener->open(error))
            return nullptr;
        return listener;
    }

private:
    QString display_;
};

}  // namespace

class TestKeyListenerX11 : public QObject {
    Q_OBJECT

    QProcess xvfb_;
    QString display_;
    QString skip_reason_;

    bool run_tool(const QString& program, const QStringList& args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        p.setProcessEnvironment(env);
        p.start(program, args);
        return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    bool keys(const QString& combination)
    {
        return run_tool(QStringLiteral("xdotool"), {QStringLiteral("key"), combination});
    }

    // The recording starts a moment after run() begins: a harmless key is sent until one arrives.
    template <typename Seen>
    bool wait_until_recording(Seen seen)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000) {
            if (!keys(QStringLiteral("F13")))
                return false;
            QThread::msleep(30);
            if (seen()) {
                QThread::msleep(100);  // lets the last probe's release arrive too
                return true;
            }
        }
        return false;
    }
    // What the run reports from now on: everything up to a pause of 300 ms after the first event.
    static QStringList collect(RecordingRun& run)
    {
        QStringList seen;
        QElapsedTimer quiet, total;
        quiet.start();
        total.start();
        while (total.elapsed() < 5000 && (seen.isEmpty() || quiet.elapsed() < 300)) {
            QThread::msleep(10);
            const QStringList more = run.take();
            if (!more.isEmpty())
                quiet.restart();
            seen += more;
        }
        return seen;
    }
    // The events that matter to the hotkey, in order: the other keys left out.
    static QString hotkey_events(const QStringList& events)
    {
        QStringList kept;
        for (const QString& e : events)
            if (!e.startsWith('x'))
                kept << e;
        return kept.join(' ');
    }

private slots:
    void initTestCase()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
            skip_reason_ = QStringLiteral("Xvfb or xdotool is not installed");
            return;
        }
        // Xvfb picks a free display number itself and writes it to our pipe. Without -noreset it
        // would reset whenever the last client leaves, refusing connections for a moment.
        xvfb_.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                           QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                           QStringLiteral("tcp"), QStringLiteral("-noreset")});
        QByteArray out;
        QElapsedTimer t;
        t.start();
        while (!out.contains('\n') && t.elapsed() < 15000 && xvfb_.state() != QProcess::NotRunning) {
            xvfb_.waitForReadyRead(500);
            out += xvfb_.readAllStandardOutput();
        }
        QVERIFY2(out.contains('\n'), "Xvfb did not report its display");
        display_ = QStringLiteral(":") + QString::fromLatin1(out.trimmed());
    }
    void cleanupTestCase()
    {
        if (xvfb_.state() != QProcess::NotRunning) {
            xvfb_.terminate();
            xvfb_.waitForFinished(5000);
        }
    }
    void init()
    {
        if (!skip_reason_.isEmpty())
            QSKIP(qPrintable(skip_reason_));
        hotkey::ALT = false;
        hotkey::ONE = false;
    }

    // xdotool releases the keys of a combination in the order it pressed them.
    void reports_keys_in_order_data()
    {
        QTest::addColumn<QString>("combination");
        QTest::addColumn<QString>("expected");
        QTest::newRow("left alt and 1") << "alt+1" << QString("A+ 1+ A- 1-");
        QTest::newRow("keypad 1 that gives 1") << "alt+KP_1" << QString("A+ 1+ A- 1-");
        QTest::newRow("shift is another key") << "shift+1" << QString("1+ 1-");
        QTest::newRow("a letter") << "a" << QString("");
    }
    void reports_keys_in_order()
    {
        QFETCH(QString, combination);
        QFETCH(QString, expected);
        X11RecordKeyListener listener(display_);
        QString error;
        QVERIFY2(listener.open(&error), qPrintable(error));
        RecordingRun run(listener);
        QVERIFY(wait_until_recording([&] { return run.count() > 0; }));
        run.take();
        QVERIFY(keys(combination));
        const QStringList events = collect(run);
        QVERIFY(!events.isEmpty());  // the keys were seen, whatever kind they are
        QCOMPARE(hotkey_events(events), expected);
    }

    // Raw key events through XTEST, exactly as given: xdotool would add modifiers of its own.
    void raw_keys_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("numlock");
        QTest::addColumn<KeySteps>("steps");
        QTest::addColumn<QString>("expected");
        using Steps = KeySteps;
        QTest::newRow("right Alt alone") << "us" << false
                                         << Steps{{XK_Alt_R, true}, {XK_1, true}, {XK_1, false}, {XK_Alt_R, false}}
                                         << QString("A+ 1+ 1- A-");
        // A layout whose right Alt is AltGr (German): the key is still the right Alt.
        QTest::newRow("right Alt as AltGr")
            << "de" << false
            << Steps{{XK_ISO_Level3_Shift, true}, {XK_1, true}, {XK_1, false}, {XK_ISO_Level3_Shift, false}}
            << QString("A+ 1+ 1- A-");
        // The keypad's 1 gives "1" only while NumLock is on; without it, it is End. Its release
        // always ends a held 1.
        QTest::newRow("keypad 1 with NumLock")
            << "us" << true << Steps{{XK_Alt_L, true}, {XK_KP_1, true}, {XK_KP_1, false}, {XK_Alt_L, false}}
            << QString("A+ 1+ 1- A-");
        QTest::newRow("keypad 1 without NumLock")
            << "us" << false << Steps{{XK_Alt_L, true}, {XK_KP_1, true}, {XK_KP_1, false}, {XK_Alt_L, false}}
            << QString("A+ 1- A-");
    }
    void raw_keys()
    {
        QFETCH(QString, layout);
        QFETCH(bool, numlock);
        QFETCH(KeySteps, steps);
        QFETCH(QString, expected);
        if (layout != QLatin1String("us") && QStandardPaths::findExecutable(QStringLiteral("setxkbmap")).isEmpty())
            QSKIP("setxkbmap is not installed");
        if (layout != QLatin1String("us"))
            QVERIFY(run_tool(QStringLiteral("setxkbmap"), {layout}));
        struct RestoreLayout {
            TestKeyListenerX11* test;
            bool changed;
            ~RestoreLayout()
            {
                if (changed)
                    test->run_tool(QStringLiteral("setxkbmap"), {QStringLiteral("us")});
            }
        } restore{this, layout != QLatin1String("us")};
        Display* display = XOpenDisplay(display_.toLocal8Bit().constData());
        QVERIFY(display);
        const unsigned numlock_mask = XkbKeysymToModifiers(display, XK_Num_Lock);
        QVERIFY(numlock_mask);
        QVERIFY(XkbLockModifiers(display, XkbUseCoreKbd, numlock_mask, numlock ? numlock_mask : 0));
        XSync(display, False);
        X11RecordKeyListener listener(display_);
        QString error;
        QVERIFY2(listener.open(&error), qPrintable(error));
        RecordingRun run(listener);
        QVERIFY(wait_until_recording([&] { return run.count() > 0; }));
        run.take();
        for (const auto& [keysym, pressed] : steps) {
            const KeyCode keycode = XKeysymToKeycode(display, KeySym(keysym));
            QVERIFY2(keycode, qPrintable(QString::fromLatin1(XKeysymToString(KeySym(keysym)))));
            XTestFakeKeyEvent(display, keycode, pressed, CurrentTime);
        }
        XSync(display, False);
        XCloseDisplay(display);
        QCOMPARE(hotkey_events(collect(run)), expected);
    }

    // Mouse presses anywhere are reported with their place on the root window; releases, wheel
    // turns and pointer moves are not.
    void reports_pointer_presses()
    {
        X11RecordKeyListener listener(display_);
        QList<QPair<QPoint, int>> presses;
        std::mutex mutex;
        listener.set_press_handler([&](const QPoint& root, int button, unsigned long) {
            std::lock_guard<std::mutex> lock(mutex);
            presses << qMakePair(root, button);
        });
        QString error;
        QVERIFY2(listener.open(&error), qPrintable(error));
        RecordingRun run(listener);
        QVERIFY(wait_until_recording([&] { return run.count() > 0; }));
        QVERIFY(run_tool(
            QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QStringLiteral("300"), QStringLiteral("200"), QStringLiteral("click"),
             QStringLiteral("1"), QStringLiteral("click"), QStringLiteral("4"), QStringLiteral("mousemove"),
             QStringLiteral("700"), QStringLiteral("500"), QStringLiteral("click"), QStringLiteral("3")}));
        const auto count = [&] {
            std::lock_guard<std::mutex> lock(mutex);
            return presses.size();
        };
        QTRY_COMPARE_WITH_TIMEOUT(count(), 2, 5000);
        QThread::msleep(200);
        std::lock_guard<std::mutex> lock(mutex);
        QCOMPARE(presses, (QList<QPair<QPoint, int>>{{QPoint(300, 200), 1}, {QPoint(700, 500), 3}}));
    }

    // A layout that puts "1" on the shifted level of its key (French) still has that key as the 1 key.
    void digit_on_shift_level()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("setxkbmap")).isEmpty())
            QSKIP("setxkbmap is not installed");
        QVERIFY(run_tool(QStringLiteral("setxkbmap"), {QStringLiteral("fr")}));
        struct RestoreLayout {
            TestKeyListenerX11* test;
            ~RestoreLayout() { test->run_tool(QStringLiteral("setxkbmap"), {QStringLiteral("us")}); }
        } restore{this};
        X11RecordKeyListener listener(display_);
        QString error;
        QVERIFY2(listener.open(&error), qPrintable(error));
        RecordingRun run(listener);
        QVERIFY(wait_until_recording([&] { return run.count() > 0; }));
        run.take();
        QVERIFY(keys(QStringLiteral("alt+1")));  // xdotool adds Shift to reach the "1"
        QCOMPARE(hotkey_events(collect(run)), QStringLiteral("A+ 1+ A- 1-"));
    }

    void stop_ends_run_at_once()
    {
        X11RecordKeyListener listener(display_);
        QString error;
        QVERIFY2(listener.open(&error), qPrintable(error));
        RecordingRun run(listener);
        QThread::msleep(100);
        QVERIFY(!run.done);
        QElapsedTimer t;
        t.start();
        listener.stop();
        QTRY_VERIFY_WITH_TIMEOUT(run.done, 2000);
        QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));
        QVERIFY(run.outcome == GlobalKeyListener::Outcome::stopped);
    }

    void stop_before_run_returns_at_once()
    {
        X11RecordKeyListener listener(display_);
        QString error;
        QVERIFY2(listener.open(&error), qPrintable(error));
        listener.stop();
        QVERIFY(listener.run([](KeyKind, bool) {}, &error) == GlobalKeyListener::Outcome::stopped);
    }

    void open_fails_without_server()
    {
        X11RecordKeyListener listener(QStringLiteral(":65000"));
        QString error;
        QVERIFY(!listener.open(&error));
        QVERIFY2(error.contains(QStringLiteral(":65000")), qPrintable(error));
    }

    // The whole path: the keyboard thread on the test's display announces Alt+1 and stops cleanly.
    void keyboard_thread_announces_alt_1()
    {
        DisplayKeyboardThread thread(display_);
        // Received on this thread, as the panel receives them (a signal spy would record them on the
        // emitting thread, under the test's reading).
        QStringList triggers;
        connect(&thread, &KeyboardThread::keyboard_trigger, this, [&](const QString& text) { triggers << text; });
        thread.start();
        QVERIFY(wait_until_recording([&] { return thread.seen > 0; }));
        QVERIFY(keys(QStringLiteral("alt+1")));
        QTRY_COMPARE(triggers.count(), 1);
        QCOMPARE(triggers.at(0), QStringLiteral("11"));
        QVERIFY(keys(QStringLiteral("1")));
        QVERIFY(keys(QStringLiteral("alt+1")));
        QTRY_COMPARE(triggers.count(), 2);
        QElapsedTimer t;
        t.start();
        close_one_thread(&thread);
        QVERIFY(thread.isFinished());
        QCOMPARE(thread.stopped.load(), 1);  // the listener was stopped, the thread not terminated
        QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));
    }
};

QTEST_MAIN(TestKeyListenerX11)
#include "test_key_listener_x11.moc"
