// Each settings application with a lock path that is no regular file (a
// folder, a link to nothing), through the program's own start-up against the
// simulated device program and a preset save. The locked application runs
// on its defaults and writes nothing, stderr names the lock once, the other
// applications read and write as usual, and nothing waits on the lock: the
// toolkit's lock file would wait on it for ever, so each step runs under a
// rescue that removes the lock after a bound and the test fails.
// A regular lock held by a live process (with flock, or in the toolkit's own
// format): start-up links and a preset save saves, each within a bound of
// the same step with the lock free, and stderr names the lock once.

#include "windowfixture.h"

#include "fileconditions.h"
#include "filechooser.h"
#include "hidtransport.h"
#include "settingsstore.h"

#include <QElapsedTimer>
#include <QLockFile>
#include <QSettings>

namespace {

QStringList s_warnings;
QtMessageHandler s_previous = nullptr;

void collect(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg)
        s_warnings << text;
    s_previous(type, context, text);
}

// Far above a step's time on a loaded machine, sanitized or not: a window's
// start and link, or one save.
constexpr int kGiveUpMs = 30000;
// Below the toolkit's 30 s stale time, which would end its wait on a live
// lock by itself, and still far above a step's time.
constexpr int kHeldGiveUpMs = 25000;

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

} // namespace

class TstE2ESettingsLock : public QObject, private WindowDeviceFixture
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void lockIsPassedOver_data();
    void lockIsPassedOver();
    void heldLockIsPassedOver_data();
    void heldLockIsPassedOver();
    void pathLeftUnderAHeldLockIsNamed();

private:
    struct Steps {
        qint64 startMs = -1;
        qint64 saveMs = -1;
        bool linked = false;
        bool saved = false;
        bool waited = false;
        QByteArray locked;
    };
    // A start-up (window, auto-connect, link and read) and a preset save,
    // each timed and under a rescue of the lock; what the locked
    // application's file holds after them.
    Steps RunSteps(const QString &file);

    QString m_config;
    QTemporaryDir m_files;
    QTemporaryDir m_storedDir;
    QString m_startDir;
    std::unique_ptr<ScopedFileChooser> m_chooser;
    std::unique_ptr<MessageLog> m_messages;
};

void TstE2ESettingsLock::initTestCase()
{
    SetUpBus();
    m_config = qEnvironmentVariable("XDG_CONFIG_HOME");
    QVERIFY(!m_config.isEmpty());
    QVERIFY(m_files.isValid() && m_storedDir.isValid());
}

void TstE2ESettingsLock::init()
{
    ResetImage();
    m_messages = std::make_unique<MessageLog>();
    QDir(m_config).removeRecursively();
    QVERIFY(QDir().mkpath(m_config + QLatin1Char('/') + g_SettingsOrg));
    m_chooser = std::make_unique<ScopedFileChooser>([this](const FileChoice &choice) {
        m_startDir = choice.dir;
        return m_files.filePath(QStringLiteral("saved"));
    });
    m_startDir.clear();
}

void TstE2ESettingsLock::cleanup()
{
    CloseAll();
    m_chooser.reset();
    m_messages.reset();
    SetLanguage::instance()->setLanguage(2);
    g_Language = 2;
    QDir(m_config).removeRecursively();
}

void TstE2ESettingsLock::lockIsPassedOver_data()
{
    QTest::addColumn<QString>("app");
    QTest::addColumn<QString>("kind");
    for (const QString &app : { g_AppSetting, g_AppPCFile, g_AppUSB })
        for (const char *kind : { "folder", "link" })
            QTest::addRow("%s, %s", qPrintable(app), kind) << app << QString::fromLatin1(kind);
}

void TstE2ESettingsLock::lockIsPassedOver()
{
    QFETCH(QString, app);
    QFETCH(QString, kind);
    // Each application's file holds what start-up reads: Chinese, a firmware
    // and a preset folder, a device path of an earlier run.
    const QString stale = QStringLiteral("/dev/hidraw-of-an-earlier-run");
    {
        QSettings(g_SettingsOrg, g_AppSetting).setValue(g_KeyLang, 2);
        QSettings files(g_SettingsOrg, g_AppPCFile);
        files.setValue(g_KeyHexPath, m_storedDir.path());
        files.setValue(g_KeyPresetPath, m_storedDir.path());
        QSettings(g_SettingsOrg, g_AppUSB).setValue(g_KeyPath, stale);
    }
    const QString file = SettingsStore::FilesOf(app).first();
    const QByteArray before = contentsOf(file);
    const QString lock = file + QStringLiteral(".lock");
    QVERIFY(!MakeNonRegular(kind, QFileInfo(lock).absolutePath(), QFileInfo(lock).fileName()).isEmpty());
    QVERIFY(StartDevice());

    s_warnings.clear();
    s_previous = qInstallMessageHandler(collect);
    bool linked;
    bool startWaited;
    {
        // As main starts: the language from the settings, then the window,
        // whose auto-connect opens the device and stores its path.
        StuckLockRescue rescue(lock, kGiveUpMs);
        ApplyStartupLanguage(QLocale(QLocale::German));
        OpenWindow();
        linked = WaitLinkedAndRead(10000);
        startWaited = rescue.Rescued();
    }
    bool saveWaited;
    {
        StuckLockRescue rescue(lock, kGiveUpMs);
        FileMenuAction(1)->trigger();
        saveWaited = rescue.Rescued();
    }
    qInstallMessageHandler(s_previous);

    QVERIFY2(!startWaited, "start-up waited on the lock until the test removed it");
    QVERIFY2(!saveWaited, "the preset save waited on the lock until the test removed it");
    QVERIFY(linked);
    QVERIFY(QFile::exists(m_files.filePath(QStringLiteral("saved.tqds"))));
    QVERIFY2(QFileInfo(lock).isSymLink() || QFileInfo(lock).isDir(), "the lock was replaced");
    QCOMPARE(s_warnings.filter(lock).size(), 1);
    QCOMPARE(s_warnings.filter(QStringLiteral("regular file")).size(), 1);
    QCOMPARE(contentsOf(file), before);

    // The locked application's defaults, the others' stored values and
    // writes: the system's language, the working folder, the file dialog at
    // the root; the saved folder, the opened device's path.
    QCOMPARE(g_Language, app == g_AppSetting ? 1 : 2);
    QCOMPARE(g_HexFileDir, app == g_AppPCFile ? QDir::currentPath() : m_storedDir.path());
    QCOMPARE(m_startDir, app == g_AppPCFile ? QStringLiteral("/") : m_storedDir.path());
    if (app != g_AppPCFile)
        QCOMPARE(QSettings(g_SettingsOrg, g_AppPCFile).value(g_KeyPresetPath).toString(), m_files.path());
    if (app != g_AppUSB) {
        const QString stored = QSettings(g_SettingsOrg, g_AppUSB).value(g_KeyPath).toString();
        QVERIFY2(!stored.isEmpty() && stored != stale, qPrintable(stored));
    }
}

void TstE2ESettingsLock::heldLockIsPassedOver_data()
{
    QTest::addColumn<QString>("app");
    QTest::addColumn<QString>("holder");
    // The device's path is written at start-up, the preset folder at a save.
    for (const QString &app : { g_AppUSB, g_AppPCFile })
        for (const char *holder : { "flock", "live QLockFile" })
            QTest::addRow("%s, %s", qPrintable(app), holder) << app << QString::fromLatin1(holder);
}

TstE2ESettingsLock::Steps TstE2ESettingsLock::RunSteps(const QString &file)
{
    const QString lock = file + QStringLiteral(".lock");
    const QString saved = m_files.filePath(QStringLiteral("saved.tqds"));
    QFile::remove(saved);
    Steps steps;
    ResetImage();
    if (!StartDevice())
        return steps;
    {
        StuckLockRescue rescue(lock, kHeldGiveUpMs);
        QElapsedTimer elapsed;
        elapsed.start();
        OpenWindow();
        steps.linked = WaitLinkedAndRead(20000);
        steps.startMs = elapsed.elapsed();
        steps.waited = rescue.Rescued();
    }
    {
        StuckLockRescue rescue(lock, kHeldGiveUpMs);
        QElapsedTimer elapsed;
        elapsed.start();
        FileMenuAction(1)->trigger();
        steps.saveMs = elapsed.elapsed();
        steps.waited = steps.waited || rescue.Rescued();
    }
    steps.saved = QFile::exists(saved);
    steps.locked = contentsOf(file);
    return steps;
}

void TstE2ESettingsLock::heldLockIsPassedOver()
{
    QFETCH(QString, app);
    QFETCH(QString, holder);
    const QString file = SettingsStore::FilesOf(app).first();
    const QString lock = file + QStringLiteral(".lock");

    // The measure: the same steps with the lock free.
    const Steps free = RunSteps(file);
    CloseAll();
    QVERIFY(free.linked && free.saved && !free.waited);
    QVERIFY(contentsOf(file) != QByteArray("(missing)"));

    std::unique_ptr<FlockHolder> flock;
    QLockFile live(lock);
    if (holder == QLatin1String("flock")) {
        if (QStandardPaths::findExecutable(QStringLiteral("flock")).isEmpty())
            QSKIP("flock(1) is not installed");
        flock = std::make_unique<FlockHolder>(lock);
        QVERIFY(flock->IsHolding());
    } else {
        // Named by this process, which lives.
        QVERIFY(live.tryLock(0));
    }
    const QByteArray before = contentsOf(file);

    s_warnings.clear();
    s_previous = qInstallMessageHandler(collect);
    const Steps held = RunSteps(file);
    qInstallMessageHandler(s_previous);
    flock.reset();
    live.unlock();

    QVERIFY2(!held.waited, "a step waited on the lock until the test removed it");
    QVERIFY(held.linked);
    QVERIFY(held.saved);
    // The lock's wait (the short timings' quarter second here, a second in
    // the program), with a margin for a loaded machine; the toolkit's wait
    // is 30 s or for ever.
    const auto within = [](qint64 heldMs, qint64 freeMs) { return heldMs < 2 * freeMs + 2000; };
    const QString times = QStringLiteral("start-up %1 ms (free %2 ms), save %3 ms (free %4 ms)")
                              .arg(held.startMs).arg(free.startMs).arg(held.saveMs).arg(free.saveMs);
    qInfo("%s", qPrintable(times));
    QVERIFY2(within(held.startMs, free.startMs) && within(held.saveMs, free.saveMs), qPrintable(times));
    QCOMPARE(s_warnings.filter(lock).size(), 1);
    QCOMPARE(held.locked, before);
}

// After an unclean exit the device's path is still stored. With the lock
// held by another writer, start-up cannot remove it, so that device is not
// opened: stderr says so, besides the lock's own line.
void TstE2ESettingsLock::pathLeftUnderAHeldLockIsNamed()
{
    QVERIFY(StartDevice());
    const QStringList paths = ListHidDevices();
    QCOMPARE(paths.size(), 1);
    QSettings(g_SettingsOrg, g_AppUSB).setValue(g_KeyPath, paths.first());
    const QString file = SettingsStore::FilesOf(g_AppUSB).first();
    const QString lock = file + QStringLiteral(".lock");
    QLockFile live(lock);
    QVERIFY(live.tryLock(0));
    const QString named = QStringLiteral("device path %1 stored in %2 could not be removed").arg(paths.first(), file);

    s_warnings.clear();
    s_previous = qInstallMessageHandler(collect);
    bool waited;
    {
        StuckLockRescue rescue(lock, kHeldGiveUpMs);
        OpenWindow();
        QTRY_VERIFY_WITH_TIMEOUT(!s_warnings.filter(named).isEmpty(), kHeldGiveUpMs);
        waited = rescue.Rescued();
    }
    qInstallMessageHandler(s_previous);
    live.unlock();

    QVERIFY2(!waited, "start-up waited on the lock until the test removed it");
    QCOMPARE(s_warnings.filter(named).size(), 1);
    QCOMPARE(s_warnings.filter(lock).size(), 1);
}

QTEST_MAIN(TstE2ESettingsLock)
#include "tst_e2e_settingslock.moc"
