// make-weather-sheets: draws the weather icon sheets of the panel from the QWeather Icons set (MIT
// licence, see resources/img/weather/CREDITS.md).
//
//   make-weather-sheets ICON_DIR [OUT_DIR]
//
// ICON_DIR holds the set's SVG files (the icons/ folder of the npm package qweather-icons); OUT_DIR
// defaults to resources/img/weather. Writes:
//   black80.png, blue80.png  960 x 640, transparent, one 80 x 80 cell per weather code of the forecast
//                            pages: day icons in rows 0 to 3, each night icon four rows below its day twin
//   blue80_1_1.png           the blue 多云 (cloudy) cell, the strip's placeholder before the first forecast
#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QString>
#include <QSvgRenderer>
#include <cstdio>
#include <vector>

namespace {

constexpr int cell = 80;
constexpr int margin = 8;
constexpr int sheet_width = 12 * cell;
constexpr int sheet_height = 8 * cell;
constexpr int night_offset = 4 * cell;

const QColor black_ink(0x00, 0x00, 0x00);
const QColor blue_ink(0x16, 0x77, 0xff);

// One weather code of the forecast pages (the national weather phenomenon codes, as the China Weather
// service uses them in its icon classes d00, n07, d301 ...) and the QWeather icon drawn for it. The
// QWeather codes follow the same national phenomena: 100 晴, 150 晴 (night), 101/151 多云, 104 阴, 300/350
// 阵雨, 302 雷阵雨, 304 雷阵雨伴有冰雹, 305-312 小雨..特大暴雨, 313 冻雨, 314-318 小到中雨..大暴雨到特大暴雨,
// 399 雨, 400-403 小雪..暴雪, 404 雨夹雪, 407/457 阵雪, 408-410 小到中雪..大到暴雪, 499 雪, 501 雾,
// 502 霾, 503 扬沙, 504 浮尘, 507 沙尘暴, 508 强沙尘暴, 509 浓雾, 510 强浓雾, 511-513 中度霾..严重霾,
// 514 大雾, 515 特强浓雾. Where the set has no night variant the day icon serves both.
struct WeatherCode {
    const char* code;
    const char* meaning;
    const char* day_icon;
    const char* night_icon;  // nullptr: this code has no night cell
};

const std::vector<WeatherCode> weather_codes = {
    {"00", "晴", "100", "150"},           {"01", "多云", "101", "151"},
    {"02", "阴", "104", "104"},           {"03", "阵雨", "300", "350"},
    {"04", "雷阵雨", "302", "302"},       {"05", "雷阵雨伴有冰雹", "304", "304"},
    {"06", "雨夹雪", "404", "404"},       {"07", "小雨", "305", "305"},
    {"08", "中雨", "306", "306"},         {"09", "大雨", "307", "307"},
    {"10", "暴雨", "310", "310"},         {"11", "大暴雨", "311", "311"},
    {"12", "特大暴雨", "312", "312"},     {"13", "阵雪", "407", "457"},
    {"14", "小雪", "400", "400"},         {"15", "中雪", "401", "401"},
    {"16", "大雪", "402", "402"},         {"17", "暴雪", "403", "403"},
    {"18", "雾", "501", "501"},           {"19", "冻雨", "313", "313"},
    {"20", "沙尘暴", "507", "507"},       {"21", "小到中雨", "314", "314"},
    {"22", "中到大雨", "315", "315"},     {"23", "大到暴雨", "316", "316"},
    {"24", "暴雨到大暴雨", "317", "317"}, {"25", "大暴雨到特大暴雨", "318", "318"},
    {"26", "小到中雪", "408", "408"},     {"27", "中到大雪", "409", "409"},
    {"28", "大到暴雪", "410", "410"},     {"29", "浮尘", "504", "504"},
    {"30", "扬沙", "503", "503"},         {"31", "强沙尘暴", "508", "508"},
    {"32", "浓雾", "509", "509"},         {"33", "雪", "499", "499"},
    {"49", "强浓雾", "510", "510"},       {"53", "霾", "502", "502"},
    {"54", "中度霾", "511", "511"},       {"55", "重度霾", "512", "512"},
    {"56", "严重霾", "513", "513"},       {"57", "大雾", "514", "514"},
    {"58", "特强浓雾", "515", "515"},     {"301", "雨", "399", "399"},
    {"302", "雪", "499", nullptr},
};

// Top-left corner of a code's day cell. Codes 00 to 33 run nine to a row; the others have fixed places.
QPoint day_cell(const QString& code)
{
    const int number = code.toInt();
    if (code.size() == 2 && number <= 33)
        return QPoint(cell * (number % 9), cell * (number / 9));
    struct Fixed {
        const char* code;
        int x, y;
    };
    static const Fixed fixed[] = {{"53", 560, 240}, {"57", 720, 0},  {"49", 720, 160},
                                  {"58", 720, 240}, {"54", 800, 0},  {"55", 800, 80},
                                  {"56", 800, 160}, {"301", 880, 0}, {"302", 880, 80}};
    for (const Fixed& f : fixed) {
        if (code == QLatin1String(f.code))
            return QPoint(f.x, f.y);
    }
    return QPoint(-1, -1);
}

// The icon, filled with ink, centred in a transparent cell.
QImage draw_icon(QSvgRenderer& svg, const QColor& ink)
{
    QImage icon(cell - 2 * margin, cell - 2 * margin, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter, QRectF(0, 0, icon.width(), icon.height()));
    // The set draws in currentColor; keep the shape's coverage and replace its colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(icon.rect(), ink);
    return icon;
}

bool draw_cell(QImage& black, QImage& blue, const QDir& icons, const char* icon, QPoint at)
{
    const QString path = icons.filePath(QString::fromLatin1(icon) + QStringLiteral(".svg"));
    QSvgRenderer svg(path);
    if (!svg.isValid()) {
        std::fprintf(stderr, "cannot read the icon %s\n", qPrintable(QDir::toNativeSeparators(path)));
        return false;
    }
    for (auto [sheet, ink] : {std::pair<QImage*, QColor>{&black, black_ink}, {&blue, blue_ink}}) {
        QPainter painter(sheet);
        painter.drawImage(at + QPoint(margin, margin), draw_icon(svg, ink));
    }
    return true;
}

bool save(const QImage& image, const QDir& out, const QString& name)
{
    const QString path = out.filePath(name);
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(QDir::toNativeSeparators(path)));
        return false;
    }
    std::printf("wrote %s\n", qPrintable(QDir::toNativeSeparators(path)));
    return true;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.size() > 2) {
        std::fprintf(stderr, "usage: make-weather-sheets ICON_DIR [OUT_DIR]\n");
        return 2;
    }
    const QDir icons(args[0]);
    const QDir out(args.size() > 1 ? args[1] : QStringLiteral("resources/img/weather"));
    if (!icons.exists() || !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "no icon folder %s, or no output folder %s\n", qPrintable(args[0]),
                     qPrintable(out.path()));
        return 1;
    }

    QImage black(sheet_width, sheet_height, QImage::Format_ARGB32_Premultiplied);
    QImage blue(sheet_width, sheet_height, QImage::Format_ARGB32_Premultiplied);
    black.fill(Qt::transparent);
    blue.fill(Qt::transparent);
    bool ok = true;
    for (const WeatherCode& code : weather_codes) {
        const QPoint at = day_cell(QString::fromLatin1(code.code));
        ok = draw_cell(black, blue, icons, code.day_icon, at) && ok;
        if (code.night_icon)
            ok = draw_cell(black, blue, icons, code.night_icon, at + QPoint(0, night_offset)) && ok;
    }
    if (!ok)
        return 1;

    const QPoint placeholder = day_cell(QStringLiteral("01"));
    const QImage black_out = black.convertToFormat(QImage::Format_ARGB32);
    const QImage blue_out = blue.convertToFormat(QImage::Format_ARGB32);
    ok = save(black_out, out, QStringLiteral("black80.png")) && save(blue_out, out, QStringLiteral("blue80.png")) &&
         save(blue_out.copy(placeholder.x(), placeholder.y(), cell, cell), out, QStringLiteral("blue80_1_1.png"));
    return ok ? 0 : 1;
}
