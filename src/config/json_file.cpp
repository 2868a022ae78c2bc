#include "config/json_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <limits>
#include <stdexcept>

#include "platform/bounded_json.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/write_fully.h"

namespace json_file {
namespace {

ErrorLog& error_log()
{
    static ErrorLog log;
    return log;
}

// A string, number, boolean or null as JSON text: nlohmann's own writer, every character outside ASCII
// (DEL included) as a lower-case \u escape, a surrogate pair beyond the Basic Multilingual Plane. Bytes
// that are not UTF-8 become U+FFFD rather than stopping the write.
std::string scalar_text(const json& value) { return value.dump(-1, ' ', true, json::error_handler_t::replace); }

// depth: the nesting level of value, were it an array or an object (the outermost is 1).
void append_value(std::string& out, const json& value, int depth)
{
    // The readers refuse deeper files; a value built deeper in the program is not written either.
    if ((value.is_object() || value.is_array()) && depth > bounded_json::max_depth)
        throw std::invalid_argument("value nested deeper than " + std::to_string(bounded_json::max_depth) + " levels");
    switch (value.type()) {
        case json::value_t::object: {
            out += '{';
            bool first = true;
            for (const auto& member : value.items()) {
                if (!first)
                    out += ", ";
                first = false;
                out += scalar_text(member.key());
                out += ": ";
                append_value(out, member.value(), depth + 1);
            }
            out += '}';
            break;
        }
        case json::value_t::array: {
            out += '[';
            bool first = true;
            for (const auto& element : value) {
                if (!first)
                    out += ", ";
                first = false;
                append_value(out, element, depth + 1);
            }
            out += ']';
            break;
        }
        case json::value_t::binary:
            throw std::invalid_argument("binary values have no JSON text form");
        default:
            out += scalar_text(value);
    }
}

bool is_empty_value(const json& value)
{
    return value.is_null() || ((value.is_object() || value.is_array()) && value.empty()) ||
           (value.is_string() && value.get_ref<const std::string&>().empty());
}

}  // namespace

std::string serialize(const json& value)
{
    std::string out;
    append_value(out, value, 1);
    return out;
}

QString config_path(const QString& file_name)
{
    return QDir::current().filePath(QStringLiteral("config/") + file_name);
}

std::optional<json> read(const QString& path, const ShapeCheck& shape)
{
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("无法读取文件 %1: %2")
                          .arg(QDir::toNativeSeparators(path), file.errorString())
                          .toStdString());
    const QByteArray bytes = file.readAll();
    file.close();
    // Only a file of zero length holds nothing; anything else, a blank line too, must parse.
    if (bytes.isEmpty())
        return std::nullopt;

    json value;
    try {
        value = bounded_json::parse(bytes.constData(), bytes.constData() + bytes.size());
    } catch (const json::exception& e) {
        move_aside(path, QStringLiteral("不是有效的JSON: %1").arg(QString::fromUtf8(e.what())));
        return std::nullopt;
    } catch (const bounded_json::TooDeep&) {
        // The writer could not write it back: it is no settings file of ours.
        move_aside(path, QStringLiteral("嵌套超过%1层").arg(bounded_json::max_depth));
        return std::nullopt;
    }
    if (is_empty_value(value))
        return std::nullopt;
    if (shape && !shape(value)) {
        move_aside(path, QStringLiteral("内容格式不符"));
        return std::nullopt;
    }
    return value;
}

json read_or_default(const QString& path, const json& default_value, const ShapeCheck& shape, Access access)
{
    if (std::optional<json> stored = read(path, shape))
        return *std::move(stored);
    try {
        write(path, default_value, access);
    } catch (const std::runtime_error& e) {
        log_error(QString::fromUtf8(e.what()));
    }
    return default_value;
}

void write(const QString& path, const json& value, Access access)
{
    const std::string text = serialize(value);
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw Failure(QStringLiteral("无法写入文件 %1: 无法创建文件夹 %2")
                          .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(folder))
                          .toStdString());
    QSaveFile file(path);
    // Every byte written and flushed before commit(): commit() alone reports success for a file that
    // only partly reached the disk (a full disk, a file size limit), and would put it in place.
    const bool written =
        file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
        (access == Access::shared || file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) &&
        write_fully(file, text.data(), static_cast<qint64>(text.size())) && file.commit();
    if (!written) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw Failure(QStringLiteral("无法写入文件 %1: %2").arg(QDir::toNativeSeparators(path), reason).toStdString());
    }
}

QStringList remove_leftover_temporaries()
{
    // QSaveFile writes to "<name>.XXXXXX" beside the file: six letters or digits after the name.
    const auto is_temporary = [](const QString& name) {
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot < 1 || name.size() - dot - 1 != 6 || !name.leftRef(dot).endsWith(QLatin1String(".json")) ||
            dot == int(sizeof(".json")) - 1)
            return false;
        for (const QChar c : name.midRef(dot + 1))
            if (c.unicode() >= 128 || !c.isLetterOrNumber())
                return false;
        return true;
    };
    const QDir folder(config_path(QString()));
    QStringList removed;
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
        if (!is_temporary(name))
            continue;
        const QString path = folder.filePath(name);
        if (QFile::remove(path))
            removed << QDir::toNativeSeparators(path);
    }
    return removed;
}

QString move_aside(const QString& path, const QString& reason)
{
    const QString base =
        path + QStringLiteral(".corrupt-") + clock_source::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = base;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = base + QStringLiteral("-%1").arg(n);
    QFile file(path);
    if (!file.rename(target))
        throw Failure(
            QStringLiteral("文件 %1 无法使用(%2),也无法移到 %3: %4")
                .arg(QDir::toNativeSeparators(path), reason, QDir::toNativeSeparators(target), file.errorString())
                .toStdString());
    log_error(QStringLiteral("文件 %1 无法使用(%2),已移到 %3")
                  .arg(QDir::toNativeSeparators(path), reason, QDir::toNativeSeparators(target)));
    return target;
}

void set_error_log(ErrorLog log) { error_log() = std::move(log); }

void log_error(const QString& message)
{
    if (error_log()) {
        error_log()(message);
        return;
    }
    console::err(message);
}

}  // namespace json_file
