// Answers from the session bus, as any program that owns a desktop service's name can send them: the
// input is a message's signature (up to the first zero byte) and its body, in D-Bus's own wire format.
// libdbus checks the message as the bus daemon would (a message it refuses never reaches the panel);
// one it takes is sent to a connection of Qt's in this process, which reads it as the panel's bus
// connection does, and handed to the readers of the portal's and the tray watcher's answers.
//
// Whatever the bytes, nothing crashes or reads outside the message, and what is read keeps its promises:
// the signatures that dbus_answer reports for the arguments make up the message's own; a Response is
// read only from "ua{sv}"; a tray answer only from a boolean in a variant.
#include <dbus/dbus.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServer>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <memory>

#include "fuzz_support.h"
#include "platform/dbus_answer.h"
#include "platform/global_shortcut_portal.h"

namespace {

const char* const path = "/org/freedesktop/portal/desktop/request/1_1/t";
const char* const interface = "org.freedesktop.portal.Request";

// Reads every answer that comes in, and notes the marker that follows each input.
class Receiver : public QObject {
    Q_OBJECT

public:
    quint32 last_marker = 0;  // each marker carries its number
    int answers = 0;

public slots:
    void take(const QDBusMessage& message)
    {
        if (message.member() == QLatin1String("Marker")) {
            last_marker = message.arguments().value(0).toUInt();
            return;
        }
        ++answers;
        read_all(message);
    }

private:
    static void read_all(const QDBusMessage& message)
    {
        QString arguments;
        for (const QVariant& argument : message.arguments()) {
            const QString one = dbus_answer::signature_of(argument);
            if (one.isEmpty())
                fuzz::fail(QStringLiteral("an argument of %1 has no signature").arg(message.signature()));
            arguments += one;
            walk(argument, 0);
        }
        if (arguments != message.signature())
            fuzz::fail(
                QStringLiteral("the arguments read as %1, the message is %2").arg(arguments, message.signature()));

        QString why;
        const std::optional<GlobalShortcutPortal::Response> response =
            GlobalShortcutPortal::read_response(message, &why);
        if (response.has_value() != (message.signature() == QLatin1String("ua{sv}")))
            fuzz::fail(QStringLiteral("a Response read from %1: %2").arg(message.signature(), why));
        if (response) {
            GlobalShortcutPortal::session_in(response->results, &why);
            GlobalShortcutPortal::trigger_in(response->results, QStringLiteral("toggle-panel"), &why);
            for (const QVariant& value : response->results)
                walk(value, 0);
        }
        // The tray watcher's answer, read as TrayHostWatch reads a reply that is no error.
        const std::optional<bool> property = dbus_answer::property<bool>(message, QStringLiteral("b"), &why);
        if (property && message.signature() != QLatin1String("v"))
            fuzz::fail(QStringLiteral("a property read from %1").arg(message.signature()));
    }

    // Into variants and dictionaries, as a reader that takes what it is given would go.
    static void walk(const QVariant& value, int depth)
    {
        if (depth > 64)
            return;
        QString why;
        if (const std::optional<QVariant> inner = dbus_answer::variant_content(value, &why)) {
            walk(*inner, depth + 1);
            return;
        }
        if (const std::optional<QVariantMap> map = dbus_answer::read<QVariantMap>(value, QStringLiteral("a{sv}"), &why))
            for (const QVariant& member : *map)
                walk(member, depth + 1);
        dbus_answer::read<QString>(value, QStringLiteral("s"), &why);
        dbus_answer::object_path(value, &why);
    }
};

struct Peer {
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<QDBusServer> server;
    std::unique_ptr<Receiver> receiver;
    std::unique_ptr<QDBusConnection> taken;  // the server's side of the one connection
    DBusConnection* sender = nullptr;
};

Peer& peer()
{
    static Peer p;
    return p;
}

// Sends a marker with the next number and returns the number.
quint32 send_marker(DBusConnection* sender)
{
    static dbus_uint32_t number = 0;
    ++number;
    DBusMessage* marker = dbus_message_new_signal(path, interface, "Marker");
    dbus_message_append_args(marker, DBUS_TYPE_UINT32, &number, DBUS_TYPE_INVALID);
    dbus_connection_send(sender, marker, nullptr);
    dbus_connection_flush(sender);
    dbus_message_unref(marker);
    return number;
}

void process_until(const std::function<bool()>& done, const char* what)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > 10000)
            fuzz::fail(QStringLiteral("no %1 within 10 s").arg(QLatin1String(what)));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
}

void append_padding(QByteArray& bytes, int alignment)
{
    while (bytes.size() % alignment != 0)
        bytes.append('\0');
}

void append_u32(QByteArray& bytes, quint32 value)
{
    append_padding(bytes, 4);
    bytes.append(reinterpret_cast<const char*>(&value), 4);  // little-endian, as the message says ('l')
}

// One header field: its code and a text as an object path, a string ("o", "s") or a signature ("g").
void append_field(QByteArray& bytes, char code, char type, const QByteArray& text)
{
    append_padding(bytes, 8);
    bytes.append(code);
    bytes.append('\1');
    bytes.append(type);
    bytes.append('\0');
    if (type == 'g') {
        bytes.append(static_cast<char>(text.size()));
    } else {
        append_u32(bytes, static_cast<quint32>(text.size()));
    }
    bytes.append(text);
    bytes.append('\0');
}

// A signal from the portal's request object with `signature` and `body`, as it travels on the wire.
QByteArray signal_bytes(const QByteArray& signature, const QByteArray& body)
{
    QByteArray fields;
    append_field(fields, 1, 'o', path);
    append_field(fields, 2, 's', interface);
    append_field(fields, 3, 's', "Response");
    if (!signature.isEmpty())
        append_field(fields, 8, 'g', signature);
    QByteArray bytes("l\4\0\1", 4);
    append_u32(bytes, static_cast<quint32>(body.size()));
    append_u32(bytes, 1);
    append_u32(bytes, static_cast<quint32>(fields.size()));
    append_padding(bytes, 8);
    bytes.append(fields);
    append_padding(bytes, 8);
    bytes.append(body);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    Peer& p = peer();
    p.folder = std::make_unique<QTemporaryDir>();
    p.server = std::make_unique<QDBusServer>(QStringLiteral("unix:dir=") + p.folder->path());
    p.receiver = std::make_unique<Receiver>();
    QObject::connect(p.server.get(), &QDBusServer::newConnection, [&p](const QDBusConnection& connection) {
        p.taken = std::make_unique<QDBusConnection>(connection);
        for (const char* member : {"Response", "Marker"})
            p.taken->connect(QString(), QString::fromLatin1(path), QString::fromLatin1(interface),
                             QString::fromLatin1(member), p.receiver.get(), SLOT(take(QDBusMessage)));
    });
    p.server->setAnonymousAuthenticationAllowed(true);
    DBusError error;
    dbus_error_init(&error);
    p.sender = dbus_connection_open_private(p.server->address().toUtf8().constData(), &error);
    if (!p.sender)
        fuzz::fail(QStringLiteral("no connection to the peer: %1").arg(QString::fromUtf8(error.message)));
    // The connection is made once the server's side has taken it: a marker that arrives says so.
    process_until(
        [&p] {
            send_marker(p.sender);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            return p.receiver->last_marker != 0;
        },
        "connection");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::bytes_of(data, size);
    const int end = input.indexOf('\0');
    if (end < 0 || end > 255)
        return 0;
    const QByteArray signature = input.left(end);
    // A file descriptor comes only with a message that carries one, which bytes alone cannot.
    if (signature.contains('h'))
        return 0;
    const QByteArray bytes = signal_bytes(signature, input.mid(end + 1));
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* message = dbus_message_demarshal(bytes.constData(), bytes.size(), &error);
    if (!message) {
        dbus_error_free(&error);
        return 0;
    }
    Peer& p = peer();
    p.receiver->answers = 0;
    dbus_connection_send(p.sender, message, nullptr);
    dbus_message_unref(message);
    const quint32 marker = send_marker(p.sender);
    if (!dbus_connection_get_is_connected(p.sender))
        fuzz::fail(QStringLiteral("the peer closed the connection on a message libdbus accepted"));
    process_until([&p, marker] { return p.receiver->last_marker == marker; }, "answer");
    if (p.receiver->answers != 1)
        fuzz::fail(QStringLiteral("a message of %1 reached the reader %2 times")
                       .arg(QString::fromLatin1(signature))
                       .arg(p.receiver->answers));
    return 0;
}

#include "fuzz_dbus_answer.moc"
