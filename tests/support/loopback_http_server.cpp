#include "loopback_http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <cerrno>
#include <stdexcept>

namespace {

constexpr int max_request_head = 64 * 1024;
constexpr int request_read_timeout_ms = 5000;

QByteArray reason_phrase(int status)
{
    switch (status) {
        case 200:
            return "OK";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 307:
            return "Temporary Redirect";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

bool has_header(const LoopbackResponse& response, const QByteArray& name, const QByteArray& value = {})
{
    for (const auto& [n, v] : response.headers)
        if (n.toLower() == name && (value.isEmpty() || v.trimmed().toLower() == value))
            return true;
    return false;
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer()
{
    if (pipe2(stop_pipe_, O_CLOEXEC) != 0)
        throw std::runtime_error("loopback server: pipe failed");
    listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0)
        throw std::runtime_error("loopback server: socket failed");
    const int one = 1;
    setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listen_fd_, 16) != 0 ||
        getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(listen_fd_);
        throw std::runtime_error("loopback server: cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    stopping_ = true;
    const char byte = 'x';
    [[maybe_unused]] const ssize_t written = write(stop_pipe_[1], &byte, 1);
    acceptor_.join();
    for (std::thread& connection : connections_)
        connection.join();
    close(listen_fd_);
    close(stop_pipe_[0]);
    close(stop_pipe_[1]);
}

QString LoopbackHttpServer::base_url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

void LoopbackHttpServer::set_response(const QString& target, LoopbackResponse response)
{
    std::lock_guard<std::mutex> lock(mutex_);
    responses_[target.toUtf8()] = std::move(response);
}

void LoopbackHttpServer::set_request_observer(std::function<void(const LoopbackRequest&)> observer)
{
    std::lock_guard<std::mutex> lock(mutex_);
    observer_ = std::move(observer);
}

QList<LoopbackRequest> LoopbackHttpServer::requests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

LoopbackResponse LoopbackHttpServer::response_for(const QByteArray& target) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = responses_.find(target);
    if (found == responses_.end())
        found = responses_.find(target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')));
    if (found != responses_.end())
        return found->second;
    LoopbackResponse missing;
    missing.status = 404;
    missing.body = "not found";
    return missing;
}

bool LoopbackHttpServer::pause(int ms) const
{
    pollfd stop{stop_pipe_[0], POLLIN, 0};
    return poll(&stop, 1, ms) == 0 && !stopping_;
}

void LoopbackHttpServer::accept_loop()
{
    while (!stopping_) {
        pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents || stopping_)
            return;
        const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            continue;
        std::lock_guard<std::mutex> lock(mutex_);
        connections_.emplace_back([this, fd] {
            serve(fd);
            close(fd);
        });
    }
}

void LoopbackHttpServer::serve(int fd)
{
    // Waits until fd is ready for events; false on stop, time-out or a closed peer.
    auto wait_for = [this, fd](short events, int timeout_ms) {
        pollfd fds[2] = {{fd, events, 0}, {stop_pipe_[0], POLLIN, 0}};
        const int n = poll(fds, 2, timeout_ms);
        return n > 0 && !fds[1].revents && !(fds[0].revents & (POLLERR | POLLNVAL)) && !stopping_;
    };
    auto send_all = [&](const char* data, qint64 size) {
        while (size > 0) {
            if (!wait_for(POLLOUT, request_read_timeout_ms))
                return false;
            const ssize_t sent = send(fd, data, static_cast<size_t>(size), MSG_NOSIGNAL);
            if (sent < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            if (sent <= 0)
                return false;
            data += sent;
            size -= sent;
        }
        return true;
    };

    QByteArray head;
    QElapsedTimer timer;
    timer.start();
    while (!head.contains("\r\n\r\n")) {
        const int left = request_read_timeout_ms - static_cast<int>(timer.elapsed());
        if (left <= 0 || head.size() > max_request_head || !wait_for(POLLIN, left))
            return;
        char buffer[4096];
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (got <= 0)
            return;
        head.append(buffer, static_cast<int>(got));
    }

    const QList<QByteArray> lines = head.left(head.indexOf("\r\n\r\n")).split('\n');
    const QList<QByteArray> request_line = lines.value(0).trimmed().split(' ');
    LoopbackRequest request;
    request.method = request_line.value(0);
    request.target = request_line.value(1);
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    std::function<void(const LoopbackRequest&)> observer;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.append(request);
        observer = observer_;
    }
    if (observer)
        observer(request);

    const LoopbackResponse response = response_for(request.target);
    if (response.delay_ms > 0 && !pause(response.delay_ms))
        return;
    if (response.drop)
        return;  // closed by the caller without a byte of answer

    const bool chunked = has_header(response, "transfer-encoding", "chunked");
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason_phrase(response.status) + "\r\n";
    for (const auto& [name, value] : response.headers)
        out += name + ": " + value + "\r\n";
    if (!chunked && !has_header(response, "content-length"))
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";

    const QByteArray body =
        response.stall_after_bytes >= 0 ? response.body.left(response.stall_after_bytes) : response.body;
    if (chunked) {
        constexpr int chunk_size = 64 * 1024;
        for (int at = 0; at < body.size(); at += chunk_size) {
            const QByteArray chunk = body.mid(at, chunk_size);
            out += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
        }
        if (response.stall_after_bytes < 0)
            out += "0\r\n\r\n";
    } else {
        out += body;
    }
    if (!send_all(out.constData(), out.size()))
        return;

    if (response.stall_after_bytes >= 0) {
        // Hold the connection open until the client gives up and closes it (or the server stops).
        while (wait_for(POLLIN, -1)) {
            char buffer[256];
            const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
                return;
        }
        return;
    }
    shutdown(fd, SHUT_WR);
}
