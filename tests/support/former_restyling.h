#pragma once
// The hot-search restyling as it was first written: each removal rule collects its matches with a
// regular expression, then deletes every occurrence of each matched text, one text after the other. Its
// time grows with the square of the page, but it is the reference that the one-pass restyling has to
// agree with (the unit test on built tables, the fuzz target on any text). With delete_spans, the matched
// spans themselves are deleted instead, which is what the one-pass rules do.
#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace former_restyling {

inline QString badge(const QString& color)
{
    return QStringLiteral(
               "background-color:%1;display: inline-block;width: 16px;height: 16px;line-height: 16px;color: #fff;"
               "border-radius: 2px;text-align: center;font: 12px/1.3 Arial,\"PingFang SC\",\"Hiragino Sans GB\","
               "\"Microsoft YaHei\",\"WenQuanYi Micro Hei\",sans-serif;")
        .arg(color);
}

inline QString rank_style(const QString& color)
{
    return QStringLiteral(" style=\"border-bottom:1px solid #f9f9f9;line-height:25px;color: %1;\"").arg(color);
}

inline const QString spacer = QStringLiteral(
    "<tr style=\"line-height:0px;\"><td></td><td><span style=\"color:white\">"
    "——————————————————————————————</span></td><td></td></tr></tbody>");

inline const QString cell_style = QStringLiteral(" style=\"border-bottom:1px solid #f9f9f9;line-height:25px;\"");
inline const QString link_style = QStringLiteral(" style=\"text-decoration:none;color:#0078b6;\"");

inline QString former_change_css(const QString& html_content, bool delete_spans = false)
{
    const auto remove_matches = [delete_spans](QString& text, const QString& pattern) {
        const QRegularExpression re(pattern);
        QStringList found;
        QList<QPair<int, int>> spans;
        auto it = re.globalMatch(text);
        while (it.hasNext()) {
            const auto m = it.next();
            found << m.captured(0);
            spans.prepend({m.capturedStart(0), m.capturedLength(0)});
        }
        if (delete_spans) {
            for (const auto& span : spans)
                text.remove(span.first, span.second);
        } else {
            for (const QString& m : found)
                text.remove(m);
        }
    };

    QString text = html_content;
    for (const char* color : {"#bd0000", "#ff3852", "#ffab5a", "#ff9406", "#f86400"})
        text.replace(QStringLiteral("background-color:%1;").arg(QLatin1String(color)), badge(QLatin1String(color)));
    for (const QString& word :
         {QStringLiteral("新"), QStringLiteral("热"), QStringLiteral("暖"), QStringLiteral("沸"), QStringLiteral("爆")})
        text.replace(QLatin1Char('>') + word + QLatin1Char('<'),
                     QStringLiteral(">&nbsp;") + word + QStringLiteral("&nbsp;<"));

    remove_matches(text, QStringLiteral("<tr class=\"\">\\n[^\\n]*<td class=\"td-01\"><i class=\"icon-top\">[^\\n]*\\n"
                                        "(?:[^\\n]*\\n){4}[^\\n]*</tr>"));
    remove_matches(text, QStringLiteral("<tr class=\"\">\\n[^\\n]*<td class=\"td-01 ranktop\"[^\\n]*\\n"
                                        "(?:[^\\n]*\\n){5}[^\\n]*</tr>"));
    remove_matches(text, QStringLiteral("<img src[^\\n]*\">"));

    for (int i = 0; i <= 50; ++i) {
        const QString cell = QStringLiteral("class=\"td-01 ranktop ranktop%1\"").arg(i);
        text.replace(cell, cell + rank_style(i <= 3 ? QStringLiteral("#f26d5f") : QStringLiteral("#ff8200")));
    }
    text.replace(QStringLiteral("class=\"td-02\""), QStringLiteral("class=\"td-02\"") + cell_style);
    text.replace(QStringLiteral("class=\"td-03\""), QStringLiteral("class=\"td-03\"") + cell_style);
    text.replace(QStringLiteral("target=\"_blank\""),
                 QStringLiteral("target=\"_blank\" style=\"text-decoration:none;color:#0078b6;\""));
    text.replace(QStringLiteral("class=\"th-02\""),
                 QStringLiteral("class=\"th-02\" style=\"width:1000px;min-width:1000px;\""));
    text.replace(QStringLiteral("</tbody>"), spacer);
    return text;
}

}  // namespace former_restyling
