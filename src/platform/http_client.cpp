#include "platform/http_client.h"

#include "platform/bounded_json.h"
#include "platform/failure.h"

#include "platform/fetch_wire.h"

#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QTextCodec>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <atomic>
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
    // A CR or LF would let a value begin a header line of its own, and a NUL would cut it short
    // wherever it is handled as a C string.
    if (part.contains('\r') || part.contains('\n') || part.contains('\0'))
        throw Failure("HTTP client: a request header holds a line break");
}

QByteArray declared_charset(const QByteArray& content_type)
{
    // The first charset parameter wins. For `text/html; charset="ISO-8859-1"` the second piece is
    // trimmed, its 8 characters `charset=` are dropped and the quotes removed, which leaves
    // ISO-8859-1.
    for (const QByteArray& raw : content_type.split(';')) {
        const QByteArray param = raw.trimmed();
        if (!param.toLower().startsWith("charset="))
            continue;
        QByteArray value = param.mid(8).trimmed();
        // A lone quote both starts and ends the value, so the size check keeps it from being taken
        // for a quoted pair.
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
    // codecForName gives null for a name Qt does not know, so a missing and an unknown charset
    // both end in UTF-8 and callers need no null check.
    return codec ? codec : QTextCodec::codecForName("UTF-8");
}

// The folder of the running program, symbolic links resolved.
std::string program_folder()
{
    char path[PATH_MAX];
    // readlink adds no terminating zero, so the string below is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    std::string folder(path, static_cast<std::size_t>(n));
    return folder.substr(0, folder.rfind('/'));
}

// The request's own helper when it names one; else the helper beside the program (the build folder,
// where the tests' and tools' folders link to it), else where the installation puts it relative to the
// program.
std::string helper_path(const QString& own, std::string& looked_in)
{
    if (!own.isEmpty())
        return QFile::encodeName(own).toStdString();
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

// Sole owner of one descriptor, closed on destruction; -1 means it holds none. Moving leaves the
// source at -1, so a descriptor is not closed twice, which could hit an unrelated file that has
// since been given the same number.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other) {
            reset();
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Gives up ownership without closing: whoever took the number from get() must close it.
    void release() { fd_ = -1; }
    void reset()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

Failure failure_of(const QString& address, const QString& kind, const QString& why)
{
    // The three texts go into one arg() call because it replaces all markers in a single pass.
    // Chained calls would take a percent-encoded piece of the address, such as %20, for a marker.
    return Failure(QStringLiteral("HTTP client: GET %1 %2: %3").arg(address, kind, why).toStdString());
}

// How long the panel waits for the helper's answer; 0 when the request has no total time-out, and the
// helper's own low-speed limit ends a stalled transfer.
qint64 helper_deadline_ms(const fetch_wire::Request& request)
{
    // With the default total time-out of 15000 ms the wait is 20000 ms, so the helper's own
    // time-out normally comes first and its message is the one reported.
    return request.total_timeout_ms > 0 ? request.total_timeout_ms + helper_grace_ms : 0;
}

// A helper started on one end of a socket pair; `ours` is the other end.
struct StartedHelper {
    // Plain numbers without an owner: the caller must close `ours` and wait for `pid`, or a
    // descriptor and a zombie process stay behind.
    pid_t pid = 0;
    int ours = -1;
};

StartedHelper start_helper(const QString& address, const QString& own_helper)
{
    std::string looked_in;
    const std::string helper = helper_path(own_helper, looked_in);
    if (helper.empty())
        throw failure_of(
            address, QStringLiteral("failed"),
            QStringLiteral("the fetch helper vantor-fetch is missing (looked for %1); reinstall the program")
                .arg(QString::fromStdString(looked_in)));

    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        throw failure_of(address, QStringLiteral("failed"),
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
        throw failure_of(address, QStringLiteral("failed"),
                         QStringLiteral("cannot start the fetch helper %1: %2")
                             .arg(QString::fromStdString(helper), qt_error_string(spawned)));
    StartedHelper started;
    started.pid = pid;
    started.ours = ours.get();
    ours.release();
    return started;
}

void wait_for(pid_t pid, int& status)
{
    // A signal handled during the wait interrupts waitpid with EINTR; without the retry the helper
    // could be left unreaped.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// The helper's reply once it has ended, or the failure that tells how it failed the request.
fetch_wire::Reply reply_or_failure(const fetch_wire::Request& request, const QString& address, fetch_wire::ReadEnd end,
                                   const std::string& bytes, int status)
{
    // Checked first: a helper killed at the deadline may have sent part of a reply, which would
    // otherwise be reported as garbled.
    if (end == fetch_wire::ReadEnd::deadline)
        throw failure_of(
            address, QStringLiteral("timed out"),
            QStringLiteral("the fetch helper gave no answer within %1 ms").arg(helper_deadline_ms(request)));
    // Bytes are decoded only after a clean end of file; a reply cut off by an error or by the size
    // cap is not looked at.
    const auto reply =
        end == fetch_wire::ReadEnd::complete ? fetch_wire::decode_reply(bytes, request.max_body_bytes) : std::nullopt;
    if (!reply)
        throw failure_of(
            address, QStringLiteral("failed"),
            bytes.empty() ? QStringLiteral("the fetch helper %1 without an answer").arg(describe_end(status))
                          : QStringLiteral("the fetch helper's answer is garbled (it %1)").arg(describe_end(status)));
    return *reply;
}

// Starts the helper, hands it the request and reads its reply; the helper is always waited for, so
// none is left behind.
fetch_wire::Reply run_helper(const fetch_wire::Request& request, const QString& address, const QString& own_helper)
{
    const StartedHelper helper = start_helper(address, own_helper);
    FileDescriptor ours(helper.ours);

    std::string bytes;
    auto end = fetch_wire::ReadEnd::error;
    if (fetch_wire::write_all(ours.get(), fetch_wire::encode(request)) && ::shutdown(ours.get(), SHUT_WR) == 0) {
        end = fetch_wire::read_to_end(ours.get(), helper_deadline_ms(request),
                                      fetch_wire::max_reply_bytes(request.max_body_bytes), bytes);
    }
    ours.reset();
    if (end != fetch_wire::ReadEnd::complete)
        ::kill(helper.pid, SIGKILL);
    int status = 0;
    wait_for(helper.pid, status);
    return reply_or_failure(request, address, end, bytes, status);
}

// The request as the helper takes it; throws Failure for a request the client does not send.
fetch_wire::Request wire_request(const Request& request, const QString& address)
{
    // The check is on the bare url, before the query is added, so a base address left empty is
    // refused here and no helper is started for it.
    if (request.url.isEmpty() || !is_web_address(QUrl(request.url, QUrl::StrictMode)))
        throw Failure(QStringLiteral(
                          "HTTP client: \"%1\" is not an absolute http(s) address (is its base address setting empty?)")
                          .arg(address)
                          .toStdString());
    // At least one of the two limits must be set, since helper_deadline_ms gives no deadline
    // without a total time-out and a stalled transfer could then last forever.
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
    return wire;
}

Response response_of(const fetch_wire::Reply& reply)
{
    // The helper ran properly but the request failed; its own text becomes the failure's message.
    // An HTTP error status does not come this way, it is returned as a Response.
    if (!reply.ok)
        throw Failure(reply.error);
    Response response;
    response.status = static_cast<long>(reply.status);
    response.content_type = QByteArray::fromStdString(reply.content_type);
    response.body = QByteArray::fromStdString(reply.body);
    return response;
}

}  // namespace

QString Response::text() const { return codec_for(content_type)->toUnicode(body); }

nlohmann::ordered_json Response::json() const
{
    // JSON is UTF-8 on the wire; a body declared in another charset is converted first.
    QTextCodec* codec = codec_for(content_type);
    // A UTF-8 body is parsed in place, which saves a large one from being copied through UTF-16
    // and back.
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

bool is_web_address(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

Response get(const Request& request)
{
    const QString address = full_url(request);
    const fetch_wire::Request wire = wire_request(request, address);
    return response_of(run_helper(wire, address, request.fetch_helper));
}

// ---- Requests alongside the event loop ----

Result Result::of(Response response)
{
    Result result;
    result.response_ = std::move(response);
    return result;
}

Result Result::failed(std::exception_ptr failure)
{
    Result result;
    result.failure_ = std::move(failure);
    return result;
}

const Response& Result::value() const
{
    // Rethrowing the stored exception keeps its original type, so callers can catch the same
    // classes as around get().
    if (failure_)
        std::rethrow_exception(failure_);
    return response_;
}

QString Result::error() const
{
    if (!failure_)
        return {};
    try {
        std::rethrow_exception(failure_);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

// The helper of one request, driven by the event loop: the request is written and the reply read as the
// socket allows, and the helper is waited for once it has closed its end. Nothing here blocks but the
// wait for a helper just killed, which ends at once.
struct Fetch::State {
    Fetch* owner = nullptr;
    Done done;
    QString address;
    fetch_wire::Request wire;
    pid_t pid = 0;  // 0 once waited for
    int status = 0;
    FileDescriptor socket;
    std::unique_ptr<QSocketNotifier> readable;
    std::unique_ptr<QSocketNotifier> writable;
    std::string to_write;
    std::size_t written = 0;
    std::string bytes;
    std::size_t cap = 0;
    fetch_wire::ReadEnd end = fetch_wire::ReadEnd::error;
    bool ended = false;  // the socket is done with, the helper may still be exiting
    QTimer deadline;
    QTimer exit_poll;

    void write_some()
    {
        while (written < to_write.size()) {
            // The socket itself is in blocking mode, so MSG_DONTWAIT is what keeps the event loop
            // from stalling. MSG_NOSIGNAL turns a helper that has gone away into an EPIPE error; a
            // SIGPIPE would by default end the whole program.
            const ssize_t n =
                ::send(socket.get(), to_write.data() + written, to_write.size() - written, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                writable->setEnabled(true);
                return;
            }
            if (n <= 0) {
                end_socket(fetch_wire::ReadEnd::error);
                return;
            }
            written += static_cast<std::size_t>(n);
        }
        // A socket with room in its buffer stays writable, so a notifier left enabled would fire
        // again and again with nothing to send.
        writable->setEnabled(false);
        if (::shutdown(socket.get(), SHUT_WR) != 0)
            end_socket(fetch_wire::ReadEnd::error);
    }

    // Reads what the socket holds, up to a quarter of a mebibyte a turn: a large answer that keeps
    // arriving while it is read is taken over several turns of the event loop, which meanwhile
    // paints, slides and answers clicks.
    void read_some()
    {
        constexpr std::size_t per_turn = 256 * 1024;
        char chunk[64 * 1024];
        for (std::size_t taken = 0; taken < per_turn;) {
            const ssize_t n = ::recv(socket.get(), chunk, sizeof chunk, MSG_DONTWAIT);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            if (n < 0) {
                end_socket(fetch_wire::ReadEnd::error);
                return;
            }
            if (n == 0) {
                end_socket(fetch_wire::ReadEnd::complete);
                return;
            }
            if (bytes.size() + static_cast<std::size_t>(n) > cap) {
                end_socket(fetch_wire::ReadEnd::too_large);
                return;
            }
            bytes.append(chunk, static_cast<std::size_t>(n));
            taken += static_cast<std::size_t>(n);
        }
    }

    // The exchange is over: a helper that failed it is ended; one that answered is given until the
    // deadline to exit by itself.
    void end_socket(fetch_wire::ReadEnd how)
    {
        // Only the first end counts: later calls must not change the outcome or deliver again.
        if (ended)
            return;
        ended = true;
        end = how;
        close_socket();
        if (how != fetch_wire::ReadEnd::complete) {
            kill_helper();
            finish();
            return;
        }
        // A helper that has answered but does not exit is ended after a grace.
        if (!deadline.isActive())
            deadline.start(static_cast<int>(helper_grace_ms));
        poll_exit();
    }

    void poll_exit()
    {
        int child_status = 0;
        pid_t reaped = 0;
        do
            reaped = ::waitpid(pid, &child_status, WNOHANG);
        while (reaped < 0 && errno == EINTR);
        // Zero means that the helper is still running; exit_poll then calls this method again, so
        // the event loop goes on meanwhile.
        if (reaped == 0) {
            // Between closing its socket and exiting: a few milliseconds at most.
            exit_poll.start();
            return;
        }
        if (reaped == pid)
            status = child_status;
        // Forgotten once reaped, since the system may give the number to another process, which
        // kill_helper would then hit.
        pid = 0;
        finish();
    }

    void on_deadline()
    {
        // If the socket had already ended, `end` stays as it was: a complete reply is still
        // delivered, and only the lingering helper is killed.
        if (!ended) {
            ended = true;
            end = fetch_wire::ReadEnd::deadline;
            close_socket();
        }
        exit_poll.stop();
        kill_helper();
        finish();
    }

    // The notifiers may be the ones whose signal is being handled: they go once it has been.
    void close_socket()
    {
        for (std::unique_ptr<QSocketNotifier>* notifier : {&readable, &writable}) {
            if (*notifier) {
                (*notifier)->setEnabled(false);
                notifier->release()->deleteLater();
            }
        }
        // Closed after the notifiers are disabled, so that none watches a descriptor number that
        // may soon belong to something else.
        socket.reset();
    }

    void kill_helper()
    {
        // Besides skipping a helper already reaped, this keeps kill() from getting 0, which would
        // signal the program's whole process group.
        if (pid <= 0)
            return;
        ::kill(pid, SIGKILL);
        wait_for(pid, status);
        pid = 0;
    }

    void finish()
    {
        deadline.stop();
        exit_poll.stop();
        Result result;
        try {
            result = Result::of(response_of(reply_or_failure(wire, address, end, bytes, status)));
        } catch (...) {
            result = Result::failed(std::current_exception());
        }
        // Must stay the last step here and in the callers: the callback may delete the Fetch, and
        // this State with it.
        owner->deliver(result);
    }
};

namespace {
std::atomic_int in_flight{0};
}  // namespace

int requests_in_flight() { return in_flight; }

Fetch::Fetch(QObject* parent) : QObject(parent), state_(std::make_unique<State>())
{
    state_->owner = this;
    ++in_flight;
}

Fetch::~Fetch()
{
    // A callback still set means that deliver() has not run, so the request is uncounted here.
    // Otherwise deliver() does it, even when the Fetch is deleted from within its callback.
    if (state_->done)
        --in_flight;
    state_->close_socket();
    state_->kill_helper();
}

void Fetch::deliver(const Result& result)
{
    if (!state_->done)
        return;
    // The callback is moved to the stack and the member cleared before the call. It thus outlives
    // a Fetch deleted inside it, and a second deliver() finds nothing to call. The explicit null
    // is needed because a moved-from std::function has no specified content.
    const Done done = std::move(state_->done);
    state_->done = nullptr;
    QPointer<Fetch> self(this);
    done(result);
    // Counted down after the callback has returned, and through a global, because the members may
    // be gone by now.
    --in_flight;
    if (self)
        deleteLater();
}

Fetch* start(const Request& request, QObject* owner, Done done)
{
    auto* fetch = new Fetch(owner);
    Fetch::State& state = *fetch->state_;
    state.done = done ? std::move(done) : [](const Result&) {};
    state.address = full_url(request);
    try {
        state.wire = wire_request(request, state.address);
        const StartedHelper helper = start_helper(state.address, request.fetch_helper);
        state.pid = helper.pid;
        state.socket = FileDescriptor(helper.ours);
    } catch (...) {
        // Told from the event loop all the same: a caller never sees its callback run inside start().
        const Result failed = Result::failed(std::current_exception());
        QTimer::singleShot(0, fetch, [fetch, failed] { fetch->deliver(failed); });
        return fetch;
    }
    state.to_write = fetch_wire::encode(state.wire);
    state.cap = fetch_wire::max_reply_bytes(state.wire.max_body_bytes);
    state.readable = std::make_unique<QSocketNotifier>(state.socket.get(), QSocketNotifier::Read);
    QObject::connect(state.readable.get(), &QSocketNotifier::activated, fetch, [&state] { state.read_some(); });
    // The request is written once the event loop runs, like everything else here.
    state.writable = std::make_unique<QSocketNotifier>(state.socket.get(), QSocketNotifier::Write);
    QObject::connect(state.writable.get(), &QSocketNotifier::activated, fetch, [&state] { state.write_some(); });
    state.exit_poll.setSingleShot(true);
    state.exit_poll.setInterval(5);
    QObject::connect(&state.exit_poll, &QTimer::timeout, fetch, [&state] { state.poll_exit(); });
    if (const qint64 wait_ms = helper_deadline_ms(state.wire); wait_ms > 0) {
        state.deadline.setSingleShot(true);
        state.deadline.setTimerType(Qt::PreciseTimer);
        QObject::connect(&state.deadline, &QTimer::timeout, fetch, [&state] { state.on_deadline(); });
        state.deadline.start(static_cast<int>(std::min<qint64>(wait_ms, INT_MAX)));
    }
    return fetch;
}

}  // namespace http_client
