// The hot-search page: the cut of the first table and its restyling, on any page. The restyling must give,
// on any text, what the rules give when each match is found by a regular expression and its span deleted,
// which is how the rules are written down; the one-pass rules are only faster.
#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QStringList>
#include <stdexcept>

#include "fuzz_support.h"
#include "get_info/get_micro_blog_info.h"

namespace {

// The restyling rules, one after the other, each over the whole text: slow, plain, and the reference.
QString restyled_by_rules(const QString& html)
{
    const QString badge_style = QStringLiteral(
        "display: inline-block;width: 16px;height: 16px;line-height: 16px;color: #fff;border-radius: 2px;"
        "text-align: center;font: 12px/1.3 Arial,\"PingFang SC\",\"Hiragino Sans GB\",\"Microsoft YaHei\","
        "\"WenQuanYi Micro Hei\",sans-serif;");
    const QString cell_style = QStringLiteral(" style=\"border-bottom:1px solid #f9f9f9;line-height:25px;\"");
    const auto delete_matches = [](QString& text, const QString& pattern) {
        QList<QPair<int, int>> spans;
        auto it = QRegularExpression(pattern).globalMatch(text);
        while (it.hasNext()) {
            const auto m = it.next();
            spans.prepend({m.capturedStart(0), m.capturedLength(0)});
        }
        for (const auto& span : spans)
            text.remove(span.first, span.second);
    };

    QString text = html;
    for (const char* color : {"#bd0000", "#ff3852", "#ffab5a", "#ff9406", "#f86400"}) {
        const QString key = QStringLiteral("background-color:%1;").arg(QLatin1String(color));
        text.replace(key, key + badge_style);
    }
    for (const QString& word :
         {QStringLiteral("新"), QStringLiteral("热"), QStringLiteral("暖"), QStringLiteral("沸"), QStringLiteral("爆")})
        text.replace(QLatin1Char('>') + word + QLatin1Char('<'),
                     QStringLiteral(">&nbsp;") + word + QStringLiteral("&nbsp;<"));
    delete_matches(text, QStringLiteral("<tr class=\"\">\\n[^\\n]*<td class=\"td-01\"><i class=\"icon-top\">[^\\n]*\\n"
                                        "(?:[^\\n]*\\n){4}[^\\n]*</tr>"));
    delete_matches(text, QStringLiteral("<tr class=\"\">\\n[^\\n]*<td class=\"td-01 ranktop\"[^\\n]*\\n"
                                        "(?:[^\\n]*\\n){5}[^\\n]*</tr>"));
    delete_matches(text, QStringLiteral("<img src[^\\n]*\">"));
    for (int i = 0; i <= 50; ++i) {
        const QString cell = QStringLiteral("class=\"td-01 ranktop ranktop%1\"").arg(i);
        text.replace(cell, cell + QStringLiteral(" style=\"border-bottom:1px solid #f9f9f9;line-height:25px;color: ") +
                               (i <= 3 ? QStringLiteral("#f26d5f") : QStringLiteral("#ff8200")) +
                               QStringLiteral(";\""));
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

void check_restyling(const QString& html, const char* what)
{
    const QString restyled = get_micro_blog_info::change_css(html);
    const QString expected = restyled_by_rules(html);
    if (restyled == expected)
        return;
    int at = 0;
    while (at < restyled.size() && at < expected.size() && restyled[at] == expected[at])
        ++at;
    fuzz::fail(QStringLiteral("%1 restyled differently from character %2: \"%3\" against \"%4\"")
                   .arg(QLatin1String(what))
                   .arg(at)
                   .arg(restyled.mid(at, 80), expected.mid(at, 80)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString page = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    // The rules on any text, and on the table as the cut gives it.
    check_restyling(page, "the page");
    QString table;
    try {
        table = get_micro_blog_info::first_table_html(page);
    } catch (const std::runtime_error&) {
        return 0;
    }
    check_restyling(table, "the table");
    const QString card = get_micro_blog_info::card_text_from_page(page);
    if (card != get_micro_blog_info::failed_card_text() && card != get_micro_blog_info::change_css(table))
        fuzz::fail(QStringLiteral("the card is not the restyled table"));
    return 0;
}
