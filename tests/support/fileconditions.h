#pragma once

// Real-disk conditions for file tests: a file-size limit, which a writer
// meets as a full disk or an exhausted quota, a small file system of its own
// (full if asked), an immutable file or folder, paths that exist but are no
// regular files, a lock held by a live process, a folder that this thread may
// not write even as root, and rescues for a step that would wait on such a
// path for ever.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <mutex>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

// A tmpfs of `bytes` and at most `files` files and folders (any number
// if 0) at path (made if missing) while it lives, mounted only by root.
// Fill() leaves no byte and no file free on it. Reason() says why it could
// not be mounted.
class TmpfsMount
{
public:
    TmpfsMount(const QString &path, qint64 bytes, int files = 0)
        : m_path(QFile::encodeName(path))
    {
        if (::geteuid() != 0) {
            m_reason = QStringLiteral("a tmpfs is mounted only when the test runs as root");
            return;
        }
        QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
        if (files > 0)
            options += ",nr_inodes=" + QByteArray::number(files);
        m_mounted = QDir().mkpath(path)
            && ::mount("tmpfs", m_path.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0;
        if (!m_mounted)
            m_reason = QStringLiteral("a tmpfs could not be mounted at %1: %2").arg(path, qt_error_string(errno));
    }
    ~TmpfsMount()
    {
        if (m_mounted)
            ::umount2(m_path.constData(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount &) = delete;
    TmpfsMount &operator=(const TmpfsMount &) = delete;

    bool IsMounted() const { return m_mounted; }
    QString Reason() const { return m_reason; }

    // Writes a file until no byte more fits, then empty files until no
    // more can be made.
    bool Fill()
    {
        const int fd = ::open(QByteArray(m_path + "/fill").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray block(4096, 'x');
        while (::write(fd, block.constData(), size_t(block.size())) > 0) {
        }
        while (::write(fd, "x", 1) > 0) {
        }
        const bool full = errno == ENOSPC;
        ::close(fd);
        for (int i = 0;; ++i) {
            const int made = ::open(QByteArray(m_path + "/empty" + QByteArray::number(i)).constData(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (made < 0)
                return full && errno == ENOSPC;
            ::close(made);
        }
    }

private:
    QByteArray m_path;
    QString m_reason;
    bool m_mounted = false;
};

// Sets or clears the immutable mark of a file or folder (chattr +i, -i).
// Empty when done, else why not (a file system without the mark, or no
// right to set it).
inline QString SetImmutable(const QString &path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int flags = 0;
    bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    const QString reason = done ? QString()
                                : QStringLiteral("%1 cannot be made immutable: %2").arg(path, qt_error_string(errno));
    if (fd >= 0)
        ::close(fd);
    return reason;
}

// The kinds of path that are no regular file, one row each, in a column
// "kind" of the test's data table.
inline void AddNonRegularRows()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("fifo") << QStringLiteral("fifo");
    QTest::newRow("device") << QStringLiteral("device");
    QTest::newRow("folder") << QStringLiteral("folder");
}

// Makes a path of the kind: a FIFO, a folder or a link to nothing ("link")
// named name in dir, or the null device. Empty when it could not be made.
inline QString MakeNonRegular(const QString &kind, const QString &dir, const QString &name)
{
    const QString path = QDir(dir).filePath(name);
    if (kind == QLatin1String("fifo"))
        return mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
    if (kind == QLatin1String("folder"))
        return QDir(dir).mkdir(name) ? path : QString();
    if (kind == QLatin1String("link"))
        return QFile::link(path + QStringLiteral(".missing"), path) ? path : QString();
    return QStringLiteral("/dev/null");
}

// A live process (flock(1)) that holds path with flock, made as an empty
// file if it is missing, until End() or the holder's destruction.
class FlockHolder
{
public:
    explicit FlockHolder(const QString &path)
    {
        const QString flock = QStandardPaths::findExecutable(QStringLiteral("flock"));
        if (flock.isEmpty())
            return;
        // -o: the command does not inherit the lock, which ends with flock.
        m_process.start(flock, { QStringLiteral("-o"), path, QStringLiteral("sh"), QStringLiteral("-c"),
                                 QStringLiteral("echo held; exec cat") });
        m_holding = m_process.waitForStarted(10000) && m_process.waitForReadyRead(10000)
            && m_process.readAll().startsWith("held");
    }
    ~FlockHolder() { End(); }
    FlockHolder(const FlockHolder &) = delete;
    FlockHolder &operator=(const FlockHolder &) = delete;

    bool IsHolding() const { return m_holding; }
    // The command ends at the end of its input, and flock with it.
    void End()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

private:
    QProcess m_process;
    bool m_holding = false;
};

// While it lives, the calling thread is subject to file permissions even
// as root: its effective capabilities that override them are dropped, and
// come back at the end. Threads that this thread starts meanwhile inherit
// the lowered set; other threads keep theirs. IsActive() is false when they could not
// be dropped.
class NoPermissionOverride
{
public:
    NoPermissionOverride()
    {
        if (::syscall(SYS_capget, &m_header, m_old) != 0)
            return;
        __user_cap_data_struct lowered[2] = { m_old[0], m_old[1] };
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        m_active = ::syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~NoPermissionOverride()
    {
        if (m_active)
            ::syscall(SYS_capset, &m_header, m_old);
    }
    NoPermissionOverride(const NoPermissionOverride &) = delete;
    NoPermissionOverride &operator=(const NoPermissionOverride &) = delete;

    bool IsActive() const { return m_active; }

private:
    __user_cap_header_struct m_header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct m_old[2] {};
    bool m_active = false;
};

// For a step that may wait for ever on a lock file (the toolkit's
// QLockFile, which retries until it can create the file: one that is a
// folder, a link or a FIFO, or a lock that is held, or stale where it cannot
// be removed): if the step is still running after giveUpMs, the path is
// removed, so that the lock is taken and the step ends and can fail. Rescued() tells
// whether that happened. The step ends the wait by destroying this object.
class StuckLockRescue
{
public:
    explicit StuckLockRescue(const QString &path, int giveUpMs)
        : m_path(QFile::encodeName(path))
        , m_giveUp(giveUpMs)
        , m_thread([this] { Watch(); })
    {
    }
    ~StuckLockRescue()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    StuckLockRescue(const StuckLockRescue &) = delete;
    StuckLockRescue &operator=(const StuckLockRescue &) = delete;

    bool Rescued() const { return m_rescued; }

private:
    void Watch()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_wake.wait_for(lock, m_giveUp, [this] { return m_stop; }))
            return;
        m_rescued = ::rmdir(m_path.constData()) == 0 || ::unlink(m_path.constData()) == 0;
    }

    const QByteArray m_path;
    const std::chrono::milliseconds m_giveUp;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::atomic<bool> m_rescued { false };
    std::thread m_thread;
};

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
