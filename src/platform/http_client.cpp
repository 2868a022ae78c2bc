#include "platform/http_client.h"

#include "platform/bounded_json.h"
#include "platform/failure.h"

#include <curl/curl.h>

#include <QTextCodec>
#include <QUrl>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace http_client {
namespace {

constexpr long max_redirects = 5;

void global_init_once()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const CURLcode rc = curl_global_init(CURL_GLOBAL_DEFAULT);
        if (rc != CURLE_OK)
            throw Failure(std::string("HTTP client: cannot initialise libcurl: ") + curl_easy_strerror(rc));
    });
}

// Unreserved characters stay; so do the few that the services expect unencoded in a query value.
QByteArray encode_query_part(const QString& part) { return QUrl::toPercentEncoding(part, ",:/@"); }

void check_header_part(const QByteArray& part)
{
    if (part.contains('\r') || part.contains('\n') || part.contains('\0'))
        throw Failure("HTTP client: a request header holds a line break");
}

struct Transfer {
    QByteArray body;
    qint64 max_body_bytes = 0;
    bool over_cap = false;
};

size_t write_body(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (transfer->body.size() + static_cast<qint64>(bytes) > transfer->max_body_bytes) {
        transfer->over_cap = true;
        return 0;  // makes libcurl stop with CURLE_WRITE_ERROR
    }
    transfer->body.append(data, static_cast<int>(bytes));
    return bytes;
}

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

template <typename T>
void set_option(CURL* handle, CURLoption option, T value)
{
    const CURLcode rc = curl_easy_setopt(handle, option, value);
    if (rc != CURLE_OK)
        throw Failure(std::string("HTTP client: cannot set a transfer option: ") + curl_easy_strerror(rc));
}

QByteArray declared_charset(const QByteArray& content_type)
{
    for (const QByteArray& raw : content_type.split(';')) {
        const QByteArray param = raw.trimmed();
        if (!param.toLower().startsWith("charset="))
            continue;
        QByteArray value = param.mid(8).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

QTextCodec* codec_for(const QByteArray& content_type)
{
    const QByteArray charset = declared_charset(content_type);
    QTextCodec* codec = charset.isEmpty() ? nullptr : QTextCodec::codecForName(charset);
    return codec ? codec : QTextCodec::codecForName("UTF-8");
}

}  // namespace

QString Response::text() const { return codec_for(content_type)->toUnicode(body); }

nlohmann::ordered_json Response::json() const
{
    // JSON is UTF-8 on the wire; a body declared in another charset is converted first.
    QTextCodec* codec = codec_for(content_type);
    const QByteArray utf8 = codec->mibEnum() == 106 ? body : codec->toUnicode(body).toUtf8();
    try {
        return bounded_json::parse(utf8.constBegin(), utf8.constEnd());
    } catch (const nlohmann::json::exception& e) {
        throw Failure(std::string("response is not valid JSON: ") + e.what());
    } catch (const bounded_json::TooDeep& e) {
        throw Failure(std::string("response refused: ") + e.what());
    }
}

QString full_url(const Request& request)
{
    if (request.query.isEmpty())
        return request.url;
    QByteArray query;
    for (const auto& [key, value] : request.query) {
        if (!query.isEmpty())
            query += '&';
        query += encode_query_part(key) + '=' + encode_query_part(value);
    }
    const QChar separator = request.url.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
    return request.url + separator + QString::fromLatin1(query);
}

namespace {
std::function<void(const Request&)>& observer()
{
    static std::function<void(const Request&)> o;
    return o;
}
}  // namespace

void set_request_observer_for_tests(std::function<void(const Request&)> o) { observer() = std::move(o); }

bool is_web_address(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

Response get(const Request& request)
{
    if (observer())
        observer()(request);
    const QString address = full_url(request);
    if (request.url.isEmpty() || !is_web_address(QUrl(request.url, QUrl::StrictMode)))
        throw Failure(QStringLiteral(
                          "HTTP client: \"%1\" is not an absolute http(s) address (is its base address setting empty?)")
                          .arg(address)
                          .toStdString());
    if (request.total_timeout_ms <= 0 && request.low_speed_time_s <= 0)
        throw Failure("HTTP client: a request needs a total time-out or a low-speed time-out");
    if (request.connect_timeout_ms <= 0 || request.max_body_bytes <= 0)
        throw Failure("HTTP client: a request needs a connect time-out and a body size cap");

    global_init_once();
    std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
    if (!handle)
        throw Failure("HTTP client: cannot create a transfer");
    CURL* h = handle.get();

    std::unique_ptr<curl_slist, ListDeleter> headers;
    for (const auto& [name, value] : request.headers) {
        check_header_part(name);
        check_header_part(value);
        // "Name;" is libcurl's way to send a header with an empty value ("Name:" would remove it).
        const QByteArray line = value.isEmpty() ? name + ';' : name + ": " + value;
        curl_slist* appended = curl_slist_append(headers.get(), line.constData());
        if (!appended)
            throw Failure("HTTP client: out of memory for request headers");
        headers.release();
        headers.reset(appended);
    }

    const QByteArray url_bytes = address.toUtf8();
    Transfer transfer;
    transfer.max_body_bytes = request.max_body_bytes;
    char error_text[CURL_ERROR_SIZE] = {};

    set_option(h, CURLOPT_URL, url_bytes.constData());
    set_option(h, CURLOPT_HTTPGET, 1L);
    set_option(h, CURLOPT_NOSIGNAL, 1L);
    set_option(h, CURLOPT_PROTOCOLS_STR, "http,https");
    set_option(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set_option(h, CURLOPT_FOLLOWLOCATION, 1L);
    set_option(h, CURLOPT_MAXREDIRS, max_redirects);
    set_option(h, CURLOPT_SSL_VERIFYPEER, 1L);
    set_option(h, CURLOPT_SSL_VERIFYHOST, 2L);
    set_option(h, CURLOPT_ACCEPT_ENCODING, "");  // every encoding libcurl can decode; the cap counts decoded bytes
    set_option(h, CURLOPT_CONNECTTIMEOUT_MS, request.connect_timeout_ms);
    set_option(h, CURLOPT_TIMEOUT_MS, request.total_timeout_ms > 0 ? request.total_timeout_ms : 0L);
    if (request.low_speed_time_s > 0) {
        set_option(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        set_option(h, CURLOPT_LOW_SPEED_TIME, request.low_speed_time_s);
    }
    set_option(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_body_bytes));
    set_option(h, CURLOPT_HTTPHEADER, headers.get());
    set_option(h, CURLOPT_WRITEFUNCTION, &write_body);
    set_option(h, CURLOPT_WRITEDATA, static_cast<void*>(&transfer));
    set_option(h, CURLOPT_ERRORBUFFER, error_text);

    const CURLcode rc = curl_easy_perform(h);
    if (transfer.over_cap || rc == CURLE_FILESIZE_EXCEEDED)
        throw Failure(QStringLiteral("HTTP client: GET %1: the response body is larger than %2 bytes")
                          .arg(address)
                          .arg(request.max_body_bytes)
                          .toStdString());
    if (rc != CURLE_OK) {
        const QString detail = QString::fromUtf8(error_text[0] ? error_text : curl_easy_strerror(rc));
        const QString kind = rc == CURLE_OPERATION_TIMEDOUT ? QStringLiteral("timed out") : QStringLiteral("failed");
        throw Failure(QStringLiteral("HTTP client: GET %1 %2: %3").arg(address, kind, detail.trimmed()).toStdString());
    }

    Response response;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
    char* content_type = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &content_type) == CURLE_OK && content_type)
        response.content_type = QByteArray(content_type);
    response.body = std::move(transfer.body);
    return response;
}

}  // namespace http_client
