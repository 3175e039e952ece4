#include "settingsstore.h"

#include "globals.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLockFile>
#include <QMutex>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>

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

// Makes the change in the file as the toolkit's store writes one: under
// the lock, from the file as it is then, the whole file saved anew. The
// toolkit's own write of the file would wait for that lock without end, so
// the change is made in a copy in a new private folder, where it finds no
// lock to wait for.
bool writeLocked(const QString &file, const std::function<void(QSettings &)> &change)
{
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    const QString lockPath = file + QStringLiteral(".lock");
    QLockFile lock(lockPath);
    if (!lock.tryLock(SettingsStore::kLockWaitMs)) {
        reportOnce(lockPath, QStringLiteral("settings lock file %1 could not be taken within %2 ms; "
                                            "this change to %3 is not written")
                                 .arg(QDir::toNativeSeparators(lockPath))
                                 .arg(SettingsStore::kLockWaitMs)
                                 .arg(QDir::toNativeSeparators(file)));
        return false;
    }
    const QFileInfo before(file);
    QTemporaryDir scratch;
    const QString copy = scratch.filePath(QStringLiteral("settings.conf"));
    if (!scratch.isValid() || (before.exists() && !QFile::copy(file, copy)))
        return false;
    {
        QSettings edit(copy, QSettings::IniFormat);
        change(edit);
        edit.sync();
        if (edit.status() != QSettings::NoError)
            return false;
    }
    // A change that left a missing file empty writes nothing, as the
    // toolkit's store does.
    QFile edited(copy);
    if (!edited.exists())
        return true;
    if (!edited.open(QIODevice::ReadOnly))
        return false;
    const QByteArray contents = edited.readAll();
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(contents) != contents.size() || !out.commit())
        return false;
    // The toolkit's store takes a file of the size and time (to the
    // millisecond) it last read as unchanged, and would not read this one.
    const QFileInfo after(file);
    if (before.exists() && after.size() == before.size() && after.lastModified() == before.lastModified()) {
        QFile touched(file);
        return touched.open(QIODevice::WriteOnly | QIODevice::Append)
            && touched.setFileTime(before.lastModified().addMSecs(1), QFileDevice::FileModificationTime);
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
