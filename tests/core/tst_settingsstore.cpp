// The settings of each application when one of its files exists but is no
// regular file: defaults, nothing written, no open of the file, one line on
// stderr naming it. A lock that cannot be taken: the store reads on, the
// write is passed over after the lock's wait, and the next store writes.
// Settings live under the test's own XDG_CONFIG_HOME.

#include "fileconditions.h"

#include "globals.h"
#include "settingsstore.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>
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
    void lockMadeWhileOpenIsPassedOver_data();
    void lockMadeWhileOpenIsPassedOver();
    void heldLockPassesOverTheWrite_data();
    void heldLockPassesOverTheWrite();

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
    QTest::addColumn<QString>("at");    // "file", "lock", or "rmlock" beside a stale lock
    QTest::addColumn<QString>("kind");
    const QList<QPair<const char *, const char *>> places {
        { "file", "fifo" }, { "file", "device" }, { "file", "folder" },
        { "lock", "folder" }, { "lock", "link" }, { "lock", "fifo" }, { "rmlock", "folder" },
    };
    for (const QString &app : { g_AppUSB, g_AppPCFile, g_AppSetting })
        for (const auto &place : places)
            QTest::addRow("%s, %s %s", qPrintable(app), place.first, place.second)
                << app << QString::fromLatin1(place.first) << QString::fromLatin1(place.second);
}

void TstSettingsStore::nonRegularFileIsPassedOver()
{
    QFETCH(QString, app);
    QFETCH(QString, at);
    QFETCH(QString, kind);
    const QString file = SettingsStore::FilesOf(app).first();
    const bool onFile = at == QLatin1String("file");
    // The toolkit's lock file beside the settings file, and the one it takes
    // to remove a stale lock.
    const QString lock = file + QStringLiteral(".lock");
    const QString path = onFile ? file : at == QLatin1String("lock") ? lock : lock + QStringLiteral(".rmlock");
    const QString dir = QFileInfo(path).absolutePath();
    const QString name = QFileInfo(path).fileName();
    QByteArray contents;
    if (!onFile) {
        {
            QSettings stored(g_SettingsOrg, app);
            stored.setValue(g_KeyPath, QStringLiteral("stored"));
        }
        QFile conf(file);
        QVERIFY(conf.open(QIODevice::ReadOnly));
        contents = conf.readAll();
    }
    if (at == QLatin1String("rmlock")) {
        // Left by a process that has gone: a lock the toolkit takes as stale.
        QFile stale(lock);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("999999999\nvx9\n\n");
    }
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
    bool lockWaited;
    QString passedOver;
    QStringList read;
    QSettings::Status status = QSettings::NoError;
    {
        FifoRescue rescue(path);
        StuckLockRescue lockRescue(path, 5000);
        for (int i = 0; i < 2; ++i) {
            SettingsStore store(app);
            passedOver = store.PassedOver();
            read << store.value(g_KeyPath, QStringLiteral("default")).toString();
            if (store.contains(g_KeyPath))
                read << QStringLiteral("contained");
            store.setValue(g_KeyPath, QStringLiteral("written"));
            store.remove(g_KeyName);
            store.clear();
            store.sync();
            status = store.status();
        }
        SettingsStore(other).setValue(g_KeyPath, QStringLiteral("other"));
        readerWaited = rescue.ReaderWaited();
        lockWaited = lockRescue.Rescued();
    }
    qInstallMessageHandler(old);

    QVERIFY2(!lockWaited, "a write waited on the lock until the test removed it");
    QVERIFY2(!readerWaited, "the file was opened for reading");
    QCOMPARE(kindOf(path), before);
    QCOMPARE(read, QStringList({ QStringLiteral("default"), QStringLiteral("default") }));
    QCOMPARE(passedOver, path);
    QCOMPARE(status, QSettings::AccessError);
    QCOMPARE(s_warnings.size(), 1);
    QVERIFY2(s_warnings.first().contains(path), qPrintable(s_warnings.first()));
    QCOMPARE(SettingsStore(other).value(g_KeyPath).toString(), QStringLiteral("other"));
    if (!onFile) {
        QFile conf(file);
        QVERIFY(conf.open(QIODevice::ReadOnly));
        QCOMPARE(conf.readAll(), contents);
    }
}

void TstSettingsStore::lockMadeWhileOpenIsPassedOver_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder") << QStringLiteral("folder");
    QTest::newRow("link") << QStringLiteral("link");
}

// A store opened before the lock went bad looks again before it writes,
// and leaves nothing for the toolkit to write later (on its update event,
// or as the store goes) without that look.
void TstSettingsStore::lockMadeWhileOpenIsPassedOver()
{
    QFETCH(QString, kind);
    const QString file = SettingsStore::FilesOf(g_AppUSB).first();
    const QString lock = file + QStringLiteral(".lock");
    s_warnings.clear();
    const QtMessageHandler old = qInstallMessageHandler(collect);
    bool lockWaited;
    QString readBefore;
    QString readAfter;
    QString passedOver;
    QSettings::Status status;
    {
        StuckLockRescue rescue(lock, 5000);
        {
            SettingsStore store(g_AppUSB);
            store.setValue(g_KeyPath, QStringLiteral("first"));
            readBefore = store.value(g_KeyPath).toString();
            QVERIFY(!MakeNonRegular(kind, QFileInfo(lock).absolutePath(), QFileInfo(lock).fileName()).isEmpty());
            store.setValue(g_KeyPath, QStringLiteral("second"));
            store.setValue(g_KeyName, QStringLiteral("second"));
            QCoreApplication::processEvents();
            passedOver = store.PassedOver();
            status = store.status();
            readAfter = store.value(g_KeyPath, QStringLiteral("default")).toString();
        }
        lockWaited = rescue.Rescued();
    }
    qInstallMessageHandler(old);

    QVERIFY2(!lockWaited, "a write waited on the lock until the test removed it");
    QCOMPARE(readBefore, QStringLiteral("first"));
    QCOMPARE(passedOver, lock);
    QCOMPARE(status, QSettings::AccessError);
    QCOMPARE(readAfter, QStringLiteral("default"));
    QCOMPARE(s_warnings.size(), 1);
    QVERIFY2(s_warnings.first().contains(lock), qPrintable(s_warnings.first()));
    QCOMPARE(kindOf(lock).section(QLatin1Char(' '), 0, 0), kind);
    QSettings written(file, QSettings::IniFormat);
    QCOMPARE(written.value(g_KeyPath).toString(), QStringLiteral("first"));
    QVERIFY(!written.contains(g_KeyName));
}

void TstSettingsStore::heldLockPassesOverTheWrite_data()
{
    QTest::addColumn<QString>("holder");
    // An empty file that a live process holds with flock; a lock of the
    // toolkit's own format naming a live process (this one); a lock of a
    // process that has gone, in a folder this thread may not write, so that
    // no ".rmlock" can be made to remove it.
    QTest::newRow("flock") << QStringLiteral("flock");
    QTest::newRow("live QLockFile") << QStringLiteral("qlockfile");
    QTest::newRow("stale, folder not writable") << QStringLiteral("stale");
}

// The toolkit's write would wait: for as long as the flock is held, until
// the live lock is 30 s old, or for ever in the folder it cannot write.
void TstSettingsStore::heldLockPassesOverTheWrite()
{
    QFETCH(QString, holder);
    const QString file = SettingsStore::FilesOf(g_AppUSB).first();
    const QString lock = file + QStringLiteral(".lock");
    const QString dir = QFileInfo(file).absolutePath();
    SettingsStore(g_AppUSB).setValue(g_KeyPath, QStringLiteral("first"));
    const QByteArray contents = [&] {
        QFile conf(file);
        return conf.open(QIODevice::ReadOnly) ? conf.readAll() : QByteArray();
    }();
    QVERIFY(!contents.isEmpty());

    std::unique_ptr<FlockHolder> flock;
    std::unique_ptr<QLockFile> live;
    std::unique_ptr<NoPermissionOverride> noOverride;
    if (holder == QLatin1String("flock")) {
        if (QStandardPaths::findExecutable(QStringLiteral("flock")).isEmpty())
            QSKIP("flock(1) is not installed");
        flock = std::make_unique<FlockHolder>(lock);
        QVERIFY(flock->IsHolding());
    } else if (holder == QLatin1String("qlockfile")) {
        live = std::make_unique<QLockFile>(lock);
        QVERIFY(live->tryLock(0));
    } else {
        QFile stale(lock);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("999999999\nvx9\n\n");
        stale.close();
        QVERIFY(QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        const bool writable = [&] {
            const NoPermissionOverride probe;
            return !probe.IsActive() || QFile(dir + QStringLiteral("/probe")).open(QIODevice::WriteOnly);
        }();
        if (writable) {
            QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            QSKIP("this thread can write a folder that its owner may not write (the permission override of "
                  "root could not be dropped)");
        }
    }

    s_warnings.clear();
    const QtMessageHandler old = qInstallMessageHandler(collect);
    bool lockWaited;
    qint64 elapsedMs;
    QString read;
    QString passedOver;
    QSettings::Status status;
    {
        // Below the toolkit's 30 s stale time.
        StuckLockRescue rescue(lock, 20000);
        // After the rescue's thread has started, which keeps the override.
        if (holder == QLatin1String("stale"))
            noOverride = std::make_unique<NoPermissionOverride>();
        QElapsedTimer elapsed;
        elapsed.start();
        SettingsStore store(g_AppUSB);
        store.setValue(g_KeyPath, QStringLiteral("second"));
        store.setValue(g_KeyName, QStringLiteral("second"));
        store.remove(g_KeyPath);
        store.clear();
        store.sync();
        elapsedMs = elapsed.elapsed();
        read = store.value(g_KeyPath).toString();
        passedOver = store.PassedOver();
        status = store.status();
        noOverride.reset();
        lockWaited = rescue.Rescued();
    }
    qInstallMessageHandler(old);
    QVERIFY(QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

    QVERIFY2(!lockWaited, "a write waited on the lock until the test removed it");
    // One wait of the lock, with a wide margin for a loaded machine; the
    // store's later writes do not wait again.
    QVERIFY2(elapsedMs < SettingsStore::kLockWaitMs + 2000, qPrintable(QString::number(elapsedMs)));
    QCOMPARE(read, QStringLiteral("first"));
    QVERIFY(passedOver.isEmpty());
    QCOMPARE(status, QSettings::AccessError);
    QCOMPARE(s_warnings.size(), 1);
    QVERIFY2(s_warnings.first().contains(lock), qPrintable(s_warnings.first()));
    {
        QFile conf(file);
        QVERIFY(conf.open(QIODevice::ReadOnly));
        QCOMPARE(conf.readAll(), contents);
    }

    // Once the lock is released, or can be removed as stale, the next store
    // writes, and says nothing.
    if (flock) {
        flock->End();
        // flock(1) leaves its empty file, which a lock of no process is
        // removed as once it is older than the stale time.
        QFile left(lock);
        QVERIFY(left.open(QIODevice::Append));
        QVERIFY(left.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    }
    if (live)
        live->unlock();
    s_warnings.clear();
    qInstallMessageHandler(collect);
    SettingsStore next(g_AppUSB);
    next.setValue(g_KeyPath, QStringLiteral("third"));
    qInstallMessageHandler(old);
    QCOMPARE(next.status(), QSettings::NoError);
    QCOMPARE(next.value(g_KeyPath).toString(), QStringLiteral("third"));
    QCOMPARE(QSettings(file, QSettings::IniFormat).value(g_KeyPath).toString(), QStringLiteral("third"));
    QVERIFY2(s_warnings.isEmpty(), qPrintable(s_warnings.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TstSettingsStore)
#include "tst_settingsstore.moc"
