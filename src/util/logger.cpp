#include "util/logger.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <utility>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/regular_file.h"

namespace {
#ifdef Q_OS_WIN
constexpr char line_end[] = "\r\n";
#else
constexpr char line_end[] = "\n";
#endif
}  // namespace

Logger::Logger(const QString& path, Level cmd_level, Level file_level)
    : path_(path), cmd_level_(cmd_level), file_level_(file_level), file_(std::make_unique<QFile>(path))
{
    open_file();
}

void Logger::open_file()
{
    // A FIFO, a link or another user's file in the log's place is refused, never waited on or written to.
    regular_file::Outcome opened = regular_file::open(path_, regular_file::Mode::append);
    errno = 0;
    if (!opened.ok() ||
        !file_->open(opened.file.fd(), QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        const int error = opened.ok() ? errno : opened.error;
        const QString why = !opened.ok() && !opened.error ? opened.refused
                            : error                       ? system_error_text(error)
                                                          : file_->errorString();
        throw std::runtime_error(
            QStringLiteral("无法打开日志文件 %1: %2").arg(QDir::toNativeSeparators(path_), why).toStdString());
    }
    opened.file.release();
}

Logger::~Logger() = default;

QString Logger::level_name(Level level)
{
    switch (level) {
        case DEBUG:
            return QStringLiteral("DEBUG");
        case INFO:
            return QStringLiteral("INFO");
        case WARNING:
            return QStringLiteral("WARNING");
        case ERROR:
            return QStringLiteral("ERROR");
        case CRITICAL:
            return QStringLiteral("CRITICAL");
    }
    return QStringLiteral("NOTSET");
}

QString Logger::one_line(const QString& message)
{
    // Line breaks and other control characters come from outside too (a service's text, a setting
    // typed by hand): written as they are, they would start lines of their own in the log, looking
    // like records the program never made. They are written as visible escapes instead.
    // Format characters too (direction marks, embeddings, overrides and isolates, zero-width ones): a
    // right-to-left override in a name would make the rest of the line read backwards.
    const auto needs_escape = [](char16_t c) {
        return c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0) || c == 0x2028 || c == 0x2029 ||
               QChar::category(char32_t(c)) == QChar::Other_Format;
    };
    if (std::none_of(message.cbegin(), message.cend(), [&](QChar c) { return needs_escape(c.unicode()); }))
        return message;
    QString line;
    line.reserve(message.size() + 16);
    for (const QChar c : message) {
        const char16_t u = c.unicode();
        if (!needs_escape(u))
            line += c;
        else if (u == '\n')
            line += QLatin1String("\\n");
        else if (u == '\r')
            line += QLatin1String("\\r");
        else if (u == '\t')
            line += QLatin1String("\\t");
        else if (u < 0x100)
            line += QStringLiteral("\\x%1").arg(unsigned(u), 2, 16, QLatin1Char('0'));
        else
            line += QStringLiteral("\\u%1").arg(unsigned(u), 4, 16, QLatin1Char('0'));
    }
    return line;
}

QString Logger::record_line(const QString& stamp, Level level, const QString& message)
{
    return QStringLiteral("[%1] [%2] %3").arg(stamp, level_name(level), message);
}

void Logger::log(Level level, const QString& text)
{
    if (!burst_.isValid() || burst_.elapsed() >= burst_ms) {
        burst_.start();
        burst_written_ = 0;
        if (left_out_ > 0) {
            const int left_out = std::exchange(left_out_, 0);
            ++burst_written_;
            log(WARNING, QStringLiteral("日志过于频繁: 前%1秒内有%2条未写入").arg(burst_ms / 1000).arg(left_out));
        }
    }
    if (burst_written_ >= burst_lines) {
        ++left_out_;
        return;
    }
    ++burst_written_;
    const QString message = one_line(text);
    console::out(message);
    const QString stamp = clock_source::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString record = record_line(stamp, level, message);
    if (level >= cmd_level_)
        console::err(record);
    if (level >= file_level_) {
        const QByteArray line = record.toUtf8() + line_end;
        // A record that cannot be written does not interrupt the caller.
        file_->write(line);
        file_->flush();
    }
}

bool Logger::turn_over(const QString& path, qint64 limit)
{
    QFile file(path);
    if (!file.exists() || file.size() <= limit)
        return true;
    const QString older = path + QStringLiteral(".1");
    QFile::remove(older);
    return file.rename(older);
}

void Logger::turn_over_if_large(qint64 limit)
{
    if (file_->size() <= limit)
        return;
    file_->close();
    const bool turned = turn_over(path_, limit);
    QString why;
    try {
        open_file();
    } catch (const std::runtime_error& e) {
        why = QString::fromUtf8(e.what());
    }
    if (!why.isEmpty() || !turned) {
        const QString line =
            QStringLiteral("日志文件 %1 无法轮换: %2").arg(path_, why.isEmpty() ? file_->errorString() : why);
        if (file_->isOpen())
            log(ERROR, line);
        else
            console::err(line);
    }
}

void Logger::debug(const QString& message) { log(DEBUG, message); }
void Logger::info(const QString& message) { log(INFO, message); }
void Logger::war(const QString& message) { log(WARNING, message); }
void Logger::error(const QString& message) { log(ERROR, message); }
void Logger::cri(const QString& message) { log(CRITICAL, message); }
