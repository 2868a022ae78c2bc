#pragma once
// Reading what another program sends over D-Bus. Any process on the session bus can own a desktop
// service's name (a portal, a tray watcher, a notification service) and answer in any shape. A value
// that Qt hands over as a QDBusArgument and that is read as a type it does not hold makes Qt read past
// what is there (a crash); a QVariant read with toBool() or toString() turns any text into a value. So
// every answer is read here, and only after its signature has been checked: an answer of another shape
// is "another shape", with a line that says what came, and the caller treats it as not offered.
//
// The signatures are D-Bus's own: "b", "u", "s", "o", "v" (a variant), "a{sv}" (a dictionary of
// variants), "a(sa{sv})" (an array of structures), "ua{sv}" (a message's arguments one after another).
#include <QDBusArgument>
#include <QDBusMessage>
#include <QString>
#include <QVariant>
#include <optional>

namespace dbus_answer {

// The signature of one value as Qt hands it over from a message: a basic type's own, "v" for a variant,
// "as", "ay", "a{sv}" for what Qt unpacks itself, the value's own for a QDBusArgument. Empty for a value
// that is no D-Bus type.
QString signature_of(const QVariant& value);

// The arguments of `message` one after another ("ua{sv}"; empty for a message without arguments).
QString signature_of(const QDBusMessage& message);

// What came instead of `expected`, for a log line: "应为 a(sa{sv}), 收到 av" ("收到空值" when nothing came).
QString other_shape(const QString& expected, const QString& found);

// What an error reply says, for a log line: its message, else its error name.
QString error_text(const QDBusMessage& reply);

// Whether `value` (or the arguments of `message`) have exactly the signature `expected`; *why (when
// given) says what came otherwise.
bool has_signature(const QVariant& value, const QString& expected, QString* why = nullptr);
bool has_signature(const QDBusMessage& message, const QString& expected, QString* why = nullptr);

// `value` as a T, when its signature is `expected`; nothing otherwise (*why says what came). T is any
// type Qt can read from that signature: bool for "b", QString for "s", QVariantMap for "a{sv}", a list
// of structures with its own operator>> for "a(...)". Once the signature is known to match, such a read
// stays inside the value.
template <typename T>
std::optional<T> read(const QVariant& value, const QString& expected, QString* why = nullptr)
{
    if (!has_signature(value, expected, why))
        return std::nullopt;
    return qdbus_cast<T>(value);
}

// The content of a variant ("v"), itself of any shape, for a read of its own; nothing when `value` is
// no variant.
std::optional<QVariant> variant_content(const QVariant& value, QString* why = nullptr);

// The answer to org.freedesktop.DBus.Properties.Get: one variant, its content read as a T of signature
// `expected`. Nothing for another shape (a variant in a variant too) or none. An error reply is the
// caller's to tell apart first (reply.type()): it holds a text.
template <typename T>
std::optional<T> property(const QDBusMessage& reply, const QString& expected, QString* why = nullptr)
{
    if (!has_signature(reply, QStringLiteral("v"), why))
        return std::nullopt;
    const std::optional<QVariant> content = variant_content(reply.arguments().constFirst(), why);
    if (!content)
        return std::nullopt;
    return read<T>(*content, expected, why);
}

// An object path given as an object path ("o") or as a text ("s"), as the portals' versions differ;
// nothing for another shape or a text that is no object path.
std::optional<QString> object_path(const QVariant& value, QString* why = nullptr);

}  // namespace dbus_answer
