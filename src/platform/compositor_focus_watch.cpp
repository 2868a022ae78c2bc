#include "platform/compositor_focus_watch.h"

#include <sys/socket.h>
#include <unistd.h>
#include <QSocketNotifier>
#include <QtEndian>
#include <cerrno>
#include <nlohmann/json.hpp>

#include "platform/own_socket.h"

namespace {

// sway's IPC (i3's): "i3-ipc", the payload's length and the message type, both 32-bit in the host's
// byte order, then the payload (JSON). Events have the type's highest bit set.
constexpr char magic[] = "i3-ipc";
constexpr int magic_bytes = 6;
constexpr int header_bytes = magic_bytes + 8;
constexpr quint32 get_workspaces_type = 1;
constexpr quint32 subscribe_type = 2;
// Workspace events come when a workspace is made, shown or moves to another output (sway 1.7 has no
// output events).
constexpr quint32 workspace_event_type = 0x80000000u;
constexpr quint32 window_event_type = 0x80000003u;

// The visible workspaces' rectangles in a GET_WORKSPACES answer; none for anything of another shape.
QList<QRect> visible_rects(const nlohmann::json& answer)
{
    QList<QRect> rects;
    if (!answer.is_array())
        return rects;
    for (const auto& workspace : answer) {
        if (!workspace.is_object() || workspace.value("visible", nlohmann::json()) != true)
            continue;
        const auto rect = workspace.find("rect");
        if (rect == workspace.end() || !rect->is_object())
            continue;
        const auto number = [&rect](const char* key, int* out) {
            const auto v = rect->find(key);
            if (v == rect->end() || !v->is_number_integer())
                return false;
            const auto n = v->get<long long>();
            if (n < -100000 || n > 100000)
                return false;
            *out = int(n);
            return true;
        };
        int x = 0, y = 0, w = 0, h = 0;
        if (number("x", &x) && number("y", &y) && number("width", &w) && number("height", &h) && w > 0 && h > 0)
            rects << QRect(x, y, w, h);
    }
    return rects;
}

QByteArray message(quint32 type, const QByteArray& payload)
{
    QByteArray out(magic, magic_bytes);
    const quint32 length = quint32(payload.size());
    out.append(reinterpret_cast<const char*>(&length), 4);
    out.append(reinterpret_cast<const char*>(&type), 4);
    return out + payload;
}

}  // namespace

QString CompositorFocusWatch::sway_socket() { return qEnvironmentVariable("SWAYSOCK"); }

CompositorFocusWatch::CompositorFocusWatch(const QString& socket_path, QObject* parent)
    : QObject(parent), socket_path_(socket_path)
{
}

CompositorFocusWatch::~CompositorFocusWatch()
{
    readable_.reset();
    if (fd_ >= 0)
        ::close(fd_);
}

bool CompositorFocusWatch::start(QString* why)
{
    if (socket_path_.isEmpty()) {
        *why = QStringLiteral("没有合成器的IPC套接字");
        return false;
    }
    fd_ = own_socket::connect_to(socket_path_, why);
    if (fd_ < 0)
        return false;
    // A few dozen bytes into a fresh local socket: they go at once, whole.
    const QByteArray subscribe = message(subscribe_type, QByteArrayLiteral("[\"window\", \"workspace\"]")) +
                                 message(get_workspaces_type, QByteArray());
    if (::send(fd_, subscribe.constData(), std::size_t(subscribe.size()), MSG_NOSIGNAL) != subscribe.size()) {
        *why = qt_error_string(errno);
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    readable_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(readable_.get(), &QSocketNotifier::activated, this, &CompositorFocusWatch::read_available);
    return true;
}

void CompositorFocusWatch::read_available()
{
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n > 0) {
            pending_.append(buffer, int(n));
            take_messages();
            if (fd_ < 0)
                return;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        stop(n == 0 ? QStringLiteral("合成器关闭了IPC连接") : qt_error_string(errno));
        return;
    }
}

void CompositorFocusWatch::take_messages()
{
    while (pending_.size() >= header_bytes) {
        if (!pending_.startsWith(QByteArray(magic, magic_bytes))) {
            stop(QStringLiteral("合成器的IPC消息格式不对"));
            return;
        }
        const quint32 length = qFromUnaligned<quint32>(pending_.constData() + magic_bytes);
        const quint32 type = qFromUnaligned<quint32>(pending_.constData() + magic_bytes + 4);
        if (length > quint32(max_message_bytes)) {
            stop(QStringLiteral("合成器的IPC消息过长(%1字节)").arg(length));
            return;
        }
        if (pending_.size() < header_bytes + int(length))
            return;
        if (type == subscribe_type && pending_.mid(header_bytes, int(length)).contains("false")) {
            stop(QStringLiteral("合成器拒绝了窗口事件的订阅"));
            return;
        }
        if (type == get_workspaces_type) {
            const auto answer = nlohmann::json::parse(pending_.constData() + header_bytes,
                                                      pending_.constData() + header_bytes + length, nullptr, false);
            emit free_areas(visible_rects(answer));
        } else if (type == workspace_event_type) {
            ask_free_areas();
        } else if (type == window_event_type) {
            const auto event = nlohmann::json::parse(pending_.constData() + header_bytes,
                                                     pending_.constData() + header_bytes + length, nullptr, false);
            if (event.is_object() && event.value("change", nlohmann::json()) == "focus")
                emit focus_moved();
        }
        pending_.remove(0, header_bytes + int(length));
    }
}

void CompositorFocusWatch::ask_free_areas()
{
    if (fd_ < 0)
        return;
    const QByteArray ask = message(get_workspaces_type, QByteArray());
    if (::send(fd_, ask.constData(), std::size_t(ask.size()), MSG_NOSIGNAL | MSG_DONTWAIT) != ask.size())
        stop(qt_error_string(errno));
}

void CompositorFocusWatch::stop(const QString& why)
{
    readable_.reset();
    ::close(fd_);
    fd_ = -1;
    pending_.clear();
    emit ended(why);
}
