// The transport against simulated devices: choosing, opening, closing,
// notifications, and closing under a blocked read.

#include "hidtransport.h"
#include "hosttalk.h"
#include "scripteddevice.h"
#include "simbus.h"
#include "simdevice.h"

#include "globals.h"
#include "settingsstore.h"
#include "sharedstate.h"

#include <QCoreApplication>
#include <QDir>
#include <QLockFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <thread>
#include <vector>

using namespace HostTalk;

// Registering both enums lets QTest data columns hold them, which
// signalDuringAReadIsNoTransportError_data relies on for its fault and expected columns.
Q_DECLARE_METATYPE(SimFault)
Q_DECLARE_METATYPE(HidIo)

// Receives the notifications as the main window will: a queued slot.
class ChangeReceiver : public QObject
{
    Q_OBJECT
public:
    // One record per delivered notification, kept in arrival order so tests can check the first as
    // the arrival and the second as the removal.
    struct Change {
        QString path;
        bool arrived;
        bool inUiThread;
    };
    QList<Change> changes;

public slots:
    // The thread is compared when the slot runs, not when the signal is emitted, so a queued
    // connection records true only if delivery really happened in the application's thread.
    void onDeviceChanged(QString path, bool arrived)
    {
        changes.append({ path, arrived, QThread::currentThread() == QCoreApplication::instance()->thread() });
    }
};

// SIGUSR1 counted in caught while one lives.
struct CountedSignal {
    // Atomic because the handler bumps it in whatever thread the signal lands in while the test
    // thread polls it; the constructor resets it to zero for each test.
    static std::atomic<int> caught;
    // The disposition found at install time, put back by the destructor so later tests see SIGUSR1
    // as before.
    struct sigaction old {};
    bool installed = false;

    CountedSignal()
    {
        caught = 0;
        // Value-initialised, so sa_flags is zero and SA_RESTART is not requested: an interrupted
        // wait comes back to the code under test.
        struct sigaction action {};
        action.sa_handler = [](int) { ++caught; };
        sigemptyset(&action.sa_mask);
        // A failed install leaves installed false, the destructor then restores nothing, and the
        // tests QVERIFY the flag before sending any signal.
        installed = sigaction(SIGUSR1, &action, &old) == 0;
    }
    ~CountedSignal()
    {
        if (installed)
            sigaction(SIGUSR1, &old, nullptr);
    }
};
std::atomic<int> CountedSignal::caught { 0 };

// True while thread tid of this process is inside a poll() call.
bool blockedInPoll(pid_t tid)
{
    // The file's first field is the system call number while the thread sits in one; otherwise it
    // is not a plain number and the parse below fails.
    QFile f(QStringLiteral("/proc/self/task/%1/syscall").arg(tid));
    // A tid of 0 means the opener thread has not stored its id yet, so it cannot be blocked in
    // poll.
    if (tid == 0 || !f.open(QIODevice::ReadOnly))
        return false;
    bool number = false;
    // With no space, split returns the whole line and value(0) still yields it; a missing field
    // gives an empty string, which parses as no number.
    const long call = f.readLine().split(' ').value(0).toLong(&number);
#ifdef SYS_poll
    // Some architectures have no poll call of their own and only ppoll, hence the guard; ppoll is
    // checked in every case.
    if (number && call == SYS_poll)
        return true;
#endif
    return number && call == SYS_ppoll;
}

// Every test slot shares one temporary bus folder; init and cleanup close the transport and reset
// its globals and USB settings around each slot, so no slot inherits another's device or path.
class TstHidTransport : public QObject
{
    Q_OBJECT

private:
    // Exported as the bus location in initTestCase; every simulated device is started in it.
    QTemporaryDir m_bus;
    // Owns the devices of the running test; cleanup clears it after closing the transport.
    std::vector<std::unique_ptr<SimDevice>> m_devices;

    // The default ids are the ones the enumeration test accepts as the device, so callers that
    // pass only a name get a device the transport will list and open.
    SimDevice *addDevice(const QString &name, uint16_t vid = 0x0483, uint16_t pid = 0x5750,
                         uint16_t rel = 0x0200, SimFault fault = SimFault::None)
    {
        SimDeviceConfig cfg;
        cfg.name = name;
        cfg.vendorId = vid;
        cfg.productId = pid;
        cfg.release = rel;
        cfg.fault = fault;
        auto dev = std::make_unique<SimDevice>(cfg);
        QString error;
        // A device that fails to start is still stored and returned, so the test fails at its own
        // later check rather than here.
        if (!dev->Start(m_bus.path(), &error))
            qWarning() << error;
        m_devices.push_back(std::move(dev));
        return m_devices.back().get();
    }

    static QString savedPath()
    {
        return QSettings(g_SettingsOrg, g_AppUSB).value(g_KeyPath).toString();
    }
    static void setSavedPath(const QString &path)
    {
        QSettings(g_SettingsOrg, g_AppUSB).setValue(g_KeyPath, path);
    }

    // The listing's own descriptor is included in every count alike, so only differences between
    // two counts mean anything.
    static int openDescriptors()
    {
        return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
            .size();
    }

    // A second process holding path open, as another instance would.
    std::unique_ptr<QProcess> holdInOtherProcess(const QString &path)
    {
        auto p = std::make_unique<QProcess>();
        // The helper is this same executable in its --hold mode, which keeps the device open until
        // its standard input closes.
        p->start(QCoreApplication::applicationFilePath(), { QStringLiteral("--hold"), path });
        if (!p->waitForReadyRead(10000))
            return nullptr;
        // The helper prints "failed" when its open is refused; that, silence for 10 s, or any
        // other text gives a null process.
        if (p->readAll().trimmed() != "held")
            return nullptr;
        return p;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_bus.isValid());
        // Set before any device or transport code runs, so both resolve the bus to this folder;
        // the comparison checks they see the cleaned path.
        qputenv(SimBus::kBusEnv, QFile::encodeName(m_bus.path()));
        QCOMPARE(SimBus::BusDir(), QDir::cleanPath(m_bus.path()));
    }

    void init()
    {
        // Clearing the saved path and the path globals means each test starts with nothing
        // remembered and nothing chosen.
        CloseHidDevice();
        QSettings(g_SettingsOrg, g_AppUSB).clear();
        g_DevicePath.clear();
        g_DevicePathList.clear();
    }

    void cleanup()
    {
        // The handle is closed before the devices are dropped, so no transport handle outlives its
        // simulated device.
        CloseHidDevice();
        m_devices.clear();
    }

    void enumerationMatchesAllThreeIds_data()
    {
        QTest::addColumn<int>("vid");
        QTest::addColumn<int>("pid");
        QTest::addColumn<int>("rel");
        QTest::addColumn<bool>("listed");
        // Each row after the first changes exactly one id from the wanted set, and any single
        // change keeps the device off the list.
        QTest::newRow("the device") << 0x0483 << 0x5750 << 0x0200 << true;
        QTest::newRow("version 0x0201") << 0x0483 << 0x5750 << 0x0201 << false;
        QTest::newRow("other vendor") << 0x0484 << 0x5750 << 0x0200 << false;
        QTest::newRow("other product") << 0x0483 << 0x5751 << 0x0200 << false;
    }
    void enumerationMatchesAllThreeIds()
    {
        QFETCH(int, vid);
        QFETCH(int, pid);
        QFETCH(int, rel);
        QFETCH(bool, listed);
        SimDevice *dev = addDevice(QStringLiteral("d"), uint16_t(vid), uint16_t(pid), uint16_t(rel));
        QCOMPARE(EnumHidDevices(), listed);
        QCOMPARE(g_DevicePathList, listed ? QStringList { dev->Path() } : QStringList());
        HidDeviceInfo info;
        // The attribute query answers for listed and unlisted devices alike, and its version is
        // the release id, e.g. 0x0201 in the second row.
        QVERIFY(HidQueryAttributes(dev->Path(), &info));
        QCOMPARE(info.version, rel);
    }

    // A bus folder that is not private could hold a planted device; each
    // reason is told as it is.
    void busFolderThatIsNotPrivateIsNotUsed_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("writable by others") << "shared" << "is writable by others";
        QTest::newRow("symbolic link") << "link" << "is a symbolic link";
        QTest::newRow("owned by another user") << "owner" << "is owned by another user";
    }
    void busFolderThatIsNotPrivateIsNotUsed()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        SimDevice *dev = addDevice(QStringLiteral("d"), 0x0483, 0x5750, 0x0200);
        QVERIFY(EnumHidDevices());
        QString bus = m_bus.path();
        QTemporaryDir other;
        // Saved so undo can put the folder's own mode back after the shared case widens it.
        const QFile::Permissions own = QFile::permissions(m_bus.path());
        // Undo reverses all three kinds at once: mode, owner (only root could have changed it, and
        // gives it back to uid 0), and the bus variable, which the link case points elsewhere.
        auto undo = [&] {
            QFile::setPermissions(m_bus.path(), own);
            if (geteuid() == 0)
                QVERIFY(::chown(QFile::encodeName(m_bus.path()).constData(), 0, getegid()) == 0);
            qputenv(SimBus::kBusEnv, QFile::encodeName(m_bus.path()));
        };
        // The guard runs undo when a QVERIFY or QSKIP returns early, so a failed row cannot leave
        // the bus unusable for later tests.
        auto restore = qScopeGuard(undo);
        if (kind == QLatin1String("shared")) {
            QVERIFY(QFile::setPermissions(m_bus.path(), own | QFile::WriteOther | QFile::ReadOther | QFile::ExeOther));
        } else if (kind == QLatin1String("link")) {
            bus = other.path() + QStringLiteral("/bus");
            QVERIFY(QFile::link(m_bus.path(), bus));
            qputenv(SimBus::kBusEnv, QFile::encodeName(bus));
        } else {
            // Any uid other than the test's own serves here; giving the folder to another user
            // needs root, so other runs skip the row.
            const uid_t nobody = 65534;
            if (geteuid() != 0)
                QSKIP("only root can hand a folder to another user");
            QVERIFY(::chown(QFile::encodeName(m_bus.path()).constData(), nobody, getegid()) == 0);
        }
        // The device's file name under the bus as the transport now sees it, which in the link
        // case is the path through the symbolic link.
        const QString path = bus + QLatin1Char('/') + QFileInfo(dev->Path()).fileName();
        QCOMPARE(SimBus::BusDirProblem(bus), reason);
        QVERIFY(!EnumHidDevices());
        QString ensureError;
        QVERIFY(!SimBus::EnsureBusDir(bus, &ensureError));
        QCOMPARE(ensureError, QStringLiteral("the bus folder %1 is not private: it %2").arg(bus, reason));
        // Nor does an arrival or a remembered path reach it.
        QVERIFY(!OpenArrivedDevice(path));
        QString openError;
        QVERIFY(!HidOpenExclusive(path, &openError));
        QCOMPARE(openError, QStringLiteral("bus folder ") + reason);
        QCOMPARE(int(g_HidOpen), 0);
        // A simulated device does not join such a bus, and says why.
        SimDeviceConfig cfg;
        cfg.name = QStringLiteral("late");
        SimDevice late(cfg);
        QString joinError;
        QVERIFY(!late.Start(bus, &joinError));
        QCOMPARE(joinError, ensureError);

        // Dismissed first so undo runs exactly once, here, before the bus is checked to work
        // again.
        restore.dismiss();
        undo();
        QVERIFY(EnumHidDevices());
        QCOMPARE(g_DevicePathList, QStringList { dev->Path() });
    }

    void busFolderThatCannotBeMadeSaysSo()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // A regular file stands where the folder's parent should be, so creating the bus folder
        // cannot succeed.
        const QString bus = file.fileName() + QStringLiteral("/bus");
        QString error;
        QVERIFY(!SimBus::EnsureBusDir(bus, &error));
        QCOMPARE(error, QStringLiteral("cannot create the bus folder %1").arg(bus));
    }

    // Input a device sent before the open was complete is not taken as an
    // answer. The open takes the shared-state lock after its handshake, so
    // holding the lock while the device sends lets all its reports arrive
    // before the open may drop them.
    void openPurgesStaleInput()
    {
        // The script answers no command; only the greeting reports matter here.
        ScriptedDevice device([](const QByteArray &, int) { return ScriptedDevice::Reply(); });
        device.SetGreeting({ ScriptedDevice::Report(QByteArray("stale")), ScriptedDevice::Report(QByteArray("old")) });
        // The device delays its open message until SendOpen, which lets the test decide when the
        // opener's handshake may finish.
        device.HoldOpen();
        QVERIFY(device.Start(m_bus.path()));
        g_DevicePath = device.Path();
        std::atomic<bool> opened { false };
        // The open blocks until the device's open message, so it runs in its own thread while this
        // one drives the device.
        std::thread opener([&] { opened = OpenHidDevice(); });
        const bool accepted = device.WaitAccepted(5000);
        if (accepted) {
            SharedStateLock lock;
            device.SendOpen();
        } else {
            // Without the device the opener's wait would not end soon; stopping it lets join
            // return so the checks below can report the failure.
            device.Stop();
        }
        opener.join();
        QVERIFY(accepted);
        QVERIFY(opened);
        uint8_t rep[65];
        // Nothing was asked, so the only reports that could arrive are the greeting; a 300 ms
        // timeout shows the open dropped them.
        const HidIo got = HidCurrentHandle()->ReadReport(rep, 300);
        QCOMPARE(int(got), int(HidIo::Timeout));
    }

    // An empty message is no report and no end of file; a device that
    // closes its end is.
    void emptyMessagesAreNotEndOfFile()
    {
        ScriptedDevice device([](const QByteArray &frame, int) -> ScriptedDevice::Reply {
            using M = ScriptedDevice::Message;
            // Every command is answered by two empty messages and then an 'S' frame carrying eight
            // 0x42 bytes.
            return { M::Raw(QByteArray()), M::Raw(QByteArray()), ScriptedDevice::Answer('S', frame, QByteArray(8, '\x42')) };
        });
        QVERIFY(device.Start(m_bus.path()));
        g_DevicePath = device.Path();
        QVERIFY(OpenHidDevice());
        HidHandle h = HidCurrentHandle();
        HidIo io;
        const QByteArray answer = Talk(*h, Frame(0xA2, 0, 9, 2, 0, QByteArray(8, '\0')), 2000, &io);
        QCOMPARE(io, HidIo::Ok);
        // The payload follows the 14-byte frame header, so bytes 14 to 21 are the eight 0x42 bytes
        // the script put there.
        QCOMPARE(answer.mid(14, 8), QByteArray(8, '\x42'));
        device.Stop();
        uint8_t rep[65];
        QElapsedTimer t;
        t.start();
        // The read must end with Error as soon as the device's end closes, not wait out its 3000
        // ms limit: under 2000 ms.
        QCOMPARE(h->ReadReport(rep, 3000), HidIo::Error);
        QVERIFY(t.elapsed() < 2000);
    }

    void noDeviceClearsTheUsbSettings()
    {
        // A stale saved path and a set open flag stand for what a previous link left behind.
        setSavedPath(QStringLiteral("/gone"));
        g_HidOpen = 1;
        QVERIFY(!EnumHidDevices());
        QSettings s(g_SettingsOrg, g_AppUSB);
        // Only the product name key survives the clearing; the path key is gone.
        QCOMPARE(s.allKeys(), QStringList { g_KeyName });
        QCOMPARE(s.value(g_KeyName).toString(), g_ProductName);
        QCOMPARE(int(g_HidOpen), 0);
        QVERIFY(!AutoConnectUSB());
        QVERIFY(g_DevicePath.isEmpty());
    }

    void selectFreePathSkipsThePathOfAnotherInstance()
    {
        SimDevice *a = addDevice(QStringLiteral("a"));
        SimDevice *b = addDevice(QStringLiteral("b"));
        // Saving a's path marks it as taken by another instance, so the only free choice is b,
        // while the list still holds both.
        setSavedPath(a->Path());
        QVERIFY(SelectFreePath());
        QCOMPARE(g_DevicePath, b->Path());
        QCOMPARE(g_DevicePathList, (QStringList { a->Path(), b->Path() }));
    }

    void autoConnectPassesOverADeviceHeldByAnotherProcess()
    {
        SimDevice *a = addDevice(QStringLiteral("a"));
        SimDevice *b = addDevice(QStringLiteral("b"));
        // The helper holds a exclusively, so the auto-connect has to pass over it to b.
        auto holder = holdInOtherProcess(a->Path());
        QVERIFY(holder);
        QVERIFY(AutoConnectUSB());
        QCOMPARE(g_DevicePath, b->Path());
        QCOMPARE(int(g_HidOpen), 1);
        QCOMPARE(g_AutoLinked, 1);
        QCOMPARE(savedPath(), b->Path());
        QVERIFY(HidCurrentHandle());
        QCOMPARE(HidCurrentHandle()->Path(), b->Path());
        // Closing the helper's input ends its wait on stdin, so it exits and releases a.
        holder->closeWriteChannel();
        QVERIFY(holder->waitForFinished(10000));
    }

    void openIsExclusiveAcrossProcesses()
    {
        SimDevice *a = addDevice(QStringLiteral("a"));
        {
            auto holder = holdInOtherProcess(a->Path());
            QVERIFY(holder);
            QString error;
            // Taken before the refused open, to check that the refusal leaves no descriptor
            // behind.
            const int descriptors = openDescriptors();
            QVERIFY(!HidOpenExclusive(a->Path(), &error));
            QCOMPARE(error, QStringLiteral("device in use"));
            // Each refusal would cost a descriptor, until none is left to open with.
            QTRY_COMPARE(openDescriptors(), descriptors);
            holder->closeWriteChannel();
            QVERIFY(holder->waitForFinished(10000));
        }
        HidHandle mine = HidOpenExclusive(a->Path());
        QVERIFY(mine);
        QVERIFY(!HidOpenExclusive(a->Path()));   // nor twice in one process
        auto other = std::make_unique<QProcess>();
        // Started directly rather than through holdInOtherProcess, since this helper is expected
        // to print "failed" and exit at once.
        other->start(QCoreApplication::applicationFilePath(), { QStringLiteral("--hold"), a->Path() });
        QVERIFY(other->waitForFinished(10000));
        QCOMPARE(other->readAll().trimmed(), QByteArray("failed"));
        mine->Close();
        QVERIFY(HidOpenExclusive(a->Path()));   // released at Close, though mine still exists
    }

    void arrivedDeviceOpensOnlyWithTheWantedIds_data()
    {
        QTest::addColumn<int>("rel");
        QTest::addColumn<int>("pid");
        // savedByOther writes the device's own path as the saved one, which is how another
        // instance's claim looks to this one.
        QTest::addColumn<bool>("savedByOther");
        QTest::addColumn<bool>("opens");
        QTest::newRow("the device") << 0x0200 << 0x5750 << false << true;
        QTest::newRow("other version") << 0x0201 << 0x5750 << false << false;
        QTest::newRow("other product") << 0x0200 << 0x1234 << false << false;
        QTest::newRow("taken by another instance") << 0x0200 << 0x5750 << true << false;
    }
    void arrivedDeviceOpensOnlyWithTheWantedIds()
    {
        QFETCH(int, rel);
        QFETCH(int, pid);
        QFETCH(bool, savedByOther);
        QFETCH(bool, opens);
        SimDevice *dev = addDevice(QStringLiteral("new"), 0x0483, uint16_t(pid), uint16_t(rel));
        if (savedByOther)
            setSavedPath(dev->Path());
        QCOMPARE(OpenArrivedDevice(dev->Path()), opens);
        QCOMPARE(int(g_HidOpen), opens ? 1 : 0);
        QCOMPARE(bool(HidCurrentHandle()), opens);
        if (opens)
            QCOMPARE(g_DevicePath, dev->Path());
        // A bus path that no device serves is refused in every row, including after a successful
        // open.
        QVERIFY(!OpenArrivedDevice(m_bus.path() + QStringLiteral("/gone_0483_5750_0200.hid")));
    }

    void pathLeftByAnEarlierRunIsRemoved()
    {
        SimDevice *a = addDevice(QStringLiteral("a"));
        setSavedPath(a->Path());
        // The saved path from the earlier run blocks the only device until it is removed.
        QVERIFY(!SelectFreePath());
        // After removal the same device is free again and the auto-connect saves its path anew.
        RemoveSavedPath();   // what the main window's construction does
        QVERIFY(savedPath().isEmpty());
        QVERIFY(AutoConnectUSB());
        QCOMPARE(g_DevicePath, a->Path());
        QCOMPARE(savedPath(), a->Path());
    }

    // After an unclean exit, with the lock held by another writer: the path
    // stays, so its device is not opened, and stderr says so besides the
    // lock's own line.
    void pathLeftUnderAHeldLockIsNamed()
    {
        SimDevice *a = addDevice(QStringLiteral("a"));
        setSavedPath(a->Path());
        // The first file the store writes for the USB settings; its lock file is the name with
        // ".lock" added.
        const QString file = SettingsStore::FilesOf(g_AppUSB).first();
        QLockFile held(file + QStringLiteral(".lock"));
        // A zero timeout takes the lock at once or fails, so the test does not wait on itself.
        QVERIFY(held.tryLock(0));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^settings lock file .* could not be taken")));
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("device path %1 stored in %2 could not be removed; "
                                                                     "that device is not opened while it stays there")
                                                          .arg(a->Path(), file)));
        RemoveSavedPath();
        QCOMPARE(savedPath(), a->Path());
        QVERIFY(!SelectFreePath());
        // With the lock released, the same call succeeds and the path is cleared.
        held.unlock();
        RemoveSavedPath();
        QVERIFY(savedPath().isEmpty());
    }

    void closeWithNothingOpenStillClearsTheLinkState()
    {
        // All three flags and a saved path are set with no device open, to show close clears them
        // without a handle to close.
        g_USBLinked = 1;
        g_HidOpen = 1;
        g_AutoLinked = 1;
        setSavedPath(QStringLiteral("/dev/hidraw9"));
        CloseHidDevice();
        QCOMPARE(int(g_USBLinked), 0);
        QCOMPARE(int(g_HidOpen), 0);
        QCOMPARE(g_AutoLinked, 0);
        QVERIFY(savedPath().isEmpty());
        QVERIFY(!HidCurrentHandle());
    }

    void closeReleasesTheDeviceAndClearsReports()
    {
        SimDevice *a = addDevice(QStringLiteral("a"));
        QVERIFY(AutoConnectUSB());
        // One byte of each report buffer is made nonzero so the clearing by close can be seen.
        g_InReport[5] = 7;
        g_OutReport[5] = 7;
        CloseHidDevice();
        QCOMPARE(int(g_InReport[5]), 0);
        QCOMPARE(int(g_OutReport[5]), 0);
        QVERIFY(savedPath().isEmpty());
        // Opening exclusively again proves the close released the device.
        QVERIFY(HidOpenExclusive(a->Path()));
    }

    void notificationsArriveQueuedInTheUiThread()
    {
        QVERIFY(RegisterHidNotify());
        // The notifier must watch the same cleaned folder the devices join, or no change would be
        // seen.
        QCOMPARE(HidNotifier()->WatchedBusDir(), QDir::cleanPath(m_bus.path()));
        ChangeReceiver receiver;
        connect(HidNotifier(), &HidDeviceNotifier::deviceChanged, &receiver, &ChangeReceiver::onDeviceChanged,
                Qt::QueuedConnection);
        SimDevice *dev = addDevice(QStringLiteral("plug"));
        const QString path = dev->Path();
        // QTRY spins the event loop, which is what lets the queued slot run at all.
        QTRY_COMPARE_WITH_TIMEOUT(receiver.changes.size(), 1, 5000);
        QCOMPARE(receiver.changes[0].path, path);
        QVERIFY(receiver.changes[0].arrived);
        QVERIFY(receiver.changes[0].inUiThread);
        QVERIFY(OpenArrivedDevice(receiver.changes[0].path));
        // Leaving the bus is how a simulated device is unplugged.
        dev->LeaveBus();
        QTRY_COMPARE_WITH_TIMEOUT(receiver.changes.size(), 2, 5000);
        QCOMPARE(receiver.changes[1].path, g_DevicePath);   // removal compares exactly
        QVERIFY(!receiver.changes[1].arrived);
        QVERIFY(receiver.changes[1].inUiThread);
    }

    void stalledDeviceReadTimesOutWithinItsLimit()
    {
        // The device takes commands but never answers them.
        addDevice(QStringLiteral("mute"), 0x0483, 0x5750, 0x0200, SimFault::NoAnswer);
        QVERIFY(AutoConnectUSB());
        HidHandle h = HidCurrentHandle();
        QVERIFY(Send(*h, Frame(0xA2, 0, 9, 4, 0, QByteArray(8, '\0'))));
        uint8_t rep[65];
        QElapsedTimer t;
        t.start();
        QCOMPARE(h->ReadReport(rep, 400), HidIo::Timeout);
        const qint64 ms = t.elapsed();
        // The 10 ms slack below 400 covers timer rounding; the upper bound catches a read that
        // ignores its limit.
        QVERIFY2(ms >= 390 && ms < 3000, qPrintable(QString::number(ms)));
    }

    void closeDuringABlockedReadWakesItAndReopenIsSafe()
    {
        SimDevice *dev = addDevice(QStringLiteral("a"));
        QVERIFY(AutoConnectUSB());
        // A copy of the current handle, kept so it outlives the transport's close and can be
        // tested afterwards.
        HidHandle held = HidCurrentHandle();
        std::atomic<int> result { -1 };
        std::atomic<qint64> took { 0 };
        std::thread reader([held, &result, &took] {
            QElapsedTimer t;
            t.start();
            uint8_t rep[65];
            // The 20 s limit is far beyond the test's bound, so only the close can end this read
            // in time.
            result = int(held->ReadReport(rep, 20000));
            took = t.elapsed();
        });
        // Gives the reader time to be inside its blocking read before the close.
        QThread::msleep(100);
        CloseHidDevice();
        reader.join();
        QCOMPARE(HidIo(result.load()), HidIo::Closed);
        QVERIFY2(took < 5000, qPrintable(QString::number(took)));

        // The old handle stays dead even with the device open again under it.
        g_DevicePath = dev->Path();
        // Reopen uses g_DevicePath, which the close cleared, so the path is set again first.
        QVERIFY(ReopenHidDevice());
        HidHandle fresh = HidCurrentHandle();
        QVERIFY(fresh && fresh != held);
        uint8_t rep[65];
        QCOMPARE(held->ReadReport(rep, 1000), HidIo::Closed);
        QCOMPARE(held->WriteReport(rep, 1000), HidIo::Closed);
        const QByteArray answer = Talk(*fresh, Frame(0xA2, 0, 9, 4, 0, QByteArray(8, '\0')));
        // Byte 4 of an answer frame is its reply code; 'S' shows the fresh handle still talks to
        // the device.
        QCOMPARE(answer.mid(4, 1), QByteArray("S"));
    }

    void closeAndReopenWhileReadersRunStaysConsistent()
    {
        // Readers and writers on whatever handle is current, while the UI
        // thread closes and re-opens: nothing hangs, nothing crashes.
        addDevice(QStringLiteral("a"));
        QVERIFY(AutoConnectUSB());
        std::atomic<bool> stop { false };
        std::atomic<int> answers { 0 };
        std::thread comm([&] {
            // The command the thread repeats; its answers are only counted, never compared.
            const QByteArray read = Frame(0xA2, 0, 9, 3, 0, QByteArray(8, '\0'));
            while (!stop) {
                // The current handle is fetched anew each round, so the thread follows the reopens
                // below.
                HidHandle h = HidCurrentHandle();
                if (!h || !g_HidOpen) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    continue;
                }
                HidIo io;
                // A talk cut off by a close returns an empty answer and is not counted.
                if (!Talk(*h, read, 2000, &io).isEmpty())
                    ++answers;
            }
        });
        // Stops and joins the thread if a QVERIFY returns early; a joinable std::thread destroyed
        // without join would terminate the process.
        auto joiner = qScopeGuard([&] {
            stop = true;
            comm.join();
        });
        // Twenty reopens 20 ms apart, racing the thread's talks.
        for (int i = 0; i < 20; ++i) {
            QThread::msleep(20);
            QVERIFY(ReopenHidDevice());
        }
        // The readers get answers on the handle left open.
        QTRY_VERIFY_WITH_TIMEOUT(answers > 0, 5000);
        joiner.dismiss();
        stop = true;
        comm.join();
    }

    // A signal that lands in a wait (a debugger, a profiler, the desktop's
    // own) breaks it off with EINTR; the wait goes on, or the link would
    // end as if the device had failed. Here the wait for the device's open
    // message: each signal is sent once the opener is blocked in it.
    void signalDuringTheOpenIsNoFailure()
    {
        CountedSignal counted;
        QVERIFY(counted.installed);
        ScriptedDevice device([](const QByteArray &, int) { return ScriptedDevice::Reply(); });
        device.HoldOpen();
        QVERIFY(device.Start(m_bus.path()));
        // Zero until the opener stores its kernel thread id, which blockedInPoll reads.
        std::atomic<pid_t> tid { 0 };
        std::atomic<bool> done { false };
        HidHandle opened;
        QString error;
        std::thread opener([&] {
            tid = pid_t(syscall(SYS_gettid));
            opened = HidOpenExclusive(device.Path(), &error);
            done = true;
        });
        const bool accepted = device.WaitAccepted(5000);
        // The open gives up by itself within its handshake time, so these
        // waits end.
        for (int i = 0; accepted && i < 3 && !done; ++i) {
            while (!done && !blockedInPoll(tid))
                std::this_thread::yield();
            // Waiting for the count to move makes sure each signal was handled before the next is
            // sent, so none merge into one.
            const int before = CountedSignal::caught;
            pthread_kill(opener.native_handle(), SIGUSR1);
            while (!done && CountedSignal::caught == before)
                std::this_thread::yield();
        }
        // Only after the signals does the device let the open finish.
        if (accepted)
            device.SendOpen();
        else
            device.Stop();
        opener.join();
        QVERIFY(accepted);
        QVERIFY2(opened, qPrintable(error));
        // Exactly three handled signals with a successful open means every interruption was
        // survived.
        QCOMPARE(CountedSignal::caught.load(), 3);
    }

    void signalDuringAReadIsNoTransportError_data()
    {
        QTest::addColumn<SimFault>("fault");
        QTest::addColumn<int>("latencyMs");
        QTest::addColumn<int>("limitMs");
        QTest::addColumn<HidIo>("expected");
        // With 400 ms latency the answer arrives after many 20 ms signals and well inside 5000 ms;
        // with no answer the read reaches its 600 ms limit.
        QTest::newRow("answer comes after the signals") << SimFault::None << 400 << 5000 << HidIo::Ok;
        QTest::newRow("no answer: the limit, not an error") << SimFault::NoAnswer << 0 << 600 << HidIo::Timeout;
    }

    void signalDuringAReadIsNoTransportError()
    {
        QFETCH(SimFault, fault);
        QFETCH(int, latencyMs);
        QFETCH(int, limitMs);
        QFETCH(HidIo, expected);
        CountedSignal counted;
        QVERIFY(counted.installed);
        SimDevice *dev = addDevice(QStringLiteral("a"), 0x0483, 0x5750, 0x0200, fault);
        dev->SetLatency(latencyMs);
        QVERIFY(AutoConnectUSB());
        HidHandle h = HidCurrentHandle();
        QVERIFY(Send(*h, Frame(0xA2, 0, 9, 4, 0, QByteArray(8, '\0'))));
        std::atomic<bool> done { false };
        std::atomic<int> result { -1 };
        std::thread reader([&] {
            uint8_t rep[65];
            result = int(h->ReadReport(rep, limitMs));
            done = true;
        });
        // A signal every 20 ms until the read ends, so several land while it waits.
        while (!done) {
            pthread_kill(reader.native_handle(), SIGUSR1);
            QThread::msleep(20);
        }
        reader.join();
        // More than one signal caught shows the read was interrupted while it waited, not only
        // before or after.
        QVERIFY(CountedSignal::caught > 1);
        QCOMPARE(HidIo(result.load()), expected);
    }

    void deviceLeavingDuringAReadFailsTheRead()
    {
        SimDevice *dev = addDevice(QStringLiteral("a"));
        QVERIFY(AutoConnectUSB());
        HidHandle h = HidCurrentHandle();
        // The device leaves 100 ms into the read, while it is waiting.
        std::thread unplug([dev] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            dev->LeaveBus();
        });
        uint8_t rep[65];
        QElapsedTimer t;
        t.start();
        const HidIo io = h->ReadReport(rep, 10000);
        unplug.join();
        QCOMPARE(io, HidIo::Error);
        QVERIFY(t.elapsed() < 5000);
        // The device is gone from the bus, so its path no longer opens.
        QVERIFY(!HidOpenExclusive(dev->Path()));
    }
};

int main(int argc, char *argv[])
{
    // The helper mode is recognised before QTest sees the arguments, so a helper process runs no
    // tests.
    if (argc == 3 && std::strcmp(argv[1], "--hold") == 0) {
        // Helper: another process holding a device until stdin closes.
        QCoreApplication app(argc, argv);
        HidHandle h = HidOpenExclusive(QString::fromLocal8Bit(argv[2]));
        std::puts(h ? "held" : "failed");
        // Output to the parent is a pipe and so fully buffered; without the flush the parent's
        // waitForReadyRead would see nothing.
        std::fflush(stdout);
        if (h)
            while (std::getchar() != EOF) {
            }
        return 0;
    }
    // Set before the application object, so standard locations point at test folders rather than
    // the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    TstHidTransport t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_hidtransport.moc"
