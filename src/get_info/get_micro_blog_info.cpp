#include "get_info/get_micro_blog_info.h"

#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>
#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>

#include "platform/clock.h"
#include "platform/service_settings.h"

namespace get_micro_blog_info {
namespace {

const QByteArray user_agent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/110.0.0.0 "
    "Safari/537.36 Edg/110.0.1587.50";

const QString badge_style = QStringLiteral(
    "display: inline-block;width: 16px;height: 16px;line-height: 16px;color: #fff;border-radius: 2px;"
    "text-align: center;font: 12px/1.3 Arial,\"PingFang SC\",\"Hiragino Sans GB\",\"Microsoft YaHei\","
    "\"WenQuanYi Micro Hei\",sans-serif;");

const QString cell_style = QStringLiteral(" style=\"border-bottom:1px solid #f9f9f9;line-height:25px;\"");

// Rows and pictures that the card leaves out. A "line" is a run of characters without a line feed;
// rows laid out over a different number of lines are left alone.
const QRegularExpression& pinned_row()
{
    static const QRegularExpression re(QStringLiteral(
        "<tr class=\"\">\\n[^\\n]*<td class=\"td-01\"><i class=\"icon-top\">[^\\n]*\\n(?:[^\\n]*\\n){4}[^\\n]*</tr>"));
    return re;
}
const QRegularExpression& unranked_row()
{
    static const QRegularExpression re(
        QStringLiteral("<tr class=\"\">\\n[^\\n]*<td class=\"td-01 ranktop\"[^\\n]*\\n(?:[^\\n]*\\n){5}[^\\n]*</tr>"));
    return re;
}
const QRegularExpression& picture()
{
    static const QRegularExpression re(QStringLiteral("<img src[^\\n]*\">"));
    return re;
}

// Finds every match first, then deletes each matched text wherever it occurs.
void remove_matches(QString& text, const QRegularExpression& re)
{
    QStringList found;
    auto it = re.globalMatch(text);
    while (it.hasNext())
        found << it.next().captured(0);
    for (const QString& m : found)
        text.remove(m);
}

qint64 draw(const std::function<double()>& uniform, double bound) { return static_cast<qint64>(uniform() * bound); }

xmlNode* first_table(xmlNode* node)
{
    for (; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE && xmlStrcasecmp(node->name, BAD_CAST "table") == 0)
            return node;
        if (xmlNode* found = first_table(node->children))
            return found;
    }
    return nullptr;
}

struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct BufferFree {
    void operator()(xmlBuffer* b) const { xmlBufferFree(b); }
};

}  // namespace

QString failed_card_text() { return QStringLiteral("获取微博失败"); }

QString build_cookie(const QString& sub, const QString& subp, qint64 now_ms, const std::function<double()>& uniform)
{
    constexpr double a_bound = 1e13;
    constexpr double b_bound = 1e4;
    const qint64 t = now_ms;
    const QString t14 = QString::number(t - 14);

    const qint64 global_a = draw(uniform, a_bound);
    const qint64 global_b = draw(uniform, b_bound);
    const qint64 apache_a = draw(uniform, a_bound);
    const qint64 apache_b = draw(uniform, b_bound);
    const qint64 ulv_a = draw(uniform, a_bound);
    const qint64 ulv_b = draw(uniform, b_bound);

    const QStringList cookies{
        QStringLiteral("SUB=") + sub,
        QStringLiteral("SUBP=") + subp,
        QStringLiteral("SINAGLOBAL=%1.%2.%3").arg(global_a).arg(global_b).arg(t - 1072360),
        QStringLiteral("_s_tentry=-"),
        QStringLiteral("Apache=%1.%2.%3").arg(apache_a).arg(apache_b).arg(t14),
        QStringLiteral("ULV=%1:2:2:2:%2.%3.%4:%5").arg(t).arg(ulv_a).arg(ulv_b).arg(t14).arg(t - 1072354),
    };
    return cookies.join(QStringLiteral("; "));
}

QString hot_search_page_url()
{
    return service_settings::hot_search_base() + QStringLiteral("/top/summary?cate=realtimehot");
}

http_client::Response get_base_info() { return get_base_info(hot_search_page_url()); }

http_client::Response get_base_info(const QString& page_url)
{
    try {
        const qint64 now_ms = clock_source::now().toMSecsSinceEpoch();
        const QString cookie = build_cookie(service_settings::hot_search_sub(), service_settings::hot_search_subp(),
                                            now_ms, [] { return QRandomGenerator::global()->generateDouble(); });
        http_client::Request request;
        request.url = page_url;
        request.headers = {{"cookie", cookie.toUtf8()}, {"user-agent", user_agent}};
        request.connect_timeout_ms = connect_timeout_ms;
        request.low_speed_time_s = low_speed_time_s;
        request.total_timeout_ms = total_timeout_ms;
        return http_client::get(request);
    } catch (const std::exception& e) {
        const QByteArray line = QByteArrayLiteral("Error:") + QByteArray(e.what()) + '\n';
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
        std::fflush(stdout);
    }
    http_client::Response substitute;
    substitute.status = 0;  // no response was received
    substitute.body = forbidden_text;
    substitute.content_type = "text/plain; charset=utf-8";
    return substitute;
}

QString first_table_html(const QString& page)
{
    const QByteArray bytes = page.toUtf8();
    std::unique_ptr<xmlDoc, DocFree> doc(
        htmlReadMemory(bytes.constData(), bytes.size(), nullptr, "UTF-8",
                       HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET));
    if (!doc)
        throw std::runtime_error("the page cannot be parsed as HTML");
    xmlNode* table = first_table(xmlDocGetRootElement(doc.get()));
    if (!table)
        throw std::runtime_error("the page holds no table");

    std::unique_ptr<xmlBuffer, BufferFree> buffer(xmlBufferCreate());
    xmlOutputBuffer* out = xmlOutputBufferCreateBuffer(buffer.get(), nullptr);
    if (!buffer || !out)
        throw std::runtime_error("out of memory while serialising the table");
    htmlNodeDumpFormatOutput(out, doc.get(), table, "UTF-8", 0);
    xmlOutputBufferClose(out);
    return QString::fromUtf8(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                             xmlBufferLength(buffer.get()));
}

QString change_css(const QString& html_content)
{
    QString text = html_content;

    for (const char* color : {"#bd0000", "#ff3852", "#ffab5a", "#ff9406", "#f86400"}) {
        const QString declaration = QStringLiteral("background-color:%1;").arg(QLatin1String(color));
        text.replace(declaration, declaration + badge_style);
    }
    for (const QString& word :
         {QStringLiteral("新"), QStringLiteral("热"), QStringLiteral("暖"), QStringLiteral("沸"), QStringLiteral("爆")})
        text.replace(QLatin1Char('>') + word + QLatin1Char('<'),
                     QStringLiteral(">&nbsp;") + word + QStringLiteral("&nbsp;<"));

    remove_matches(text, pinned_row());
    remove_matches(text, unranked_row());
    remove_matches(text, picture());

    for (int i = 0; i <= 50; ++i) {
        const QString cell = QStringLiteral("class=\"td-01 ranktop ranktop%1\"").arg(i);
        const QString color = i <= 3 ? QStringLiteral("#f26d5f") : QStringLiteral("#ff8200");
        text.replace(
            cell,
            cell + QStringLiteral(" style=\"border-bottom:1px solid #f9f9f9;line-height:25px;color: %1;\"").arg(color));
    }
    text.replace(QStringLiteral("class=\"td-02\""), QStringLiteral("class=\"td-02\"") + cell_style);
    text.replace(QStringLiteral("class=\"td-03\""), QStringLiteral("class=\"td-03\"") + cell_style);
    text.replace(QStringLiteral("target=\"_blank\""),
                 QStringLiteral("target=\"_blank\" style=\"text-decoration:none;color:#0078b6;\""));
    text.replace(QStringLiteral("class=\"th-02\""),
                 QStringLiteral("class=\"th-02\" style=\"width:1000px;min-width:1000px;\""));
    text.replace(QStringLiteral("</tbody>"),
                 QStringLiteral("<tr style=\"line-height:0px;\"><td></td><td><span style=\"color:white\">") +
                     QString(30, QChar(0x2014)) + QStringLiteral("</span></td><td></td></tr></tbody>"));
    return text;
}

QString card_text_from_page(const QString& body)
{
    if (body.contains(QLatin1String(forbidden_text)))
        return failed_card_text();
    return change_css(first_table_html(body));
}

}  // namespace get_micro_blog_info
