#include "sharedstate.h"

QRecursiveMutex *SharedStateMutex()
{
    static QRecursiveMutex mutex;
    return &mutex;
}

#ifdef VX9_TSAN_LOCK_ANNOTATIONS
// The toolkit is not built for the sanitizer: its own hand-overs (the events
// of queued signals) are invisible to it, so what the toolkit's code touches
// is not checked. Our code, and every lock it takes, still is.
extern "C" const char *__tsan_default_options()
{
    return "ignore_noninstrumented_modules=1";
}
#endif
