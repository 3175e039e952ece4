/*
 * Keeps one Timings value, copied in and out under the shared-state lock.
 */
#include "timings.h"

#include "sharedstate.h"

namespace {
Timings s_timings;
} // namespace

Timings CurrentTimings()
{
    SharedStateLock lock;
    return s_timings;
}

void SetTimings(const Timings &timings)
{
    SharedStateLock lock;
    s_timings = timings;
}
