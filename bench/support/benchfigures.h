#pragma once

// What the benchmark programs share: an event-loop wait, the process's
// processor use and the one-line figure format, so runs compare with diff.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sys/resource.h>

namespace bench {

// Runs the event loop for ms.
inline void Spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

inline double CpuSeconds()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Processor use of this process over ms of event loop, in % of one core.
inline double CpuPercentOver(int ms)
{
    QElapsedTimer wall;
    const double c0 = CpuSeconds();
    wall.start();
    Spin(ms);
    return 100.0 * (CpuSeconds() - c0) / (wall.nsecsElapsed() / 1e9);
}

// name, value, unit, then floor and target.
inline void Figure(const char *name, double value, const char *unit, const QString &beside)
{
    std::printf("%-28s %10.3f %-6s %s\n", name, value, unit, qPrintable(beside));
    std::fflush(stdout);
}

inline double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p / 100.0 * double(v.size() - 1) + 0.5));
    return v[i];
}

} // namespace bench
