// What the panel takes from an X11 desktop of its own accord: Alt+1 grabbed on the root window (the
// key the panel's alone, with any lock on; refused whole where another client holds it), the window
// manager's active window (which change slides the panel out) and the panel's place beneath
// notification windows. The rules on tables; the grab and the watch against an Xvfb of the test's own,
// keys sent through XTEST by xdotool. The X parts are skipped where Xvfb or xdotool is not installed.
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "platform/x11_active_window_watch.h"
#include "platform/x11_hotkey_grab.h"
#include "platform/x11_notification_stacking.h"

using Combinations = std::vector<quint16>;
using Windows = QList<quint32>;
Q_DECLARE_METATYPE(Combinations)

namespace {

constexpr quint16 caps = 0x02, alt = 0x08, num = 0x10, mod3 = 0x20, mod5 = 0x80;

quint32 intern(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(std::strlen(name)), name), nullptr);
    const quint32 atom = r ? r->atom : 0;
    std::free(r);
    return atom;
}

// The keycode that gives the digit 1 on the server's keymap.
quint8 keycode_of_1(xcb_connection_t* c)
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_get_keyboard_mapping_reply_t* m = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, quint8(setup->max_keycode - setup->min_keycode + 1)),
        nullptr);
    quint8 found = 0;
    if (m) {
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(m);
        for (int code = setup->min_keycode; code <= setup->max_keycode && !found; ++code)
            for (int i = 0; i < m->keysyms_per_keycode; ++i)
                if (syms[(code - setup->min_keycode) * m->keysyms_per_keycode + i] == 0x31)
                    found = quint8(code);
        std::free(m);
    }
    return found;
}

}  // namespace

class TestX11DesktopWatch : public QObject {
    Q_OBJECT

    QProcess xvfb_;
    QString display_;
    QString skip_reason_;
    xcb_connection_t* c_ = nullptr;
    quint32 root_ = 0;

    xcb_connection_t* connect_new()
    {
        xcb_connection_t* c = xcb_connect(display_.toLocal8Bit().constData(), nullptr);
        return xcb_connection_has_error(c) ? nullptr : c;
    }
    bool keys(const QStringList& args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("xdotool"), QStringList{QStringLiteral("key")} + args);
        return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    // Hands the events of the test's connection to `take` for a while.
    void pump(const std::function<void(const xcb_generic_event_t*)>& take, int ms = 300)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            xcb_flush(c_);
            while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
                take(e);
                std::free(e);
            }
            QTest::qWait(10);
        }
    }
    void set_window_property(xcb_connection_t* c, const char* name, quint32 type, const std::vector<quint32>& values)
    {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, root_, intern(c, name), type, 32, quint32(values.size()),
                            values.data());
        xcb_flush(c);
    }

private slots:
    void initTestCase()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
            skip_reason_ = QStringLiteral("Xvfb or xdotool is not installed");
            return;
        }
        xvfb_.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                           QStringLiteral("0"), QStringLiteral("640x480x24"), QStringLiteral("-nolisten"),
                           QStringLiteral("tcp"), QStringLiteral("-noreset")});
        QVERIFY(xvfb_.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(xvfb_.canReadLine(), 10000);
        display_ = QLatin1Char(':') + QString::fromLatin1(xvfb_.readLine().trimmed());
        c_ = connect_new();
        QVERIFY(c_);
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    }
    void cleanupTestCase()
    {
        if (c_)
            xcb_disconnect(c_);
        if (xvfb_.state() != QProcess::NotRunning) {
            xvfb_.terminate();
            xvfb_.waitForFinished(5000);
        }
    }

    // The states a grab must cover: Alt with each subset of the locks the keymap has.
    void modifier_combinations_data()
    {
        QTest::addColumn<quint16>("base");
        QTest::addColumn<Combinations>("locks");
        QTest::addColumn<Combinations>("expected");
        QTest::newRow("NumLock, CapsLock, ScrollLock")
            << alt << Combinations{num, caps, mod3}
            << Combinations{alt,        alt | num,        alt | caps,        alt | num | caps,
                            alt | mod3, alt | num | mod3, alt | caps | mod3, alt | num | caps | mod3};
        QTest::newRow("no ScrollLock on the keymap")
            << alt << Combinations{num, caps, 0} << Combinations{alt, alt | num, alt | caps, alt | num | caps};
        QTest::newRow("NumLock and ScrollLock on one modifier")
            << alt << Combinations{mod5, caps, mod5} << Combinations{alt, alt | mod5, alt | caps, alt | mod5 | caps};
        QTest::newRow("a lock on Alt's own modifier adds nothing")
            << alt << Combinations{alt, caps, 0} << Combinations{alt, alt | caps};
        QTest::newRow("no locks at all") << alt << Combinations{0, 0, 0} << Combinations{alt};
    }
    void modifier_combinations()
    {
        QFETCH(quint16, base);
        QFETCH(Combinations, locks);
        QFETCH(Combinations, expected);
        Combinations got = X11HotkeyGrab::modifier_combinations(base, locks);
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(got, expected);
    }

    // Which change of the active window takes the panel out.
    void another_window_active_data()
    {
        QTest::addColumn<quint32>("before");
        QTest::addColumn<quint32>("now");
        QTest::addColumn<quint32>("keyboard");  // the window with the input focus
        QTest::addColumn<bool>("slides_out");
        // 0x100 is the panel, 0x200 a box it opened; 0x300 and 0x400 are other programs' windows.
        QTest::newRow("a click into another program") << 0x300u << 0x400u << 0x400u << true;
        QTest::newRow("from no window to another program") << 0u << 0x300u << 0x300u << true;
        QTest::newRow("from the panel's box to another program") << 0x200u << 0x300u << 0x300u << true;
        QTest::newRow("another program, the keyboard kept from the panel") << 0x300u << 0x400u << 0x300u << true;
        QTest::newRow("the same window named again") << 0x300u << 0x300u << 0x300u << false;
        QTest::newRow("no window (the panel took the keyboard)") << 0x300u << 0u << 0x100u << false;
        QTest::newRow("the panel itself") << 0x300u << 0x100u << 0x100u << false;
        QTest::newRow("a box the panel opened") << 0x300u << 0x200u << 0x200u << false;
        QTest::newRow("the window before named again, the panel keeps the keyboard") << 0u << 0x300u << 0x100u << false;
        QTest::newRow("another program named, a box of the panel has the keyboard")
            << 0x300u << 0x400u << 0x200u << false;
    }
    void another_window_active()
    {
        QFETCH(quint32, before);
        QFETCH(quint32, now);
        QFETCH(quint32, keyboard);
        QFETCH(bool, slides_out);
        const auto own = [](quint32 w) { return w == 0x100 || w == 0x200; };
        QCOMPARE(X11ActiveWindowWatch::another_window_active(before, now, keyboard, own), slides_out);
    }

    // Where the panel must go in the stack (bottom to top): right below the lowest notification under it.
    void sibling_to_go_below_data()
    {
        QTest::addColumn<Windows>("stack");         // bottom to top
        QTest::addColumn<Windows>("notification");  // which of them are notifications
        QTest::addColumn<quint32>("sibling");
        const quint32 panel = 0x100;
        QTest::newRow("a bubble up before the panel came in")
            << Windows{0x10, 0x20, 0x30, panel} << Windows{0x20} << quint32(0x20);
        QTest::newRow("two bubbles beneath: the lower")
            << Windows{0x10, 0x20, 0x30, panel} << Windows{0x20, 0x30} << quint32(0x20);
        QTest::newRow("bubbles above already") << Windows{0x10, panel, 0x20} << Windows{0x20} << quint32(0);
        QTest::newRow("one above, one beneath")
            << Windows{0x10, 0x20, panel, 0x30} << Windows{0x20, 0x30} << quint32(0x20);
        QTest::newRow("no notification") << Windows{0x10, 0x20, panel} << Windows{} << quint32(0);
        QTest::newRow("the panel not in the stack") << Windows{0x10, 0x20} << Windows{0x10} << quint32(0);
    }
    void sibling_to_go_below()
    {
        QFETCH(Windows, stack);
        QFETCH(Windows, notification);
        QFETCH(quint32, sibling);
        std::vector<X11NotificationStacking::Layer> layers;
        for (quint32 w : stack)
            layers.push_back({w, notification.contains(w)});
        QCOMPARE(X11NotificationStacking::sibling_to_go_below(layers, 0x100), sibling);
    }

    // Alt+1 grabbed: each press is reported, also with a lock on, and the window that has the keyboard
    // receives none of it; other keys and Alt+1 with a further modifier pass on to it.
    void the_grab_takes_alt_1_alone_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<int>("presses");
        QTest::addColumn<bool>("focused_gets_the_1");
        QTest::newRow("Alt+1") << QStringList{"alt+1"} << 1 << false;
        QTest::newRow("twice") << QStringList{"alt+1", "alt+1"} << 2 << false;
        QTest::newRow("with NumLock on") << QStringList{"Num_Lock", "alt+1", "Num_Lock"} << 1 << false;
        QTest::newRow("with CapsLock on") << QStringList{"Caps_Lock", "alt+1", "Caps_Lock"} << 1 << false;
        QTest::newRow("with both") << QStringList{"Num_Lock", "Caps_Lock", "alt+1", "Caps_Lock", "Num_Lock"} << 1
                                   << false;
        QTest::newRow("the keypad's 1 with NumLock on")
            << QStringList{"Num_Lock", "alt+KP_1", "Num_Lock"} << 1 << false;
        QTest::newRow("1 alone") << QStringList{"1"} << 0 << true;
        QTest::newRow("Ctrl+Alt+1") << QStringList{"ctrl+alt+1"} << 0 << true;
    }
    void the_grab_takes_alt_1_alone()
    {
        if (!skip_reason_.isEmpty())
            QSKIP(qPrintable(skip_reason_));
        QFETCH(QStringList, typed);
        QFETCH(int, presses);
        QFETCH(bool, focused_gets_the_1);
        // Another program's window with the keyboard, recording the keys it is sent.
        xcb_connection_t* other = connect_new();
        QVERIFY(other);
        const xcb_window_t window = xcb_generate_id(other);
        const quint32 mask = XCB_EVENT_MASK_KEY_PRESS;
        xcb_create_window(other, XCB_COPY_FROM_PARENT, window, root_, 0, 0, 100, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
        xcb_map_window(other, window);
        sync(other);
        xcb_set_input_focus(other, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        sync(other);

        X11HotkeyGrab grab(c_, root_);
        QSignalSpy pressed(&grab, &X11HotkeyGrab::pressed);
        QCOMPARE(grab.grab(), X11HotkeyGrab::Outcome::grabbed);
        QVERIFY(keys(typed));
        pump([&grab](const xcb_generic_event_t* e) { grab.handle_event(e); });
        QCOMPARE(pressed.count(), presses);

        const quint8 one = keycode_of_1(other);
        QVERIFY(one);
        bool got_the_1 = false;
        while (xcb_generic_event_t* e = xcb_poll_for_event(other)) {
            if ((e->response_type & 0x7f) == XCB_KEY_PRESS &&
                reinterpret_cast<xcb_key_press_event_t*>(e)->detail == one)
                got_the_1 = true;
            std::free(e);
        }
        QCOMPARE(got_the_1, focused_gets_the_1);
        grab.ungrab();
        xcb_disconnect(other);
    }

    // Where another client holds Alt+1, the grab is refused whole: nothing of it stays held, so that
    // the other client's release leaves Alt+1 free for any client, and no press comes to us.
    void a_grab_held_elsewhere_is_refused_whole()
    {
        if (!skip_reason_.isEmpty())
            QSKIP(qPrintable(skip_reason_));
        xcb_connection_t* holder = connect_new();
        QVERIFY(holder);
        const quint8 one = keycode_of_1(holder);
        // Held with NumLock only: our grab takes the plain combination first, and must let it go again.
        xcb_void_cookie_t held =
            xcb_grab_key_checked(holder, 0, root_, alt | num, one, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        QVERIFY(!xcb_request_check(holder, held));

        X11HotkeyGrab grab(c_, root_);
        QSignalSpy pressed(&grab, &X11HotkeyGrab::pressed);
        QCOMPARE(grab.grab(), X11HotkeyGrab::Outcome::held_elsewhere);
        QVERIFY(!grab.grabbed());
        QVERIFY(keys({QStringLiteral("alt+1")}));
        pump([&grab](const xcb_generic_event_t* e) { grab.handle_event(e); });
        QCOMPARE(pressed.count(), 0);

        xcb_ungrab_key(holder, one, root_, alt | num);
        xcb_disconnect(holder);
        xcb_connection_t* next = connect_new();
        QVERIFY(next);
        for (quint16 state : {alt, quint16(alt | caps), quint16(alt | num)}) {
            xcb_generic_error_t* error = xcb_request_check(
                next, xcb_grab_key_checked(next, 0, root_, state, one, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
            QVERIFY2(!error, qPrintable(QStringLiteral("state %1 still held").arg(state)));
        }
        xcb_disconnect(next);
        QCOMPARE(grab.grab(), X11HotkeyGrab::Outcome::grabbed);
        grab.ungrab();
    }

    // The watch reports a change of _NET_ACTIVE_WINDOW to another program's window, and only that.
    void the_active_window_is_followed()
    {
        if (!skip_reason_.isEmpty())
            QSKIP(qPrintable(skip_reason_));
        xcb_connection_t* wm = connect_new();
        QVERIFY(wm);
        X11ActiveWindowWatch unsupported(c_, root_, [](quint32) { return false; });
        QVERIFY(!unsupported.start());  // no window manager names the active window yet

        const quint32 active = intern(wm, "_NET_ACTIVE_WINDOW");
        set_window_property(wm, "_NET_SUPPORTED", XCB_ATOM_ATOM, {active});
        set_window_property(wm, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, {0x300});
        X11ActiveWindowWatch watch(c_, root_, [](quint32 w) { return w == 0x100; });
        QVERIFY(watch.start());
        QCOMPARE(watch.active(), 0x300u);
        QSignalSpy moved(&watch, &X11ActiveWindowWatch::focus_moved);
        const auto take = [&watch](const xcb_generic_event_t* e) { watch.handle_event(e); };

        set_window_property(wm, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, {0x300});  // named again
        set_window_property(wm, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, {0});      // the panel has the keys
        set_window_property(wm, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, {0x100});  // the panel itself
        pump(take);
        QCOMPARE(moved.count(), 0);
        set_window_property(wm, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, {0x400});
        pump(take);
        QCOMPARE(moved.count(), 1);
        QCOMPARE(watch.active(), 0x400u);
        xcb_delete_property(wm, root_, active);
        xcb_disconnect(wm);
        pump(take, 100);
        QCOMPARE(moved.count(), 1);
    }

private:
    // A round trip: everything sent before has been done by the server.
    static void sync(xcb_connection_t* c) { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }
};

QTEST_MAIN(TestX11DesktopWatch)
#include "test_x11_desktop_watch.moc"
