#include "settingsstore.h"

#include "globals.h"
#include "timings.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLockFile>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

static_assert(Timings {}.settingsLockWaitMs == SettingsStore::kLockWaitMs, "one default for the lock wait");

namespace {

// Prints text once per file at path; another file made at the same path
// later is named again.
void reportOnce(const QString &path, const QString &text)
{
    static QMutex mutex;
    static QSet<QString> told;
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    const QString key = QStringLiteral("%1 %2 %3 %4.%5 %6")
                            .arg(st.st_dev).arg(st.st_ino).arg(st.st_mode & S_IFMT)
                            .arg(st.st_ctim.tv_sec).arg(st.st_ctim.tv_nsec).arg(text);
    QMutexLocker lock(&mutex);
    if (told.contains(key))
        return;
    told.insert(key);
    qWarning("%s", qPrintable(text));
}

void reportPassedOver(const QString &path, const QString &settingsFile)
{
    const QString native = QDir::toNativeSeparators(path);
    if (path == settingsFile)
        reportOnce(path, QStringLiteral("settings file %1 is not a regular file; it is not read or written, "
                                        "the defaults apply").arg(native));
    else
        reportOnce(path, QStringLiteral("settings lock file %1 is not a regular file; %2 is not read or written, "
                                        "the defaults apply").arg(native, QDir::toNativeSeparators(settingsFile)));
}

// The first of the lock "<file>.lock" and the ".rmlock" chain beside it
// (the lock a writer takes to remove a stale lock) that exists but is no
// regular file; a link is none here, whatever it points at. Empty when
// there is none.
QString blockingLock(const QString &settingsFile)
{
    // A missing path ends the chain: a lock that is not there is created.
    for (QString path = settingsFile + QStringLiteral(".lock");; path += QStringLiteral(".rmlock")) {
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            return QString();
        if (!S_ISREG(st.st_mode))
            return path;
    }
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// One line on stderr for a change that could not be written: what failed
// and why, then the settings file. Said once per failure and file at
// reportAt (see reportOnce).
void reportNotWritten(const QString &reportAt, const QString &file, const QString &failure)
{
    reportOnce(reportAt, QStringLiteral("%1; this change to %2 is not written").arg(failure, native(file)));
}

// The system's text for err. A refusal (EPERM) of a file or folder marked
// immutable or append-only says so too, which the text alone does not.
QString reasonOf(int err, const QString &path)
{
    const QString text = qt_error_string(err);
    if (err != EPERM)
        return text;
    for (const QString &at : { path, QFileInfo(path).absolutePath() }) {
        const int fd = ::open(QFile::encodeName(at).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        int flags = 0;
        const bool marked = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        ::close(fd);
        if (marked && (flags & FS_IMMUTABLE_FL))
            return QStringLiteral("%1: %2 is immutable").arg(text, native(at));
        if (marked && (flags & FS_APPEND_FL))
            return QStringLiteral("%1: %2 is append-only").arg(text, native(at));
    }
    return text;
}

// As QDir::mkpath, but tells which folder could not be made and why.
bool makeFolder(const QString &path, QString *failed, int *err)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return true;
    QString at;
    for (const QString &part : QDir::cleanPath(QDir(path).absolutePath()).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        at += QLatin1Char('/') + part;
        const QByteArray name = QFile::encodeName(at);
        if (::mkdir(name.constData(), 0777) == 0)
            continue;
        const int made = errno;
        if (::stat(name.constData(), &st) == 0 && S_ISDIR(st.st_mode))
            continue;
        *failed = at;
        *err = made == EEXIST ? ENOTDIR : made;
        return false;
    }
    return true;
}

// Why the toolkit could make no lock at path (it does not tell): what making
// one, with content, gives now. Empty when that works, which is undone.
QString whyLockNotMade(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return reasonOf(errno, path);
    const QByteArray probe(64, '0');
    const bool written = ::write(fd, probe.constData(), size_t(probe.size())) == probe.size();
    const int err = errno;
    ::close(fd);
    ::unlink(name.constData());
    return written ? QString() : reasonOf(err, path);
}

bool writeAll(int fd, const QByteArray &bytes)
{
    for (qint64 done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The whole content of the file open at fd; false with errno set on an error.
bool readAll(int fd, QByteArray *bytes)
{
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        bytes->append(buffer, int(n));
    }
}

qint64 msecsOf(const struct timespec &time)
{
    return qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}

struct timespec timeOfMsecs(qint64 msecs)
{
    struct timespec time {};
    time.tv_sec = time_t(msecs / 1000);
    time.tv_nsec = long(msecs % 1000) * 1000000;
    return time;
}

// A lock whose maker was stopped before it wrote its content: empty, and
// held by no one with flock, which the toolkit's lock takes as soon as it
// has made the file. The toolkit would take it as held until it is 30 s
// old; it is removed, as the toolkit removes a stale lock, once it is older
// than a maker takes between the two steps.
bool removeEmptyLock(const QString &lockPath)
{
    constexpr qint64 kMakingMs = 200;
    QLockFile remover(lockPath + QStringLiteral(".rmlock"));
    if (!remover.tryLock(0))
        return false;
    const QByteArray name = QFile::encodeName(lockPath);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    struct stat st;
    struct timespec now;
    const bool empty = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0
        && ::clock_gettime(CLOCK_REALTIME, &now) == 0 && msecsOf(now) - msecsOf(st.st_mtim) >= kMakingMs;
    const bool removed = empty && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(name.constData()) == 0;
    ::close(fd);
    return removed;
}

// Takes the lock within the timings' wait, as the toolkit's lock does, and
// removes an empty one left by a maker that was stopped.
bool takeLock(QLockFile &lock, const QString &lockPath)
{
    QDeadlineTimer deadline(CurrentTimings().settingsLockWaitMs);
    while (!lock.tryLock(0)) {
        if (lock.error() != QLockFile::LockFailedError)
            return false;
        // A removed lock is tried again at once, but never past the wait.
        const bool removed = removeEmptyLock(lockPath);
        if (deadline.hasExpired())
            return false;
        if (removed)
            continue;
        QThread::msleep(20);
    }
    return true;
}

// Removes what a write stopped before its end left beside the file: the
// copy, and what the toolkit's store made beside it (its lock, the lock's
// ".rmlock", its own temporary file), all named after the copy. Only a
// writer that holds the file's lock makes them.
bool removeLeftovers(const QString &file, const QString &copy)
{
    const QDir dir = QFileInfo(copy).absoluteDir();
    const QString prefix = QFileInfo(copy).fileName();
    const QStringList names = dir.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (!name.startsWith(prefix))
            continue;
        const QString path = dir.filePath(name);
        const QByteArray encoded = QFile::encodeName(path);
        struct stat st;
        if (::lstat(encoded.constData(), &st) != 0)
            continue;
        if ((S_ISDIR(st.st_mode) ? ::rmdir(encoded.constData()) : ::unlink(encoded.constData())) != 0) {
            reportNotWritten(path, file, QStringLiteral("%1, left by a settings write that was stopped, could not be removed (%2)")
                                             .arg(native(path), reasonOf(errno, path)));
            return false;
        }
    }
    return true;
}

// Makes the change in the file as the toolkit's store writes one: under
// the lock, from the file as it is then, the whole file saved anew. The
// toolkit's own write of the file would wait for that lock without end, so
// the change is made by the toolkit's store in a copy beside the file,
// "<file>.writing", where it finds no lock to wait for; the copy is then
// renamed over the file, which so holds the old content or the new one
// whenever the writer stops. What a stopped writer leaves beside the file
// goes at the next write. Each failure is said on stderr.
bool writeLocked(const QString &file, const std::function<void(QSettings &)> &change)
{
    QString failedFolder;
    int err = 0;
    if (!makeFolder(QFileInfo(file).absolutePath(), &failedFolder, &err)) {
        reportNotWritten(failedFolder, file, QStringLiteral("settings folder %1 could not be made (%2)")
                                                 .arg(native(failedFolder), reasonOf(err, failedFolder)));
        return false;
    }
    const QString lockPath = file + QStringLiteral(".lock");
    QLockFile lock(lockPath);
    if (!takeLock(lock, lockPath)) {
        if (lock.error() == QLockFile::LockFailedError) {
            reportNotWritten(lockPath, file, QStringLiteral("settings lock file %1 could not be taken within %2 ms")
                                                 .arg(native(lockPath)).arg(CurrentTimings().settingsLockWaitMs));
        } else {
            const QString why = whyLockNotMade(lockPath);
            reportNotWritten(lockPath, file, QStringLiteral("settings lock file %1 could not be made (%2)")
                                                 .arg(native(lockPath),
                                                      why.isEmpty() ? QStringLiteral("no reason given; it can be made now")
                                                                    : why));
        }
        return false;
    }
    // A link to the file stays a link: the content goes where it points.
    const QFileInfo info(file);
    const QString target = info.isSymLink() && !info.canonicalFilePath().isEmpty() ? info.canonicalFilePath() : file;
    const QString copy = target + QStringLiteral(".writing");
    if (!removeLeftovers(file, copy))
        return false;

    // Opened without waiting, and judged by what was opened: a path made a
    // FIFO after the store's look does not block.
    const QByteArray encodedFile = QFile::encodeName(target);
    const int in = ::open(encodedFile.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat old {};
    const bool existed = in >= 0;
    if (!existed && errno != ENOENT) {
        reportNotWritten(file, file, QStringLiteral("settings file %1 could not be read (%2)")
                                         .arg(native(file), reasonOf(errno, file)));
        return false;
    }
    if (existed) {
        QByteArray contents;
        const bool regular = ::fstat(in, &old) == 0 && S_ISREG(old.st_mode);
        const bool read = regular && readAll(in, &contents);
        err = errno;
        ::close(in);
        if (!regular) {
            reportPassedOver(file, file);
            return false;
        }
        if (!read) {
            reportNotWritten(file, file, QStringLiteral("settings file %1 could not be read (%2)")
                                             .arg(native(file), reasonOf(err, file)));
            return false;
        }
        const QByteArray encodedCopy = QFile::encodeName(copy);
        const int out = ::open(encodedCopy.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // The toolkit's store takes a file of the size and time it last
        // read as unchanged; the copy's name is used again at every write,
        // so each copy gets a time of its own, before any file's.
        static std::atomic<qint64> copies { 0 };
        const struct timespec times[2] = { old.st_atim, timeOfMsecs(++copies) };
        const bool made = out >= 0 && ::fchmod(out, old.st_mode & 07777) == 0 && writeAll(out, contents)
            && ::futimens(out, times) == 0;
        err = errno;
        if (out >= 0)
            ::close(out);
        if (!made) {
            ::unlink(encodedCopy.constData());
            reportNotWritten(copy, file, QStringLiteral("copy %1 of the settings file could not be written (%2)")
                                             .arg(native(copy), reasonOf(err, copy)));
            return false;
        }
    }
    {
        QSettings edit(copy, QSettings::IniFormat);
        change(edit);
        errno = 0;
        edit.sync();
        err = errno;
        if (edit.status() != QSettings::NoError) {
            QFile::remove(copy);
            if (edit.status() == QSettings::FormatError) {
                reportNotWritten(file, file, QStringLiteral("settings file %1 does not parse as settings").arg(native(file)));
            } else {
                // The toolkit gives no reason; one of these can only have
                // come from its write.
                const bool told = err == ENOSPC || err == EDQUOT || err == EFBIG || err == EIO || err == EROFS
                    || err == EACCES || err == EPERM;
                reportNotWritten(copy, file, QStringLiteral("copy %1 of the settings file could not be written (%2)")
                                                 .arg(native(copy), told ? reasonOf(err, copy)
                                                                         : QStringLiteral("the toolkit's store gives no reason")));
            }
            return false;
        }
    }
    // A change that left a missing file empty writes nothing, as the
    // toolkit's store does.
    const QByteArray encodedCopy = QFile::encodeName(copy);
    struct stat made {};
    if (::stat(encodedCopy.constData(), &made) != 0)
        return true;
    // Readers take a file of the size and time (to the millisecond) they
    // last read as unchanged, and a second write can end within the
    // millisecond of the first. So each version is given a later time than
    // the one it replaces, and none has the time of one before it.
    if (existed && msecsOf(made.st_mtim) <= msecsOf(old.st_mtim)) {
        struct timespec times[2] = { {}, timeOfMsecs(msecsOf(old.st_mtim) + 1) };
        times[0].tv_nsec = UTIME_OMIT;
        if (::utimensat(AT_FDCWD, encodedCopy.constData(), times, 0) != 0) {
            reportOnce(file, QStringLiteral("the time of settings file %1 could not be set past its last one's (%2); "
                                            "the change is written, but a reader that read the file before may "
                                            "not see it").arg(native(file), reasonOf(errno, copy)));
        }
    }
    if (::rename(encodedCopy.constData(), encodedFile.constData()) != 0) {
        err = errno;
        ::unlink(encodedCopy.constData());
        reportNotWritten(file, file, QStringLiteral("settings file %1 could not be replaced (%2)")
                                         .arg(native(file), reasonOf(err, target)));
        return false;
    }
    return true;
}

} // namespace

QStringList SettingsStore::FilesOf(const QString &application)
{
    // The toolkit's search order on this platform: the user's file of the
    // application, the user's file of the organisation, then the same two
    // system-wide.
    QString user = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (user.isEmpty())
        user = QDir::homePath() + QStringLiteral("/.config");
    const QString system = QLibraryInfo::location(QLibraryInfo::SettingsPath);
    const QString app = QLatin1Char('/') + g_SettingsOrg + QLatin1Char('/') + application + QStringLiteral(".conf");
    const QString org = QLatin1Char('/') + g_SettingsOrg + QStringLiteral(".conf");
    return { user + app, user + org, system + app, system + org };
}

SettingsStore::SettingsStore(const QString &application)
    : m_files(FilesOf(application))
{
    if (!PassOverBlockingFile())
        m_settings = std::make_unique<QSettings>(g_SettingsOrg, application);
}

SettingsStore::~SettingsStore() = default;

bool SettingsStore::PassOverBlockingFile()
{
    const auto passOver = [this](const QString &path, const QString &settingsFile) {
        m_passedOver = path;
        reportPassedOver(path, settingsFile);
        m_settings.reset();
        return true;
    };
    for (const QString &file : m_files) {
        const QFileInfo info(file);
        if (info.exists() && !info.isFile())
            return passOver(file, file);
    }
    // Only the first file is written, so only its lock counts.
    const QString lock = blockingLock(m_files.first());
    return !lock.isEmpty() && passOver(lock, m_files.first());
}

// The files are looked at again before each write.
void SettingsStore::Write(const std::function<void(QSettings &)> &change)
{
    if (!m_settings || m_writeFailed || PassOverBlockingFile())
        return;
    m_writeFailed = !writeLocked(m_files.first(), change);
    if (!PassOverBlockingFile())
        m_settings->sync();
}

QSettings::Status SettingsStore::status() const
{
    if (!m_settings || m_writeFailed)
        return QSettings::AccessError;
    return m_settings->status();
}

QVariant SettingsStore::value(const QString &key, const QVariant &defaultValue) const
{
    return m_settings ? m_settings->value(key, defaultValue) : defaultValue;
}

bool SettingsStore::contains(const QString &key) const
{
    return m_settings && m_settings->contains(key);
}

void SettingsStore::setValue(const QString &key, const QVariant &value)
{
    Write([&](QSettings &settings) { settings.setValue(key, value); });
}

void SettingsStore::remove(const QString &key)
{
    Write([&](QSettings &settings) { settings.remove(key); });
}

void SettingsStore::clear()
{
    Write([](QSettings &settings) { settings.clear(); });
}

void SettingsStore::sync()
{
    if (m_settings && !PassOverBlockingFile())
        m_settings->sync();
}
