#include "fuzz_support.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "config/json_file.h"
#include "platform/bounded_json.h"

namespace fuzz {
namespace {

// The error lines the settings layer wrote for the current input.
QStringList& error_lines()
{
    static QStringList lines;
    return lines;
}

// Moves into a temporary working folder once; the process stays there.
void enter_workdir()
{
    static std::unique_ptr<QTemporaryDir> dir;
    if (dir)
        return;
    dir = std::make_unique<QTemporaryDir>();
    if (!dir->isValid() || !QDir::setCurrent(dir->path()))
        fail(QStringLiteral("no temporary working folder"));
    json_file::set_error_log([](const QString& line) { error_lines() << line; });
}

bool holds_nothing(const json& value)
{
    return value.is_null() || ((value.is_object() || value.is_array()) && value.empty()) ||
           (value.is_string() && value.get_ref<const std::string&>().empty());
}

}  // namespace

void fail(const QString& why)
{
    std::fprintf(stderr, "property failed: %s\n", why.toUtf8().constData());
    std::fflush(stderr);
    std::abort();
}

QString shown(const json& value)
{
    const std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
    return QString::fromStdString(text.size() > 300 ? text.substr(0, 300) + "..." : text);
}

QByteArray file_content(const QString& file_name)
{
    QFile file(json_file::config_path(file_name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A list of records with bad ones among good, copied aside and salvaged: what the file holds now.
static json salvaged(const QString& file_name, const QByteArray& input)
{
    json before;
    json after;
    try {
        before = bounded_json::parse(input.constData(), input.constData() + input.size());
        const QByteArray now = file_content(file_name);
        after = bounded_json::parse(now.constData(), now.constData() + now.size());
    } catch (const std::exception& e) {
        fail(QStringLiteral("a salvaged list that does not parse: %1").arg(QString::fromUtf8(e.what())));
    }
    if (!before.is_array() || !after.is_array())
        fail(QStringLiteral("salvaged what is no list: %1 into %2").arg(shown(before), shown(after)));
    if (after.size() > before.size())
        fail(QStringLiteral("salvaged %1 records out of %2").arg(after.size()).arg(before.size()));
    const int lines = error_lines().size();
    if (lines < 2 || static_cast<size_t>(lines) > before.size() + 1)
        fail(QStringLiteral("%1 error lines for %2 records salvaged: %3")
                 .arg(lines)
                 .arg(before.size())
                 .arg(error_lines().join(QLatin1Char('\n'))));
    return after;
}

std::optional<json> stored_file(const QString& file_name, const QByteArray& input, const std::function<void()>& read,
                                Lines lines)
{
    enter_workdir();
    QDir config(QStringLiteral("config"));
    config.removeRecursively();
    QDir().mkpath(QStringLiteral("config"));
    {
        QFile file(json_file::config_path(file_name));
        if (!file.open(QIODevice::WriteOnly) || file.write(input) != input.size())
            fail(QStringLiteral("cannot write the input file"));
    }
    error_lines().clear();

    read();

    const QStringList aside = config.entryList({file_name + QStringLiteral(".corrupt-*")}, QDir::Files);
    if (!aside.isEmpty()) {
        if (aside.size() != 1)
            fail(QStringLiteral("moved aside more than once: %1").arg(aside.join(QLatin1Char(' '))));
        QFile copy(config.filePath(aside.first()));
        if (!copy.open(QIODevice::ReadOnly) || copy.readAll() != input)
            fail(QStringLiteral("the copy moved aside differs from the file"));
        if (lines == Lines::records_salvaged && QFile::exists(json_file::config_path(file_name)))
            return salvaged(file_name, input);
        if (error_lines().size() != 1)
            fail(QStringLiteral("%1 error lines for one file moved aside: %2")
                     .arg(error_lines().size())
                     .arg(error_lines().join(QLatin1Char('\n'))));
        return std::nullopt;
    }

    // Not moved aside: the reader must have been able to use it, so it parses within the nesting bound.
    if (input.isEmpty())
        return std::nullopt;
    json value;
    try {
        value = bounded_json::parse(input.constData(), input.constData() + input.size());
    } catch (const std::exception& e) {
        fail(QStringLiteral("a file that does not parse was not moved aside: %1").arg(QString::fromUtf8(e.what())));
    }
    if (holds_nothing(value))
        return std::nullopt;
    if (file_content(file_name) != input)
        fail(QStringLiteral("the reader changed a file that it used"));
    if (lines == Lines::entries_dropped) {
        // The entries: the elements of the file's lists (its members that are lists).
        size_t entries = 0;
        if (value.is_object())
            for (const auto& member : value)
                entries += member.is_array() ? member.size() : 0;
        if (static_cast<size_t>(error_lines().size()) > entries)
            fail(QStringLiteral("%1 error lines for %2 entries").arg(error_lines().size()).arg(entries));
        for (const QString& line : error_lines())
            if (!line.contains(file_name))
                fail(QStringLiteral("an error line that does not name the file: %1").arg(line));
    } else if (!error_lines().isEmpty()) {
        fail(QStringLiteral("error lines for a file that was used: %1").arg(error_lines().join(QLatin1Char('\n'))));
    }
    return value;
}

}  // namespace fuzz
