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
#include "ranking_table.h"

namespace {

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
        const bench::Page page = bench::ranking_table(size * mib);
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
