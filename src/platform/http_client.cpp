#include "platform/http_client.h"

#include "platform/bounded_json.h"
#include "platform/failure.h"

#include "platform/fetch_wire.h"

#include <QTextCodec>
#include <QUrl>
#include <mutex>
#include <stdexcept>

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

extern char** environ;

namespace http_client {
namespace {

// How much longer than its own total time-out the helper may take before it is ended: the time to
// start it and to hand over a large body.
constexpr long helper_grace_ms = 5000;

// Unreserved characters stay; so do the few that the services expect unencoded in a query value.
QByteArray encode_query_part(const QString& part) { return QUrl::toPercentEncoding(part, ",:/@"); }

void check_header_part(const QByteArray& part)
{
    if (part.contains('\r') || part.contains('\n') || part.contains('\0'))
        throw Failure("HTTP client: a request header holds a line break");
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

QString helper_override;
std::mutex helper_override_mutex;

// The folder of the running program, symbolic links resolved.
std::string program_folder()
{
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    std::string folder(path, static_cast<std::size_t>(n));
    return folder.substr(0, folder.rfind('/'));
}

// The helper beside the program (the build folder, where the tests' and tools' folders link to it),
// else where the installation puts it relative to the program.
std::string helper_path(std::string& looked_in)
{
    {
        std::lock_guard<std::mutex> lock(helper_override_mutex);
        if (!helper_override.isEmpty())
            return helper_override.toStdString();
    }
    const std::string folder = program_folder();
    for (const std::string& candidate :
         {folder + "/vantor-fetch", folder + "/" VANTOR_FETCH_RELATIVE "/vantor-fetch"}) {
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        looked_in += (looked_in.empty() ? "" : ", ") + candidate;
    }
    return {};
}

QString describe_end(int status)
{
    if (WIFSIGNALED(status))
        return QStringLiteral("was ended by signal %1").arg(WTERMSIG(status));
    if (WIFEXITED(status))
        return QStringLiteral("exited with code %1").arg(WEXITSTATUS(status));
    return QStringLiteral("ended");
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    void reset()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// Starts the helper on one end of a socket pair, hands it the request and reads its reply; the
// helper is always waited for, so none is left behind.
fetch_wire::Reply run_helper(const fetch_wire::Request& request, const QString& address)
{
    const auto fail = [&address](const QString& kind, const QString& why) {
        return Failure(QStringLiteral("HTTP client: GET %1 %2: %3").arg(address, kind, why).toStdString());
    };
    std::string looked_in;
    const std::string helper = helper_path(looked_in);
    if (helper.empty())
        throw fail(QStringLiteral("failed"),
                   QStringLiteral("the fetch helper vantor-fetch is missing (looked for %1); reinstall the program")
                       .arg(QString::fromStdString(looked_in)));

    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        throw fail(QStringLiteral("failed"),
                   QStringLiteral("cannot make a socket for the fetch helper: %1").arg(qt_error_string(errno)));
    FileDescriptor ours(ends[0]);
    FileDescriptor theirs(ends[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, theirs.get(), 0);
    posix_spawn_file_actions_adddup2(&actions, theirs.get(), 1);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &pipe_signal);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    char* argv[] = {const_cast<char*>(helper.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, helper.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0)
        throw fail(QStringLiteral("failed"), QStringLiteral("cannot start the fetch helper %1: %2")
                                                 .arg(QString::fromStdString(helper), qt_error_string(spawned)));
    theirs.reset();

    std::string bytes;
    auto end = fetch_wire::ReadEnd::error;
    if (fetch_wire::write_all(ours.get(), fetch_wire::encode(request)) && ::shutdown(ours.get(), SHUT_WR) == 0) {
        const qint64 deadline_ms = request.total_timeout_ms > 0 ? request.total_timeout_ms + helper_grace_ms : 0;
        // Without a total time-out the helper's own low-speed limit ends a stalled transfer.
        end = fetch_wire::read_to_end(ours.get(), deadline_ms, fetch_wire::max_reply_bytes(request.max_body_bytes),
                                      bytes);
    }
    ours.reset();
    if (end != fetch_wire::ReadEnd::complete)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }

    if (end == fetch_wire::ReadEnd::deadline)
        throw fail(QStringLiteral("timed out"), QStringLiteral("the fetch helper gave no answer within %1 ms")
                                                    .arg(request.total_timeout_ms + helper_grace_ms));
    const auto reply =
        end == fetch_wire::ReadEnd::complete ? fetch_wire::decode_reply(bytes, request.max_body_bytes) : std::nullopt;
    if (!reply)
        throw fail(QStringLiteral("failed"),
                   bytes.empty()
                       ? QStringLiteral("the fetch helper %1 without an answer").arg(describe_end(status))
                       : QStringLiteral("the fetch helper's answer is garbled (it %1)").arg(describe_end(status)));
    return *reply;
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

void set_fetch_helper_for_tests(const QString& path)
{
    std::lock_guard<std::mutex> lock(helper_override_mutex);
    helper_override = path;
}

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

    fetch_wire::Request wire;
    wire.url = address.toStdString();
    for (const auto& [name, value] : request.headers) {
        check_header_part(name);
        check_header_part(value);
        wire.headers.emplace_back(name.toStdString(), value.toStdString());
    }
    wire.connect_timeout_ms = request.connect_timeout_ms;
    wire.total_timeout_ms = request.total_timeout_ms;
    wire.low_speed_time_s = request.low_speed_time_s;
    wire.max_body_bytes = request.max_body_bytes;

    const fetch_wire::Reply reply = run_helper(wire, address);
    if (!reply.ok)
        throw Failure(reply.error);
    Response response;
    response.status = static_cast<long>(reply.status);
    response.content_type = QByteArray::fromStdString(reply.content_type);
    response.body = QByteArray::fromStdString(reply.body);
    return response;
}

}  // namespace http_client
