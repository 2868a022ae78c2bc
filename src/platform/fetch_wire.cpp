#include "platform/fetch_wire.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>

namespace fetch_wire {
namespace {

constexpr char request_tag[4] = {'V', 'F', 'Q', '1'};
constexpr char reply_tag[4] = {'V', 'F', 'R', '1'};

void put_number(std::string& out, std::int64_t value)
{
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    out.append(bytes, sizeof bytes);
}

void put_text(std::string& out, const std::string& text)
{
    put_number(out, static_cast<std::int64_t>(text.size()));
    out += text;
}

// Reads fields in order; after the first missing or oversized one every later read fails too.
class Reader {
public:
    explicit Reader(const std::string& bytes) : bytes_(bytes) {}

    bool tag(const char (&expected)[4])
    {
        if (!ok_ || bytes_.size() - at_ < 4 || bytes_.compare(at_, 4, expected, 4) != 0)
            return ok_ = false;
        at_ += 4;
        return true;
    }

    std::int64_t number()
    {
        std::int64_t value = 0;
        if (!ok_ || bytes_.size() - at_ < sizeof value) {
            ok_ = false;
            return 0;
        }
        std::memcpy(&value, bytes_.data() + at_, sizeof value);
        at_ += sizeof value;
        return value;
    }

    std::string text(std::size_t cap)
    {
        const std::int64_t size = number();
        if (!ok_ || size < 0 || static_cast<std::uint64_t>(size) > cap ||
            static_cast<std::uint64_t>(size) > bytes_.size() - at_) {
            ok_ = false;
            return {};
        }
        std::string value = bytes_.substr(at_, static_cast<std::size_t>(size));
        at_ += static_cast<std::size_t>(size);
        return value;
    }

    bool good() const { return ok_; }
    // True when every field was there and nothing is left over.
    bool complete() const { return ok_ && at_ == bytes_.size(); }
    void refuse() { ok_ = false; }

private:
    const std::string& bytes_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

}  // namespace

std::string encode(const Request& request)
{
    std::string out(request_tag, 4);
    put_text(out, request.url);
    put_number(out, static_cast<std::int64_t>(request.headers.size()));
    for (const auto& [name, value] : request.headers) {
        put_text(out, name);
        put_text(out, value);
    }
    put_number(out, request.connect_timeout_ms);
    put_number(out, request.total_timeout_ms);
    put_number(out, request.low_speed_time_s);
    put_number(out, request.max_body_bytes);
    return out;
}

std::string encode(const Reply& reply)
{
    std::string out(reply_tag, 4);
    put_number(out, reply.ok ? 1 : 0);
    if (!reply.ok) {
        put_text(out, reply.error);
        return out;
    }
    put_number(out, reply.status);
    put_text(out, reply.content_type);
    put_text(out, reply.body);
    return out;
}

std::optional<Request> decode_request(const std::string& bytes)
{
    if (bytes.size() > max_request_bytes)
        return std::nullopt;
    Reader in(bytes);
    Request request;
    in.tag(request_tag);
    request.url = in.text(max_text_bytes);
    const std::int64_t count = in.number();
    if (count < 0 || static_cast<std::uint64_t>(count) > max_header_count)
        in.refuse();
    for (std::int64_t i = 0; in.good() && i < count; ++i) {
        std::string name = in.text(max_text_bytes);
        std::string value = in.text(max_text_bytes);
        request.headers.emplace_back(std::move(name), std::move(value));
    }
    request.connect_timeout_ms = in.number();
    request.total_timeout_ms = in.number();
    request.low_speed_time_s = in.number();
    request.max_body_bytes = in.number();
    if (!in.complete())
        return std::nullopt;
    return request;
}

std::optional<Reply> decode_reply(const std::string& bytes, std::int64_t max_body_bytes)
{
    Reader in(bytes);
    Reply reply;
    in.tag(reply_tag);
    const std::int64_t ok = in.number();
    if (ok != 0 && ok != 1)
        in.refuse();
    reply.ok = ok == 1;
    if (reply.ok) {
        reply.status = in.number();
        reply.content_type = in.text(max_text_bytes);
        reply.body = in.text(max_body_bytes > 0 ? static_cast<std::size_t>(max_body_bytes) : 0);
    } else {
        reply.error = in.text(max_text_bytes);
    }
    if (!in.complete())
        return std::nullopt;
    return reply;
}

std::size_t max_reply_bytes(std::int64_t max_body_bytes)
{
    // Tag, flag, status, two lengths, the content type and the body.
    return 4 + 4 * sizeof(std::int64_t) + max_text_bytes +
           (max_body_bytes > 0 ? static_cast<std::size_t>(max_body_bytes) : 0);
}

bool write_all(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    bool socket = true;
    while (done < bytes.size()) {
        const ssize_t n = socket ? ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL)
                                 : ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == ENOTSOCK && socket) {
            socket = false;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

ReadEnd read_to_end(int fd, std::int64_t deadline_ms, std::size_t cap, std::string& out)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_ms);
    char chunk[64 * 1024];
    for (;;) {
        int wait_ms = -1;
        if (deadline_ms > 0) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return ReadEnd::deadline;
            wait_ms = static_cast<int>(std::min<std::int64_t>(left.count(), INT_MAX));
        }
        pollfd readable{fd, POLLIN, 0};
        const int ready = ::poll(&readable, 1, wait_ms);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return ReadEnd::error;
        if (ready == 0)
            continue;  // the deadline is checked above
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return ReadEnd::error;
        if (n == 0)
            return ReadEnd::complete;
        if (out.size() + static_cast<std::size_t>(n) > cap)
            return ReadEnd::too_large;
        out.append(chunk, static_cast<std::size_t>(n));
    }
}

}  // namespace fetch_wire
