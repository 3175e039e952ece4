#include "timings.h"

#include <mutex>

namespace {
std::mutex s_mutex;
Timings s_timings;
} // namespace

Timings CurrentTimings()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    return s_timings;
}

void SetTimings(const Timings &timings)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_timings = timings;
}
