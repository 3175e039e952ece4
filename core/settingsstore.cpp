#include "settingsstore.h"

#include "globals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>

#include <sys/stat.h>

namespace {

// Says once per file that it is passed over; another file made at the same
// path later is named again. A lock is named with the settings file it keeps.
void reportPassedOver(const QString &path, const QString &settingsFile)
{
    static QMutex mutex;
    static QSet<QString> told;
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    const QString file = QStringLiteral("%1 %2 %3 %4.%5 %6")
                             .arg(st.st_dev).arg(st.st_ino).arg(st.st_mode & S_IFMT)
                             .arg(st.st_ctim.tv_sec).arg(st.st_ctim.tv_nsec).arg(path);
    QMutexLocker lock(&mutex);
    if (told.contains(file))
        return;
    told.insert(file);
    if (path == settingsFile)
        qWarning("settings file %s is not a regular file; it is not read or written, the defaults apply",
                 qPrintable(QDir::toNativeSeparators(path)));
    else
        qWarning("settings lock file %s is not a regular file; %s is not read or written, the defaults apply",
                 qPrintable(QDir::toNativeSeparators(path)), qPrintable(QDir::toNativeSeparators(settingsFile)));
}

// The toolkit writes a settings file under a QLockFile "<file>.lock", which
// it waits for without end: a folder, a link or a FIFO there it can neither
// create nor remove as stale (and a FIFO it opens to read, which blocks). A
// stale lock it removes under "<lock>.rmlock", which the same holds for.
// Returns the first of them that exists but is no regular file; a link is
// none here, whatever it points at.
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
{
    const QStringList files = FilesOf(application);
    // The toolkit writes only the first, so only its lock counts.
    m_file = files.first();
    for (const QString &file : files) {
        const QFileInfo info(file);
        if (info.exists() && !info.isFile()) {
            m_passedOver = file;
            reportPassedOver(file, file);
            return;
        }
    }
    if (PassOverBlockingLock())
        return;
    m_settings = std::make_unique<QSettings>(g_SettingsOrg, application);
}

SettingsStore::~SettingsStore() = default;

bool SettingsStore::PassOverBlockingLock()
{
    const QString lock = blockingLock(m_file);
    if (lock.isEmpty())
        return false;
    m_passedOver = lock;
    reportPassedOver(lock, m_file);
    // Nothing is left unwritten in it (each change went out at once), so the
    // toolkit's store goes without a write, and without a lock.
    m_settings.reset();
    return true;
}

// The lock is looked at before each write, and every change is written at
// once: one left pending would be written later without that look, on the
// toolkit's own update event or as the store goes.
bool SettingsStore::Writable()
{
    return m_settings && !PassOverBlockingLock();
}

QSettings::Status SettingsStore::status() const
{
    return m_settings ? m_settings->status() : QSettings::AccessError;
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
    if (!Writable())
        return;
    m_settings->setValue(key, value);
    m_settings->sync();
}

void SettingsStore::remove(const QString &key)
{
    if (!Writable())
        return;
    m_settings->remove(key);
    m_settings->sync();
}

void SettingsStore::clear()
{
    if (!Writable())
        return;
    m_settings->clear();
    m_settings->sync();
}

void SettingsStore::sync()
{
    if (Writable())
        m_settings->sync();
}
