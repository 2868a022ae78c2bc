#pragma once
// The worker thread that keeps a global keyboard listener running for the whole run and announces
// every Alt+1 pressed anywhere on the desktop, and every mouse button pressed anywhere on it.
#include <QPoint>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/global_key_listener.h"
#include "thread_list/worker_thread.h"

namespace keyboard_thread {

// Runs one listener with the hotkey rules, calling keyboard_trigger on every Alt+1, until the
// listener ends. False, with the reason in *error, when the listener failed rather than was stopped.
bool listen(GlobalKeyListener& listener, const std::function<void()>& keyboard_trigger, QString* error);

}  // namespace keyboard_thread

class KeyboardThread : public WorkerThread {
    Q_OBJECT
public:
    explicit KeyboardThread(QObject* parent = nullptr);
    ~KeyboardThread() override;

    // Stops the running listener at once. run() then returns if `active` was cleared first,
    // and starts a new listener otherwise.
    void interrupt() override;

signals:
    void keyboard_trigger(const QString& text);  // "11", on every Alt+1
    // A mouse button (1 left, 2 middle, 3 right) pressed anywhere on the desktop, at this root
    // position in physical pixels, at this X server time.
    void pointer_press_signal(const QPoint& root, int button, quint32 time);
    // One line saying why the hotkey is off (no X11 session, no display, the listener failed);
    // the thread then ends. Written to standard error when nothing is connected.
    void listener_error_signal(const QString& message);

protected:
    void run() override;
    // The desktop's listener, opened; null, with the reason in *error, where there is none.
    virtual std::unique_ptr<GlobalKeyListener> make_listener(QString* error);

private:
    void report(const QString& reason);

    std::mutex mutex_;                      // a standard lock, which the thread sanitizer sees
    GlobalKeyListener* current_ = nullptr;  // the listener run() is inside, guarded by mutex_
};
