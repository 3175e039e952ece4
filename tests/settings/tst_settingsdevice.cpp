#include "settingstest.h"
#include "testframe.h"

#include "linkharness.h"

#include "aboutdlg.h"
#include "defaultsourcedlg.h"
#include "encrypwd_dlg.h"
#include "optionsmenubtn.h"
#include "settingsimage.h"

#include "comboxbtn.h"
#include "protocol.h"
#include "sendqueue.h"
#include "resources.h"
#include "theme.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

#include <cstring>

// The settings against the simulated device, through the real link.
class TstSettingsDevice : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void factoryResetReadsTheDeviceAgain_data();
    void factoryResetReadsTheDeviceAgain();
    void bootSourceReachesTheDevice();
    void aboutShowsTheLinkedDevice();
};

namespace {

bool sameBytes(const void *a, const void *b, size_t n)
{
    return std::memcmp(a, b, n) == 0;
}

} // namespace

void TstSettingsDevice::initTestCase()
{
    InitVx9Resources();
    LoadTheme(0);
}

void TstSettingsDevice::init()
{
    ResetSettingsState();
    ClearSendQueue();
    // A fresh run: no device chosen yet.
    g_DevicePath.clear();
    g_DevicePathList.clear();
}

// The reset from the menu's question and from the password dialog: the
// device gets the reset, then the program reads everything again, so the
// working image and both shadows equal the device's factory settings.
void TstSettingsDevice::factoryResetReadsTheDeviceAgain_data()
{
    QTest::addColumn<bool>("password");
    QTest::newRow("menu question") << false;
    QTest::newRow("password dialog") << true;
}

void TstSettingsDevice::factoryResetReadsTheDeviceAgain()
{
    QFETCH(bool, password);

    LinkHarness link;
    QVERIFY(link.StartDevice(DistinctDeviceState()));
    QVERIFY(link.LinkAndRead());
    QCOMPARE(int(g_SysData.boot_source), 5);   // the device's own settings arrived
    const int framesBefore = link.FramesWithoutPolls().size();
    QSignalSpy acks(&link.Session(), &LinkSession::factoryResetAcked);

    MsgRecorder msgs(1);
    if (password) {
        EncryPwd_Dlg dlg;
        dlg.findChild<QLineEdit *>(QStringLiteral("QEdit_Encry"))->setText(QStringLiteral("471952"));
        dlg.on_QB_next_clicked();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(msgs.shown.size(), 0);
    } else {
        OptionsMenuBtn menu;
        menu.Menu()->actions().at(2)->trigger();
        QCOMPARE(msgs.texts(), QStringList { QStringLiteral("是否恢复出厂设置？") });
    }

    QTRY_COMPARE_WITH_TIMEOUT(link.reDataOverCount, 2, 10000);
    QCOMPARE(acks.count(), 1);
    QCOMPARE(link.closedCount, 0);
    QCOMPARE(link.Device().State().factoryResets, 1);

    // The reset as the device received it, then the connect's reads.
    QCOMPARE(link.FramesWithoutPolls().mid(framesBefore),
             QStringList({ "W 9:96.0@0", "R 9:4.0@0" }) + ReadAllFrames());
    for (const SimFrameRecord &r : link.Device().ReceivedFrames()) {
        if (DescribeFrame(r.frame) == QLatin1String("W 9:96.0@0"))
            QCOMPARE(r.frame.toHex(), TestFrame(FRAME_WRITE, 0, GROUP_SYS, SYS_ID_FACTORY, 0, QByteArray(8, '\0')).toHex());
    }
    // The overlay's range of both reads.
    QVERIFY2(link.processBarRanges == QList<int>({ 21, 21 }), qPrintable(QString::number(link.processBarRanges.size())));

    SimDeviceState fresh;
    SimFactoryDefaults(&fresh);
    {
        SharedStateLock lock;
        QVERIFY(sameBytes(&g_SysData, &fresh.sys, offsetof(SysData, tail)));
        QVERIFY(sameBytes(&g_SysSent, &g_SysData, sizeof(SysData)));
        QVERIFY(sameBytes(g_CurGroup.output, fresh.current.output, sizeof(fresh.current.output)));
        QVERIFY(sameBytes(&g_DevGroup, &g_CurGroup, sizeof(GroupData)));
    }
    // The value output 3 had before the reset, set again: against the old
    // shadow it would not count as a change and never reach the device.
    const uint16_t before = DistinctDeviceState().current.output[3].gain;
    QVERIFY(fresh.current.output[3].gain != before);
    {
        SharedStateLock lock;
        g_CurGroup.output[3].gain = before;
    }
    QTRY_COMPARE_WITH_TIMEOUT(int(link.Device().State().current.output[3].gain), int(before), 5000);
}

// Chosen in the dialog, sent while linked, and read back from the device at
// the next connect.
void TstSettingsDevice::bootSourceReachesTheDevice()
{
    LinkHarness link;
    QVERIFY(link.StartDevice(DistinctDeviceState()));   // boot source 5
    QVERIFY(link.LinkAndRead());
    const int framesBefore = link.FramesWithoutPolls().size();
    {
        DefaultSourceDlg dlg;
        auto *combo = dlg.findChild<ComBoxBtn *>(QStringLiteral("QCombo_DefSource"));
        QCOMPARE(combo->currentIndex(), 2);
        // As the keyboard picks it: "低电平".
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Up);
        QCOMPARE(combo->currentIndex(), 1);
    }
    QTRY_COMPARE_WITH_TIMEOUT(int(link.Device().State().sys.boot_source), 3, 5000);
    QCOMPARE(link.FramesWithoutPolls().mid(framesBefore), QStringList { QStringLiteral("W 9:8.0@0") });

    link.Unlink();
    SettingsImage::SetBootSource(1);   // a change while unlinked: only the image
    QVERIFY(link.Link());
    QTRY_COMPARE_WITH_TIMEOUT(link.reDataOverCount, 2, 10000);
    QCOMPARE(int(SettingsImage::BootSource()), 3);
    DefaultSourceDlg again;
    QCOMPARE(again.findChild<ComBoxBtn *>(QStringLiteral("QCombo_DefSource"))->currentIndex(), 1);
}

void TstSettingsDevice::aboutShowsTheLinkedDevice()
{
    SimDeviceConfig config;
    config.versionText = "MPTQ-DV1.00X";   // 12 bytes: 11 are kept
    LinkHarness link(config);
    QVERIFY(link.StartDevice(DistinctDeviceState()));
    QVERIFY(link.LinkAndRead());
    const auto shown = [] {
        AboutDlg about;
        return about.findChild<QLabel *>(QStringLiteral("QLabel_About_DrivceVersion"))->text();
    };
    QCOMPARE(shown(), QStringLiteral("MPTQ-DV1.00"));
    link.Unlink();
    QCOMPARE(shown(), QString());
}

QTEST_MAIN(TstSettingsDevice)
#include "tst_settingsdevice.moc"
