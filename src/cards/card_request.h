#pragma once
// What every card button's click does with its request: the button waits (the wait cursor, a second
// click starts nothing) while the request is in flight and its answer is prepared on a worker thread;
// the result is shown, on the GUI thread, only while the user is still on the card they clicked for,
// and a failure is told. Each card's handler gives its request, how its answer is prepared and how the
// result is shown, and the helpers below run the rest.
#include <QCursor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <exception>
#include <memory>
#include <utility>

#include "cards/card.h"
#include "platform/http_client.h"
#include "util/worker_answer.h"

namespace cards {

// While a card button's request (or chain of requests) is in flight, the button shows the wait cursor
// and a second click on it starts nothing; everything else on the panel goes on. The callbacks of the
// request hold the one ButtonWait of the click, which ends when the last of them is gone, or earlier
// by end() (before a box or the viewer opens).
class ButtonWait {
public:
    explicit ButtonWait(QWidget* button);
    ~ButtonWait() { end(); }
    ButtonWait(const ButtonWait&) = delete;
    ButtonWait& operator=(const ButtonWait&) = delete;

    void end();

    // Whether a click on the button has a request in flight.
    static bool waiting(const QWidget* button);

private:
    QPointer<QWidget> button_;
    bool had_cursor_;
    QCursor cursor_;
};
using Wait = std::shared_ptr<ButtonWait>;

// Starts `request`, and prepares its response on a worker thread with `prepare` (a function of the
// response); `done` gets the worker_answer::Outcome on the GUI thread. A request that failed goes to
// `failed`.
template <typename Prepare, typename Done, typename Failed>
void fetch_prepared(CardHost& host, const http_client::Request& request, Prepare prepare, Done done, Failed failed)
{
    QObject* owner = host.request_owner();
    host.start_request(request, [owner, prepare, done, failed](const http_client::Result& result) {
        http_client::Response response;
        try {
            response = result.value();
        } catch (const std::exception& e) {
            failed(e);
            return;
        }
        worker_answer::prepare_outcome(
            owner, [prepare, response] { return prepare(response); }, done);
    });
}

// The end of a click's sequence, for the outcome of its last preparation: the value is shown with
// `show` while the user is still on the card of `choice` (else dropped, with a line in the log that
// names `what`); a failure, of the preparation or of show, goes to `failed`. The wait ends after show,
// or first where show opens a box (show ends it itself); `failed` ends it when nothing more is tried.
template <typename Outcome, typename Show, typename Failed>
void show_on_card(CardHost& host, const Wait& wait, int choice, const QString& what, const Outcome& outcome,
                  const Show& show, const Failed& failed)
{
    try {
        const auto& value = outcome.get();
        if (host.still_on_card(choice, what))
            show(value);
    } catch (const std::exception& e) {
        failed(e);
        return;
    }
    wait->end();
}

// The whole sequence of one request: request -> worker -> still on the card -> shown or told.
template <typename Prepare, typename Show, typename Failed>
void fetch_for_card(CardHost& host, const Wait& wait, int choice, const QString& what,
                    const http_client::Request& request, Prepare prepare, Show show, Failed failed)
{
    CardHost* h = &host;
    fetch_prepared(
        host, request, std::move(prepare),
        [h, wait, choice, what, show, failed](const auto& outcome) {
            show_on_card(*h, wait, choice, what, outcome, show, failed);
        },
        failed);
}

}  // namespace cards
