// The settings of each application when one of its files exists but is no
// regular file: defaults, nothing written, no open of the file, one line on
// stderr naming it. Settings live under the test's own XDG_CONFIG_HOME.

#include "fileconditions.h"

#include "globals.h"
#include "settingsstore.h"

#include <QFileInfo>
#include <QSettings>
#include <QtTest>

namespace {

QStringList s_warnings;

void collect(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtWarningMsg)
        s_warnings << text;
}

// The path's kind as the file system tells it, without following a link.
QString kindOf(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("missing");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("fifo");
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("link to ") + QFileInfo(path).symLinkTarget();
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("folder of %1").arg(QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
    return QStringLiteral("file");
}

} // namespace

class TstSettingsStore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void filesAreTheToolkits();
    void nonRegularFileIsPassedOver_data();
    void nonRegularFileIsPassedOver();

private:
    QString m_config;
};

void TstSettingsStore::initTestCase()
{
    m_config = qEnvironmentVariable("XDG_CONFIG_HOME");
    QVERIFY(!m_config.isEmpty());
}

void TstSettingsStore::init()
{
    QDir(m_config).removeRecursively();
    QVERIFY(QDir().mkpath(m_config + QLatin1Char('/') + g_SettingsOrg));
}

void TstSettingsStore::cleanup()
{
    QDir(m_config).removeRecursively();
}

void TstSettingsStore::filesAreTheToolkits()
{
    for (const QString &app : { g_AppUSB, g_AppPCFile, g_AppSetting }) {
        const QStringList files = SettingsStore::FilesOf(app);
        QCOMPARE(files.size(), 4);
        QCOMPARE(files.first(), QSettings(g_SettingsOrg, app).fileName());
        QCOMPARE(files.first(), m_config + QLatin1Char('/') + g_SettingsOrg + QLatin1Char('/') + app + ".conf");
        SettingsStore store(app);
        QVERIFY(store.PassedOver().isEmpty());
        store.setValue(QStringLiteral("k"), 5);
        store.sync();
        QCOMPARE(store.status(), QSettings::NoError);
        QCOMPARE(QSettings(g_SettingsOrg, app).value(QStringLiteral("k")).toInt(), 5);
    }
}

void TstSettingsStore::nonRegularFileIsPassedOver_data()
{
    QTest::addColumn<QString>("app");
    QTest::addColumn<QString>("kind");
    for (const QString &app : { g_AppUSB, g_AppPCFile, g_AppSetting })
        for (const char *kind : { "fifo", "device", "folder" })
            QTest::addRow("%s, %s", qPrintable(app), kind) << app << QString::fromLatin1(kind);
}

void TstSettingsStore::nonRegularFileIsPassedOver()
{
    QFETCH(QString, app);
    QFETCH(QString, kind);
    const QString path = SettingsStore::FilesOf(app).first();
    const QString dir = QFileInfo(path).absolutePath();
    const QString name = QFileInfo(path).fileName();
    if (kind == QLatin1String("device"))
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
    else
        QVERIFY(!MakeNonRegular(kind, dir, name).isEmpty());
    const QString before = kindOf(path);
    // Another application's file is no concern of this one.
    const QString other = app == g_AppUSB ? g_AppSetting : g_AppUSB;

    s_warnings.clear();
    const QtMessageHandler old = qInstallMessageHandler(collect);
    bool readerWaited;
    QString passedOver;
    QSettings::Status status = QSettings::NoError;
    {
        FifoRescue rescue(path);
        for (int i = 0; i < 2; ++i) {
            SettingsStore store(app);
            passedOver = store.PassedOver();
            QCOMPARE(store.value(g_KeyPath, QStringLiteral("default")).toString(), QStringLiteral("default"));
            QVERIFY(!store.contains(g_KeyPath));
            store.setValue(g_KeyPath, QStringLiteral("written"));
            store.remove(g_KeyName);
            store.clear();
            store.sync();
            status = store.status();
        }
        SettingsStore(other).setValue(g_KeyPath, QStringLiteral("other"));
        readerWaited = rescue.ReaderWaited();
    }
    qInstallMessageHandler(old);

    QVERIFY2(!readerWaited, "the file was opened for reading");
    QCOMPARE(kindOf(path), before);
    QCOMPARE(passedOver, path);
    QCOMPARE(status, QSettings::AccessError);
    QCOMPARE(s_warnings.size(), 1);
    QVERIFY2(s_warnings.first().contains(path), qPrintable(s_warnings.first()));
    QCOMPARE(SettingsStore(other).value(g_KeyPath).toString(), QStringLiteral("other"));
}

QTEST_GUILESS_MAIN(TstSettingsStore)
#include "tst_settingsstore.moc"
