#pragma once
// HTTP GET for the panel's readers: start() runs a request alongside the event loop and calls back with
// its outcome; get() blocks until it has one (vantor-probe uses it, and the client's own tests; nothing
// of the panel does, so the GUI thread never waits on the network). Every request has a time-out,
// follows a bounded number of redirects, verifies TLS certificates and refuses bodies beyond a size cap,
// so none can go on forever or run the process out of memory.
//
// Each request runs in a helper program of its own, vantor-fetch (fetch_helper.cpp, speaking
// fetch_wire.h), started for it and gone when it has answered. libcurl and the thirty-odd libraries
// it loads (two TLS stacks, Kerberos, LDAP, ...) take some 8 MB once loaded and touched, and a library
// like OpenSSL cannot be unloaded again; the panel, which fetches a few times an hour and idles for
// days, thus never holds them. Starting the helper costs a few milliseconds a request.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QtGlobal>
#include <exception>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/failure.h"

namespace http_client {

struct Request {
    // Absolute http:// or https:// address; the query below is appended to it.
    QString url;
    // Appended as key=value pairs joined by "&", each key and value percent-encoded (",", ":", "/"
    // and "@" stay as they are, as the services expect them).
    QList<QPair<QString, QString>> query;
    // Sent as given, names spelled exactly as here. Names and values must not hold line breaks.
    QList<QPair<QByteArray, QByteArray>> headers;
    long connect_timeout_ms = 5000;
    // Cap on the whole exchange. 0 means no total cap, only allowed when low_speed_time_s > 0.
    long total_timeout_ms = 15000;
    // Abort when less than 1 byte/s arrives for this many seconds: a time-out for each wait on data.
    // The rate is averaged over a window of about five seconds, so a stall after a burst of data is
    // noticed up to that much later.
    long low_speed_time_s = 0;
    qint64 max_body_bytes = 8 * 1024 * 1024;
    // The helper program that runs the request; empty: the program's own vantor-fetch. A test hands a
    // stand-in that crashes, hangs or answers nonsense.
    QString fetch_helper;
};

struct Response {
    long status = 0;  // of the last response, after redirects
    QByteArray body;
    QByteArray content_type;

    // The body decoded by the charset declared in Content-Type, UTF-8 when none (or an unknown one) is declared.
    QString text() const;
    // The body parsed as JSON; throws Failure on invalid JSON.
    nlohmann::ordered_json json() const;
};

// Any HTTP status is a response; callers decide what a 404 or 500 means to them. Throws
// Failure with a clear message on any transport failure, time-out, body over the cap, or an
// empty or relative URL (such as a path built on a base address setting that was left empty).
Response get(const Request& request);

// What a request started with start() ends in: its response, or the failure get() would have thrown.
class Result {
public:
    static Result of(Response response);
    static Result failed(std::exception_ptr failure);

    bool ok() const { return !failure_; }
    // The response; throws the request's failure (a Failure, possibly service_settings::NotSet) again
    // when there is none.
    const Response& value() const;
    // The failure's message; empty when ok().
    QString error() const;

private:
    Response response_;
    std::exception_ptr failure_;
};

using Done = std::function<void(const Result&)>;

// One request in flight. It belongs to the object given to start(): deleting it, or that object, ends
// the helper at once (it is killed and waited for), and its callback is then never called.
class Fetch : public QObject {
public:
    ~Fetch() override;
    Fetch(const Fetch&) = delete;
    Fetch& operator=(const Fetch&) = delete;

    struct State;

private:
    friend Fetch* start(const Request& request, QObject* owner, Done done);
    explicit Fetch(QObject* owner);
    // Calls the callback, unless it has been called already, and deletes the Fetch afterwards.
    void deliver(const Result& result);
    std::unique_ptr<State> state_;
};

// Starts the request and returns at once. `done` is called exactly once, later, from the event loop of
// the calling thread: with the response, or with the failure (the same messages as get()), at the latest
// when the request's total time-out and a grace for the helper have passed. The Fetch is a child of
// `owner` (which must live on the calling thread) and deletes itself after `done` has returned.
Fetch* start(const Request& request, QObject* owner, Done done);

// How many requests started with start() are still in flight: neither called back (the callback
// having returned) nor ended. Tests wait for 0 to see a panel settled.
int requests_in_flight();

// Whether an address is one the client fetches: valid, with a host, http or https.
bool is_web_address(const QUrl& url);

// The address that get() would request: url with the encoded query appended.
QString full_url(const Request& request);

}  // namespace http_client
