#include "sharedstate.h"

QRecursiveMutex *SharedStateMutex()
{
    static QRecursiveMutex mutex;
    return &mutex;
}
