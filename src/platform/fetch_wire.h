#pragma once
// What the panel and its fetch helper (the program vantor-fetch) say to each other. The panel starts
// the helper for one request, with one end of a local socket as the helper's standard input and
// output, writes the request and shuts its side of writing; the helper answers with one reply and
// exits. Each message is a four-byte tag and then its fields in a fixed order, numbers as 8 bytes
// in the machine's own order (both ends run on the same machine), texts as their length and bytes.
//
// Plain C++ and POSIX only: the helper links neither Qt nor anything else of the panel.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fetch_wire {

// Caps on what one side accepts from the other, so that neither reads without bound.
constexpr std::size_t max_text_bytes = 64 * 1024;  // an address, a header's name or value, an error
constexpr std::size_t max_header_count = 256;
constexpr std::size_t max_request_bytes = 1024 * 1024;  // a whole request

struct Request {
    std::string url;  // the whole address, query included
    std::vector<std::pair<std::string, std::string>> headers;
    std::int64_t connect_timeout_ms = 0;
    std::int64_t total_timeout_ms = 0;
    std::int64_t low_speed_time_s = 0;
    std::int64_t max_body_bytes = 0;
};

struct Reply {
    bool ok = false;
    std::string error;  // when not ok: the whole message, as the panel reports it
    std::int64_t status = 0;
    std::string content_type;
    std::string body;
};

std::string encode(const Request& request);
std::string encode(const Reply& reply);

// Nothing unless the bytes are exactly one well-formed message: a truncated one, one with bytes left
// over, or one with a text or a count over its cap is refused. A reply's body may be no larger than
// the cap its request gave.
std::optional<Request> decode_request(const std::string& bytes);
std::optional<Reply> decode_reply(const std::string& bytes, std::int64_t max_body_bytes);

// The largest encoded reply to a request with this body cap.
std::size_t max_reply_bytes(std::int64_t max_body_bytes);

// Writes all bytes to a socket or pipe, going on after partial writes and interruptions; a peer that
// has gone makes it return false, never raises SIGPIPE in the writer when fd is a socket.
bool write_all(int fd, const std::string& bytes);

// Reads until the end of the stream into `out`. Gives up at the deadline (none when deadline_ms is 0)
// or when more than `cap` bytes come.
enum class ReadEnd { complete, deadline, too_large, error };
ReadEnd read_to_end(int fd, std::int64_t deadline_ms, std::size_t cap, std::string& out);

}  // namespace fetch_wire
