#pragma once
// The county forecast page of the weather service, read into day records, and the icon sheets that
// the weather strip cuts its icons from.
//
// The reader never fails towards its caller: on the first failure it prints one line "Error:..." to
// standard output and returns the days completed before it (possibly none).
#include <libxml/tree.h>
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QtGlobal>
#include <array>

#include "platform/http_client.h"

// One forecast day, as the strip shows it.
struct DayRecord {
    QString date;     // the day heading cut before its first "（"
    QString weather;  // the weather text as the page gives it
    QString temp;     // always holds "℃"
    QString image;    // icon name such as d01 or n07: the second word of the icon element's class
};

// One cell of the icon sheets: the icon name and the top-left corner of its 80 x 80 cell, in pixels,
// written as decimal text.
struct WeatherImageLocal {
    const char* name;
    const char* x;
    const char* y;
};

constexpr int weather_image_cell = 80;
extern const std::array<WeatherImageLocal, 105> weather_image_local_list;

// What a read of the forecast page gave: the days read in order, and, when it stopped before the
// last day asked for, why (empty when every day was read).
struct WeatherReading {
    QList<DayRecord> days;
    QString error;
};
// The same as the functions below, without printing anything: a page's body read, or the outcome of
// its request (a failed request is the error, a page of any status is read).
WeatherReading read_weather(const QByteArray& body, int hour, int days = 5);
WeatherReading read_weather(const http_client::Result& page, int hour, int days = 5);

// The address of a county's forecast page; throws service_settings::NotSet when the weather pages'
// address is empty.
QString weather_page_url(qint64 city_code);
// The request for the forecast page at url (2-second time-out); read_weather reads its body, whatever
// its status.
http_client::Request weather_page_request(const QString& url);

// Reads `days` days from the outcome of a forecast page's request (weather_page_request of
// weather_page_url(city_code)), choosing the icon for the current local hour.
QList<DayRecord> get_weather_info(const http_client::Result& page, int days = 5);

// Reads a forecast page already in memory. Before 17:00 (hour 0 to 16) the day icon of each item is
// taken, from 17:00 on the night icon.
QList<DayRecord> read_weather_page(const QByteArray& body, int hour, int days = 5);

// The temperature text of day `index` (counted from 1) of the forecast list element `top`: the low
// value alone, or low (without "℃") "~" high. Throws Failure when the low value, or the text
// of a present high value, is missing.
QString get_weather_tem(xmlNode* top, int index);

// The 80 x 80 cell of base_image for weather_data.image, or a null pixmap when the name is not in
// weather_image_local_list.
QPixmap get_weather_image(const DayRecord& weather_data, const QPixmap& base_image);
// The same cut from a sheet held as an image, on any thread.
QImage get_weather_image(const DayRecord& weather_data, const QImage& base_image);
