#include "sharedstate.h"

std::recursive_mutex &SharedStateMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}
