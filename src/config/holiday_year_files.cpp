#include "config/holiday_year_files.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>

#include "platform/failure.h"
#include "platform/regular_file.h"
#include "platform/write_fully.h"

namespace holiday_year_files {
namespace {

bool in_range(int year) { return year >= first_year && year <= last_year; }

}  // namespace

QString folder_path() { return QDir::current().filePath(QStringLiteral("holidays")); }

QString path(int year) { return QDir(folder_path()).filePath(QStringLiteral("%1.json").arg(year)); }

Kept load_all()
{
    Kept kept;
    const QDir folder(folder_path());
    if (!folder.exists())
        return kept;
    static const QRegularExpression name(QStringLiteral("^([0-9]{4})\\.json$"));
    // Every entry, not only files: a FIFO, a link or a folder with a year's name is said in the log.
    const QStringList entries = folder.entryList({QStringLiteral("*.json")},
                                                 QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        const QRegularExpressionMatch match = name.match(entry);
        if (!match.hasMatch() || !in_range(match.captured(1).toInt()))
            continue;
        const int year = match.captured(1).toInt();
        const QString file_path = folder.filePath(entry);
        QString why;
        const std::optional<QByteArray> bytes = regular_file::read_all(file_path, year_file::max_bytes, &why);
        if (!bytes) {
            if (!why.isEmpty())
                kept.problems
                    << QStringLiteral("节假日年度文件 %1 未使用: %2").arg(QDir::toNativeSeparators(file_path), why);
            continue;
        }
        try {
            kept.files << year_file::parse(*bytes, year);
        } catch (const Failure& e) {
            kept.problems
                << QStringLiteral("节假日年度文件 %1 未使用: %2").arg(QDir::toNativeSeparators(file_path), e.message());
        }
    }
    std::sort(kept.files.begin(), kept.files.end(),
              [](const year_file::YearFile& a, const year_file::YearFile& b) { return a.year < b.year; });
    return kept;
}

QByteArray kept_bytes(int year)
{
    QString why;
    return regular_file::read_all(path(year), year_file::max_bytes, &why).value_or(QByteArray());
}

year_file::YearFile store(int year, const QByteArray& bytes)
{
    if (!in_range(year))
        throw Failure(QStringLiteral("节假日年度文件只保存 %1 到 %2 年的, 不保存 %3 年的")
                          .arg(first_year)
                          .arg(last_year)
                          .arg(year));
    const year_file::YearFile file = year_file::parse(bytes, year);
    const QString target = path(year);
    if (!QDir().mkpath(folder_path()))
        throw Failure(QStringLiteral("无法写入文件 %1: 无法创建文件夹 %2")
                          .arg(QDir::toNativeSeparators(target), QDir::toNativeSeparators(folder_path())));
    if (const std::optional<QString> why = regular_file::replace_refusal(target))
        throw Failure(QStringLiteral("无法写入文件 %1: %2").arg(QDir::toNativeSeparators(target), *why));
    QSaveFile out(target);
    // Every byte written before commit(): commit() alone reports success for a file that only partly
    // reached the disk.
    const bool written = out.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
                         write_fully(out, bytes.constData(), bytes.size()) && out.commit();
    if (!written) {
        const QString reason = out.errorString();
        out.cancelWriting();
        throw Failure(QStringLiteral("无法写入文件 %1: %2").arg(QDir::toNativeSeparators(target), reason));
    }
    return file;
}

}  // namespace holiday_year_files
