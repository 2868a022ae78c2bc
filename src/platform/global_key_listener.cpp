#include "platform/global_key_listener.h"

#include <QGuiApplication>
#include <vector>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cxxabi.h>
#include <cerrno>
#include <cstring>

std::unique_ptr<GlobalKeyListener> GlobalKeyListener::create(QString* error)
{
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("xcb")) {
        *error = QStringLiteral("当前窗口系统(%1)不是X11").arg(platform.isEmpty() ? QStringLiteral("无") : platform);
        return nullptr;
    }
    auto listener = std::make_unique<X11RecordKeyListener>();
    if (!listener->open(error))
        return nullptr;
    return listener;
}

// Two connections of our own: the data connection carries nothing but the recorded events, and
// the control connection creates the context, reads the keymap and ends the recording. Both are
// used on the thread that runs the listener only; stop() merely writes to a pipe that run() polls,
// so no Xlib call ever crosses threads and a stop can never be missed.
struct X11RecordKeyListener::State {
    QByteArray display_name;
    Display* control = nullptr;
    Display* data = nullptr;
    XRecordContext context = 0;
    bool enabled = false;
    bool ended = false;   // the server sent the end of the recorded data
    bool broken = false;  // a connection was lost: its Display must not be touched again
    int wake[2] = {-1, -1};
    // What each keycode is, by every keysym it carries at any level: so the hotkey works whatever
    // layout and shift level carries the digit. The keypad's 1 is the 1 key only while it gives "1".
    enum class Code : unsigned char { other, alt, one, keypad_one };
    std::vector<Code> codes;  // by keycode
    const Handler* handler = nullptr;
    const PressHandler* press_handler = nullptr;
    QString handler_error;

    void load_keymap();
    KeyKind kind_of(unsigned keycode, unsigned state, bool pressed);
    void close();
};

namespace {

void on_record(XPointer closure, XRecordInterceptData* recorded)
{
    auto* s = reinterpret_cast<X11RecordKeyListener::State*>(closure);
    if (recorded->category == XRecordFromServer && recorded->data_len * 4 >= sizeof(xEvent) && s->handler) {
        // A device event exactly as the server sends it.
        const auto* event = reinterpret_cast<const xEvent*>(recorded->data);
        const int type = event->u.u.type & 0x7f;
        const unsigned detail = event->u.u.detail;
        // Xlib called us: nothing may unwind through it.
        try {
            if (type == KeyPress || type == KeyRelease) {
                const bool pressed = type == KeyPress;
                (*s->handler)(s->kind_of(detail, event->u.keyButtonPointer.state, pressed), pressed);
            } else if (type == ButtonPress && detail >= Button1 && detail <= Button3 && s->press_handler &&
                       *s->press_handler) {
                (*s->press_handler)(QPoint(event->u.keyButtonPointer.rootX, event->u.keyButtonPointer.rootY),
                                    int(detail), event->u.keyButtonPointer.time);
            }
        } catch (const std::exception& e) {
            s->handler_error = QString::fromUtf8(e.what());
        } catch (abi::__forced_unwind&) {
            throw;  // the thread is being terminated: the unwinding must go on
        } catch (...) {
            s->handler_error = QStringLiteral("unknown exception");
        }
    } else if (recorded->category == XRecordEndOfData) {
        s->ended = true;
    }
    XRecordFreeData(recorded);
}

bool hung_up(const pollfd& fd) { return fd.revents & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP); }

}  // namespace

void X11RecordKeyListener::State::load_keymap()
{
    int min_keycode = 0, max_keycode = 0;
    XDisplayKeycodes(control, &min_keycode, &max_keycode);
    codes.assign(size_t(max_keycode) + 1, Code::other);
    int per_keycode = 0;
    KeySym* syms = XGetKeyboardMapping(control, KeyCode(min_keycode), max_keycode - min_keycode + 1, &per_keycode);
    if (!syms)
        return;
    for (int keycode = min_keycode; keycode <= max_keycode; ++keycode) {
        const KeySym* row = syms + size_t(keycode - min_keycode) * size_t(per_keycode);
        Code& code = codes[size_t(keycode)];
        for (int i = 0; i < per_keycode; ++i) {
            // A right Alt that the layout turns into AltGr (ISO_Level3_Shift, or Mode_switch on older
            // layouts) is still the right Alt key.
            if (row[i] == XK_Alt_L || row[i] == XK_Alt_R || row[i] == XK_ISO_Level3_Shift || row[i] == XK_Mode_switch) {
                code = Code::alt;
                break;
            }
            if (row[i] == XK_1)
                code = Code::one;
            else if (row[i] == XK_KP_1 && code == Code::other)
                code = Code::keypad_one;
        }
    }
    XFree(syms);
}

KeyKind X11RecordKeyListener::State::kind_of(unsigned keycode, unsigned state, bool pressed)
{
    switch (keycode < codes.size() ? codes[keycode] : Code::other) {
        case Code::alt:
            return KeyKind::alt;
        case Code::one:
            return KeyKind::one;
        case Code::keypad_one: {
            // Releasing the key always ends a 1 held down, whatever NumLock did meanwhile.
            if (!pressed)
                return KeyKind::one;
            KeySym sym = NoSymbol;
            unsigned int consumed = 0;
            XkbLookupKeySym(control, KeyCode(keycode), state, &consumed, &sym);
            return sym == XK_KP_1 ? KeyKind::one : KeyKind::other;
        }
        case Code::other:
            break;
    }
    return KeyKind::other;
}

void X11RecordKeyListener::State::close()
{
    if (!broken) {
        if (context && control) {
            if (enabled)
                XRecordDisableContext(control, context);
            XRecordFreeContext(control, context);
            XSync(control, False);
        }
        if (data)
            XCloseDisplay(data);
        if (control)
            XCloseDisplay(control);
    }
    // A lost connection's Display is left alone: any call on it would end in Xlib's fatal I/O handler.
    context = 0;
    enabled = false;
    data = control = nullptr;
}

X11RecordKeyListener::X11RecordKeyListener(const QString& display_name) : d_(std::make_unique<State>())
{
    d_->display_name = display_name.toLocal8Bit();
    if (pipe2(d_->wake, O_CLOEXEC | O_NONBLOCK) != 0)
        d_->wake[0] = d_->wake[1] = -1;
}

X11RecordKeyListener::~X11RecordKeyListener()
{
    d_->close();
    for (int fd : d_->wake)
        if (fd >= 0)
            ::close(fd);
}

bool X11RecordKeyListener::open(QString* error)
{
    State& s = *d_;
    if (s.wake[0] < 0) {
        *error = QStringLiteral("无法创建管道: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    const char* name = s.display_name.isEmpty() ? nullptr : s.display_name.constData();
    s.control = XOpenDisplay(name);
    s.data = s.control ? XOpenDisplay(name) : nullptr;
    if (!s.data) {
        s.close();
        *error = QStringLiteral("无法连接X显示服务器 %1")
                     .arg(QString::fromLocal8Bit(name ? name : qgetenv("DISPLAY").constData()));
        return false;
    }
    int major = 0, minor = 0;
    if (!XRecordQueryVersion(s.control, &major, &minor)) {
        s.close();
        *error = QStringLiteral("X服务器不支持RECORD扩展");
        return false;
    }
    XRecordClientSpec clients = XRecordAllClients;
    XRecordRange* range = XRecordAllocRange();
    if (!range) {
        s.close();
        *error = QStringLiteral("内存不足");
        return false;
    }
    range->device_events.first = KeyPress;
    range->device_events.last = ButtonPress;
    s.context = XRecordCreateContext(s.control, 0, &clients, 1, &range, 1);
    XFree(range);
    if (!s.context) {
        s.close();
        *error = QStringLiteral("无法创建RECORD上下文");
        return false;
    }
    s.load_keymap();
    // The context must exist on the server before the data connection refers to it.
    XSync(s.control, False);
    return true;
}

GlobalKeyListener::Outcome X11RecordKeyListener::run(const Handler& handler, QString* error)
{
    State& s = *d_;
    if (!s.control || s.broken) {
        *error = QStringLiteral("监听器未连接");
        return Outcome::failed;
    }
    if (!s.enabled) {
        if (!XRecordEnableContextAsync(s.data, s.context, on_record, reinterpret_cast<XPointer>(&s))) {
            *error = QStringLiteral("无法开始RECORD记录");
            return Outcome::failed;
        }
        s.enabled = true;
        XFlush(s.data);
    }
    s.handler = &handler;
    s.press_handler = &press_handler_;
    s.handler_error.clear();

    Outcome outcome = Outcome::stopped;
    pollfd fds[3] = {{s.wake[0], POLLIN, 0},
                     {ConnectionNumber(s.data), POLLIN | POLLRDHUP, 0},
                     {ConnectionNumber(s.control), POLLIN | POLLRDHUP, 0}};
    for (;;) {
        // Whatever Xlib has buffered is handled before sleeping on the sockets again.
        XRecordProcessReplies(s.data);
        while (XPending(s.control) > 0) {
            XEvent event;
            XNextEvent(s.control, &event);
            // The server tells every client when the keymap changes (a layout switch, say).
            if (event.type == MappingNotify) {
                XRefreshKeyboardMapping(&event.xmapping);
                s.load_keymap();
            }
        }
        if (s.ended) {
            *error = QStringLiteral("RECORD记录被X服务器结束");
            s.enabled = false;
            outcome = Outcome::failed;
            break;
        }
        if (!s.handler_error.isEmpty())
            qWarning("global key handler failed: %s", qPrintable(s.handler_error));
        s.handler_error.clear();

        for (pollfd& fd : fds)
            fd.revents = 0;
        if (poll(fds, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            *error = QStringLiteral("poll: %1").arg(QString::fromLocal8Bit(strerror(errno)));
            outcome = Outcome::failed;
            break;
        }
        if (fds[0].revents & POLLIN)
            break;  // stop() was called
        if (hung_up(fds[1]) || hung_up(fds[2])) {
            s.broken = true;
            *error = QStringLiteral("与X显示服务器的连接已断开");
            outcome = Outcome::failed;
            break;
        }
    }
    s.handler = nullptr;
    s.press_handler = nullptr;
    s.close();
    return outcome;
}

void X11RecordKeyListener::stop()
{
    // One byte is enough and stays readable: a stop before run() makes run() return at once.
    if (d_->wake[1] >= 0 && write(d_->wake[1], "x", 1) < 0) {
        // The pipe is full, so a wake-up is already pending.
    }
}
