// fixture_server: serves a saved forecast page and a holiday list on 127.0.0.1 for the desktop runs,
// so the panel shows real content without reaching the internet. Prints its base address, then
// serves until it is terminated.
#include <unistd.h>
#include <QDate>
#include <QFile>
#include <csignal>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "loopback_http_server.h"
#include "workdir.h"

namespace {
QByteArray holiday_list(const QDate& today)
{
    static const char* weekdays[] = {"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (int i = 0; i < 7; ++i) {
        const QDate d = today.addDays(i);
        const bool weekend = d.dayOfWeek() >= 6;
        list.push_back({{"date", d.toString(QStringLiteral("yyyy-MM-dd")).toStdString()},
                        {"info", weekend ? "双休日" : "工作日"},
                        {"cnweekday", weekdays[d.dayOfWeek() - 1]}});
    }
    nlohmann::ordered_json body = {{"code", 200}, {"msg", "success"}, {"data", {{"list", list}}}};
    return QByteArray::fromStdString(body.dump());
}
}  // namespace

int main()
{
    LoopbackHttpServer server;
    QFile page(fixture_path(QStringLiteral("weather/weather_101070101_2020-03-17.shtml")));
    if (!page.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read the forecast page fixture\n");
        return 1;
    }
    const QByteArray html = page.readAll();
    for (const char* code : {"101210101", "101070101"})
        server.set_response(QStringLiteral("/weather/%1.shtml").arg(code),
                            {200, html, {{"Content-Type", "text/html; charset=utf-8"}}});
    server.set_response(QStringLiteral("/api/dm-jiejiari"),
                        {200, holiday_list(QDate::currentDate()), {{"Content-Type", "application/json"}}});
    std::printf("%s\n", qPrintable(server.base_url()));
    std::fflush(stdout);
    std::signal(SIGTERM, [](int) { _exit(0); });
    for (;;)
        pause();
}
