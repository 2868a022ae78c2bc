#include "thread_list/keyboard_thread.h"

#include <QMetaMethod>

#include "platform/console.h"
#include "thread_list/hotkey_rules.h"
#include "util/thread_util.h"

namespace keyboard_thread {

bool listen(GlobalKeyListener& listener, const std::function<void()>& keyboard_trigger, QString* error)
{
    const auto outcome = listener.run(
        [&](KeyKind key, bool pressed) {
            if (hotkey::on_key(key, pressed))
                keyboard_trigger();
        },
        error);
    return outcome == GlobalKeyListener::Outcome::stopped;
}

}  // namespace keyboard_thread

KeyboardThread::KeyboardThread(QObject* parent) : WorkerThread(parent) {}

KeyboardThread::~KeyboardThread() { close_one_thread(this); }

std::unique_ptr<GlobalKeyListener> KeyboardThread::make_listener(QString* error)
{
    return GlobalKeyListener::create(error);
}

void KeyboardThread::run()
{
    while (active) {
        QString error;
        std::unique_ptr<GlobalKeyListener> listener = make_listener(&error);
        if (!listener) {
            report(error);
            return;
        }
        {
            // A stop that came while the listener was opening finds no listener to stop; it is
            // seen here instead, under the same lock, so it cannot be lost.
            std::lock_guard<std::mutex> lock(mutex_);
            if (!active)
                return;
            current_ = listener.get();
        }
        // The listener is forgotten before it is destroyed, however this scope is left: interrupt()
        // never reaches a listener that is gone.
        struct Forget {
            KeyboardThread* thread;
            ~Forget()
            {
                std::lock_guard<std::mutex> lock(thread->mutex_);
                thread->current_ = nullptr;
            }
        } forget{this};
        listener->set_press_handler([this](const QPoint& root, int button, unsigned long time) {
            emit pointer_press_signal(root, button, quint32(time));
        });
        const bool stopped = keyboard_thread::listen(
            *listener, [this] { emit keyboard_trigger(QStringLiteral("11")); }, &error);
        // A listener only ends by itself when its connection broke; opening a new one right away
        // would fail the same way over and over, so the thread says why and ends.
        if (!stopped) {
            report(error);
            return;
        }
    }
}

void KeyboardThread::interrupt()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (current_)
        current_->stop();
}

void KeyboardThread::report(const QString& reason)
{
    const QString message = QStringLiteral("全局快捷键Alt+1不可用: %1").arg(reason);
    if (isSignalConnected(QMetaMethod::fromSignal(&KeyboardThread::listener_error_signal)))
        emit listener_error_signal(message);
    else
        console::err(message);
}
