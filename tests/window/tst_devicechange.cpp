// The decision an arrival or removal notice asks for, as a table over the
// link state it is judged against.

#include "linksession.h"

#include <QtTest>

Q_DECLARE_METATYPE(DeviceChangeAction)

class TstDeviceChange : public QObject
{
    Q_OBJECT
private slots:
    void decide_data();
    void decide();
    void removalOfAnEarlierDeviceAtThePath_data();
    void removalOfAnEarlierDeviceAtThePath();
};

namespace {
const QString kInUse = QStringLiteral("/bus/sim0_0483_5750_0200.hid");
const QString kOther = QStringLiteral("/bus/sim1_0483_5750_0200.hid");
}

void TstDeviceChange::decide_data()
{
    QTest::addColumn<bool>("linked");
    QTest::addColumn<bool>("updateRunning");
    QTest::addColumn<bool>("upgradeMode");
    QTest::addColumn<int>("upgradeCmd");
    QTest::addColumn<bool>("hidOpen");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("arrived");
    QTest::addColumn<DeviceChangeAction>("action");

    using A = DeviceChangeAction;
    QTest::newRow("arrival, unlinked") << false << false << false << 0 << false << kOther << true << A::OpenArrived;
    QTest::newRow("arrival while linked") << true << false << false << 0 << true << kOther << true << A::Nothing;
    QTest::newRow("arrival during an update") << false << true << true << 0x36 << false << kInUse << true << A::Nothing;

    QTest::newRow("removal of the device in use") << true << false << false << 0 << true << kInUse << false << A::Unlink;
    QTest::newRow("removal of another device") << true << false << false << 0 << true << kOther << false << A::Nothing;
    QTest::newRow("removal, path differs in case") << true << false << false << 0 << true << kInUse.toUpper() << false << A::Nothing;
    QTest::newRow("removal, handle already closed") << true << true << true << 0x36 << false << kInUse << false << A::Nothing;
    QTest::newRow("removal while unlinked") << false << false << false << 0 << true << kInUse << false << A::Nothing;

    QTest::newRow("update: enter loader") << true << true << true << 0x36 << true << kInUse << false << A::MarkClosed;
    QTest::newRow("update: connect burst") << true << true << true << 0xFF << true << kInUse << false << A::Nothing;
    QTest::newRow("update: another command") << true << true << true << 0x31 << true << kInUse << false << A::Unlink;
    // A failed update clears g_UpgradeMode but leaves the last command: a
    // later unplug of a normal link must still unlink.
    QTest::newRow("normal link after a failed update, 0x36 left") << true << false << false << 0x36 << true << kInUse << false << A::Unlink;
    QTest::newRow("normal link after a failed update, 0xFF left") << true << false << false << 0xFF << true << kInUse << false << A::Unlink;
}

void TstDeviceChange::decide()
{
    QFETCH(bool, linked);
    QFETCH(bool, updateRunning);
    QFETCH(bool, upgradeMode);
    QFETCH(int, upgradeCmd);
    QFETCH(bool, hidOpen);
    QFETCH(QString, path);
    QFETCH(bool, arrived);
    QFETCH(DeviceChangeAction, action);

    DeviceChange c;
    c.linked = linked;
    c.updateRunning = updateRunning;
    c.upgradeMode = upgradeMode;
    c.upgradeCmd = upgradeCmd;
    c.hidOpen = hidOpen;
    c.pathInUse = kInUse;
    c.path = path;
    c.arrived = arrived;
    QCOMPARE(DecideDeviceChange(c), action);
}

// The device open now is still at the path in use: the notice was of one
// that was there before (a late one of the device that restarted into its
// loader), whatever the link's state.
void TstDeviceChange::removalOfAnEarlierDeviceAtThePath_data()
{
    QTest::addColumn<bool>("upgradeMode");
    QTest::addColumn<int>("upgradeCmd");
    QTest::newRow("update, after the re-open") << true << 0x36;
    QTest::newRow("update, another command") << true << 0x37;
    QTest::newRow("normal link") << false << 0;
}

void TstDeviceChange::removalOfAnEarlierDeviceAtThePath()
{
    QFETCH(bool, upgradeMode);
    QFETCH(int, upgradeCmd);
    DeviceChange c;
    c.linked = true;
    c.updateRunning = upgradeMode;
    c.upgradeMode = upgradeMode;
    c.upgradeCmd = upgradeCmd;
    c.hidOpen = true;
    c.pathInUse = c.path = kInUse;
    c.inUseStillThere = true;
    QCOMPARE(DecideDeviceChange(c), DeviceChangeAction::Nothing);
    c.inUseStillThere = false;
    QVERIFY(DecideDeviceChange(c) != DeviceChangeAction::Nothing);
}

QTEST_GUILESS_MAIN(TstDeviceChange)
#include "tst_devicechange.moc"
