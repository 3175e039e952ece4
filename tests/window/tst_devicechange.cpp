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
    QTest::addColumn<bool>("stillThere");   // the device open now is still at the path in use
    QTest::addColumn<DeviceChangeAction>("action");

    using A = DeviceChangeAction;
    QTest::newRow("arrival, unlinked") << false << false << false << 0 << false << kOther << true << false << A::OpenArrived;
    QTest::newRow("arrival while linked") << true << false << false << 0 << true << kOther << true << false << A::Nothing;
    QTest::newRow("arrival during an update") << false << true << true << 0x36 << false << kInUse << true << false << A::Nothing;

    QTest::newRow("removal of the device in use") << true << false << false << 0 << true << kInUse << false << false << A::Unlink;
    QTest::newRow("removal of another device") << true << false << false << 0 << true << kOther << false << false << A::Nothing;
    QTest::newRow("removal, path differs in case") << true << false << false << 0 << true << kInUse.toUpper() << false << false << A::Nothing;
    QTest::newRow("removal, handle already closed") << true << true << true << 0x36 << false << kInUse << false << false << A::Nothing;
    QTest::newRow("removal while unlinked") << false << false << false << 0 << true << kInUse << false << false << A::Nothing;

    QTest::newRow("update: enter loader") << true << true << true << 0x36 << true << kInUse << false << false << A::MarkClosed;
    QTest::newRow("update: connect burst") << true << true << true << 0xFF << true << kInUse << false << false << A::Nothing;
    QTest::newRow("update: another command") << true << true << true << 0x31 << true << kInUse << false << false << A::Unlink;
    // A failed update clears g_UpgradeMode but leaves the last command: a
    // later unplug of a normal link must still unlink.
    QTest::newRow("normal link after a failed update, 0x36 left") << true << false << false << 0x36 << true << kInUse << false << false << A::Unlink;
    QTest::newRow("normal link after a failed update, 0xFF left") << true << false << false << 0xFF << true << kInUse << false << false << A::Unlink;
    // The device open now is still at the path in use: the notice was of one
    // that was there before (a late one of the device that restarted into
    // its loader), whatever the link's state.
    QTest::newRow("removal of an earlier device, after the re-open") << true << true << true << 0x36 << true << kInUse << false << true << A::Nothing;
    QTest::newRow("removal of an earlier device, during an update") << true << true << true << 0x37 << true << kInUse << false << true << A::Nothing;
    QTest::newRow("removal of an earlier device, normal link") << true << false << false << 0 << true << kInUse << false << true << A::Nothing;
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
    QFETCH(bool, stillThere);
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
    c.inUseStillThere = stillThere;
    QCOMPARE(DecideDeviceChange(c), action);
}

QTEST_GUILESS_MAIN(TstDeviceChange)
#include "tst_devicechange.moc"
