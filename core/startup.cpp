/*
 * Ignores SIGXFSZ, so a write past the file-size limit fails with EFBIG.
 */
#include "startup.h"

#include <csignal>

void PrepareProcess()
{
    std::signal(SIGXFSZ, SIG_IGN);
}
