#pragma once
// "检查" in the service settings window: one request to a service as the panel makes it, with the
// addresses a person typed standing in for the stored ones, and what came back in that person's words.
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

// Checks one service alongside the event loop: the request that the panel makes of it (two for the
// daily picture's file site: the answer that names the picture, then the picture), built with values
// (key -> value) standing in for the stored settings, and its answer read on a worker thread. county_code
// names the forecast page that the weather check asks for. done is called once, later, on context's
// thread, at the latest when the reader's time-outs have passed; never once context is gone (the requests
// and the reading belong to it).
void check(QObject* context, service_settings::Id id, const QHash<QString, QString>& values, qint64 county_code,
           std::function<void(const Result&)> done);

// A failure's message in a person's words: what went wrong, without the address or the program's own
// terms.
QString in_words(const QString& message);

}  // namespace service_check
