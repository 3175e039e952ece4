// The whole link over the hidraw backend (run through umockdev-wrapper): the
// simulated device behind an emulated hidraw node, a bridge carrying the
// reports between the node's PTY and the device. The link connects on the
// arrival, reads everything, sends an edit byte for byte and reports the lost
// link on the unplug; the real window's auto-connect finds the node; a write
// the kernel keeps ends the link in time and never freezes the window.

#include "hidrawbed.h"
#include "linkharness.h"
#include "windowfixture.h"

#include "hidtransport.h"
#include "sharedstate.h"

#include <QSignalSpy>

#include <cstring>

namespace {

// The longest the UI thread went without running a 20 ms timer.
class UiGapMeter
{
public:
    UiGapMeter()
    {
        m_sinceTick.start();
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = qMax(m_longest, m_sinceTick.restart());
        });
        m_timer.start(20);
    }
    qint64 Longest() const { return qMax(m_longest, m_sinceTick.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longest = 0;
};

} // namespace

class TstE2EHidraw : public QObject, private WindowDeviceFixture
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void linkConnectsOnArrivalReadsEditsAndLosesTheUnplug();
    void windowAutoConnectsToTheNode();
    void writeTheKernelKeepsEndsTheLinkInTime_data();
    void writeTheKernelKeepsEndsTheLinkInTime();

private:
    // A VX-9 plugged in with the device behind its node; true once its
    // arrival notice has passed.
    bool PlugWithDeviceBehind(const SimDevice &device);
    bool OpenWindowLinked();

    std::unique_ptr<HidrawBed> m_bed;
    QTemporaryDir m_offBus;   // the simulated device's own folder: the program does not list it
    std::unique_ptr<LinkHarness> m_link;
    std::unique_ptr<SimDevice> m_sim;
};

void TstE2EHidraw::initTestCase()
{
    QVERIFY(m_offBus.isValid());
    SetUpBus();
    m_bed = std::make_unique<HidrawBed>();
}

void TstE2EHidraw::cleanupTestCase()
{
    // The kept writes end in the emulated kernel on their own.
    QTRY_COMPARE_WITH_TIMEOUT(m_bed->HeldWrites(), 0, 8000);
    m_bed.reset();
}

void TstE2EHidraw::init()
{
    ResetImage();
    SetTimings(WindowLink::ShortTimings());
    g_DevVersion.clear();
    g_DevicePath.clear();
    g_DevicePathList.clear();
}

void TstE2EHidraw::cleanup()
{
    CloseAll();
    m_link.reset();
    m_bed->Unplug();
    m_sim.reset();
}

bool TstE2EHidraw::PlugWithDeviceBehind(const SimDevice &device)
{
    RegisterHidNotify();
    QSignalSpy notices(HidNotifier(), &HidDeviceNotifier::deviceChanged);
    if (m_bed->Plug().isEmpty() || !m_bed->Bridge(device.Path()))
        return false;
    return notices.wait(5000);
}

bool TstE2EHidraw::OpenWindowLinked()
{
    m_sim = std::make_unique<SimDevice>();
    if (!m_sim->Start(m_offBus.path()))
        return false;
    m_sim->SetState(DistinctDeviceState());
    if (!PlugWithDeviceBehind(*m_sim))
        return false;
    OpenWindow();
    return WaitLinkedAndRead(10000);
}

void TstE2EHidraw::linkConnectsOnArrivalReadsEditsAndLosesTheUnplug()
{
    m_link = std::make_unique<LinkHarness>();
    const SimDeviceState state = DistinctDeviceState();
    QVERIFY(m_link->StartDevice(state, m_offBus.path()));
    m_link->LinkOnArrival();
    QVERIFY(PlugWithDeviceBehind(m_link->Device()));
    QTRY_COMPARE_WITH_TIMEOUT(m_link->reDataOverCount, 1, 10000);
    QCOMPARE(g_DevicePath, m_bed->Node());
    QCOMPARE(m_link->FramesWithoutPolls(), QStringList { QStringLiteral("R 9:4.0@0") } + ReadAllFrames());
    {
        SharedStateLock lock;
        QVERIFY(std::memcmp(g_CurGroup.output, state.current.output, sizeof g_CurGroup.output) == 0);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(&g_SysData), SYS_HELD_SIZE),
                 QByteArray(reinterpret_cast<const char *>(&state.sys), SYS_HELD_SIZE));
    }

    // An edit reaches the device byte for byte.
    QByteArray edit;
    {
        SharedStateLock lock;
        g_CurGroup.output[3].gain = 421;
        edit = OutputWrite(3, 31, g_CurGroup.output[3]);
    }
    const auto received = [this](const QByteArray &frame) {
        for (const SimFrameRecord &r : m_link->Device().ReceivedFrames())
            if (r.frame == frame)
                return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(received(edit), 5000);
    QCOMPARE(int(m_link->Device().State().current.output[3].gain), 421);

    // The unplug fails the reads and writes under the link: well before the
    // read's own limit would have ended it.
    QElapsedTimer unplugged;
    unplugged.start();
    m_bed->Unplug();
    QTRY_COMPARE_WITH_TIMEOUT(m_link->closedCount, 1, 5000);
    const int readLimitMs = CurrentTimings().readLimitMs;
    QVERIFY2(unplugged.elapsed() < readLimitMs - 1000,
             qPrintable(QStringLiteral("%1 ms, the read's limit %2 ms").arg(unplugged.elapsed()).arg(readLimitMs)));
    QTRY_VERIFY(!m_link->Linked());
    QCOMPARE(g_HidOpen.load(), uint8_t(0));
}

void TstE2EHidraw::windowAutoConnectsToTheNode()
{
    MessageLog messages;
    QVERIFY(OpenWindowLinked());
    QCOMPARE(g_DevicePath, m_bed->Node());
    VerifyTopBarShowsTheDevice();
    QVERIFY(messages.shown.isEmpty());
}

void TstE2EHidraw::writeTheKernelKeepsEndsTheLinkInTime_data()
{
    QTest::addColumn<bool>("disconnect");
    QTest::newRow("the user disconnects meanwhile") << true;
    QTest::newRow("the link gives up") << false;
}

void TstE2EHidraw::writeTheKernelKeepsEndsTheLinkInTime()
{
    QFETCH(bool, disconnect);
    MessageLog messages;
    std::unique_ptr<UiGapMeter> gaps;
    qint64 shownAfterMs = -1;
    qint64 longestGapMs = -1;
    messages.onShow = [&](QMsgBox &) {
        // The link is down by now; what the window redraws after is not
        // waiting for the device.
        if (shownAfterMs < 0) {
            shownAfterMs = m_bed->MsSinceHeld();
            longestGapMs = gaps->Longest();
        }
        return int(QDialog::Accepted);
    };
    QVERIFY(OpenWindowLinked());

    // The link's limit short (5 s in the program); the next write, a meter
    // poll, stays in the kernel six seconds longer, so that a give-up made
    // late by a busy machine still tells itself from the kernel's release,
    // and a window that waited for the release from one starved by the load.
    Timings timings = CurrentTimings();
    timings.readLimitMs = timings.cycleLimitMs = 1500;
    SetTimings(timings);
    gaps = std::make_unique<UiGapMeter>();
    constexpr int kHeldLongerMs = 6000;
    m_bed->HoldNextWrite(timings.cycleLimitMs + kHeldLongerMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_bed->HeldWrites(), 1, 3000);
    if (disconnect) {
        // The unlink stops the link thread while the write is in the kernel.
        m_window->Form()->QBtn_LinkUSB->click();
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!messages.shown.isEmpty(), 9000);
        // The cycle's limit, not the kernel's hold: a busy machine may make
        // it late (2174 ms seen beside a build), but not by the hold.
        const qint64 latestMs = timings.cycleLimitMs + kHeldLongerMs - 500;
        QVERIFY2(shownAfterMs >= timings.cycleLimitMs - 100 && shownAfterMs <= latestMs,
                 qPrintable(QString::number(shownAfterMs)));
    }
    QCOMPARE(messages.Texts(), QStringList { QStringLiteral("USB连接已断开！") });
    QVERIFY(!g_USBLinked);
    QVERIFY(!m_window->Link()->ThreadRunning());
    // A window that waited on the write would stand still until its release.
    QVERIFY2(longestGapMs < kHeldLongerMs / 2, qPrintable(QString::number(longestGapMs)));
}

QTEST_MAIN(TstE2EHidraw)
#include "tst_e2e_hidraw.moc"
