#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests. It answers each request target with a canned
// response (a body, a status, headers, a delay, a dropped connection or a stalled body) and records
// every request it receives. It serves on threads of its own, so the blocking client under test can
// run on the test thread.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

struct LoopbackResponse {
    int status = 200;
    QByteArray body;
    // Sent as given, e.g. Content-Type. Content-Length is added unless given here; with
    // "Transfer-Encoding: chunked" the body goes out in chunks, without a length.
    QList<QPair<QByteArray, QByteArray>> headers;
    int delay_ms = 0;            // wait before answering
    bool drop = false;           // close the connection without answering
    int stall_after_bytes = -1;  // send this many body bytes, then stall until the client gives up
};

struct LoopbackRequest {
    QByteArray method;
    QByteArray target;                     // path and query as sent
    QMap<QByteArray, QByteArray> headers;  // names lower-cased
};

class LoopbackHttpServer {
public:
    // Listens on 127.0.0.1 on a free port; throws std::runtime_error when it cannot.
    LoopbackHttpServer();
    // Stops at once, also while an answer is delayed or stalled.
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    QString base_url() const;  // "http://127.0.0.1:PORT"
    // target is a path with its query. A request is matched against the exact target first, then
    // against its path without the query; unknown targets answer 404.
    void set_response(const QString& target, LoopbackResponse response);
    // Every request received so far, in order.
    QList<LoopbackRequest> requests() const;
    // Called on the server's thread for every request as it arrives, before it is answered: a test
    // can look at what the program under test is doing while it waits.
    void set_request_observer(std::function<void(const LoopbackRequest&)> observer);

private:
    void accept_loop();
    void serve(int fd);
    LoopbackResponse response_for(const QByteArray& target) const;
    // Waits up to ms milliseconds; false when the server is stopping.
    bool pause(int ms) const;

    int listen_fd_ = -1;
    int stop_pipe_[2] = {-1, -1};
    quint16 port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::map<QByteArray, LoopbackResponse> responses_;
    std::function<void(const LoopbackRequest&)> observer_;
    QList<LoopbackRequest> requests_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};
