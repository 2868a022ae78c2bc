// The program vantor-fetch: makes one HTTP GET for the panel with libcurl and exits. The panel starts it
// for each request (http_client.h says why); the request comes on standard input and the reply goes to
// standard output, both in the form of fetch_wire.h. It prints nothing else: every failure is a reply.
#include <curl/curl.h>
#include <sys/prctl.h>

#include <csignal>
#include <memory>
#include <string>

#include "platform/fetch_wire.h"

namespace {

constexpr long max_redirects = 5;

struct Transfer {
    std::string body;
    std::size_t max_body_bytes = 0;
    bool over_cap = false;
};

size_t write_body(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (transfer->body.size() + bytes > transfer->max_body_bytes) {
        transfer->over_cap = true;
        return 0;  // makes libcurl stop with CURLE_WRITE_ERROR
    }
    transfer->body.append(data, bytes);
    return bytes;
}

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

struct Refused {
    std::string message;
};

template <typename T>
void set_option(CURL* handle, CURLoption option, T value)
{
    const CURLcode rc = curl_easy_setopt(handle, option, value);
    if (rc != CURLE_OK)
        throw Refused{std::string("HTTP client: cannot set a transfer option: ") + curl_easy_strerror(rc)};
}

bool holds_line_break(const std::string& part)
{
    return part.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

std::string trimmed(std::string text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

fetch_wire::Reply perform(const fetch_wire::Request& request)
{
    const std::string& address = request.url;
    if (request.connect_timeout_ms <= 0 || request.max_body_bytes <= 0 ||
        (request.total_timeout_ms <= 0 && request.low_speed_time_s <= 0))
        throw Refused{
            "HTTP client: a request needs a connect time-out, a body size cap and a total or low-speed time-out"};

    const CURLcode init = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (init != CURLE_OK)
        throw Refused{std::string("HTTP client: cannot initialise libcurl: ") + curl_easy_strerror(init)};
    std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
    if (!handle)
        throw Refused{"HTTP client: cannot create a transfer"};
    CURL* h = handle.get();

    std::unique_ptr<curl_slist, ListDeleter> headers;
    for (const auto& [name, value] : request.headers) {
        if (holds_line_break(name) || holds_line_break(value))
            throw Refused{"HTTP client: a request header holds a line break"};
        // "Name;" is libcurl's way to send a header with an empty value ("Name:" would remove it).
        const std::string line = value.empty() ? name + ';' : name + ": " + value;
        curl_slist* appended = curl_slist_append(headers.get(), line.c_str());
        if (!appended)
            throw Refused{"HTTP client: out of memory for request headers"};
        headers.release();
        headers.reset(appended);
    }

    Transfer transfer;
    transfer.max_body_bytes = static_cast<std::size_t>(request.max_body_bytes);
    char error_text[CURL_ERROR_SIZE] = {};

    set_option(h, CURLOPT_URL, address.c_str());
    set_option(h, CURLOPT_HTTPGET, 1L);
    set_option(h, CURLOPT_NOSIGNAL, 1L);
    set_option(h, CURLOPT_PROTOCOLS_STR, "http,https");
    set_option(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set_option(h, CURLOPT_FOLLOWLOCATION, 1L);
    set_option(h, CURLOPT_MAXREDIRS, max_redirects);
    set_option(h, CURLOPT_SSL_VERIFYPEER, 1L);
    set_option(h, CURLOPT_SSL_VERIFYHOST, 2L);
    set_option(h, CURLOPT_ACCEPT_ENCODING, "");  // every encoding libcurl can decode; the cap counts decoded bytes
    set_option(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout_ms));
    set_option(h, CURLOPT_TIMEOUT_MS, request.total_timeout_ms > 0 ? static_cast<long>(request.total_timeout_ms) : 0L);
    if (request.low_speed_time_s > 0) {
        set_option(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        set_option(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.low_speed_time_s));
    }
    set_option(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_body_bytes));
    set_option(h, CURLOPT_HTTPHEADER, headers.get());
    set_option(h, CURLOPT_WRITEFUNCTION, &write_body);
    set_option(h, CURLOPT_WRITEDATA, static_cast<void*>(&transfer));
    set_option(h, CURLOPT_ERRORBUFFER, error_text);

    const CURLcode rc = curl_easy_perform(h);
    if (transfer.over_cap || rc == CURLE_FILESIZE_EXCEEDED)
        throw Refused{"HTTP client: GET " + address + ": the response body is larger than " +
                      std::to_string(request.max_body_bytes) + " bytes"};
    if (rc != CURLE_OK) {
        const std::string detail = trimmed(error_text[0] ? error_text : curl_easy_strerror(rc));
        const char* kind = rc == CURLE_OPERATION_TIMEDOUT ? "timed out" : "failed";
        throw Refused{"HTTP client: GET " + address + " " + kind + ": " + detail};
    }

    fetch_wire::Reply reply;
    reply.ok = true;
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    reply.status = status;
    char* content_type = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &content_type) == CURLE_OK && content_type)
        reply.content_type = std::string(content_type).substr(0, fetch_wire::max_text_bytes);
    reply.body = std::move(transfer.body);
    return reply;
}

fetch_wire::Reply refusal(std::string message)
{
    fetch_wire::Reply reply;
    reply.error = std::move(message);
    if (reply.error.size() > fetch_wire::max_text_bytes)
        reply.error.resize(fetch_wire::max_text_bytes);
    return reply;
}

}  // namespace

int main()
{
    // Ends with the panel: a helper left behind would finish its transfer for no one.
    prctl(PR_SET_PDEATHSIG, SIGKILL);

    std::string bytes;
    if (fetch_wire::read_to_end(0, 0, fetch_wire::max_request_bytes, bytes) != fetch_wire::ReadEnd::complete)
        return fetch_wire::write_all(1, encode(refusal("fetch helper: cannot read the request"))) ? 2 : 3;
    const auto request = fetch_wire::decode_request(bytes);
    if (!request)
        return fetch_wire::write_all(1, encode(refusal("fetch helper: the request is malformed"))) ? 2 : 3;

    fetch_wire::Reply reply;
    try {
        reply = perform(*request);
    } catch (const Refused& refused) {
        reply = refusal(refused.message);
    } catch (const std::bad_alloc&) {
        reply = refusal("HTTP client: GET " + request->url + " failed: out of memory");
    }
    const bool written = fetch_wire::write_all(1, encode(reply));
    curl_global_cleanup();
    return written ? 0 : 3;
}
