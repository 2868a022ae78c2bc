// fixture_server: the outside services of the desktop runs, on 127.0.0.1, so the panel shows real
// content without reaching the internet: the saved forecast page, a holiday list, two reading texts (one
// of them 2 MB long), the slacker calendar's answer and picture, the daily picture's answer and picture,
// and a reading service that fails with HTTP 500. Prints its base address, then serves until it is
// terminated.
//
// fixture_server markup FILE: the same services as a hostile one would send them: holiday kinds and the
// reading text in markup, the text naming FILE as a picture, and the calendar picture an SVG that
// embeds FILE.
//
// fixture_server silent: a service that accepts every request the panel makes and never answers, as a
// dead proxy or a captive portal does.
#include <unistd.h>
#include <QDate>
#include <QFile>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "loopback_http_server.h"
#include "output_capture.h"
#include "workdir.h"

namespace {
QByteArray holiday_list(const QDate& today, bool markup)
{
    static const char* weekdays[] = {"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (int i = 0; i < 7; ++i) {
        const QDate d = today.addDays(i);
        const bool weekend = d.dayOfWeek() >= 6;
        list.push_back({{"date", d.toString(QStringLiteral("yyyy-MM-dd")).toStdString()},
                        {"info", markup    ? "<i>工作日</i>"
                                 : weekend ? "双休日"
                                           : "工作日"},
                        {"cnweekday", weekdays[d.dayOfWeek() - 1]}});
    }
    nlohmann::ordered_json body = {{"code", 200}, {"msg", "success"}, {"data", {{"list", list}}}};
    return QByteArray::fromStdString(body.dump());
}

LoopbackResponse json_response(const nlohmann::ordered_json& body)
{
    return {200, QByteArray::fromStdString(body.dump()), {{"Content-Type", "application/json; charset=utf-8"}}};
}
}  // namespace

int main(int argc, char** argv)
{
    const bool markup = argc == 3 && std::strcmp(argv[1], "markup") == 0;
    const std::string mark = markup ? "file://" + std::string(argv[2]) : std::string();
    LoopbackHttpServer server;
    if (argc > 1 && std::strcmp(argv[1], "silent") == 0) {
        LoopbackResponse silent;
        silent.delay_ms = 24 * 3600 * 1000;
        for (const char* target :
             {"/weather/101210101.shtml", "/weather/101070101.shtml", "/api/dm-jiejiari", "/api/dm-60s",
              "/api/dm-lishi", "/api/dm-qiaomen", "/api/dm-naowan", "/api/dm-caihongpi", "/api/dm-zaoan",
              "/api/dm-wanan", "/api/dm-dujitang", "/api/dm-djtang", "/api/dm-saylove", "/moyuribao/apis.php",
              "/HPImageArchive.aspx", "/top/summary", "/php/tp/60.jpg"})
            server.set_response(QString::fromLatin1(target), silent);
        std::printf("%s\n", qPrintable(server.base_url()));
        std::fflush(stdout);
        std::signal(SIGTERM, [](int) { _exit(0); });
        for (;;)
            pause();
    }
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
                        {200, holiday_list(QDate::currentDate(), markup), {{"Content-Type", "application/json"}}});
    const std::string tip = markup ? "<b>粗体</b><img src=\"" + mark + "\"><a href=\"file:///etc/passwd\">链接</a>"
                                   : "切洋葱前把刀在冷水里浸一下就不会流泪。";
    server.set_response(QStringLiteral("/api/dm-qiaomen"),
                        json_response({{"code", 200}, {"data", {{"content", tip}}}}));
    // A text of 2 MB, far more than any box can show, of many lines.
    QString long_text;
    while (long_text.size() * 3 < 2 * 1024 * 1024)
        long_text += QStringLiteral("早上好，愿你今天也元气满满，出门记得带伞。第%1行\n").arg(long_text.size());
    server.set_response(QStringLiteral("/api/dm-zaoan"),
                        json_response({{"code", 200}, {"data", {{"content", long_text.toStdString()}}}}));
    server.set_response(QStringLiteral("/api/dm-caihongpi"),
                        {500, "<html><body>Internal Server Error</body></html>", {{"Content-Type", "text/html"}}});
    server.set_response(
        QStringLiteral("/moyuribao/apis.php"),
        json_response({{"data", (server.base_url() + QStringLiteral("/pictures/calendar.png")).toStdString()}}));
    // The daily picture, larger than the screen: its viewer is scaled to fit.
    server.set_response(QStringLiteral("/HPImageArchive.aspx"),
                        json_response({{"images", {{{"url", "/pictures/daily.png"}}}}}));
    server.set_response(QStringLiteral("/pictures/daily.png"),
                        {200, png_bytes(2400, 1500, QColor(200, 120, 40)), {{"Content-Type", "image/png"}}});
    if (markup)
        server.set_response(QStringLiteral("/pictures/calendar.png"),
                            {200,
                             QByteArray::fromStdString("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"640\" "
                                                       "height=\"480\"><image href=\"" +
                                                       mark + "\" width=\"640\" height=\"480\"/></svg>"),
                             {{"Content-Type", "image/png"}}});
    else
        server.set_response(QStringLiteral("/pictures/calendar.png"),
                            {200, png_bytes(640, 480, QColor(40, 120, 200)), {{"Content-Type", "image/png"}}});
    std::printf("%s\n", qPrintable(server.base_url()));
    std::fflush(stdout);
    std::signal(SIGTERM, [](int) { _exit(0); });
    for (;;)
        pause();
}
