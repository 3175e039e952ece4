// The settings of each application when one of its files exists but is no
// regular file: defaults, nothing written, no open of the file, one line on
// stderr naming it. A lock that cannot be taken: the store reads on, the
// write is passed over after the lock's wait, and the next store writes.
// A change lands whatever the temporary folder is, is read back as made,
// and a writer killed at any point leaves the old file or the new one; a
// write that fails says why, once. Settings live under the test's own
// XDG_CONFIG_HOME.

#include "fileconditions.h"

#include "globals.h"
#include "settingsstore.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QtTest>

#include <thread>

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

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

QStringList entriesOf(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
}

// TMPDIR as given while it lives, then as it was.
class TempDirAs
{
public:
    explicit TempDirAs(const QByteArray &path)
        : m_old(qgetenv("TMPDIR"))
        , m_had(qEnvironmentVariableIsSet("TMPDIR"))
    {
        qputenv("TMPDIR", path);
    }
    ~TempDirAs()
    {
        if (m_had)
            qputenv("TMPDIR", m_old);
        else
            qunsetenv("TMPDIR");
    }

private:
    const QByteArray m_old;
    const bool m_had;
};

// The child of the kill test: the application's stores write the two
// values in turn, each change from a store of its own, as the program makes
// them, until the child is killed.
const char *const kWriterEnv = "VX9_SETTINGS_WRITER";
const char *const kOneEnv = "VX9_SETTINGS_ONE";
const char *const kOtherEnv = "VX9_SETTINGS_OTHER";

int runWriter()
{
    const QString app = qEnvironmentVariable(kWriterEnv);
    const QString values[2] = { qEnvironmentVariable(kOneEnv), qEnvironmentVariable(kOtherEnv) };
    std::fputs("writing\n", stdout);
    std::fflush(stdout);
    for (unsigned i = 0;; ++i)
        SettingsStore(app).setValue(g_KeyPath, values[i % 2]);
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
    void changeLandsWhateverTheTemporaryFolder_data();
    void changeLandsWhateverTheTemporaryFolder();
    void failedWriteSaysWhy_data();
    void failedWriteSaysWhy();
    void changeIsReadBack_data();
    void changeIsReadBack();
    void linkedFileStaysALink();
    void killedWriterLeavesOldOrNew();
    void changeThatLeavesNoFileIsNoFailure();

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
    // What a failure's row made immutable or read-only.
    const QString org = m_config + QLatin1Char('/') + g_SettingsOrg;
    SetImmutable(org, false);
    for (const QString &app : { g_AppUSB, g_AppPCFile, g_AppSetting })
        SetImmutable(SettingsStore::FilesOf(app).first(), false);
    const auto all = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    QFile::setPermissions(m_config, all);
    QFile::setPermissions(org, all);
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

// The toolkit's write would wait: for as long as the flock is held, for as
// long as the live lock's holder lives (it holds the file with flock too,
// so not even a lock 30 s old is removed), or for ever in the folder it
// cannot write.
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

void TstSettingsStore::changeLandsWhateverTheTemporaryFolder_data()
{
    QTest::addColumn<QString>("tmpdir");
    QTest::newRow("a regular file") << QStringLiteral("file");
    QTest::newRow("a full tmpfs") << QStringLiteral("full tmpfs");
    QTest::newRow("missing") << QStringLiteral("missing");
}

// What start-up and the first steps write: the language, the device's
// path, the preset folder.
void TstSettingsStore::changeLandsWhateverTheTemporaryFolder()
{
    QFETCH(QString, tmpdir);
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    QString path = scratch.filePath(QStringLiteral("tmp"));
    std::unique_ptr<TmpfsMount> mount;
    if (tmpdir == QLatin1String("file")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (tmpdir == QLatin1String("full tmpfs")) {
        mount = std::make_unique<TmpfsMount>(path, 64 * 1024, 16);
        if (!mount->IsMounted())
            QSKIP(qPrintable(mount->Reason()));
        QVERIFY(mount->Fill());
    }
    const QStringList tmpBefore = entriesOf(path);
    const QList<std::tuple<QString, QString, QVariant>> changes {
        { g_AppSetting, g_KeyLang, 1 },
        { g_AppUSB, g_KeyPath, QStringLiteral("/dev/hidraw3") },
        { g_AppPCFile, g_KeyPresetPath, QStringLiteral("/home/user/presets") },
    };
    s_warnings.clear();
    const QtMessageHandler old = qInstallMessageHandler(collect);
    {
        const TempDirAs tmp(QFile::encodeName(path));
        for (const auto &change : changes) {
            SettingsStore store(std::get<0>(change));
            store.setValue(std::get<1>(change), std::get<2>(change));
            QCOMPARE(store.status(), QSettings::NoError);
            QCOMPARE(SettingsStore(std::get<0>(change)).value(std::get<1>(change)), std::get<2>(change));
        }
    }
    qInstallMessageHandler(old);
    QVERIFY2(s_warnings.isEmpty(), qPrintable(s_warnings.join(QLatin1Char('\n'))));
    QCOMPARE(entriesOf(path), tmpBefore);
    for (const auto &change : changes)
        QCOMPARE(entriesOf(QFileInfo(SettingsStore::FilesOf(std::get<0>(change)).first()).absolutePath()),
                 QStringList({ QStringLiteral("PC_File.conf"), QStringLiteral("Setting.conf"), QStringLiteral("USB.conf") }));
}

void TstSettingsStore::failedWriteSaysWhy_data()
{
    QTest::addColumn<QString>("cause");
    // Where the line is about, beside the settings file it always names:
    // "file", "folder" (the settings folder) or "lock".
    QTest::addColumn<QString>("names");
    QTest::addColumn<QStringList>("reason");
    const auto row = [](const char *name, const char *names, const QStringList &reason) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(names) << reason;
    };
    row("junk that does not parse", "file", { QStringLiteral("does not parse") });
    row("immutable file", "file", { QStringLiteral("could not be replaced"), QStringLiteral("Operation not permitted"),
                                    QStringLiteral("is immutable") });
    row("folder where a file is", "folder", { QStringLiteral("could not be made"), QStringLiteral("Not a directory") });
    row("folder in a folder not writable", "folder", { QStringLiteral("could not be made"),
                                                       QStringLiteral("Permission denied") });
    row("lock in a folder not writable", "lock", { QStringLiteral("could not be made"),
                                                   QStringLiteral("Permission denied") });
    row("lock in an immutable folder", "lock", { QStringLiteral("could not be made"),
                                                 QStringLiteral("Operation not permitted"),
                                                 QStringLiteral("is immutable") });
    row("lock on a full file system", "lock", { QStringLiteral("could not be made"),
                                                QStringLiteral("No space left on device") });
    row("copy above the file-size limit", "file", { QStringLiteral("could not be written"),
                                                    QStringLiteral("File too large") });
    row("file that cannot be read", "file", { QStringLiteral("could not be read"),
                                              QStringLiteral("Permission denied") });
}

// Each cause, met by two stores, gives one line that names the file and the
// true reason, and no other; the file and its folder are as they were.
void TstSettingsStore::failedWriteSaysWhy()
{
    QFETCH(QString, cause);
    QFETCH(QString, names);
    QFETCH(QStringList, reason);
    const QString file = SettingsStore::FilesOf(g_AppUSB).first();
    const QString org = QFileInfo(file).absolutePath();
    const QString lock = file + QStringLiteral(".lock");
    // Every reason a line can give; a line gives only its row's.
    const QStringList reasons { QStringLiteral("could not be taken within"), QStringLiteral("does not parse"),
                                QStringLiteral("could not be made"), QStringLiteral("could not be replaced"),
                                QStringLiteral("could not be written"), QStringLiteral("could not be read"),
                                QStringLiteral("could not be removed"), QStringLiteral("Operation not permitted"),
                                QStringLiteral("is immutable"), QStringLiteral("Permission denied"),
                                QStringLiteral("Not a directory"), QStringLiteral("File too large"),
                                QStringLiteral("No space left on device"),
                                QStringLiteral("no reason") };
    SettingsStore(g_AppUSB).setValue(g_KeyName, QString(2048, QLatin1Char('n')));
    // Whether this thread, its permission override dropped, cannot write
    // the folder once it is made read-only.
    const auto readOnly = [](const QString &dir) {
        const NoPermissionOverride probe;
        return QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner) && probe.IsActive()
            && !QFile(dir + QStringLiteral("/probe")).open(QIODevice::WriteOnly);
    };
    const char *const overridden = "this thread can write a folder that its owner may not write (the permission "
                                   "override of root could not be dropped)";
    bool dropOverride = false;
    std::unique_ptr<FileSizeLimit> limit;
    std::unique_ptr<TmpfsMount> full;
    if (cause.startsWith(QLatin1String("junk"))) {
        QFile junk(file);
        QVERIFY(junk.open(QIODevice::WriteOnly));
        QByteArray bytes(1 << 20, '\0');
        QRandomGenerator rng(48);
        for (char &byte : bytes)
            byte = char(rng.generate());
        QCOMPARE(junk.write(bytes), qint64(bytes.size()));
    } else if (cause == QLatin1String("immutable file")) {
        const QString why = SetImmutable(file, true);
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
    } else if (cause == QLatin1String("folder where a file is")) {
        QVERIFY(QDir(org).removeRecursively());
        QFile in(org);
        QVERIFY(in.open(QIODevice::WriteOnly));
    } else if (cause == QLatin1String("folder in a folder not writable")) {
        QVERIFY(QDir(org).removeRecursively());
        if (!readOnly(m_config))
            QSKIP(overridden);
        dropOverride = true;
    } else if (cause == QLatin1String("lock in a folder not writable")) {
        if (!readOnly(org))
            QSKIP(overridden);
        dropOverride = true;
    } else if (cause == QLatin1String("lock in an immutable folder")) {
        const QString why = SetImmutable(org, true);
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
    } else if (cause == QLatin1String("lock on a full file system")) {
        full = std::make_unique<TmpfsMount>(org, 64 * 1024, 16);
        if (!full->IsMounted())
            QSKIP(qPrintable(full->Reason()));
        QVERIFY(full->Fill());
    } else if (cause == QLatin1String("file that cannot be read")) {
        const NoPermissionOverride probe;
        if (!QFile::setPermissions(file, QFileDevice::WriteOwner) || !probe.IsActive()
            || QFile(file).open(QIODevice::ReadOnly))
            QSKIP("this thread can read a file that its owner may not read (the permission override of root "
                  "could not be dropped)");
        dropOverride = true;
    } else {
        limit = std::make_unique<FileSizeLimit>(1024);
        QVERIFY(limit->IsActive());
    }
    const QByteArray before = contentsOf(file);
    const QStringList beside = entriesOf(org);

    s_warnings.clear();
    const QtMessageHandler old = qInstallMessageHandler(collect);
    QSettings::Status status;
    {
        std::unique_ptr<NoPermissionOverride> drop;
        if (dropOverride)
            drop = std::make_unique<NoPermissionOverride>();
        SettingsStore store(g_AppUSB);
        store.setValue(g_KeyPath, QStringLiteral("/dev/hidraw1"));
        store.remove(g_KeyName);
        status = store.status();
        SettingsStore(g_AppUSB).setValue(g_KeyPath, QStringLiteral("/dev/hidraw2"));
    }
    qInstallMessageHandler(old);
    limit.reset();

    QCOMPARE(status, QSettings::AccessError);
    QCOMPARE(s_warnings.size(), 1);
    const QString line = s_warnings.first();
    qInfo("%s", qPrintable(line));
    QVERIFY2(line.contains(QStringLiteral("this change to %1 is not written").arg(file)), qPrintable(line));
    const QString about = names == QLatin1String("lock") ? lock : names == QLatin1String("folder") ? org : file;
    QVERIFY2(line.contains(about + QLatin1Char(' ')), qPrintable(line));
    for (const QString &text : reasons)
        QVERIFY2(line.contains(text) == reason.contains(text), qPrintable(QStringLiteral("%1: %2").arg(text, line)));
    QCOMPARE(contentsOf(file), before);
    QCOMPARE(entriesOf(org), beside);
}

void TstSettingsStore::changeIsReadBack_data()
{
    QTest::addColumn<bool>("tmpfs");
    QTest::newRow("tmpfs") << true;
    QTest::newRow("the build's file system") << false;
}

// Two values of one size, written in turn as fast as the store can: a
// file system whose times are as fine as the clock (tmpfs) ends many
// writes within one millisecond, one of coarse times most of them.
void TstSettingsStore::changeIsReadBack()
{
    QFETCH(bool, tmpfs);
    const QString file = SettingsStore::FilesOf(g_AppUSB).first();
    std::unique_ptr<TmpfsMount> mount;
    std::unique_ptr<TempDirAs> tmp;
    if (tmpfs) {
        // The temporary folder too, where a writer may make its copy.
        mount = std::make_unique<TmpfsMount>(m_config, 1 << 20);
        if (!mount->IsMounted())
            QSKIP(qPrintable(mount->Reason()));
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()) && QDir().mkpath(m_config + QStringLiteral("/tmp")));
        tmp = std::make_unique<TempDirAs>(QFile::encodeName(m_config + QStringLiteral("/tmp")));
    }
    const QString values[2] = { QStringLiteral("/dev/hidraw1"), QStringLiteral("/dev/hidraw2") };
    constexpr int kChanges = 400;
    int stale = 0;
    int staleInStore = 0;
    for (int i = 0; i < kChanges; ++i) {
        SettingsStore store(g_AppUSB);
        store.setValue(g_KeyPath, values[i % 2]);
        QCOMPARE(store.status(), QSettings::NoError);
        staleInStore += store.value(g_KeyPath) != values[i % 2];
        stale += SettingsStore(g_AppUSB).value(g_KeyPath) != values[i % 2];
    }
    qInfo("%d of %d changes read back stale by a new store, %d by the writing store", stale, kChanges, staleInStore);
    QCOMPARE(stale, 0);
    QCOMPARE(staleInStore, 0);
    QCOMPARE(QSettings(file, QSettings::IniFormat).value(g_KeyPath).toString(), values[(kChanges - 1) % 2]);
}

// A settings file kept elsewhere (as a dotfile manager links it): the
// change goes where the link points, and the link stays.
void TstSettingsStore::linkedFileStaysALink()
{
    const QString file = SettingsStore::FilesOf(g_AppUSB).first();
    const QString kept = m_config + QStringLiteral("/kept/USB.conf");
    QVERIFY(QDir().mkpath(QFileInfo(kept).absolutePath()));
    QSettings(kept, QSettings::IniFormat).setValue(g_KeyName, QStringLiteral("kept"));
    QVERIFY(QFile::link(kept, file));
    SettingsStore store(g_AppUSB);
    store.setValue(g_KeyPath, QStringLiteral("/dev/hidraw1"));
    QCOMPARE(store.status(), QSettings::NoError);
    QCOMPARE(QFileInfo(file).symLinkTarget(), kept);
    QSettings read(kept, QSettings::IniFormat);
    QCOMPARE(read.value(g_KeyPath).toString(), QStringLiteral("/dev/hidraw1"));
    QCOMPARE(read.value(g_KeyName).toString(), QStringLiteral("kept"));
    QCOMPARE(entriesOf(QFileInfo(kept).absolutePath()), QStringList(QStringLiteral("USB.conf")));
    QCOMPARE(entriesOf(QFileInfo(file).absolutePath()), QStringList(QStringLiteral("USB.conf")));
}

// Children that write without end, killed with -9 at a random point: the
// file is whole, old or new, each time, and the next write leaves nothing
// beside it, nor in the children's temporary folder.
void TstSettingsStore::killedWriterLeavesOldOrNew()
{
    const QString file = SettingsStore::FilesOf(g_AppUSB).first();
    const QString org = QFileInfo(file).absolutePath();
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // Of two sizes, so that a kill can find either write under way.
    const QString values[2] = { QString(40, QLatin1Char('a')), QString(4000, QLatin1Char('b')) };
    QByteArray contents[2];
    for (int i : { 1, 0 }) {
        SettingsStore store(g_AppUSB);
        store.setValue(g_KeyName, QStringLiteral("kept"));
        store.setValue(g_KeyPath, values[i]);
        contents[i] = contentsOf(file);
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kWriterEnv), g_AppUSB);
    env.insert(QString::fromLatin1(kOneEnv), values[0]);
    env.insert(QString::fromLatin1(kOtherEnv), values[1]);
    env.insert(QStringLiteral("TMPDIR"), tmp.path());
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator rng(seed);
    constexpr int kKills = 200;
    int leftBeside = 0;
    int leftCopy = 0;
    int leftLock = 0;
    int leftEmptyLock = 0;
    int found[2] = {};
    s_warnings.clear();
    const QtMessageHandler old = qInstallMessageHandler(collect);
    for (int kill = 0; kill < kKills; ++kill) {
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY2(child.waitForReadyRead(30000), qPrintable(child.errorString()));
        // Not a wait for an outcome: the point in the child's writes at
        // which it is killed.
        std::this_thread::sleep_for(std::chrono::microseconds(rng.bounded(20000)));
        QCOMPARE(::kill(pid_t(child.processId()), SIGKILL), 0);
        QVERIFY(child.waitForFinished(30000));
        const QByteArray after = contentsOf(file);
        QVERIFY2(after == contents[0] || after == contents[1],
                 qPrintable(QStringLiteral("kill %1 (seed %2): %3").arg(kill).arg(seed).arg(QString::fromLatin1(after.left(200)))));
        ++found[after == contents[1]];
        const QStringList left = entriesOf(org);
        leftBeside += left != QStringList(QStringLiteral("USB.conf"));
        leftCopy += !left.filter(QStringLiteral(".writing")).isEmpty();
        if (left.contains(QStringLiteral("USB.conf.lock"))) {
            ++leftLock;
            leftEmptyLock += QFileInfo(file + QStringLiteral(".lock")).size() == 0;
        }

        SettingsStore next(g_AppUSB);
        next.setValue(g_KeyPath, values[kill % 2]);
        QVERIFY2(next.status() == QSettings::NoError, qPrintable(s_warnings.join(QLatin1Char('\n'))));
        QCOMPARE(entriesOf(org), QStringList(QStringLiteral("USB.conf")));
        QCOMPARE(entriesOf(tmp.path()), QStringList());
    }
    qInstallMessageHandler(old);
    qInfo("%d kills (seed %u): file old or new each time (%d short, %d long); %d left something beside it (%d a "
          "copy, %d the lock, %d of them empty), removed by the next write",
          kKills, seed, found[0], found[1], leftBeside, leftCopy, leftLock, leftEmptyLock);
    QVERIFY2(s_warnings.isEmpty(), qPrintable(s_warnings.join(QLatin1Char('\n'))));
}

// Removing a key of a file that does not exist writes nothing, as the
// toolkit's store does; that is no failure, and the same store writes on.
void TstSettingsStore::changeThatLeavesNoFileIsNoFailure()
{
    const QString file = SettingsStore::FilesOf(g_AppUSB).first();
    QVERIFY(!QFile::exists(file));
    s_warnings.clear();
    const QtMessageHandler old = qInstallMessageHandler(collect);
    SettingsStore store(g_AppUSB);
    store.remove(g_KeyPath);
    const QSettings::Status afterRemove = store.status();
    const bool made = QFile::exists(file);
    store.setValue(g_KeyName, QStringLiteral("VX-9"));
    qInstallMessageHandler(old);
    QCOMPARE(afterRemove, QSettings::NoError);
    QVERIFY(!made);
    QCOMPARE(store.status(), QSettings::NoError);
    QCOMPARE(s_warnings, QStringList {});
    QCOMPARE(SettingsStore(g_AppUSB).value(g_KeyName).toString(), QStringLiteral("VX-9"));
}

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet(kWriterEnv))
        return runWriter();
    QCoreApplication app(argc, argv);
    TstSettingsStore test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_settingsstore.moc"
