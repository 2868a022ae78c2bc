#pragma once
// "检查" in the service settings window: one request to a service through the reader that the panel
// uses for it, with the addresses a person typed standing in for the stored ones, and what came back
// in that person's words.
#include <QHash>
#include <QString>
#include <functional>

#include "config/service_settings.h"

class QObject;

namespace service_check {

struct Result {
    bool works = false;
    QString text;    // "可用: ..." or "不可用: ..."
    QString detail;  // the technical message of a failure, for a tooltip; "" when it works
};

// Blocks until the service has answered or its reader's time-out has passed; runs on any thread.
// values (key -> value) stand in for the stored settings; county_code names the forecast page that the
// weather check asks for.
Result check(service_settings::Id id, const QHash<QString, QString>& values, qint64 county_code);

// Runs check() off the GUI thread and hands its result to done on context's thread; nothing is handed
// over when context is gone by then. The one place a check waits: a client that answers later on the
// GUI thread can take its place here.
void check_later(QObject* context, service_settings::Id id, const QHash<QString, QString>& values, qint64 county_code,
                 std::function<void(const Result&)> done);

// A failure's message in a person's words: what went wrong, without the address or the program's own
// terms.
QString in_words(const QString& message);

}  // namespace service_check
