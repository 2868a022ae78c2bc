/*
 * Claims a per-user X selection as a single-instance lock and carries requests from later starts
 * to the process that holds it. claim opens an X connection of its own, then either sends the
 * request to the window that already owns the selection or takes the selection with a hidden
 * window. In the owning process, read_events turns arriving ClientMessages into signals. The
 * connection kept in x_ is what holds the lock, so it stays open until the destructor.
 */
#include "platform/display_lock.h"

#include <unistd.h>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <iterator>
#include <vector>

#include <X11/Xlib.h>

namespace {

const char request_type[] = "_VANTOR_DESKTOP_TOOL_REQUEST";

// The position in this table is the number sent between processes, so reordering it changes the
// meaning of a request: hide travels as 3.
constexpr SingleInstance::Request requests[] = {SingleInstance::Request::activate, SingleInstance::Request::toggle,
                                                SingleInstance::Request::show, SingleInstance::Request::hide};

long code_of(SingleInstance::Request request)
{
    // A request missing from the table falls through to 0, which the receiver reads as activate.
    for (long i = 0; i < long(std::size(requests)); ++i) {
        if (requests[i] == request)
            return i;
    }
    return 0;
}

// An owner window that is gone by the time the request is sent is no error worth ending for.
int ignore_error(Display*, XErrorEvent*) { return 0; }

}  // namespace

struct DisplayLock::X {
    Display* display = nullptr;
    Window window = 0;
    Atom selection = 0;
    Atom request = 0;
};

DisplayLock::DisplayLock(QObject* parent) : QObject(parent), x_(std::make_unique<X>()) {}

DisplayLock::~DisplayLock()
{
    // The notifier watches the connection's descriptor, so it has to go before XCloseDisplay
    // closes that descriptor.
    notifier_.reset();
    if (x_->display) {
        if (x_->window)
            XDestroyWindow(x_->display, x_->window);
        XCloseDisplay(x_->display);
    }
}

QString DisplayLock::selection_name() { return QStringLiteral("_VANTOR_DESKTOP_TOOL_LOCK_U%1").arg(::getuid()); }

bool DisplayLock::send_request(unsigned long owner, SingleInstance::Request request)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = owner;
    event.xclient.message_type = x_->request;
    event.xclient.format = 32;
    event.xclient.data.l[0] = code_of(request);
    // Errors of earlier requests reach the previous handler here. The second XSync brings in the
    // error for a vanished owner while ignore_error is still installed; without it the error could
    // arrive later and meet the restored handler.
    XSync(x_->display, False);
    const auto previous = XSetErrorHandler(ignore_error);
    // With no event mask the event goes to the client that created the window, whatever events it
    // selected.
    const Status sent = XSendEvent(x_->display, owner, False, NoEventMask, &event);
    XSync(x_->display, False);
    XSetErrorHandler(previous);
    return sent != 0;
}

DisplayLock::Claim DisplayLock::claim(SingleInstance::Request request, QString* error, int settle_ms)
{
    x_->display = XOpenDisplay(nullptr);
    if (!x_->display) {
        *error = QStringLiteral("无法连接X显示服务器, 也就无法用X选择区代替单实例锁");
        return Claim::unavailable;
    }
    Display* d = x_->display;
    x_->selection = XInternAtom(d, selection_name().toLatin1().constData(), False);
    x_->request = XInternAtom(d, request_type, False);
    Window owner = XGetSelectionOwner(d, x_->selection);
    if (owner != None) {
        if (send_request(owner, request))
            return Claim::handed_over;
        *error = QStringLiteral("已有一个实例在运行, 但无法把请求交给它");
        return Claim::unavailable;
    }
    // The window is never mapped; it exists to own the selection and to receive ClientMessages.
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    x_->window = XCreateWindow(d, DefaultRootWindow(d), -1, -1, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                               CWOverrideRedirect, &attributes);
    XSetSelectionOwner(d, x_->selection, x_->window, CurrentTime);
    // Sends the claim out of Xlib's buffer before the sleep, so that the wait starts with the
    // claim already at the server.
    XSync(d, False);
    // A start at the same moment may have taken it right after: the one that holds it now runs.
    QThread::msleep(static_cast<unsigned long>(settle_ms));
    owner = XGetSelectionOwner(d, x_->selection);
    if (owner != x_->window) {
        XDestroyWindow(d, x_->window);
        // Zero keeps the destructor from destroying the window a second time.
        x_->window = 0;
        if (owner != None && send_request(owner, request))
            return Claim::handed_over;
        *error = QStringLiteral("无法取得X选择区 %1").arg(selection_name());
        return Claim::unavailable;
    }
    notifier_ = std::make_unique<QSocketNotifier>(ConnectionNumber(d), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &DisplayLock::read_events);
    // Events that came with the replies above are in Xlib's queue already, not on the socket.
    QTimer::singleShot(0, this, &DisplayLock::read_events);
    return Claim::first;
}

void DisplayLock::read_events()
{
    Display* d = x_->display;
    // Requests are gathered first and emitted after the queue is drained, so no slot runs in the
    // middle of reading it.
    std::vector<SingleInstance::Request> asked;
    while (XPending(d) > 0) {
        XEvent event;
        XNextEvent(d, &event);
        if (event.type != ClientMessage || event.xclient.message_type != x_->request || event.xclient.format != 32)
            continue;
        const long code = event.xclient.data.l[0];
        // The number comes from another process, so it is checked before it indexes the table: -1
        // or 4 is dropped.
        if (code >= 0 && code < long(std::size(requests)))
            asked.push_back(requests[code]);
    }
    for (const SingleInstance::Request request : asked) {
        if (request == SingleInstance::Request::activate)
            emit activation_requested();
        else
            emit command_requested(request);
    }
}
