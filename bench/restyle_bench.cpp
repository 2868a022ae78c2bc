// Time of the hot-search restyling on ranking tables of 1, 2, 4 and 8 MiB (the last near the cap on a page
// body), or of the sizes in MiB given as arguments. The time per MiB should stay about the same from one
// size to the next.
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "get_info/get_micro_blog_info.h"

namespace {

struct Page {
    QString table;
    int rows = 0;
    int removals = 0;  // rows and pictures that the restyling deletes
};

// A ranking table laid out as the site lays it out, grown row by row to at least `bytes` of UTF-8: every
// tenth row pinned, every tenth an advertisement without a rank, both deleted by the restyling; the others
// ranked, with pictures on five of their lines.
Page ranking_table(qint64 bytes)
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

// Processor time of this process in milliseconds, the kernel's share (page faults on new buffers) included.
double cpu_ms()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

}  // namespace

int main(int argc, char** argv)
{
    constexpr qint64 mib = 1024 * 1024;
    QList<int> sizes{1, 2, 4, 8};
    if (argc > 1) {
        sizes.clear();
        for (int i = 1; i < argc; ++i)
            sizes << std::max(1, std::atoi(argv[i]));
    }
    std::printf("%8s %8s %9s %10s %10s %14s\n", "MiB", "rows", "removals", "wall ms", "CPU ms", "CPU ms per MiB");
    for (int size : sizes) {
        const Page page = ranking_table(size * mib);
        const double mebibytes = double(page.table.toUtf8().size()) / mib;
        // The fastest of five runs, and the processor time beside the wall time, so that other work on
        // the machine disturbs the figures less.
        double best_wall = -1;
        double best_cpu = -1;
        int kept = 0;
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer timer;
            timer.start();
            const double cpu_start = cpu_ms();
            const QString restyled = get_micro_blog_info::change_css(page.table);
            const double cpu = cpu_ms() - cpu_start;
            const double wall = timer.nsecsElapsed() / 1e6;
            kept = restyled.size();
            best_wall = best_wall < 0 ? wall : std::min(best_wall, wall);
            best_cpu = best_cpu < 0 ? cpu : std::min(best_cpu, cpu);
        }
        std::printf("%8.2f %8d %9d %10.1f %10.1f %14.1f\n", mebibytes, page.rows, page.removals, best_wall, best_cpu,
                    best_cpu / mebibytes);
        if (kept == 0)
            return 1;
    }
    return 0;
}
