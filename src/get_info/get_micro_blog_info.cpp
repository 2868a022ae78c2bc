#include "get_info/get_micro_blog_info.h"

#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>
#include <libxml/tree.h>

#include <QRandomGenerator>
#include <QStringList>
#include <QStringMatcher>
#include <QStringView>
#include <algorithm>
#include <exception>
#include <memory>
#include <stdexcept>
#include <vector>

#include "config/service_settings.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/xml_handles.h"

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

// Whether text holds word at pos.
bool holds(QStringView text, qsizetype pos, QLatin1String word)
{
    return pos <= text.size() && text.mid(pos).startsWith(word);
}

// The positions of the line feeds of text, followed by the end of the text (the end of its last line).
std::vector<qsizetype> line_ends(QStringView text)
{
    std::vector<qsizetype> ends;
    for (qsizetype at = text.indexOf(QLatin1Char('\n')); at >= 0; at = text.indexOf(QLatin1Char('\n'), at + 1))
        ends.push_back(at);
    ends.push_back(text.size());
    return ends;
}

// The text under restyling, rebuilt once per rule, each time in one pass from left to right, so that the
// cost grows with the length of the page and not with the number of rows or pictures in it. A pass writes
// the new text into a second buffer and the two then swap; both are reused from pass to pass.
class Restyling {
public:
    explicit Restyling(const QString& text) : text_(text) {}
    QString take() { return std::move(text_); }

    // One substitution over the whole text. Each occurrence of key, left to right and without overlap, is
    // offered to `rule`, which appends the replacement to out and returns how many characters from there
    // it replaces, or returns 0 and appends nothing to leave the occurrence alone. Added text is not
    // searched again.
    template <typename Rule>
    void rewrite(QLatin1String key, Rule rule)
    {
        const QString key_text(key);
        const QStringMatcher matcher(key_text);
        const QStringView text(text_);
        QString& out = start_pass();
        qsizetype copied = 0;
        qsizetype from = 0;
        for (qsizetype at; (at = matcher.indexIn(text, from)) >= 0;) {
            out.append(text.mid(copied, at - copied));
            copied = at;
            const qsizetype taken = rule(text.mid(at), out);
            if (taken > 0)
                copied = at + taken;
            from = at + std::max<qsizetype>(taken, 1);
        }
        out.append(text.mid(copied));
        end_pass();
    }

    // Every occurrence of key gets added right after it.
    void append_after(QLatin1String key, const QString& added)
    {
        rewrite(key, [&](QStringView, QString& out) {
            out.append(key);
            out.append(added);
            return key.size();
        });
    }

    // ">" + word + "<" becomes ">&nbsp;" + word + "&nbsp;<", for each of the one-character words. Tag ends
    // are everywhere in a page, so rather than stopping at each one the scan tests every character.
    void pad_words(const QString& words)
    {
        const QStringView text(text_);
        QString& out = start_pass();
        qsizetype copied = 0;
        for (qsizetype at = 1; at + 1 < text.size(); ++at) {
            if (text[at + 1] != QLatin1Char('<') || text[at - 1] != QLatin1Char('>') || !words.contains(text[at]))
                continue;
            out.append(text.mid(copied, at - copied));
            out.append(QLatin1String("&nbsp;"));
            out.append(text[at]);
            out.append(QLatin1String("&nbsp;"));
            copied = at + 1;
        }
        out.append(text.mid(copied));
        end_pass();
    }

    // Deletes the rows that the card leaves out. A row starts at a "<tr class=\"\">" that ends its line,
    // holds marker on its second line and ends at the last "</tr>" of line number `lines`; lines in between
    // may hold anything. A "line" is a run of characters without a line feed, so rows laid out over a
    // different number of lines stay. Every line ends in at most one opening tag, so each candidate is
    // decided by looking at its own lines once; candidates inside a row already taken are skipped, as a
    // left-to-right search would.
    void remove_rows(QLatin1String marker, size_t lines)
    {
        static const QLatin1String opener("<tr class=\"\">");
        static const QLatin1String closer("</tr>");
        const QStringView text(text_);
        const std::vector<qsizetype> ends = line_ends(text);
        const auto line = [&](size_t k) {
            const qsizetype begin = k == 0 ? 0 : ends[k - 1] + 1;
            return text.mid(begin, ends[k] - begin);
        };

        QString& out = start_pass();
        qsizetype copied = 0;
        for (size_t k = 0; k + lines <= ends.size(); ++k) {
            if (!line(k).endsWith(opener))
                continue;
            const qsizetype begin = ends[k] - opener.size();
            if (begin < copied || !line(k + 1).contains(marker))
                continue;
            const QStringView last = line(k + lines - 1);
            const qsizetype close = last.lastIndexOf(closer);
            if (close < 0)
                continue;
            out.append(text.mid(copied, begin - copied));
            copied = (last.data() - text.data()) + close + closer.size();
        }
        out.append(text.mid(copied));
        end_pass();
    }

    // Deletes each picture: from "<img src" to the last "\">" on the same line. The first tag of a line
    // thus takes the rest of the line's pictures with it, and a line holds at most one match.
    void remove_pictures()
    {
        static const QLatin1String opener("<img src");
        static const QLatin1String closer("\">");
        const QStringView text(text_);
        QString& out = start_pass();
        qsizetype copied = 0;
        for (qsizetype at = text.indexOf(opener); at >= 0;) {
            qsizetype line_end = text.indexOf(QLatin1Char('\n'), at);
            if (line_end < 0)
                line_end = text.size();
            const qsizetype after = at + opener.size();
            const qsizetype close = text.mid(after, line_end - after).lastIndexOf(closer);
            if (close >= 0) {
                out.append(text.mid(copied, at - copied));
                copied = after + close + closer.size();
            }
            if (line_end == text.size())
                break;
            at = text.indexOf(opener, line_end + 1);
        }
        out.append(text.mid(copied));
        end_pass();
    }

private:
    QString& start_pass()
    {
        next_.resize(0);  // keeps the buffer when it is not shared
        next_.reserve(text_.size());
        return next_;
    }
    void end_pass() { text_.swap(next_); }

    QString text_;
    QString next_;
};

// The rank written after "ranktop" as the decimal number 0 to 50 and a closing quote; returns the number
// of characters that make it up, the quote included, or 0.
qsizetype rank_at(QStringView text, int& rank)
{
    const auto digit = [&](qsizetype i) {
        return i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9');
    };
    qsizetype n = 0;
    rank = 0;
    while (n < 2 && digit(n)) {
        rank = rank * 10 + (text[n].unicode() - '0');
        ++n;
    }
    const bool plain_number = n == 1 || (n == 2 && text[0] != QLatin1Char('0'));
    if (!plain_number || rank > 50 || !holds(text, n, QLatin1String("\"")))
        return 0;
    return n + 1;
}

qint64 draw(const std::function<double()>& uniform, double bound) { return static_cast<qint64>(uniform() * bound); }

// The first table element in document order, from node and its following siblings down. The walk keeps
// no stack, so no depth of nesting in a page can exhaust the thread's.
xmlNode* first_table(xmlNode* node)
{
    xmlNode* const top = node ? node->parent : nullptr;
    while (node) {
        if (node->type == XML_ELEMENT_NODE && xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar*>("table")) == 0)
            return node;
        if (node->children) {
            node = node->children;
            continue;
        }
        while (!node->next) {
            node = node->parent;
            if (!node || node == top)
                return nullptr;
        }
        node = node->next;
    }
    return nullptr;
}

// Whether an element is a picture: what the card leaves out of the table.
bool shows_a_picture(const xmlNode* node)
{
    static const char* const names[] = {"img", "picture", "source", "image", "svg"};
    for (const char* name : names)
        if (xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0)
            return true;
    return false;
}

// Takes every picture out of the subtree under top, whatever its spelling was in the page (attributes in
// any order, upper case, line breaks inside the tag), and the background pictures that HTML attributes
// name. The walk keeps no stack, as first_table's.
void remove_pictures(xmlNode* top)
{
    std::vector<xmlNode*> pictures;
    for (xmlNode* node = top->children; node && node != top;) {
        if (node->type == XML_ELEMENT_NODE) {
            if (shows_a_picture(node)) {
                pictures.push_back(node);
            } else {
                xmlUnsetProp(node, reinterpret_cast<const xmlChar*>("background"));
                if (node->children) {
                    node = node->children;
                    continue;
                }
            }
        }
        while (!node->next && node != top)
            node = node->parent;
        if (node != top)
            node = node->next;
    }
    for (xmlNode* picture : pictures) {
        xmlUnlinkNode(picture);
        xmlFreeNode(picture);
    }
}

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
    return service_settings::required(service_settings::Id::hot_search) +
           QStringLiteral("/top/summary?cate=realtimehot");
}

http_client::Request page_request(const QString& page_url)
{
    const qint64 now_ms = clock_source::now().toMSecsSinceEpoch();
    const QString cookie = build_cookie(service_settings::hot_search_sub(), service_settings::hot_search_subp(), now_ms,
                                        [] { return QRandomGenerator::global()->generateDouble(); });
    http_client::Request request;
    request.url = page_url;
    request.headers = {{"cookie", cookie.toUtf8()}, {"user-agent", user_agent}};
    request.connect_timeout_ms = connect_timeout_ms;
    request.low_speed_time_s = low_speed_time_s;
    request.total_timeout_ms = total_timeout_ms;
    return request;
}

http_client::Response get_base_info(const http_client::Result& page, QString* failure)
{
    try {
        return page.value();
    } catch (const std::exception& e) {
        // A failed request gives the failure printed and the "403 Forbidden" substitute.
        console::out(QStringLiteral("Error:") + QString::fromUtf8(e.what()));
        if (failure)
            *failure = QString::fromUtf8(e.what());
        http_client::Response substitute;
        substitute.status = 0;  // no response was received
        substitute.body = forbidden_text;
        substitute.content_type = "text/plain; charset=utf-8";
        return substitute;
    }
}

bool is_refused(const http_client::Response& response)
{
    return response.status == 403 || response.body.trimmed() == QByteArray(forbidden_text);
}

QString first_table_html(const QString& page)
{
    const QByteArray bytes = page.toUtf8();
    xml_handles::DocPtr doc(
        htmlReadMemory(bytes.constData(), bytes.size(), nullptr, "UTF-8",
                       HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET));
    if (!doc)
        throw Failure("the page cannot be parsed as HTML");
    xmlNode* table = first_table(xmlDocGetRootElement(doc.get()));
    if (!table)
        throw Failure("the page holds no table");
    remove_pictures(table);

    xml_handles::BufferPtr buffer(xmlBufferCreate());
    xmlOutputBuffer* out = xmlOutputBufferCreateBuffer(buffer.get(), nullptr);
    if (!buffer || !out)
        throw Failure("out of memory while serialising the table");
    htmlNodeDumpFormatOutput(out, doc.get(), table, "UTF-8", 0);
    xmlOutputBufferClose(out);
    return QString::fromUtf8(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                             xmlBufferLength(buffer.get()));
}

QString change_css(const QString& html_content)
{
    static const QLatin1String colors[] = {QLatin1String("#bd0000;"), QLatin1String("#ff3852;"),
                                           QLatin1String("#ffab5a;"), QLatin1String("#ff9406;"),
                                           QLatin1String("#f86400;")};
    static const QLatin1String color_key("background-color:");
    // The colours, the words and the ranks each take one pass for the whole group: no two of a group's
    // texts can overlap and no added text holds one of them, so this gives what a pass for each would.
    Restyling text(html_content);
    text.rewrite(color_key, [](QStringView at, QString& out) -> qsizetype {
        for (QLatin1String color : colors) {
            if (holds(at, color_key.size(), color)) {
                out.append(at.left(color_key.size() + color.size()));
                out.append(badge_style);
                return color_key.size() + color.size();
            }
        }
        return 0;
    });

    text.pad_words(QStringLiteral("新热暖沸爆"));

    text.remove_rows(QLatin1String("<td class=\"td-01\"><i class=\"icon-top\">"), 7);
    text.remove_rows(QLatin1String("<td class=\"td-01 ranktop\""), 8);
    text.remove_pictures();

    static const QLatin1String rank_key("class=\"td-01 ranktop ranktop");
    text.rewrite(rank_key, [](QStringView at, QString& out) -> qsizetype {
        int rank = 0;
        const qsizetype size = rank_key.size() + rank_at(at.mid(rank_key.size()), rank);
        if (size == rank_key.size())
            return 0;
        out.append(at.left(size));
        out.append(QLatin1String(" style=\"border-bottom:1px solid #f9f9f9;line-height:25px;color: "));
        out.append(rank <= 3 ? QLatin1String("#f26d5f") : QLatin1String("#ff8200"));
        out.append(QLatin1String(";\""));
        return size;
    });
    text.append_after(QLatin1String("class=\"td-02\""), cell_style);
    text.append_after(QLatin1String("class=\"td-03\""), cell_style);
    text.append_after(QLatin1String("target=\"_blank\""),
                      QStringLiteral(" style=\"text-decoration:none;color:#0078b6;\""));
    text.append_after(QLatin1String("class=\"th-02\""), QStringLiteral(" style=\"width:1000px;min-width:1000px;\""));
    static const QString spacer =
        QStringLiteral("<tr style=\"line-height:0px;\"><td></td><td><span style=\"color:white\">") +
        QString(30, QChar(0x2014)) + QStringLiteral("</span></td><td></td></tr>");
    text.rewrite(QLatin1String("</tbody>"), [](QStringView at, QString& out) -> qsizetype {
        out.append(spacer);
        out.append(at.left(8));
        return 8;
    });
    return text.take();
}

QString capped_rows(const QString& restyled, int max_rows)
{
    static const QLatin1String row_start("<tr");
    static const QLatin1String spacer("<tr style=\"line-height:0px;\">");
    static const QLatin1String head_end("</thead>");
    const QStringView text(restyled);
    const qsizetype head = text.indexOf(head_end);
    qsizetype cut = -1;
    int rows = 0;
    int left_out = 0;
    for (qsizetype at = text.indexOf(row_start, head < 0 ? 0 : head + head_end.size()); at >= 0;
         at = text.indexOf(row_start, at + row_start.size())) {
        // A row's tag, not a longer name (<track>), nor the spacer row.
        const qsizetype after = at + row_start.size();
        if (after < text.size() && text[after] != QLatin1Char('>') && !text[after].isSpace())
            continue;
        if (text.mid(at).startsWith(spacer))
            continue;
        if (++rows > max_rows) {
            if (cut < 0)
                cut = at;
            ++left_out;
        }
    }
    if (cut < 0)
        return restyled;
    const QString note = QStringLiteral(
                             "<tr><td></td><td style=\"line-height:25px;color:#808080;\">另有%1条未显示</td>"
                             "<td></td></tr>")
                             .arg(left_out);
    // The spacer row of the last table body and what follows it end the table, as before the cut.
    const qsizetype tail = text.lastIndexOf(spacer);
    if (tail > cut)
        return restyled.left(cut) + note + restyled.mid(tail);
    return restyled.left(cut) + note + QStringLiteral("</tbody></table>");
}

QString card_text_from_page(const QString& body)
{
    if (body.trimmed() == QLatin1String(forbidden_text))
        return failed_card_text();
    return capped_rows(change_css(first_table_html(body)));
}

}  // namespace get_micro_blog_info
