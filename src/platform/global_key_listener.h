#pragma once
// A global keyboard listener: it observes every key press and release on the whole desktop,
// auto-repeats included, and lets every key pass on to the program in front unchanged. It also sees
// where mouse buttons are pressed, so that the panel can tell a click outside itself.
//
// One listener serves one run: open it, run it on a thread of its own, and stop it from any thread.
// The X11 implementation below watches the X server through the RECORD extension; a listener for
// another window system would be a file beside this one, behind the same interface.
#include <QPoint>
#include <QString>
#include <functional>
#include <memory>

// What a listener tells about a key: only the keys of the hotkey are told apart.
enum class KeyKind {
    alt,    // the generic, left or right Alt key (also a right Alt that the layout makes AltGr)
    one,    // a key that produces the character "1" (the keypad's 1 while NumLock is on)
    other,  // every other key
};

class GlobalKeyListener {
public:
    using Handler = std::function<void(KeyKind key, bool pressed)>;
    enum class Outcome { stopped, failed };

    virtual ~GlobalKeyListener() = default;

    // Connects to the desktop. False, with a reason in *error, when there is nothing to listen to.
    virtual bool open(QString* error) = 0;

    // Calls handler for every key press and release, on the calling thread, until stop() is called
    // (Outcome::stopped) or the connection fails (Outcome::failed, with the reason in *error).
    virtual Outcome run(const Handler& handler, QString* error) = 0;

    // Ends run() soon, from any thread; safe before run() starts, which then returns at once.
    virtual void stop() = 0;

    // Called by run(), on its thread, for every press of one of the three mouse buttons anywhere on
    // the desktop, with the pointer's position on the root window in physical pixels, the button (1 left,
    // 2 middle, 3 right) and the X server's time of the press. Set before run().
    using PressHandler = std::function<void(const QPoint& root, int button, unsigned long time)>;
    void set_press_handler(PressHandler handler) { press_handler_ = std::move(handler); }

    // The listener of the window system the application runs on, opened; null, with the reason in
    // *error, where there is none (no X11 session, no display, no RECORD extension).
    static std::unique_ptr<GlobalKeyListener> create(QString* error);

protected:
    PressHandler press_handler_;
};

// Listens through the X server's RECORD extension, on display connections of its own.
class X11RecordKeyListener : public GlobalKeyListener {
public:
    // display_name: as XOpenDisplay takes it; empty means $DISPLAY.
    explicit X11RecordKeyListener(const QString& display_name = QString());
    ~X11RecordKeyListener() override;
    X11RecordKeyListener(const X11RecordKeyListener&) = delete;
    X11RecordKeyListener& operator=(const X11RecordKeyListener&) = delete;

    bool open(QString* error) override;
    Outcome run(const Handler& handler, QString* error) override;
    void stop() override;

    struct State;  // the connections and the keymap, in the source file

private:
    std::unique_ptr<State> d_;
};
