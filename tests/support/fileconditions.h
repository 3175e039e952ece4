#pragma once

// Real-disk conditions for file tests, without root: a file-size limit,
// which a writer meets as a full disk or an exhausted quota, and paths that
// exist but are no regular files.

#include <QDir>
#include <QFile>
#include <QString>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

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

// The kinds of path that are no regular file, one row each, in a column
// "kind" of the test's data table.
inline void AddNonRegularRows()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("fifo") << QStringLiteral("fifo");
    QTest::newRow("device") << QStringLiteral("device");
    QTest::newRow("folder") << QStringLiteral("folder");
}

// Makes a path of the kind: a FIFO or a folder named name in dir, or the
// null device. Empty when it could not be made.
inline QString MakeNonRegular(const QString &kind, const QString &dir, const QString &name)
{
    const QString path = QDir(dir).filePath(name);
    if (kind == QLatin1String("fifo"))
        return mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
    if (kind == QLatin1String("folder"))
        return QDir(dir).mkdir(name) ? path : QString();
    return QStringLiteral("/dev/null");
}

// Opens the writing end of a FIFO whenever a reader waits for one, so that
// a reader that should never have opened the FIFO gets end-of-file instead
// of hanging the test. ReaderWaited() tells whether that happened. Any
// other path is left alone.
class FifoRescue
{
public:
    explicit FifoRescue(const QString &path)
        : m_path(QFile::encodeName(path))
        , m_thread([this] { Watch(); })
    {
    }
    ~FifoRescue()
    {
        m_stop = true;
        m_thread.join();
    }
    FifoRescue(const FifoRescue &) = delete;
    FifoRescue &operator=(const FifoRescue &) = delete;

    bool ReaderWaited() const { return m_readerWaited; }

private:
    void Watch()
    {
        struct stat st;
        if (::stat(m_path.constData(), &st) != 0 || !S_ISFIFO(st.st_mode))
            return;
        while (!m_stop) {
            // Without a reader this open fails at once (ENXIO).
            const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                m_readerWaited = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    const QByteArray m_path;
    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_readerWaited { false };
    std::thread m_thread;
};
