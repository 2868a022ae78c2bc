#include "platform/dbus_answer.h"

#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace dbus_answer {

QString signature_of(const QVariant& value)
{
    if (!value.isValid())
        return QString();
    const int type = value.userType();
    if (type == qMetaTypeId<QDBusArgument>()) {
        // What Qt has not unpacked itself (structures, dictionaries, arrays of them) names its own
        // signature; a QDBusArgument that is not one read from a message names none.
        return value.value<QDBusArgument>().currentSignature();
    }
    if (type == qMetaTypeId<QDBusVariant>())
        return QStringLiteral("v");
    const char* signature = QDBusMetaType::typeToSignature(type);
    return signature ? QString::fromLatin1(signature) : QString();
}

QString signature_of(const QDBusMessage& message) { return message.signature(); }

QString error_text(const QDBusMessage& reply)
{
    return reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
}

QString other_shape(const QString& expected, const QString& found)
{
    return found.isEmpty() ? QStringLiteral("应为 %1, 收到空值").arg(expected)
                           : QStringLiteral("应为 %1, 收到 %2").arg(expected, found);
}

bool has_signature(const QVariant& value, const QString& expected, QString* why)
{
    const QString found = signature_of(value);
    if (found == expected && !found.isEmpty())
        return true;
    if (why)
        *why = other_shape(expected, found);
    return false;
}

bool has_signature(const QDBusMessage& message, const QString& expected, QString* why)
{
    const QString found = signature_of(message);
    if (found == expected)
        return true;
    if (why)
        *why = other_shape(expected, found);
    return false;
}

std::optional<QVariant> variant_content(const QVariant& value, QString* why)
{
    if (!has_signature(value, QStringLiteral("v"), why))
        return std::nullopt;
    return value.value<QDBusVariant>().variant();
}

std::optional<QString> object_path(const QVariant& value, QString* why)
{
    const QString found = signature_of(value);
    if (found == QLatin1String("o"))
        return value.value<QDBusObjectPath>().path();
    if (found == QLatin1String("s")) {
        // A text that is an object path: "/" alone, or elements of letters, digits and "_" after each "/".
        const QString text = value.toString();
        bool valid = text.startsWith(QLatin1Char('/')) && (text.size() == 1 || !text.endsWith(QLatin1Char('/')));
        for (int i = 1; valid && i < text.size(); ++i) {
            const QChar c = text[i];
            valid = c == QLatin1Char('/') ? text[i - 1] != QLatin1Char('/')
                                          : (c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('_')));
        }
        if (valid)
            return text;
        if (why)
            *why = QStringLiteral("应为对象路径, 收到文本 \"%1\"").arg(text.left(80));
        return std::nullopt;
    }
    if (why)
        *why = other_shape(QStringLiteral("o"), found);
    return std::nullopt;
}

}  // namespace dbus_answer
