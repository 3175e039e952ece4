#pragma once

// Real-disk conditions for file tests, without root: a file-size limit,
// which a writer meets as a full disk or an exhausted quota.

#include <algorithm>
#include <csignal>
#include <sys/resource.h>

// While it lives, no write of this process goes past `bytes` into any file:
// the write fails with EFBIG (SIGXFSZ is ignored, so it does not kill the
// process). The old limit and handler come back at the end.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_active = getrlimit(RLIMIT_FSIZE, &m_old) == 0;
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = m_old.rlim_max == RLIM_INFINITY ? bytes : std::min(bytes, m_old.rlim_max);
        m_active = m_active && setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        if (m_active)
            setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool IsActive() const { return m_active; }

private:
    rlimit m_old {};
    void (*m_oldHandler)(int) = SIG_DFL;
    bool m_active = false;
};
