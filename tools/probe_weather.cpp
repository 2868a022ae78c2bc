// vantor-probe weather SOURCE [HOUR]
//   SOURCE: a county code (the page is fetched from the weather_page_base setting), an http(s) URL, or a
//   saved page file. HOUR (0 to 23) stands in for the local hour when the icon is chosen.
// Prints one line per day record: date, weather, temp and image joined by tabs, and the reader's own
// "Error:" line when it stops early. Exits with 1 when fewer than five days were read.
#include <QFile>
#include <QRegularExpression>
#include <cstdio>
#include <iostream>

#include "get_info/get_weather_info.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "probe_commands.h"

namespace {

// The forecast page at url fetched and read as the strip reads it, the reader's "Error:" line printed
// when it stops early.
QList<DayRecord> fetched_days(const QString& url, int hour)
{
    const WeatherReading reading = read_weather(waited_for(weather_page_request(url)), hour);
    if (!reading.error.isEmpty())
        console::out(QStringLiteral("Error:") + reading.error);
    return reading.days;
}

int probe_weather(const QStringList& args)
{
    if (args.isEmpty() || args.size() > 2) {
        std::fprintf(stderr, "usage: vantor-probe weather COUNTY_CODE|URL|FILE [HOUR]\n");
        return 2;
    }
    const QString source = args[0];
    int hour = clock_source::now().time().hour();
    if (args.size() == 2) {
        bool ok = false;
        hour = args[1].toInt(&ok);
        if (!ok || hour < 0 || hour > 23) {
            std::fprintf(stderr, "HOUR must be a whole number from 0 to 23, not %s\n", qPrintable(args[1]));
            return 2;
        }
    }

    QList<DayRecord> records;
    if (QRegularExpression(QStringLiteral("^[0-9]{1,18}$")).match(source).hasMatch()) {
        records = fetched_days(weather_page_url(source.toLongLong()), hour);
    } else if (source.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) ||
               source.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive)) {
        records = fetched_days(source, hour);
    } else {
        QFile file(source);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s: %s\n", qPrintable(source), qPrintable(file.errorString()));
            return 1;
        }
        records = read_weather_page(file.readAll(), hour);
    }
    for (const DayRecord& day : records)
        std::cout << QStringList{day.date, day.weather, day.temp, day.image}.join(QLatin1Char('\t')).toStdString()
                  << '\n';
    std::cout.flush();
    // Fewer than the five days asked for means the reader stopped early.
    return records.size() < 5 ? 1 : 0;
}

ProbeRegistration reg("weather", probe_weather);

}  // namespace
