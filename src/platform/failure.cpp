#include "platform/failure.h"

Failure::Failure(const QString& message, const QString& advice)
    : std::runtime_error(message.toStdString()), advice_(advice)
{
}

Failure::Failure(const std::string& message) : std::runtime_error(message) {}
