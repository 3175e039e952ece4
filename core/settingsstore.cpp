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
// path later is named again.
void reportPassedOver(const QString &path)
{
    static QMutex mutex;
    static QSet<QString> told;
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    const QString file = QStringLiteral("%1 %2 %3 %4.%5 %6")
                             .arg(st.st_dev).arg(st.st_ino).arg(st.st_mode & S_IFMT)
                             .arg(st.st_ctim.tv_sec).arg(st.st_ctim.tv_nsec).arg(path);
    QMutexLocker lock(&mutex);
    if (told.contains(file))
        return;
    told.insert(file);
    qWarning("settings file %s is not a regular file; it is not read or written, the defaults apply",
             qPrintable(QDir::toNativeSeparators(path)));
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
    for (const QString &file : FilesOf(application)) {
        const QFileInfo info(file);
        if (info.exists() && !info.isFile()) {
            m_passedOver = file;
            reportPassedOver(file);
            return;
        }
    }
    m_settings = std::make_unique<QSettings>(g_SettingsOrg, application);
}

SettingsStore::~SettingsStore() = default;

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
    if (m_settings)
        m_settings->setValue(key, value);
}

void SettingsStore::remove(const QString &key)
{
    if (m_settings)
        m_settings->remove(key);
}

void SettingsStore::clear()
{
    if (m_settings)
        m_settings->clear();
}

void SettingsStore::sync()
{
    if (m_settings)
        m_settings->sync();
}
