#pragma once
// The one error type of the readers and of the layers below them: a failure to fetch, read or store
// something, with a message that says what and why. Where the cause is a setting left empty, advice()
// says, for the user, what to set and where. The modules catch it where a failure is told (a log line,
// an error box, a card's text).
#include <QString>
#include <stdexcept>
#include <string>

class Failure : public std::runtime_error {
public:
    explicit Failure(const QString& message, const QString& advice = QString());
    explicit Failure(const std::string& message);
    explicit Failure(const char* message) : Failure(std::string(message)) {}

    QString message() const { return QString::fromUtf8(what()); }
    QString advice() const { return advice_; }

private:
    QString advice_;
};

// What a system error number means, in Chinese for the ones a person can do something about (no
// permission, a read-only or full disk, a folder where a file should be); the system's own text else.
QString system_error_text(int error_number);
