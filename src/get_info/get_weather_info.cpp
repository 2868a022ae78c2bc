/*
 * Turns the HTML of a forecast page into day records and cuts their icons out of a sheet. The
 * parsing is done by read_weather on bytes: it finds the forecast list once, then calls read_day
 * for day 1 upwards. The helpers throw on a missing piece; read_weather turns the first exception
 * into error text and keeps the days already appended. The other entry points unwrap a request's
 * outcome, supply the hour or print that error. A record's image name is the key by which
 * get_weather_image later finds its cell in the table.
 */
#include "get_info/get_weather_info.h"

#include <libxml/HTMLparser.h>
#include <libxml/xpath.h>
#include <QRect>
#include <climits>
#include <memory>
#include <stdexcept>

#include "config/service_settings.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/http_client.h"
#include "platform/xml_handles.h"

// Cells of the icon sheets; the sheets themselves come from tools/make_weather_sheets.cpp.
// clang-format off
const std::array<WeatherImageLocal, 105> weather_image_local_list = {{
    // Day aliases d0 to d9.
    {"d0", "0", "0"}, {"d1", "80", "0"}, {"d2", "160", "0"}, {"d3", "240", "0"}, {"d4", "320", "0"},
    {"d5", "400", "0"}, {"d6", "480", "0"}, {"d7", "560", "0"}, {"d8", "640", "0"}, {"d9", "0", "80"},
    // d00 to d33: column = number mod 9, row = number div 9.
    {"d00", "0", "0"}, {"d01", "80", "0"}, {"d02", "160", "0"}, {"d03", "240", "0"}, {"d04", "320", "0"},
    {"d05", "400", "0"}, {"d06", "480", "0"}, {"d07", "560", "0"}, {"d08", "640", "0"}, {"d09", "0", "80"},
    {"d10", "80", "80"}, {"d11", "160", "80"}, {"d12", "240", "80"}, {"d13", "320", "80"}, {"d14", "400", "80"},
    {"d15", "480", "80"}, {"d16", "560", "80"}, {"d17", "640", "80"}, {"d18", "0", "160"}, {"d19", "80", "160"},
    {"d20", "160", "160"}, {"d21", "240", "160"}, {"d22", "320", "160"}, {"d23", "400", "160"}, {"d24", "480", "160"},
    {"d25", "560", "160"}, {"d26", "640", "160"}, {"d27", "0", "240"}, {"d28", "80", "240"}, {"d29", "160", "240"},
    {"d30", "240", "240"}, {"d31", "320", "240"}, {"d32", "400", "240"}, {"d33", "480", "240"},
    // Codes outside the rule.
    {"d53", "560", "240"}, {"d57", "720", "0"}, {"d49", "720", "160"}, {"d58", "720", "240"}, {"d54", "800", "0"},
    {"d55", "800", "80"}, {"d56", "800", "160"}, {"d301", "880", "0"}, {"d302", "880", "80"},
    // Night aliases n0 to n9.
    {"n0", "0", "320"}, {"n1", "80", "320"}, {"n2", "160", "320"}, {"n3", "240", "320"}, {"n4", "320", "320"},
    {"n5", "400", "320"}, {"n6", "480", "320"}, {"n7", "560", "320"}, {"n8", "640", "320"}, {"n9", "0", "400"},
    // n00 to n33: column = number mod 9, row = number div 9, four rows below the day twin.
    {"n00", "0", "320"}, {"n01", "80", "320"}, {"n02", "160", "320"}, {"n03", "240", "320"}, {"n04", "320", "320"},
    {"n05", "400", "320"}, {"n06", "480", "320"}, {"n07", "560", "320"}, {"n08", "640", "320"}, {"n09", "0", "400"},
    {"n10", "80", "400"}, {"n11", "160", "400"}, {"n12", "240", "400"}, {"n13", "320", "400"}, {"n14", "400", "400"},
    {"n15", "480", "400"}, {"n16", "560", "400"}, {"n17", "640", "400"}, {"n18", "0", "480"}, {"n19", "80", "480"},
    {"n20", "160", "480"}, {"n21", "240", "480"}, {"n22", "320", "480"}, {"n23", "400", "480"}, {"n24", "480", "480"},
    {"n25", "560", "480"}, {"n26", "640", "480"}, {"n27", "0", "560"}, {"n28", "80", "560"}, {"n29", "160", "560"},
    {"n30", "240", "560"}, {"n31", "320", "560"}, {"n32", "400", "560"}, {"n33", "480", "560"},
    // Codes outside the rule.
    {"n53", "560", "560"}, {"n57", "720", "320"}, {"n49", "720", "480"}, {"n58", "720", "560"}, {"n54", "800", "320"},
    {"n55", "800", "400"}, {"n56", "800", "480"}, {"n301", "880", "320"},
}};
// clang-format on

namespace {

constexpr long page_timeout_ms = 2000;
// Shared by get_weather_tem, which strips the sign from the low value, and read_day, which appends
// it where it is missing.
const QString degree = QStringLiteral("℃");

using xml_handles::ContextPtr;
using xml_handles::DocPtr;
using xml_handles::ObjectPtr;

void print_error(const QString& description) { console::out(QStringLiteral("Error:") + description); }

// The context refers to the document without owning it, so the document must outlive it.
ContextPtr new_context(xmlDoc* doc)
{
    ContextPtr context(xmlXPathNewContext(doc));
    if (!context)
        throw Failure("out of memory for an XPath context");
    return context;
}

// The first node that `query` selects with `node` as the context node, or nullptr when it selects none.
xmlNode* first_node(xmlXPathContext* context, xmlNode* node, const QString& query)
{
    // Set on every call, because the context still holds the node of the previous query. A null
    // node suits only queries that start at the document root, such as //ul.
    context->node = node;
    const QByteArray expression = query.toUtf8();
    ObjectPtr result(xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expression.constData()), context));
    // An expression that cannot be evaluated gives null, and one that yields a string or number
    // has another type; both count as no match.
    if (!result || result->type != XPATH_NODESET || xmlXPathNodeSetIsEmpty(result->nodesetval))
        return nullptr;
    // The node belongs to the document, not to the result, so it stays valid after the result is
    // released.
    return result->nodesetval->nodeTab[0];
}

// Text of a text or attribute node.
QString content_of(xmlNode* node)
{
    // libxml2 returns an allocated copy that must be released with xmlFree, hence the conversion
    // to QString first.
    xmlChar* content = xmlNodeGetContent(node);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(content));
    xmlFree(content);
    return text;
}

// Wraps first_node for pieces a day cannot do without. The message names the day, the piece and
// the query, so a changed page layout can be traced to the path that no longer matches.
QString required_text(xmlXPathContext* context, xmlNode* node, const QString& query, const QString& what, int day)
{
    xmlNode* found = first_node(context, node, query);
    if (!found)
        throw Failure(QStringLiteral("day %1: no %2 (%3)").arg(day).arg(what, query));
    return content_of(found);
}

// The icon name is the second word of a class such as "png40 d01"; words are separated by single blanks.
QString icon_name(const QString& icon_class, int day)
{
    const QStringList words = icon_class.split(QLatin1Char(' '));
    if (words.size() < 2)
        throw Failure(QStringLiteral("day %1: icon class \"%2\" has fewer than two words")
                          .arg(day)
                          .arg(icon_class)
                          .toStdString());
    return words[1];
}

// Reads one li of the list; day counts from 1, as XPath positions do. A missing piece throws, so a
// record is either complete or not made at all.
DayRecord read_day(xmlXPathContext* context, xmlNode* list, int day, int hour)
{
    const QString heading =
        required_text(context, list, QStringLiteral("li[%1]/h1/text()").arg(day), QStringLiteral("day heading"), day);
    const QString weather = required_text(context, list, QStringLiteral("li[%1]/p[@class=\"wea\"]/text()").arg(day),
                                          QStringLiteral("weather text"), day);
    // The icons are addressed under the element with id 7d, whatever list was found above.
    QString image =
        icon_name(required_text(context, nullptr, QStringLiteral("//*[@id=\"7d\"]/ul/li[%1]/big[2]/@class").arg(day),
                                QStringLiteral("night icon"), day),
                  day);
    // The night icon has already been read and is required at every hour. At hour 16 the day icon
    // is required too and replaces it; at hour 17 big[1] is not queried.
    if (hour < 17)
        image = icon_name(
            required_text(context, nullptr, QStringLiteral("//*[@id=\"7d\"]/ul/li[%1]/big[1]/@class").arg(day),
                          QStringLiteral("day icon"), day),
            day);
    QString temp = get_weather_tem(list, day);
    // A low of "5℃" and a high of "12" arrive as "5~12" and become "5~12℃"; "5~12℃" is left as it
    // is.
    if (!temp.contains(degree))
        temp += degree;
    // "7日（今天）" gives "7日". A heading without the full-width bracket is kept whole.
    const int cut = heading.indexOf(QStringLiteral("（"));
    return DayRecord{cut < 0 ? heading : heading.left(cut), weather, temp, image};
}

}  // namespace

// Makes its own context from the document of top, so it needs no state from the caller and leaves
// the context node used by read_day alone.
QString get_weather_tem(xmlNode* top, int index)
{
    if (!top || !top->doc)
        throw Failure("no forecast list to read a temperature from");
    ContextPtr context = new_context(top->doc);
    const QString low =
        required_text(context.get(), top, QStringLiteral("li[%1]/p[@class=\"tem\"]/i/text()").arg(index),
                      QStringLiteral("low temperature"), index);
    // Queried without text() to keep two cases apart: no span at all returns the low value alone,
    // while a span without text throws below.
    if (!first_node(context.get(), top, QStringLiteral("li[%1]/p[@class=\"tem\"]/span").arg(index)))
        return low;
    const QString high =
        required_text(context.get(), top, QStringLiteral("li[%1]/p[@class=\"tem\"]/span/text()").arg(index),
                      QStringLiteral("high temperature text"), index);
    // Only the low value loses its sign: "5℃" and "12℃" give "5~12℃".
    return QString(low).remove(degree) + QStringLiteral("~") + high;
}

WeatherReading read_weather(const QByteArray& body, int hour, int days)
{
    // Declared outside the try so that finished days survive an exception: if day 3 fails, days 1
    // and 2 are returned with the error of day 3.
    WeatherReading reading;
    try {
        if (body.isEmpty())
            throw Failure("the page is empty");
        // htmlReadMemory takes the length as an int.
        if (body.size() > INT_MAX)
            throw Failure("the page is too large");
        // No encoding is given: the page's own declaration decides.
        DocPtr doc(htmlReadMemory(body.constData(), body.size(), nullptr, nullptr,
                                  HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET));
        // With HTML_PARSE_RECOVER, broken markup still yields a tree, so a page of another kind
        // usually gets past this check and fails at the list query instead.
        if (!doc)
            throw Failure("the page could not be parsed as HTML");
        // Declared after doc, so it is destroyed before the document it points into.
        ContextPtr context = new_context(doc.get());
        // The class attribute must equal this text exactly; a list carrying one more class is not
        // found.
        xmlNode* list = first_node(context.get(), nullptr, QStringLiteral("//ul[@class=\"t clearfix\"]"));
        if (!list)
            throw Failure("no forecast list (ul class \"t clearfix\") in the page");
        // With days at 5 and four items in the list, four records are kept and the error names day
        // 5. A count of zero or less gives no days and no error.
        for (int day = 1; day <= days; ++day)
            reading.days.append(read_day(context.get(), list, day, hour));
    } catch (const std::exception& e) {
        reading.error = QString::fromUtf8(e.what());
    }
    return reading;
}

http_client::Request weather_page_request(const QString& url)
{
    http_client::Request request;
    request.url = url;
    // The same limit serves both settings, so time spent connecting comes out of the 2000 ms
    // allowed for the whole exchange.
    request.connect_timeout_ms = page_timeout_ms;
    request.total_timeout_ms = page_timeout_ms;
    return request;
}

WeatherReading read_weather(const http_client::Result& page, int hour, int days)
{
    QByteArray body;
    try {
        // The status is not looked at: whatever page came back is read, and fails there if it is not
        // a forecast page.
        body = page.value().body;
    } catch (const std::exception& e) {
        // The outcome of a failed request throws from value(); its message becomes the error, with
        // no days.
        return WeatherReading{{}, QString::fromUtf8(e.what())};
    }
    return read_weather(body, hour, days);
}

QList<DayRecord> read_weather_page(const QByteArray& body, int hour, int days)
{
    const WeatherReading reading = read_weather(body, hour, days);
    if (!reading.error.isEmpty())
        print_error(reading.error);
    return reading.days;
}

QString weather_page_url(qint64 city_code)
{
    return service_settings::required(service_settings::Id::weather_page) +
           QStringLiteral("/weather/%1.shtml").arg(city_code);
}

QList<DayRecord> get_weather_info(const http_client::Result& page, int days)
{
    // The hour is taken when the page is read, not when it was requested: a page asked for at
    // 16:59 and read at 17:00 gets night icons.
    const WeatherReading reading = read_weather(page, clock_source::now().time().hour(), days);
    if (!reading.error.isEmpty())
        print_error(reading.error);
    return reading.days;
}

namespace {
// The cell of the icon named in a day record; an empty rectangle for a name outside the table.
QRect icon_cell(const DayRecord& weather_data)
{
    // Names are compared exactly, which is why "d1" and "d01" both have entries for the same cell.
    // "d07" gives the rectangle at x 560, y 0.
    for (const WeatherImageLocal& cell : weather_image_local_list) {
        if (weather_data.image == QLatin1String(cell.name))
            return QRect(QByteArray(cell.x).toInt(), QByteArray(cell.y).toInt(), weather_image_cell,
                         weather_image_cell);
    }
    return QRect();
}
}  // namespace

QPixmap get_weather_image(const DayRecord& weather_data, const QPixmap& base_image)
{
    const QRect cell = icon_cell(weather_data);
    // The check is needed because QPixmap::copy takes a null rectangle to mean the whole pixmap:
    // an unknown name would return the entire sheet.
    return cell.isEmpty() ? QPixmap() : base_image.copy(cell);
}

QImage get_weather_image(const DayRecord& weather_data, const QImage& base_image)
{
    const QRect cell = icon_cell(weather_data);
    // QImage::copy treats a null rectangle the same way, so the check is needed here too.
    return cell.isEmpty() ? QImage() : base_image.copy(cell);
}
