// The link's decisions with no window and no widgets, against a simulated
// device in this process: what each way a link begins or ends reports, in
// which order, and the state it leaves.

#include "busnotice.h"
#include "datacommunication.h"
#include "deviceimage.h"
#include "devicelink.h"
#include "firmwarestate.h"
#include "globals.h"
#include "hidtransport.h"
#include "linkstate.h"
#include "protocol.h"
#include "requestflags.h"
#include "scripteddevice.h"
#include "sendqueue.h"
#include "sharedstate.h"
#include "simbus.h"
#include "simdevice.h"
#include "simhelpers.h"
#include "testframe.h"
#include "timings.h"

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>

class TstDeviceLink : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void noDeviceIsReportedOnlyWhenAsked();
    void arrivalLinksAndRemovalUnlinks();
    void unlinkDuringTheUpdateReportsItsFailure();
    void updateThatCannotOpenEnds();
    void lateRemovalAfterTheReopenIsOfTheOldDevice();
    void firmwareCommandsOnTheWire();
    void loaderCommandUnansweredAndRemoved();

private:
    // What the link reported, in order.
    void Record();
    // A device on the bus, linked by its arrival and read; the events cleared.
    bool StartLinkedDevice();
    bool WaitFor(const QString &event, int timeoutMs = 10000);

    QTemporaryDir m_bus;
    std::unique_ptr<SimDevice> m_device;
    std::unique_ptr<DeviceLink> m_link;
    QStringList m_events;
};

void TstDeviceLink::initTestCase()
{
    QVERIFY(m_bus.isValid());
    qputenv(SimBus::kBusEnv, QFile::encodeName(m_bus.path()));
}

void TstDeviceLink::init()
{
    InitDefaultData();
    ClearRequestFlags();
    ClearSendQueue();
    g_UpgradeMode = 0;
    g_UpgradeRunning = 0;
    g_CurUpgradeCmd = 0;
    SetTimings(Timings());
    m_events.clear();
    m_link = std::make_unique<DeviceLink>();
    Record();
}

void TstDeviceLink::cleanup()
{
    if (m_link)
        m_link->Shutdown();
    m_link.reset();
    // Its removal notice is taken before the next link exists.
    if (m_device)
        QVERIFY(BusNotice::StopDevice(*m_device));
    m_device.reset();
    QCOMPARE(g_USBLinked.load(), uint8_t(0));
}

void TstDeviceLink::Record()
{
    DeviceLink *l = m_link.get();
    connect(l, &DeviceLink::linkStarting, this, [this] { m_events << "starting"; });
    connect(l, &DeviceLink::reDataOver, this, [this] { m_events << "read"; });
    connect(l, &DeviceLink::linkEnded, this, [this] { m_events << "ended"; });
    connect(l, &DeviceLink::notice, this, [this](DeviceLink::Notice n) {
        m_events << (n == DeviceLink::Notice::UpdateFailed ? "update failed" : "disconnected");
    });
    connect(l, &DeviceLink::noDeviceFound, this, [this] { m_events << "no device"; });
    connect(l, &DeviceLink::updateEnded, this, [this] { m_events << "update ended"; });
    connect(l, &DeviceLink::updateNotStarted, this, [this] { m_events << "update not started"; });
    connect(l, &DeviceLink::updateSucceeded, this, [this] { m_events << "update succeeded"; });
}

bool TstDeviceLink::StartLinkedDevice()
{
    m_device = std::make_unique<SimDevice>();
    if (!m_device->Start(m_bus.path()) || !WaitFor("read"))
        return false;
    m_events.clear();
    return g_USBLinked != 0;
}

bool TstDeviceLink::WaitFor(const QString &event, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!m_events.contains(event) && !deadline.hasExpired())
        QTest::qWait(10);
    return m_events.contains(event);
}

void TstDeviceLink::noDeviceIsReportedOnlyWhenAsked()
{
    m_link->Connect(true);
    QVERIFY(m_events.isEmpty());
    m_link->Connect(false);
    QCOMPARE(m_events, QStringList { "no device" });
    QCOMPARE(g_USBLinked.load(), uint8_t(0));
}

void TstDeviceLink::arrivalLinksAndRemovalUnlinks()
{
    m_device = std::make_unique<SimDevice>();
    QVERIFY(m_device->Start(m_bus.path()));
    m_device->SetState(DistinctDeviceState());
    QVERIFY(WaitFor("read"));
    QCOMPARE(m_events, (QStringList { "starting", "read" }));
    QVERIFY(g_USBLinked && g_HidOpen);
    {
        SharedStateLock lock;
        QCOMPARE(g_DevicePath, m_device->Path());
        QVERIFY(!g_DevVersion.isEmpty());
    }
    // Linked: a connect or a second arrival changes nothing.
    m_link->Connect(false);
    m_link->DeviceChanged(m_device->Path(), true);
    QCOMPARE(m_events.size(), 2);

    m_device->LeaveBus();
    QVERIFY(WaitFor("disconnected"));
    QCOMPARE(m_events, (QStringList { "starting", "read", "ended", "disconnected" }));
    QVERIFY(!g_USBLinked && !g_HidOpen && !m_link->Session()->ThreadRunning());
    // Whichever saw it first, the failed read or the removal notice.
    SharedStateLock lock;
    QVERIFY(g_DevVersion.isEmpty());
}

void TstDeviceLink::unlinkDuringTheUpdateReportsItsFailure()
{
    QVERIFY(StartLinkedDevice());
    {
        SharedStateLock lock;
        g_ReopenPathList = QStringList { m_device->Path() };
    }
    g_UpDeviceIndex = 0;
    // The normal link that came up meanwhile goes quietly.
    m_link->OpenUpdate();
    QCOMPARE(m_events, QStringList { "ended" });
    QVERIFY(g_USBLinked && g_UpgradeMode && g_UpgradeRunning);
    g_CurUpgradeCmd = 0x31;

    // The failure alone, never the disconnect as well.
    m_events.clear();
    m_link->Unlink(true);
    QCOMPARE(m_events, (QStringList { "update ended", "ended", "update failed" }));
    QVERIFY(!g_USBLinked && !g_UpgradeMode && !g_UpgradeRunning && !g_HidOpen);
    QVERIFY(!m_link->Session()->ThreadRunning());
    // Nothing left to end.
    m_link->Unlink(true);
    QCOMPARE(m_events.size(), 3);
}

void TstDeviceLink::updateThatCannotOpenEnds()
{
    QVERIFY(StartLinkedDevice());
    m_link->Unlink(false);
    QCOMPARE(m_events, QStringList { "ended" });
    {
        SharedStateLock lock;
        g_ReopenPathList = QStringList { m_bus.filePath(QStringLiteral("gone_0483_5750_0200.hid")) };
    }
    g_UpDeviceIndex = 0;
    m_events.clear();
    m_link->BeginUpdate();
    // Until the update's link would run, an arrival links nothing.
    m_link->DeviceChanged(m_device->Path(), true);
    QVERIFY(!g_USBLinked);
    QVERIFY(WaitFor("update not started"));
    QCOMPARE(m_events, (QStringList { "update ended", "update not started" }));
    QVERIFY(!g_USBLinked && !g_UpgradeMode && !g_UpgradeRunning);
}

// The loader command's device leaves and a new one (its loader) comes back
// at the same path before the re-open. A removal notice of that path handled
// only after the re-open is of the old device: the update goes on.
void TstDeviceLink::lateRemovalAfterTheReopenIsOfTheOldDevice()
{
    Timings t;
    t.upgradeOpenDelayMs = 50;
    t.connectBurstMs = 100;
    t.loaderRestartWaitMs = 400;
    SetTimings(t);
    // Every command acknowledged with its code echoed, as a loader does.
    const auto loader = [](const QByteArray &frame, int) { return ScriptedDevice::Normal(frame); };
    auto device = std::make_unique<ScriptedDevice>(loader);
    QVERIFY(device->Start(m_bus.path()));
    const QString path = device->Path();
    {
        SharedStateLock lock;
        g_ReopenPathList = QStringList { path };
        // An MCU image alone: one loader command, then '7', '8', '9'.
        g_HasDspImage = g_HasPanelImage = 0;
        g_HasMcuImage = 1;
        g_McuImage = QByteArray(8, '\x21');
        g_PanelImage.clear();
        g_DspImage.clear();
        g_DspUpState = g_McuUpState = g_PanelUpState = 0;
        g_DspUpAddr = 0;
        g_McuChecksum = 0x12;
        g_UpgradeSteps = 4;
        g_UpConnectFirst = 1;
    }
    g_UpDeviceIndex = 0;

    std::unique_ptr<ScriptedDevice> back;
    bool swapped = false, delivered = false;
    // The loader command answered: the old device leaves, the new one joins.
    connect(m_link.get(), &DeviceLink::hexPersent, this, [&](int) {
        if (swapped || g_CurUpgradeCmd != 0x36)
            return;
        swapped = true;
        device->Stop();
        back = std::make_unique<ScriptedDevice>(loader);
        QVERIFY(back->Start(m_bus.path()));
    });
    // Connected after the link's own receiver: runs once the re-open is done.
    connect(m_link->Session(), &LinkSession::ReOpenUSB, this, [&] {
        if (delivered)
            return;
        delivered = true;
        QVERIFY(g_HidOpen);
        m_link->DeviceChanged(path, false);
    });
    m_link->BeginUpdate();
    const bool succeeded = WaitFor("update succeeded", 15000);
    const QList<QByteArray> frames = back ? back->ReceivedFrames() : QList<QByteArray>();
    m_link->Shutdown();
    back.reset();
    QVERIFY(swapped && delivered);
    QVERIFY2(succeeded, qPrintable(QStringLiteral("events: %1; g_HidOpen %2, command 0x%3")
                                       .arg(m_events.join(", ")).arg(g_HidOpen.load())
                                       .arg(g_CurUpgradeCmd.load(), 0, 16)));
    QVERIFY(!m_events.contains("update failed"));
    // The new device got the rest of the update.
    QStringList commands;
    for (const QByteArray &f : frames)
        if (uint8_t(f.at(7)) == 9 && QByteArray("789").contains(f.at(8)) && !commands.contains(QString(f.at(8))))
            commands << QString(f.at(8));
    QCOMPARE(commands, (QStringList { "7", "8", "9" }));
}

// The commands of an update with all three images as the device receives
// them: the loader and erase commands are sixteen zero bytes, whichever image
// asks for them.
void TstDeviceLink::firmwareCommandsOnTheWire()
{
    Timings t;
    t.upgradeOpenDelayMs = 50;
    t.connectBurstMs = 100;
    t.loaderRestartWaitMs = 50;
    SetTimings(t);
    ScriptedDevice device([](const QByteArray &frame, int) { return ScriptedDevice::Normal(frame); });
    QVERIFY(device.Start(m_bus.path()));
    {
        SharedStateLock lock;
        g_ReopenPathList = QStringList { device.Path() };
        g_HasPanelImage = g_HasDspImage = g_HasMcuImage = 1;
        // A start block and two chunks; one DSP chunk; a start block and one chunk.
        g_PanelImage = QByteArray(4 + 60, '\x22');
        g_DspImage = QByteArray(10, '\x33');
        g_McuImage = QByteArray(4 + 8, '\x21');
        g_PanelUpState = g_DspUpState = g_McuUpState = 0;
        g_DspUpAddr = 0;
        g_PanelChecksum = 0x34;
        g_McuChecksum = 0x12;
        g_UpgradeSteps = 14;
        g_UpConnectFirst = 1;
    }
    g_UpDeviceIndex = 0;
    m_link->BeginUpdate();
    const bool succeeded = WaitFor("update succeeded", 15000);
    const QList<QByteArray> frames = device.ReceivedFrames();
    m_link->Shutdown();
    device.Stop();
    QVERIFY2(succeeded, qPrintable(m_events.join(", ")));

    QString commands;
    QList<QByteArray> zeroCommands;
    for (const QByteArray &f : frames) {
        if (f.size() < 15 || uint8_t(f.at(4)) != FRAME_WRITE || uint8_t(f.at(7)) != GROUP_SYS)
            continue;
        commands += QLatin1Char(f.at(8));
        if (f.at(8) == '6' || f.at(8) == ':')
            zeroCommands << f;
    }
    QCOMPARE(commands, QStringLiteral("6612236:;6789"));
    for (const QByteArray &f : qAsConst(zeroCommands))
        QCOMPARE(f.toHex(' '), TestFrame(FRAME_WRITE, 0, GROUP_SYS, uint8_t(f.at(8)), 0, QByteArray(16, '\0')).toHex(' '));
}

// The device takes the loader command without an answer and leaves, and the
// removal is noticed while the link still waits for the answer: the link
// restarts into the loader all the same, and the loader that comes back at
// the path gets the rest of the update.
void TstDeviceLink::loaderCommandUnansweredAndRemoved()
{
    Timings t;
    t.upgradeOpenDelayMs = 50;
    t.connectBurstMs = 100;
    t.loaderRestartWaitMs = 50;
    SetTimings(t);
    const auto normal = [](const QByteArray &frame, int) { return ScriptedDevice::Normal(frame); };
    std::unique_ptr<ScriptedDevice> back;
    QString path;
    ScriptedDevice device([&](const QByteArray &frame, int) -> ScriptedDevice::Reply {
        if (frame.size() <= 8 || uint8_t(frame.at(7)) != GROUP_SYS || frame.at(8) != '6')
            return ScriptedDevice::Normal(frame);
        // Its node goes while the connection stays silent, so no read fails
        // first: the notice, through the UI thread as the notifier's, tells.
        QMetaObject::invokeMethod(this, [&] {
            QFile::remove(path);
            back = std::make_unique<ScriptedDevice>(normal);
            QVERIFY(back->Start(m_bus.path()));
            QCOMPARE(back->Path(), path);
            m_link->DeviceChanged(path, false);
        }, Qt::QueuedConnection);
        return {};
    });
    QVERIFY(device.Start(m_bus.path()));
    path = device.Path();
    {
        SharedStateLock lock;
        g_ReopenPathList = QStringList { path };
        g_HasDspImage = g_HasPanelImage = 0;
        g_HasMcuImage = 1;
        g_McuImage = QByteArray(4 + 8, '\x21');
        g_PanelImage.clear();
        g_DspImage.clear();
        g_DspUpState = g_McuUpState = g_PanelUpState = 0;
        g_DspUpAddr = 0;
        g_McuChecksum = 0x12;
        g_UpgradeSteps = 4;
        g_UpConnectFirst = 1;
    }
    g_UpDeviceIndex = 0;
    m_link->BeginUpdate();
    const bool succeeded = WaitFor("update succeeded", 15000);
    const QList<QByteArray> frames = device.ReceivedFrames() + (back ? back->ReceivedFrames() : QList<QByteArray>());
    m_link->Shutdown();
    back.reset();
    device.Stop();
    QString commands;
    for (const QByteArray &f : frames)
        if (f.size() > 8 && uint8_t(f.at(4)) == FRAME_WRITE && uint8_t(f.at(7)) == GROUP_SYS)
            commands += QLatin1Char(f.at(8));
    QVERIFY2(succeeded, qPrintable(QStringLiteral("events: %1; received %2; g_HidOpen %3")
                                       .arg(m_events.join(", "), commands).arg(g_HidOpen.load())));
    QCOMPARE(commands, QStringLiteral("6789"));
    QVERIFY(!m_events.contains("update failed"));
}

QTEST_GUILESS_MAIN(TstDeviceLink)
#include "tst_devicelink.moc"
