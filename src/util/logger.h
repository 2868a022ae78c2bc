#pragma once
// The event log: every message goes to standard output bare, and as a record line
// "[YYYY-MM-DD HH:MM:SS] [LEVEL] message" to standard error and to the log file, each
// destination with its own level threshold. One call writes one line: control characters in a message
// are written as visible escapes (see one_line).
#include <QElapsedTimer>
#include <QString>
#include <memory>

class QFile;

class Logger {
public:
    enum Level { DEBUG = 10, INFO = 20, WARNING = 30, ERROR = 40, CRITICAL = 50 };

    // Opens (creates or appends to) the file at path; throws std::runtime_error naming the path
    // when it cannot be opened.
    explicit Logger(const QString& path, Level cmd_level = DEBUG, Level file_level = DEBUG);
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    void debug(const QString& message);
    void info(const QString& message);
    void war(const QString& message);
    void error(const QString& message);
    void cri(const QString& message);

    QString path() const { return path_; }

    // Above this size the log is turned over (at start-up and at midnight): it becomes log.log.1, in
    // place of the older one, and a new file starts; so two files at most, of about this size each.
    static constexpr qint64 turn_over_bytes = 5 * 1024 * 1024;
    // Turns the file at path over when it is larger than limit. False when it could not be renamed
    // (it is then left as it is, and still appended to).
    static bool turn_over(const QString& path, qint64 limit = turn_over_bytes);
    // The same for this logger's own file, which is then opened anew.
    void turn_over_if_large(qint64 limit = turn_over_bytes);

    static QString level_name(Level level);
    // The message as it is written: line feed, carriage return and tab as \n, \r and \t; other
    // control characters (C0, DEL, C1) as \xHH, the Unicode line and paragraph separators and every
    // format character (direction marks and overrides, isolates, zero-width characters) as \uHHHH.
    static QString one_line(const QString& message);
    // The record line without its line end, stamped with the given local time text.
    static QString record_line(const QString& stamp, Level level, const QString& message);

    // A burst is written only in part: at most burst_lines lines every burst_ms (of the steady clock);
    // the next line after the burst says how many were left out. A panel writes a few lines a minute;
    // a peer that floods it with changes must not fill the disk or the terminal.
    static constexpr int burst_lines = 100;
    static constexpr qint64 burst_ms = 10000;

private:
    void log(Level level, const QString& message);
    // Opens path_ for appending; throws std::runtime_error naming the path and the reason.
    void open_file();

    QString path_;
    Level cmd_level_;
    Level file_level_;
    std::unique_ptr<QFile> file_;
    QElapsedTimer burst_;    // since the start of the current burst window
    int burst_written_ = 0;  // lines written in it
    int left_out_ = 0;       // lines left out in it
};
