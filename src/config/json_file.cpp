#include "config/json_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <limits>
#include <stdexcept>

#include "platform/bounded_json.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/regular_file.h"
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
        throw Failure("value nested deeper than " + std::to_string(bounded_json::max_depth) + " levels");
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
            throw Failure("binary values have no JSON text form");
        default:
            out += scalar_text(value);
    }
}

bool is_empty_value(const json& value)
{
    return value.is_null() || ((value.is_object() || value.is_array()) && value.empty()) ||
           (value.is_string() && value.get_ref<const std::string&>().empty());
}

QString shown_path(const QString& path) { return QDir::toNativeSeparators(path); }

Failure cannot_read(const QString& path, int error)
{
    return Failure(QStringLiteral("无法读取文件 %1: %2").arg(shown_path(path), qt_error_string(error)).toStdString());
}

// Why the entry at path is not read, or nothing when it is a regular file of the user's of at most
// max_bytes.
std::optional<QString> refusal(const struct stat& info, qint64 max_bytes)
{
    return regular_file::refusal(info, max_bytes);
}

// The bytes of the regular file at path; nothing when it is missing or was moved aside (what it is
// instead was logged). The entry is looked at first (lstat: a link is not followed), opened without
// following a link or waiting on a FIFO, and looked at again through the descriptor, so that an entry
// swapped in between is not read either.
std::optional<QByteArray> read_regular_file(const QString& path, qint64 max_bytes)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat entry {};
    if (::lstat(name.constData(), &entry) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return std::nullopt;
        throw cannot_read(path, errno);
    }
    if (const std::optional<QString> why = refusal(entry, max_bytes)) {
        move_aside(path, *why);
        return std::nullopt;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        if (errno != ELOOP)
            throw cannot_read(path, errno);
    }
    struct stat opened {};
    std::optional<QString> why;
    if (fd < 0 || ::fstat(fd, &opened) != 0)
        why = QStringLiteral("它在读取时变成了符号链接");
    else if (opened.st_dev != entry.st_dev || opened.st_ino != entry.st_ino)
        why = QStringLiteral("它在读取时被换掉了");
    else
        why = refusal(opened, max_bytes);
    QByteArray bytes;
    if (!why) {
        // One byte more than allowed: a file that grew meanwhile is told apart.
        bytes.resize(static_cast<int>(qMin<qint64>(opened.st_size, max_bytes) + 1));
        qint64 total = 0;
        while (total < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + total, static_cast<std::size_t>(bytes.size() - total));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                const int error = errno;
                ::close(fd);
                throw cannot_read(path, error);
            }
            if (n == 0)
                break;
            total += n;
        }
        bytes.truncate(static_cast<int>(total));
        if (total > max_bytes)
            why = QStringLiteral("文件超过 %1 字节").arg(max_bytes);
    }
    if (fd >= 0)
        ::close(fd);
    if (why) {
        move_aside(path, *why);
        return std::nullopt;
    }
    return bytes;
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

std::optional<json> read(const QString& path, const ShapeCheck& shape, qint64 max_bytes)
{
    const std::optional<QByteArray> read_bytes = read_regular_file(path, max_bytes);
    if (!read_bytes)
        return std::nullopt;
    const QByteArray& bytes = *read_bytes;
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
    // A link in the file's place is not written through, nor anything that is no file of the user's.
    if (const std::optional<QString> why = regular_file::replace_refusal(path))
        throw Failure(QStringLiteral("无法写入文件 %1: %2").arg(QDir::toNativeSeparators(path), *why).toStdString());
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
    struct stat taken {};
    for (int n = 2; ::lstat(QFile::encodeName(target).constData(), &taken) == 0; ++n)
        target = base + QStringLiteral("-%1").arg(n);
    // The entry itself is renamed, whatever it is (a link stays a link); never copied, as QFile::rename
    // would do where a rename fails, reading a device or a huge file whole.
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) != 0)
        throw Failure(
            QStringLiteral("文件 %1 无法使用(%2),也无法移到 %3: %4")
                .arg(QDir::toNativeSeparators(path), reason, QDir::toNativeSeparators(target), qt_error_string(errno))
                .toStdString());
    log_error(QStringLiteral("文件 %1 无法使用(%2),已移到 %3")
                  .arg(QDir::toNativeSeparators(path), reason, QDir::toNativeSeparators(target)));
    return target;
}

QString copy_aside(const QString& path, const QString& reason)
{
    QString why;
    const std::optional<QByteArray> bytes = regular_file::read_all(path, max_records_bytes, &why);
    if (!bytes)
        throw Failure(QStringLiteral("文件 %1 无法复制: %2")
                          .arg(QDir::toNativeSeparators(path), why.isEmpty() ? QStringLiteral("文件不存在") : why)
                          .toStdString());
    const QString base =
        path + QStringLiteral(".corrupt-") + clock_source::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = base;
    struct stat taken {};
    for (int n = 2; ::lstat(QFile::encodeName(target).constData(), &taken) == 0; ++n)
        target = base + QStringLiteral("-%1").arg(n);
    QSaveFile copy(target);
    const bool written = copy.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
                         copy.setPermissions(QFile::permissions(path)) &&
                         write_fully(copy, bytes->constData(), bytes->size()) && copy.commit();
    if (!written) {
        const QString error = copy.errorString();
        copy.cancelWriting();
        throw Failure(QStringLiteral("文件 %1 无法复制到 %2: %3")
                          .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(target), error)
                          .toStdString());
    }
    log_error(QStringLiteral("文件 %1 有无法使用的内容(%2): 原文件已复制到 %3")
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
