#pragma once
// A ranking table laid out as the hot-search site lays it out, of any size: for restyle-bench and the
// services of bench/stalls.sh.
#include <QString>
#include <QStringList>

namespace bench {

struct Page {
    QString table;
    int rows = 0;
    int removals = 0;  // rows and pictures that the restyling deletes
};

// A ranking table laid out as the site lays it out, grown row by row to at least `bytes` of UTF-8: every
// tenth row pinned, every tenth an advertisement without a rank, both deleted by the restyling; the others
// ranked, with pictures on five of their lines.
inline Page ranking_table(qint64 bytes)
{
    static const char* const colors[] = {"#bd0000", "#ff3852", "#ffab5a", "#ff9406", "#f86400", "#123456"};
    static const QString words[] = {QStringLiteral("新"), QStringLiteral("热"), QStringLiteral("暖"),
                                    QStringLiteral("沸"), QStringLiteral("爆"), QStringLiteral("荐")};
    Page page;
    QStringList lines{QStringLiteral("<table>"),
                      QStringLiteral("<thead>"),
                      QStringLiteral("<tr class=\"thead_tr\">"),
                      QStringLiteral("<th class=\"th-01\">序号</th>"),
                      QStringLiteral("<th class=\"th-02\">关键词</th>"),
                      QStringLiteral("<th class=\"th-03\"></th>"),
                      QStringLiteral("</tr>"),
                      QStringLiteral("</thead>"),
                      QStringLiteral("<tbody>")};
    qint64 size = 0;
    for (int i = 0; size < bytes; ++i) {
        const QString n = QString::number(i);
        QStringList row{QStringLiteral("<tr class=\"\">")};
        if (i % 10 == 0) {
            row << QStringLiteral("<td class=\"td-01\"><i class=\"icon-top\"></i></td>")
                << QStringLiteral("<td class=\"td-02\">")
                << QStringLiteral(
                       "<a href=\"/weibo?q=%23top%1%23&amp;Refer=top\" target=\"_blank\">置顶%1</a>"
                       "<img src=\"/img/top%1.png\" alt=\"\">")
                       .arg(n)
                << QStringLiteral("</td>")
                << QStringLiteral(
                       "<td class=\"td-03\"><i class=\"icon-txt\" style=\"background-color:#bd0000;\">爆</i></td>");
            page.removals += 1;
        } else if (i % 10 == 5) {
            row << QStringLiteral("<td class=\"td-01 ranktop\"></td>") << QStringLiteral("<td class=\"td-02\">")
                << QStringLiteral("<a href=\"/weibo?q=ad%1&amp;Refer=top\" target=\"_blank\">推广%1</a>").arg(n)
                << QStringLiteral("<span></span><img src=\"/img/ad%1.png\" alt=\"\">").arg(n) << QStringLiteral("</td>")
                << QStringLiteral(
                       "<td class=\"td-03\"><i class=\"icon-txt\" style=\"background-color:#f86400;\">荐</i></td>");
            page.removals += 1;
        } else {
            row << QStringLiteral("<td class=\"td-01 ranktop ranktop%1\">%1</td>").arg(i % 61)
                << QStringLiteral("<td class=\"td-02\"><img src=\"/img/t%1.png\" alt=\"\">").arg(n)
                << QStringLiteral("<a href=\"/weibo?q=%23t%1%23&amp;t=31&amp;Refer=top\" target=\"_blank\">话题%1</a>")
                       .arg(n)
                << QStringLiteral("<span> %1</span><img src=\"/img/hot%2.png\" alt=\"\">").arg(1000 + i * 7).arg(n)
                << QStringLiteral("<img src=\"/img/live%1.png\" alt=\"\"><img src=\"/img/new%1.png\" alt=\"\">").arg(n)
                << QStringLiteral("<img src=\"/img/v%1.gif\">").arg(n) << QStringLiteral("</td>")
                << QStringLiteral(
                       "<td class=\"td-03\"><i class=\"icon-txt\" style=\"background-color:%1;\">%2</i>"
                       "<img src=\"/img/b%3.png\"></td>")
                       .arg(QLatin1String(colors[i % 6]), words[i % 6], n);
            page.removals += 5;
        }
        row << QStringLiteral("</tr>");
        const QString text = row.join(QLatin1Char('\n'));
        size += text.toUtf8().size() + 1;
        lines << text;
        ++page.rows;
    }
    lines << QStringLiteral("</tbody>") << QStringLiteral("</table>");
    page.table = lines.join(QLatin1Char('\n'));
    return page;
}

}  // namespace bench
