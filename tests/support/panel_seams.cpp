#include "panel_seams.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include "platform/clock.h"
#include "platform/http_client.h"
#include "platform/window_system.h"
#include "util/worker_answer.h"

void point_services_at(const QString& base)
{
    for (const char* name : pointed_services)
        qputenv(name, base.toUtf8());
}

PanelServices::ScreenSource offscreen_screen_source()
{
    return [](const QString&) {
        return window_system::PrimaryScreen{offscreen_screen, {offscreen_screen, offscreen_work_area}};
    };
}

void record_boxes(QList<RecordedBox>* into)
{
    message_box::set_recorder([into](message_box::Kind kind, const QString& title, const QString& text) {
        if (into)
            into->append({kind, title, text});
    });
}

void reset_panel_seams()
{
    message_box::set_recorder({});
    clock_source::set_for_tests({});
}

PanelServices::Starter observing(std::function<void(const http_client::Request&)> seen)
{
    return [seen = std::move(seen)](const http_client::Request& request, QObject* owner, http_client::Done done) {
        seen(request);
        return http_client::start(request, owner, std::move(done));
    };
}

bool wait_for_requests(int timeout_ms)
{
    QElapsedTimer waited;
    waited.start();
    // An answer is prepared on a worker thread after its request has ended, and shown after that.
    const auto settled = [] { return http_client::requests_in_flight() == 0 && worker_answer::in_flight() == 0; };
    while (!settled() && waited.elapsed() < timeout_ms)
        QTest::qWait(10);
    // The requests' own objects go with the next turn of the loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return settled();
}

QStringList log_messages(const QByteArray& log, qint64 from)
{
    QStringList messages;
    for (const QString& line : QString::fromUtf8(log.mid(from)).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        messages << line.mid(line.indexOf(QLatin1String("] [")) + 2).trimmed();
    return messages;
}
