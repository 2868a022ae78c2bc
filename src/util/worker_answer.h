#pragma once
// What an answer becomes before it is shown (a page parsed and restyled, a picture decoded and scaled,
// a text built from JSON) is made on a worker thread of Qt's pool; the GUI thread only puts the finished
// result on screen. A prepared result is handed back on the thread of its owner (the panel), from its
// event loop, unless the owner is gone or has ended its answers (the panel quits): it is then dropped,
// and nothing is called.
//
// The work runs on a thread of its own: it must take everything it needs by value and touch no widget,
// no QPixmap and nothing of the panel. Failures are results like any other (the caller's type carries
// them), so that they are told on the GUI thread as before.
#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <utility>

namespace worker_answer {

// How many prepared results are still to be handed back: tests wait for 0, as for the requests.
int in_flight();
// From now on the owner's results are dropped as they come (the panel calls it as it starts to quit).
void end_for(QObject* owner);
bool ended_for(const QObject* owner);

namespace detail {
void count(int change);
// Called on the worker thread after each preparation (see worker_answer.cpp).
void tidy_thread_heap();

// The watcher of one preparation; it counts as in flight until it has handed back its result or is
// gone with its owner.
template <typename T>
class Job : public QFutureWatcher<T> {
public:
    explicit Job(QObject* owner) : QFutureWatcher<T>(owner) { count(1); }
    ~Job() override { finish(); }
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;
    void finish()
    {
        if (!finished_)
            count(-1);
        finished_ = true;
    }

private:
    bool finished_ = false;
};
}  // namespace detail

// Runs work() on a worker thread, then done(result) on the owner's thread. `owner` must live on the
// calling thread (the GUI thread).
template <typename Work, typename Done>
void prepare(QObject* owner, Work work, Done done)
{
    using Result = decltype(work());
    auto* job = new detail::Job<Result>(owner);
    QObject::connect(job, &QFutureWatcherBase::finished, job, [owner, job, done = std::move(done)]() mutable {
        job->deleteLater();
        if (!ended_for(owner))
            done(job->result());
        job->finish();
    });
    job->setFuture(QtConcurrent::run([work = std::move(work)]() mutable {
        Result result = work();
        detail::tidy_thread_heap();
        return result;
    }));
}

// A preparation that may fail: its value, or the exception it threw, thrown again by get() on the GUI
// thread, where the failure is told as it was before the work moved.
template <typename T>
struct Outcome {
    T value{};
    std::exception_ptr failure;
    const T& get() const
    {
        if (failure)
            std::rethrow_exception(failure);
        return value;
    }
};

// prepare() for work that may throw: done gets an Outcome.
template <typename Work, typename Done>
void prepare_outcome(QObject* owner, Work work, Done done)
{
    using Value = decltype(work());
    prepare(
        owner,
        [work = std::move(work)]() mutable {
            Outcome<Value> outcome;
            try {
                outcome.value = work();
            } catch (...) {
                outcome.failure = std::current_exception();
            }
            return outcome;
        },
        std::move(done));
}

}  // namespace worker_answer
