// stall-services usual|largest: every outside service of the panel on 127.0.0.1, for bench/stalls.sh.
// "usual" answers as the services do on an ordinary day (a hot-search page of about 50 rows, pictures
// of a few megapixels, a text of a line); "largest" answers with the most each cap lets through: a
// hot-search page and a forecast page just under the 8 MiB body cap, pictures of 5000 x 5000 (25 of
// the 40 megapixels allowed), a reading text of 2 MB. The hot-search page comes 300 ms after it was
// asked for, as over a real network, so that the run can slide the panel while it arrives. Prints its
// base address, then serves until it is terminated.
#include <unistd.h>
#include <QBuffer>
#include <QDate>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "loopback_http_server.h"
#include "ranking_table.h"
#include "workdir.h"

namespace {

constexpr qint64 mib = 1024 * 1024;

LoopbackResponse json_response(const nlohmann::ordered_json& body)
{
    return {200, QByteArray::fromStdString(body.dump()), {{"Content-Type", "application/json; charset=utf-8"}}};
}

// A photograph-like JPEG: a gradient with noise, which does not compress away as a flat picture would.
QByteArray photo(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(30, 90, 160));
    gradient.setColorAt(1, QColor(220, 160, 60));
    painter.fillRect(image.rect(), gradient);
    painter.end();
    QRandomGenerator random(7);
    for (int y = 0; y < height; y += 3) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] ^= random.bounded(0x202020);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

QByteArray holiday_list(const QDate& today)
{
    static const char* weekdays[] = {"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (int i = 0; i < 7; ++i) {
        const QDate d = today.addDays(i);
        list.push_back({{"date", d.toString(QStringLiteral("yyyy-MM-dd")).toStdString()},
                        {"info", d.dayOfWeek() >= 6 ? "双休日" : "工作日"},
                        {"cnweekday", weekdays[d.dayOfWeek() - 1]}});
    }
    return QByteArray::fromStdString(
        nlohmann::ordered_json{{"code", 200}, {"msg", "success"}, {"data", {{"list", list}}}}.dump());
}

}  // namespace

int main(int argc, char** argv)
{
    const bool largest = argc == 2 && std::strcmp(argv[1], "largest") == 0;
    if (argc != 2 || (!largest && std::strcmp(argv[1], "usual") != 0)) {
        std::fprintf(stderr, "usage: stall-services usual|largest\n");
        return 2;
    }
    LoopbackHttpServer server;
    const QString base = server.base_url();

    QFile page(fixture_path(QStringLiteral("weather/weather_101070101_2020-03-17.shtml")));
    if (!page.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read the forecast page fixture\n");
        return 1;
    }
    QByteArray forecast = page.readAll();
    if (largest) {
        // The same forecast, padded with markup the reader walks past up to the body cap.
        const QByteArray filler = "<div class=\"ad\"><p>推广内容</p></div>\n";
        QByteArray padding;
        while (forecast.size() + padding.size() + filler.size() < 8 * mib - 4096)
            padding += filler;
        forecast.replace("</body>", padding + "</body>");
    }
    for (const char* code : {"101210101", "101070101"})
        server.set_response(QStringLiteral("/weather/%1.shtml").arg(code),
                            {200, forecast, {{"Content-Type", "text/html; charset=utf-8"}}});
    server.set_response(QStringLiteral("/api/dm-jiejiari"),
                        {200, holiday_list(QDate::currentDate()), {{"Content-Type", "application/json"}}});

    const bench::Page ranking = bench::ranking_table(largest ? 8 * mib - 64 * 1024 : 30 * 1024);
    LoopbackResponse hot_search{
        200,
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>微博热搜</title></head><body>\n" +
            ranking.table.toUtf8() + "\n</body></html>",
        {{"Content-Type", "text/html; charset=utf-8"}}};
    hot_search.delay_ms = 300;
    server.set_response(QStringLiteral("/top/summary"), hot_search);

    const int side = largest ? 5000 : 0;
    const QByteArray news = photo(side ? side : 1080, side ? side : 2400);
    server.set_response(QStringLiteral("/api/dm-60s"), {200, news, {{"Content-Type", "image/jpeg"}}});
    server.set_response(QStringLiteral("/php/tp/60.jpg"), {200, news, {{"Content-Type", "image/jpeg"}}});
    server.set_response(QStringLiteral("/moyuribao/apis.php"),
                        json_response({{"data", (base + QStringLiteral("/pictures/calendar.jpg")).toStdString()}}));
    server.set_response(QStringLiteral("/pictures/calendar.jpg"),
                        {200, photo(side ? side : 1080, side ? side : 1920), {{"Content-Type", "image/jpeg"}}});
    server.set_response(QStringLiteral("/HPImageArchive.aspx"),
                        json_response({{"images", {{{"url", "/pictures/daily.jpg"}}}}}));
    server.set_response(QStringLiteral("/pictures/daily.jpg"),
                        {200, photo(side ? side : 1920, side ? side : 1080), {{"Content-Type", "image/jpeg"}}});

    QString text = QStringLiteral("你今天的笑容，比阳光还要灿烂。");
    if (largest) {
        QString long_text;
        while (long_text.size() * 3 < 2 * mib)
            long_text +=
                QStringLiteral("你是我见过最温柔的人，连风都舍不得吹乱你的头发。第%1行\n").arg(long_text.size());
        text = long_text;
    }
    for (const char* path : {"/api/dm-caihongpi", "/api/dm-qiaomen", "/api/dm-zaoan", "/api/dm-wanan", "/api/dm-djtang",
                             "/api/dm-saylove"})
        server.set_response(QString::fromLatin1(path),
                            json_response({{"code", 200}, {"data", {{"content", text.toStdString()}}}}));

    std::printf("%s\n", qPrintable(base));
    std::fflush(stdout);
    std::signal(SIGTERM, [](int) { _exit(0); });
    for (;;)
        pause();
}
