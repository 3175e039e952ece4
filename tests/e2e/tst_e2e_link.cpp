// The link end to end: the communication thread, the real transport and a
// simulated device on a private simulated bus, with a harness in the main
// window's place.

#include "linkharness.h"
#include "scripteddevice.h"
#include "testframe.h"

#include "bufdataproce.h"
#include "datacommunication.h"
#include "deviceimage.h"
#include "globals.h"
#include "protocol.h"
#include "hidtransport.h"
#include "requestflags.h"
#include "sendqueue.h"
#include "sharedstate.h"
#include "timings.h"

#include <QtTest>

#include <atomic>
#include <cstring>
#include <functional>

namespace {

// The answer limits of the time-out rows, per read and per cycle (5 s in the
// program): what the rows check is that the link ends at them.
constexpr int kShortLimitMs = 1500;

QStringList Repeat(const QString &pattern, int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out.append(pattern.arg(i));
    return out;
}

QList<int> Count(int from, int to)
{
    QList<int> out;
    for (int i = from; i <= to; ++i)
        out.append(i);
    return out;
}

const QStringList kReadAll = ReadAllFrames();
const QString kBracket = QStringLiteral("W 9:5.0@0");

bool SameOutputs(const GroupData &a, const GroupData &b)
{
    return std::memcmp(a.output, b.output, sizeof a.output) == 0;
}

bool SameName(const uint8_t *a, const uint8_t *b)
{
    return std::memcmp(a, b, NAME_DEVICE_KEEPS) == 0;
}

QByteArray Name(const uint8_t *name)
{
    return QByteArray(reinterpret_cast<const char *>(name), int(qstrnlen(reinterpret_cast<const char *>(name), NAME_SIZE)));
}

// Whole operations a dialog starts by raising flags.
enum class Op {
    SingleFile,
    SingleFileMuted,
    CompleteFile,
    StorePreset,
    StorePresetSecondForm,
    LoadPreset,
    LoadSlotZero,
    DeletePreset,
    ReadSixPresets,
    FactoryReset,
    Unlock,
    ConfigInput,
    ConfigOutputs,
};

} // namespace

// Answers the simulated device never gives.
enum class Odd {
    LongMeterAnswer,
    UnknownReply,
    OtherGroup,
    RejectThenData,
    OversizedRecord,
    ChannelOutOfRange,
    SlotOutOfRange,
    SystemSlotOutOfRange,
    MeterSlotOutOfRange,
    EmptyMessages,
    OverlongMessage,
};

Q_DECLARE_METATYPE(Op)
Q_DECLARE_METATYPE(Odd)
Q_DECLARE_METATYPE(SimFault)

class TestE2ELink : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void connectReadsEverything();
    void edits_data();
    void edits();
    void sequences_data();
    void sequences();
    void storeReachesTheFirstAndTheLastSlot_data();
    void storeReachesTheFirstAndTheLastSlot();
    void versionRule_data();
    void versionRule();
    void lostLink_data();
    void lostLink();
    void timeouts_data();
    void timeouts();
    void answerRules_data();
    void answerRules();
    void oddAnswersEndTheLink_data();
    void oddAnswersEndTheLink();
    void ackAfterWrite_data();
    void ackAfterWrite();
    void scanWaitsForTheRequestsSlot();
    void idlePollsKeepTheirFrameAndPause();
    void editDuringAPollGoesOutNext();
    void meterAnswerSignalsTheDevicesOwnChanges_data();
    void meterAnswerSignalsTheDevicesOwnChanges();
    void editsMadeMeanwhileAreSent_data();
    void editsMadeMeanwhileAreSent();
    void systemEditDuringTheReadAllIsSent();
    void versionAnswersOnlyToTheVersionRead();
    void queueCapFailsTheLink();
    void stopDuringBlockedRead();
    void unlinkedThreadSleeps();

private:
    std::unique_ptr<LinkHarness> m_link;
};

void TestE2ELink::init()
{
    InitDefaultData();
    ClearRequestFlags();
    ClearSendQueue();
    g_UpgradeMode = 0;
    SetTimings(Timings());
    // A fresh run: no device chosen yet.
    g_DevVersion.clear();
    g_DevicePath.clear();
    g_DevicePathList.clear();
}

void TestE2ELink::cleanup()
{
    m_link.reset();
    QCOMPARE(g_USBLinked.load(), uint8_t(0));
}

void TestE2ELink::connectReadsEverything()
{
    m_link = std::make_unique<LinkHarness>();
    const SimDeviceState state = DistinctDeviceState();
    QVERIFY(m_link->StartDevice(state));
    QVERIFY(m_link->LinkAndRead());
    // Let a few scans run after the read-all, their answers handled.
    QVERIFY(m_link->WaitForMoreAnswers(5));

    const QStringList frames = m_link->Frames();
    QCOMPARE(frames.mid(0, 22), QStringList { "R 9:4.0@0" } + kReadAll);
    for (const QString &f : frames.mid(22))
        QCOMPARE(f, kMeterPoll);
    QCOMPARE(m_link->reDataOverCount, 1);
    QCOMPARE(m_link->processBarRanges, QList<int> { 21 });
    QCOMPARE(m_link->progress, Count(1, 21));
    // The meter answers carry the source and volumes just read: nothing
    // for the window to take, so no signal.
    QCOMPARE(m_link->lampCount, 0);
    QCOMPARE(m_link->closedCount, 0);

    SharedStateLock lock;
    // The meter answer carries the device's source and volumes first.
    QCOMPARE(g_LampData[0], int(state.sys.source));
    QCOMPARE(g_LampData[4], int(state.sys.master_volume[2]));
    QCOMPARE(g_DevVersion, QStringLiteral("MPTQ-DV1.00"));
    QVERIFY(SameOutputs(g_CurGroup, state.current));
    QVERIFY(SameOutputs(g_DevGroup, g_CurGroup));
    QVERIFY(SameName(g_CurGroup.group_name, state.current.group_name));
    for (int p = 0; p < MCU_PRESET_COUNT; ++p)
        QVERIFY(SameName(g_MCUPreset[p].group_name, state.presets[p].group_name));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(&g_SysData), SYS_HELD_SIZE),
             QByteArray(reinterpret_cast<const char *>(&state.sys), SYS_HELD_SIZE));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(&g_SysSent), SYS_ARRAY_SIZE),
             QByteArray(reinterpret_cast<const char *>(&g_SysData), SYS_ARRAY_SIZE));
}

void TestE2ELink::edits_data()
{
    QTest::addColumn<int>("what");
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<bool>("renamed");

    QTest::newRow("gain of output 3") << 0 << QStringList { "W 4:3.31@0" } << false;
    QTest::newRow("band 4 of output 0")
        << 1 << QStringList { "W 4:0.4@0", "W 9:0.0@0", "W 9:7.0@0" } << true;
    QTest::newRow("crossover of output 6")
        << 2 << QStringList { "W 4:6.32@0", "W 9:0.0@0", "W 9:7.0@0" } << true;
}

void TestE2ELink::edits()
{
    QFETCH(int, what);
    QFETCH(QStringList, frames);
    QFETCH(bool, renamed);

    m_link = std::make_unique<LinkHarness>();
    const SimDeviceState state = DistinctDeviceState();
    QVERIFY(m_link->StartDevice(state));
    QVERIFY(m_link->LinkAndRead());
    const int before = m_link->FramesWithoutPolls().size();
    {
        SharedStateLock lock;
        OutputData &o = g_CurGroup.output[what == 0 ? 3 : what == 1 ? 0 : 6];
        if (what == 0)
            o.gain = 421;
        else if (what == 1)
            o.bands[4].gain = 655;
        else
            o.crossover.lpf_freq = 8000;
    }
    QVERIFY(m_link->WaitForNonPollFrames(before + frames.size(), 5000));
    // Four frames more, answered and their signals taken: no signal of the
    // edit is still on its way, and no frame but polls followed its frames.
    QVERIFY(m_link->WaitForMoreAnswers(4));
    QCOMPARE(m_link->FramesWithoutPolls().mid(before), frames);
    // Single edits carry no progress value.
    QCOMPARE(m_link->progress, Count(1, 21));

    const SimDeviceState dev = m_link->Device().State();
    QVERIFY(SameOutputs(dev.current, g_CurGroup));
    QCOMPARE(m_link->effNameCount, renamed ? 1 : 0);
    if (renamed) {
        QCOMPARE(Name(dev.current.group_name), QByteArray("Custom"));
        QCOMPARE(int(dev.sys.cur_preset), 0);
    } else {
        QCOMPARE(Name(dev.current.group_name), QByteArray("Rock"));
        QCOMPARE(int(dev.sys.cur_preset), 3);
    }
    QCOMPARE(m_link->closedCount, 0);
}

void TestE2ELink::sequences_data()
{
    QTest::addColumn<Op>("op");
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<QList<int>>("progress");

    const QStringList outs0 = Repeat(QStringLiteral("W 4:%1.0@0"), 0, 7);
    const QStringList single = QStringList { kBracket } + outs0 + QStringList { kBracket };
    QTest::newRow("single preset file") << Op::SingleFile << single << Count(1, 10);
    // The end bracket switches the sound on; the next scan sends the muted
    // working value again.
    QTest::newRow("single preset file, muted")
        << Op::SingleFileMuted << single + QStringList { kBracket } << Count(1, 10);

    QStringList complete = QStringList { kBracket, "W 9:2.0@0", "W 9:5.0@0", "W 9:6.0@0", "W 9:52.0@0", "W 9:8.0@0" }
        + outs0;
    for (int s = 1; s <= 6; ++s)
        complete += QStringList { QStringLiteral("W 9:0.0@%1").arg(s) }
            + Repeat(QStringLiteral("W 4:%1.0@") + QString::number(s), 0, 7);
    complete += kBracket;
    QTest::newRow("complete preset file") << Op::CompleteFile << complete << Count(1, 69);

    QTest::newRow("store machine preset 4")
        << Op::StorePreset
        << QStringList { kBracket, "W 9:0.0@4" } + Repeat(QStringLiteral("W 4:%1.0@4"), 0, 7) + QStringList { kBracket }
        << Count(1, 11);
    QTest::newRow("store machine preset 4, second form")
        << Op::StorePresetSecondForm
        << QStringList { "W 9:0.0@4", "W 9:0.0@0" } + Repeat(QStringLiteral("W 4:%1.0@4"), 0, 7)
        << Count(1, 10);
    QTest::newRow("load machine preset 2")
        << Op::LoadPreset
        << QStringList { kBracket } + Repeat(QStringLiteral("R 4:%1.0@2"), 0, 7)
            + QStringList { "W 9:0.0@0", kBracket }
        << Count(1, 11);
    QTest::newRow("load with slot 0")
        << Op::LoadSlotZero << Repeat(QStringLiteral("R 4:%1.0@0"), 0, 7) << Count(1, 8);
    QTest::newRow("delete machine preset 5") << Op::DeletePreset << QStringList { "W 9:0.0@5" } << QList<int>();
    QStringList six;
    for (int s = 1; s <= 6; ++s)
        six += Repeat(QStringLiteral("R 4:%1.119@") + QString::number(s), 0, 7);
    QTest::newRow("read six machine presets") << Op::ReadSixPresets << six << Count(1, 48);
    // The device holds its defaults then: the program reads it all again.
    QTest::newRow("factory reset")
        << Op::FactoryReset << QStringList { "W 9:96.0@0", "R 9:4.0@0" } + kReadAll << Count(1, 21);
    QTest::newRow("unlock") << Op::Unlock << QStringList { "W 9:28.0@0" } << QList<int>();
    QStringList mixes;
    for (int ch = 0; ch < 8; ++ch)
        mixes += QStringList { QStringLiteral("W 4:%1.33@0").arg(ch), QStringLiteral("W 4:%1.34@0").arg(ch),
                               QStringLiteral("W 4:%1.35@0").arg(ch) };
    QTest::newRow("type configuration, input")
        << Op::ConfigInput
        << QStringList { kBracket, "W 9:2.0@0", "W 9:6.0@0", "W 3:0.0@0" } + mixes + QStringList { kBracket }
        << Count(1, 29);
    QTest::newRow("type configuration, outputs")
        << Op::ConfigOutputs << QStringList { kBracket, "W 9:2.0@0", "W 9:6.0@0" } + outs0 + QStringList { kBracket }
        << Count(1, 12);
}

void TestE2ELink::sequences()
{
    QFETCH(Op, op);
    QFETCH(QStringList, frames);
    QFETCH(QList<int>, progress);

    m_link = std::make_unique<LinkHarness>();
    SimDeviceState state = DistinctDeviceState();
    QVERIFY(m_link->StartDevice(state));
    QVERIFY(m_link->LinkAndRead());
    const int before = m_link->FramesWithoutPolls().size();
    m_link->progress.clear();
    m_link->processBarRanges.clear();
    const int reDataBefore = m_link->reDataOverCount;

    // What the dialogs do before they raise the flags.
    {
        SharedStateLock lock;
        switch (op) {
        case Op::SingleFile:
        case Op::SingleFileMuted:
        case Op::CompleteFile:
            for (int ch = 0; ch < OUTPUT_COUNT; ++ch)
                g_CurGroup.output[ch].gain = g_DevGroup.output[ch].gain = uint16_t(500 + ch);
            for (int p = 0; p < MCU_PRESET_COUNT; ++p)
                g_MCUPreset[p].output[2].delay = uint16_t(200 + p);
            if (op == Op::SingleFileMuted)
                g_SysData.sound_on = 0;
            break;
        case Op::StorePreset:
        case Op::StorePresetSecondForm:
            std::memcpy(g_MCUPreset[3].output, g_DevGroup.output, sizeof g_DevGroup.output);
            std::memset(g_MCUPreset[3].group_name, 0, NAME_SIZE);
            std::memcpy(g_MCUPreset[3].group_name, "Stored", 6);
            g_MCUPresetIndex = 4;
            break;
        case Op::LoadPreset:
            std::memset(g_CurGroup.group_name, 0, NAME_SIZE);
            std::memcpy(g_CurGroup.group_name, "Preset2", 7);
            g_MCUPresetIndex = 2;
            break;
        case Op::LoadSlotZero:
            g_MCUPresetIndex = 0;
            break;
        case Op::DeletePreset:
            std::memset(g_MCUPreset[4].group_name, 0, NAME_SIZE);
            break;
        default:
            break;
        }
    }
    switch (op) {
    case Op::SingleFile:
    case Op::SingleFileMuted:
        g_ReqDownSingleFile = 1;
        g_ReqBulk = 1;
        break;
    case Op::CompleteFile:
        g_ReqDownCompleteFile = 1;
        g_ReqBulk = 1;
        break;
    case Op::StorePreset:
        g_ReqSaveMCUPreset = 1;
        g_ReqBulk = 1;
        break;
    case Op::LoadPreset:
    case Op::LoadSlotZero:
        g_ReqLoadMCUPreset = 1;
        g_ReqBulk = 1;
        break;
    case Op::DeletePreset: g_DelMCUPresetNo = 5; break;
    case Op::ReadSixPresets: g_ReqReadAllPresets = 1; break;
    case Op::FactoryReset: g_ReqFactoryReset = 1; break;
    case Op::Unlock: g_ReqUnlock = 1; break;
    case Op::StorePresetSecondForm:
        // Connected to no signal: called as a dialog would.
        m_link->Comm()->DownMCUPreset(true);
        break;
    case Op::ConfigInput:
        g_ReqConfigMusic = 1;
        g_ReqBulk = 1;
        break;
    case Op::ConfigOutputs:
        g_ReqConfigOut = 1;
        g_ReqBulk = 1;
        break;
    }

    QVERIFY2(m_link->WaitForNonPollFrames(before + frames.size(), 10000),
             qPrintable(m_link->FramesWithoutPolls().mid(before).join(QLatin1String(", "))));
    // The polls behind the sequence answered and their signals taken: every
    // signal of the sequence is in, and none is still to come.
    QVERIFY(m_link->WaitForMoreAnswers(4));
    QCOMPARE(m_link->FramesWithoutPolls().mid(before), frames);
    QCOMPARE(m_link->progress, progress);
    QCOMPARE(m_link->closedCount, 0);

    const SimDeviceState dev = m_link->Device().State();
    switch (op) {
    case Op::SingleFile:
    case Op::SingleFileMuted:
    case Op::CompleteFile:
        QCOMPARE(m_link->presetFileSignals, QList<bool> { true });
        QVERIFY(SameOutputs(dev.current, g_DevGroup));
        QCOMPARE(int(dev.sys.sound_on), op == Op::SingleFileMuted ? 0 : 1);
        if (op == Op::CompleteFile)
            for (int p = 0; p < MCU_PRESET_COUNT; ++p) {
                QVERIFY(SameOutputs(dev.presets[p], g_MCUPreset[p]));
                QVERIFY(SameName(dev.presets[p].group_name, g_MCUPreset[p].group_name));
            }
        break;
    case Op::StorePreset:
    case Op::StorePresetSecondForm:
        QCOMPARE(m_link->processBarRanges, QList<int> { op == Op::StorePreset ? 11 : 10 });
        QCOMPARE(m_link->effNameCount, 1);
        QVERIFY(SameOutputs(dev.presets[3], g_MCUPreset[3]));
        QCOMPARE(Name(dev.presets[3].group_name), QByteArray("Stored"));
        break;
    case Op::LoadPreset:
    case Op::LoadSlotZero: {
        const int slot = op == Op::LoadPreset ? 2 : 0;
        QCOMPARE(m_link->processBarRanges, QList<int> { slot ? 11 : 8 });
        QCOMPARE(m_link->reDataOverCount, reDataBefore + 1);
        const GroupData &expected = slot ? state.presets[slot - 1] : state.current;
        SharedStateLock lock;
        QVERIFY(SameOutputs(g_CurGroup, expected));
        QVERIFY(SameOutputs(g_DevGroup, expected));
        if (slot)
            QCOMPARE(Name(dev.current.group_name), QByteArray("Preset2"));
        break;
    }
    case Op::DeletePreset:
        QCOMPARE(Name(dev.presets[4].group_name), QByteArray());
        QCOMPARE(g_DelMCUPresetNo.load(), 0);
        break;
    case Op::ReadSixPresets: {
        QCOMPARE(m_link->presetFileSignals, QList<bool> { false });
        QCOMPARE(m_link->readOutAllCount, 1);
        QCOMPARE(m_link->reDataOverCount, reDataBefore);
        SharedStateLock lock;
        for (int p = 0; p < MCU_PRESET_COUNT; ++p)
            QVERIFY(SameOutputs(g_MCUPreset[p], state.presets[p]));
        break;
    }
    case Op::FactoryReset:
        QCOMPARE(dev.factoryResets, 1);
        QCOMPARE(m_link->processBarRanges, QList<int> { 21 });
        QCOMPARE(m_link->reDataOverCount, reDataBefore + 1);
        break;
    case Op::Unlock:
        QCOMPARE(dev.unlocks, 1);
        break;
    case Op::ConfigInput:
    case Op::ConfigOutputs:
        QCOMPARE(m_link->processBarRanges, QList<int> { progress.size() });
        QVERIFY(SameOutputs(dev.current, g_DevGroup));
        QCOMPARE(int(dev.sys.sound_on), 1);
        break;
    }
}

void TestE2ELink::storeReachesTheFirstAndTheLastSlot_data()
{
    QTest::addColumn<int>("slot");
    QTest::newRow("first slot") << 1;
    QTest::newRow("last slot") << MCU_PRESET_COUNT;
}

void TestE2ELink::storeReachesTheFirstAndTheLastSlot()
{
    QFETCH(int, slot);
    m_link = std::make_unique<LinkHarness>();
    QVERIFY(m_link->StartDevice(DistinctDeviceState()));
    QVERIFY(m_link->LinkAndRead());
    const int before = m_link->FramesWithoutPolls().size();
    {
        SharedStateLock lock;
        GroupData &preset = g_MCUPreset[slot - 1];
        std::memcpy(preset.output, g_DevGroup.output, sizeof g_DevGroup.output);
        std::memset(preset.group_name, 0, NAME_SIZE);
        std::memcpy(preset.group_name, "Stored", 6);
        g_MCUPresetIndex = slot;
    }
    g_ReqSaveMCUPreset = 1;
    g_ReqBulk = 1;
    const QStringList frames = QStringList { kBracket, QStringLiteral("W 9:0.0@%1").arg(slot) }
        + Repeat(QStringLiteral("W 4:%1.0@") + QString::number(slot), 0, 7) + QStringList { kBracket };
    QVERIFY2(m_link->WaitForNonPollFrames(before + frames.size(), 10000),
             qPrintable(QStringLiteral("sent: ") + m_link->FramesWithoutPolls().mid(before).join(QLatin1String(", "))));
    QCOMPARE(m_link->FramesWithoutPolls().mid(before), frames);
    const SimDeviceState dev = m_link->Device().State();
    QVERIFY(SameOutputs(dev.presets[slot - 1], g_MCUPreset[slot - 1]));
    QCOMPARE(Name(dev.presets[slot - 1].group_name), QByteArray("Stored"));
}

void TestE2ELink::versionRule_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("stored");

    QTest::newRow("expected") << QByteArray("MPTQ-DV1.00") << true << QStringLiteral("MPTQ-DV1.00");
    QTest::newRow("differs after nine") << QByteArray("MPTQ-DV1.7x") << true << QStringLiteral("MPTQ-DV1.7x");
    QTest::newRow("longer, cut to eleven") << QByteArray("MPTQ-DV1.0012345") << true << QStringLiteral("MPTQ-DV1.00");
    QTest::newRow("differs at eight") << QByteArray("MPTQ-DV2.00") << false << QString();
    QTest::newRow("differs at one") << QByteArray("XPTQ-DV1.00") << false << QString();
    QTest::newRow("only eight") << QByteArray("MPTQ-DV1") << false << QString();
}

void TestE2ELink::versionRule()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, accepted);
    QFETCH(QString, stored);

    SimDeviceConfig config;
    config.versionText = text;
    m_link = std::make_unique<LinkHarness>(config);
    QVERIFY(m_link->StartDevice(DistinctDeviceState()));
    QCOMPARE(m_link->LinkAndRead(), accepted);
    {
        SharedStateLock lock;
        QCOMPARE(g_DevVersion, stored);
    }
    if (accepted) {
        QCOMPARE(m_link->closedCount, 0);
        QCOMPARE(m_link->Frames().mid(0, 22), QStringList { "R 9:4.0@0" } + kReadAll);
    } else {
        // Closed at once, and nothing but the version read went out.
        QTRY_COMPARE(m_link->closedCount, 1);
        QVERIFY(m_link->closedAtMs < 2000);
        QVERIFY(m_link->processBarRanges.isEmpty());
        QTest::qWait(50);
        QCOMPARE(m_link->Frames(), QStringList { "R 9:4.0@0" });
        QVERIFY(!m_link->Linked());
    }
}

void TestE2ELink::lostLink_data()
{
    QTest::addColumn<int>("leaveAfter");
    QTest::addColumn<bool>("unplugMidSequence");

    QTest::newRow("device leaves during the read-all") << 10 << false;
    QTest::newRow("device unplugged during a preset download") << 0 << true;
}

void TestE2ELink::lostLink()
{
    QFETCH(int, leaveAfter);
    QFETCH(bool, unplugMidSequence);

    SimDeviceConfig config;
    config.leaveAfterFrames = leaveAfter;
    m_link = std::make_unique<LinkHarness>(config);
    QVERIFY(m_link->StartDevice(DistinctDeviceState()));
    if (unplugMidSequence) {
        QVERIFY(m_link->LinkAndRead());
        const int before = m_link->FramesWithoutPolls().size();
        g_ReqDownCompleteFile = 1;
        g_ReqBulk = 1;
        QVERIFY(m_link->WaitForNonPollFrames(before + 20, 5000));
        const qint64 unpluggedAt = m_link->sinceLink.elapsed();
        m_link->Device().LeaveBus();
        QTRY_COMPARE_WITH_TIMEOUT(m_link->closedCount, 1, 3000);
        QVERIFY(m_link->closedAtMs - unpluggedAt < 2000);
    } else {
        QVERIFY(!m_link->LinkAndRead(3000));
        QCOMPARE(m_link->closedCount, 1);
        QCOMPARE(m_link->reDataOverCount, 0);
        QCOMPARE(m_link->Frames().size(), 10);
    }
    QTRY_VERIFY(!m_link->Linked());
    QCOMPARE(g_HidOpen.load(), uint8_t(0));
    // The thread has ended: whatever it queued is here once delivered.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(m_link->closedCount, 1);
}

void TestE2ELink::timeouts_data()
{
    QTest::addColumn<SimFault>("fault");
    QTest::addColumn<int>("fromFrame");
    QTest::addColumn<int>("expectedFrames");
    QTest::addColumn<int>("strayAtMs");   // scripted: one report without a frame, then silence

    // The version read is answered badly: the link never reads the rest.
    QTest::newRow("stalled") << SimFault::NoAnswer << 1 << 1 << -1;
    QTest::newRow("bad-xor") << SimFault::BadXor << 1 << 1 << -1;
    QTest::newRow("reject") << SimFault::Reject << 1 << 1 << -1;
    // A stall in the middle of the read-all: the frame stays unanswered.
    QTest::newRow("stalled-mid-read") << SimFault::NoAnswer << 8 << 8 << -1;
    // A report late in the cycle does not buy a fresh read: the cycle's
    // limit still ends the link.
    QTest::newRow("stray-report") << SimFault::None << 1 << 1 << kShortLimitMs * 4 / 5;
}

void TestE2ELink::timeouts()
{
    if (qEnvironmentVariableIsSet("VX9_E2E_SEPARATE_TIMEOUTS"))
        QSKIP("each row runs as its own test, in parallel");
    QFETCH(SimFault, fault);
    QFETCH(int, fromFrame);
    QFETCH(int, expectedFrames);
    QFETCH(int, strayAtMs);

    Timings timings;
    timings.readLimitMs = timings.cycleLimitMs = kShortLimitMs;
    SetTimings(timings);
    SimDeviceConfig config;
    config.fault = fault;
    config.faultFromFrame = fromFrame;
    m_link = std::make_unique<LinkHarness>(config);
    std::unique_ptr<ScriptedDevice> scripted;
    if (strayAtMs >= 0) {
        scripted = std::make_unique<ScriptedDevice>([strayAtMs](const QByteArray &, int) -> ScriptedDevice::Reply {
            return { ScriptedDevice::Message::Pause(strayAtMs),
                     ScriptedDevice::Message::Raw(ScriptedDevice::Report(QByteArray(64, '\x11'))) };
        });
        QVERIFY(scripted->Start(m_link->BusDir()));
    } else {
        QVERIFY(m_link->StartDevice(DistinctDeviceState()));
    }
    auto framesSeen = [&] {
        return scripted ? scripted->ReceivedFrames().size() : m_link->Device().ReceivedFrames().size();
    };
    QVERIFY(m_link->Link());
    // Timed from the moment the device has the frame that goes unanswered.
    QElapsedTimer waited;
    waited.start();
    while (framesSeen() < expectedFrames && waited.elapsed() < 5000)
        QTest::qWait(1);
    QCOMPARE(framesSeen(), expectedFrames);
    // On the device's and the link thread's own clocks: this thread may see
    // either moment late on a busy machine.
    const qint64 stalledAt = (scripted ? scripted->ReceivedAtMs(expectedFrames - 1)
                                       : m_link->Device().ReceivedFrames().at(expectedFrames - 1).atMs)
        - m_link->sinceLink.msecsSinceReference();
    QTRY_COMPARE_WITH_TIMEOUT(m_link->closedCount, 1, 12000);
    // The program waits its limit per read and per cycle; the frame is seen
    // a moment after its cycle started.
    const qint64 after = m_link->closedAtMs - stalledAt;
    QVERIFY2(after >= kShortLimitMs - 100 && after <= kShortLimitMs + 500, qPrintable(QString::number(after)));
    QTest::qWait(50);
    QCOMPARE(framesSeen(), expectedFrames);
    QCOMPARE(m_link->reDataOverCount, 0);
    if (expectedFrames == 1) {
        QVERIFY(m_link->processBarRanges.isEmpty());
        SharedStateLock lock;
        QVERIFY(g_DevVersion.isEmpty());
    }
    QTRY_VERIFY(!m_link->Linked());
}

void TestE2ELink::answerRules_data()
{
    QTest::addColumn<Odd>("odd");
    QTest::newRow("meter answer of 40 bytes") << Odd::LongMeterAnswer;
    QTest::newRow("unknown reply code: the frame goes again") << Odd::UnknownReply;
    QTest::newRow("data of another group: the frame goes again") << Odd::OtherGroup;
    QTest::newRow("'R', then data in the same read") << Odd::RejectThenData;
    QTest::newRow("record longer than the record") << Odd::OversizedRecord;
    QTest::newRow("channel out of range") << Odd::ChannelOutOfRange;
    QTest::newRow("slot out of range") << Odd::SlotOutOfRange;
    QTest::newRow("system block with slot 7") << Odd::SystemSlotOutOfRange;
    QTest::newRow("meters with slot 7") << Odd::MeterSlotOutOfRange;
    // A simulated device may send messages that are no report.
    QTest::newRow("empty messages before, inside and after an answer") << Odd::EmptyMessages;
    QTest::newRow("message longer than a report") << Odd::OverlongMessage;
}

void TestE2ELink::answerRules()
{
    QFETCH(Odd, odd);
    // Frame 2 is the read of block 2; frame 15 the first output record,
    // frame 22 the last, frame 23 the first meter poll.
    const bool meters = odd == Odd::LongMeterAnswer || odd == Odd::MeterSlotOutOfRange;
    const int target = meters ? 23
        : odd == Odd::OversizedRecord ? 22
        : odd == Odd::ChannelOutOfRange || odd == Odd::SlotOutOfRange || odd == Odd::EmptyMessages ? 15 : 2;
    ScriptedDevice device([odd, target, meters](const QByteArray &frame, int number) -> ScriptedDevice::Reply {
        // Later polls are only acknowledged, so the one meter answer stays.
        if (meters && number > target)
            return { ScriptedDevice::Answer(REPLY_ACK, frame, QByteArray(8, '\0')) };
        if (number != target)
            return ScriptedDevice::Normal(frame);
        QByteArray header = frame;
        switch (odd) {
        case Odd::LongMeterAnswer: {
            QByteArray levels;
            for (int i = 0; i < 40; ++i)
                levels.append(char(i + 1));
            return { ScriptedDevice::Answer(REPLY_DATA, frame, levels) };
        }
        case Odd::UnknownReply:
            return { ScriptedDevice::Answer('Z', frame, QByteArray(8, '\x11')) };
        case Odd::OtherGroup:
            header[7] = 5;
            return { ScriptedDevice::Answer(REPLY_DATA, header, QByteArray(8, '\x11')) };
        case Odd::RejectThenData:
            return { ScriptedDevice::Answer(REPLY_REJECT, frame, QByteArray(8, '\0')),
                     ScriptedDevice::Answer(REPLY_DATA, frame, QByteArray(8, '\x22')) };
        case Odd::OversizedRecord:
            // The most the assembly takes: 384 payload bytes.
            return { ScriptedDevice::Answer(REPLY_DATA, frame, QByteArray(384, '\x5A')) };
        case Odd::ChannelOutOfRange:
            header[8] = 9;
            return { ScriptedDevice::Answer(REPLY_DATA, header, QByteArray(296, '\x33')) };
        case Odd::SlotOutOfRange:
            header[6] = 7;
            return { ScriptedDevice::Answer(REPLY_DATA, header, QByteArray(296, '\x33')) };
        case Odd::SystemSlotOutOfRange:
            header[6] = 7;
            return { ScriptedDevice::Answer(REPLY_DATA, header, QByteArray(8, '\x44')) };
        case Odd::MeterSlotOutOfRange:
            header[6] = 7;
            return { ScriptedDevice::Answer(REPLY_DATA, header, QByteArray(30, '\x44')) };
        case Odd::EmptyMessages: {
            // The record of output 0: five reports with empty messages between.
            using M = ScriptedDevice::Message;
            ScriptedDevice::Reply reply { M::Raw(QByteArray()) };
            const QByteArray answer = ScriptedDevice::Answer(REPLY_DATA, frame, QByteArray(296, '\x22'));
            for (int off = 0; off < answer.size(); off += 64)
                reply += { M::Raw(ScriptedDevice::Report(answer.mid(off, 64))), M::Raw(QByteArray()) };
            return reply;
        }
        case Odd::OverlongMessage:
            // The data bytes past the report's 64 are not part of it.
            return { ScriptedDevice::Message::Raw(
                ScriptedDevice::Report(ScriptedDevice::Answer(REPLY_DATA, frame, QByteArray(8, '\x22')))
                + QByteArray(40, '\x93')) };
        }
        return {};
    });
    m_link = std::make_unique<LinkHarness>();
    QVERIFY(device.Start(m_link->BusDir()));
    GroupData before;
    SysData beforeSys;
    {
        SharedStateLock lock;
        before = g_CurGroup;
        beforeSys = g_SysData;
    }
    QVERIFY(m_link->LinkAndRead());
    QCOMPARE(m_link->closedCount, 0);

    QStringList frames;
    for (const QByteArray &f : device.ReceivedFrames())
        frames.append(DescribeFrame(f));
    const bool resent = odd == Odd::UnknownReply || odd == Odd::OtherGroup;
    QStringList expected = QStringList { "R 9:4.0@0" } + kReadAll;
    if (resent)
        expected.insert(1, QStringLiteral("R 9:2.0@0"));
    QCOMPARE(frames.mid(0, expected.size()), expected);

    if (meters) {
        // The odd meter answer and two polls after it handled.
        QVERIFY(AnswerWait::Handled([&] { return device.ReceivedFrames().size(); }, target + 2));
        QCOMPARE(m_link->lampCount, odd == Odd::LongMeterAnswer ? 1 : 0);
    }
    SharedStateLock lock;
    switch (odd) {
    case Odd::LongMeterAnswer:
        // The first 30 values, nothing past the meter array.
        for (int i = 0; i < LAMP_COUNT; ++i)
            QCOMPARE(g_LampData[i], i + 1);
        break;
    case Odd::UnknownReply:
    case Odd::OtherGroup:
        // Nothing of the odd answer was stored; the repeat got zeros.
        QCOMPARE(g_SysData.source, uint8_t(0));
        break;
    case Odd::RejectThenData:
        QCOMPARE(g_SysData.source, uint8_t(0x22));
        break;
    case Odd::OversizedRecord:
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(&g_CurGroup.output[7]), int(sizeof(OutputData))),
                 QByteArray(int(sizeof(OutputData)), '\x5A'));
        QVERIFY(SameOutputs(g_DevGroup, g_CurGroup));
        break;
    case Odd::ChannelOutOfRange:
    case Odd::SlotOutOfRange:
        // Nothing stored for channel 0, and the frame was still taken.
        QVERIFY(std::memcmp(&g_CurGroup.output[0], &before.output[0], sizeof(OutputData)) == 0);
        break;
    case Odd::SystemSlotOutOfRange:
        // Block 2 kept what it had, and the read was not repeated.
        QVERIFY(std::memcmp(SysBlock(g_SysData, SYS_ID_SOURCE), SysBlock(beforeSys, SYS_ID_SOURCE), SYS_BLOCK_SIZE) == 0);
        break;
    case Odd::MeterSlotOutOfRange:
        for (int i = 0; i < LAMP_COUNT; ++i)
            QCOMPARE(g_LampData[i], 0);
        break;
    case Odd::EmptyMessages:
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(&g_CurGroup.output[0]), int(sizeof(OutputData))),
                 QByteArray(int(sizeof(OutputData)), '\x22'));
        break;
    case Odd::OverlongMessage:
        QCOMPARE(g_SysData.source, uint8_t(0x22));
        break;
    }
}

void TestE2ELink::oddAnswersEndTheLink_data()
{
    QTest::addColumn<int>("fromFrame");
    // Frame 1 the version read, 8 a read of the read-all, 23 the first meter poll.
    QTest::newRow("version-read") << 1;
    QTest::newRow("read-all") << 8;
    QTest::newRow("meter-poll") << 23;
}

// From some frame on the device answers every frame with a reply code the
// protocol does not know: the frame goes out once more, and the link ends
// at the answer limit counted from its first write, as with a silent device.
void TestE2ELink::oddAnswersEndTheLink()
{
    if (qEnvironmentVariableIsSet("VX9_E2E_SEPARATE_TIMEOUTS"))
        QSKIP("each row runs as its own test, in parallel");
    QFETCH(int, fromFrame);

    ScriptedDevice device([fromFrame](const QByteArray &frame, int number) -> ScriptedDevice::Reply {
        if (number < fromFrame)
            return ScriptedDevice::Normal(frame);
        return { ScriptedDevice::Answer('Z', frame, QByteArray(8, '\x11')) };
    });
    m_link = std::make_unique<LinkHarness>();
    QVERIFY(device.Start(m_link->BusDir()));
    QVERIFY(m_link->Link());
    // The program's own limit, 5 s: the link waits it out once.
    QTRY_COMPARE_WITH_TIMEOUT(m_link->closedCount, 1, 15000);
    QTRY_VERIFY(!m_link->Linked());

    const QList<QByteArray> frames = device.ReceivedFrames();
    QVERIFY2(frames.size() >= fromFrame, qPrintable(QString::number(frames.size())));
    // The odd frame and its one repeat, nothing after.
    const QByteArray odd = frames.at(fromFrame - 1);
    QCOMPARE(frames.size(), fromFrame + 1);
    QCOMPARE(DescribeFrame(frames.last()), DescribeFrame(odd));
    QVERIFY(frames.last() == odd);
    const qint64 firstWrite = device.ReceivedAtMs(fromFrame - 1) - m_link->sinceLink.msecsSinceReference();
    const qint64 after = m_link->closedAtMs - firstWrite;
    qInfo("%s: link ended %lld ms after the first write, frame written %d times", QTest::currentDataTag(),
          after, int(frames.size() - fromFrame + 1));
    QVERIFY2(after >= 4000 && after <= 6000, qPrintable(QString::number(after)));
    QCOMPARE(m_link->reDataOverCount, fromFrame > 22 ? 1 : 0);
}

QStringList DescribeQueue()
{
    SharedStateLock lock;
    QStringList out;
    for (const QByteArray &f : qAsConst(g_SendList))
        out.append(DescribeFrame(f));
    return out;
}

// What an acknowledgement leaves in the queue, fed to the answer handling
// directly: only the acknowledged factory reset queues the version read that
// starts the read-all, behind whatever was waiting.
void TestE2ELink::ackAfterWrite_data()
{
    QTest::addColumn<QStringList>("queued");   // before; the head gets the 'Q'
    QTest::addColumn<QStringList>("left");

    QTest::newRow("factory reset") << QStringList { "W 9:96.0@0" } << QStringList { "R 9:4.0@0" };
    QTest::newRow("factory reset, an edit behind it")
        << QStringList { "W 9:96.0@0", "W 4:3.31@0" } << QStringList { "W 4:3.31@0", "R 9:4.0@0" };
    QTest::newRow("unlock") << QStringList { "W 9:28.0@0" } << QStringList();
    QTest::newRow("bracket") << QStringList { "W 9:5.0@0" } << QStringList();
    QTest::newRow("preset name") << QStringList { "W 9:0.0@0" } << QStringList();
    QTest::newRow("output item") << QStringList { "W 4:3.31@0" } << QStringList();
    QTest::newRow("id 96 of the outputs") << QStringList { "W 4:96.0@0" } << QStringList();
    QTest::newRow("a read of block 96") << QStringList { "R 9:96.0@0" } << QStringList();
    QTest::newRow("nothing queued") << QStringList() << QStringList();
}

void TestE2ELink::ackAfterWrite()
{
    QFETCH(QStringList, queued);
    QFETCH(QStringList, left);

    DataCommunication comm;   // its thread never runs
    QSignalSpy acked(&comm, &DataCommunication::factoryResetAcked);
    for (const QString &f : queued) {
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^([WR]) (\\d+):(\\d+)\\.(\\d+)@(\\d+)$")).match(f);
        QVERIFY(m.hasMatch());
        const int group = m.captured(2).toInt(), id = m.captured(3).toInt(), dataId = m.captured(4).toInt();
        const int slot = m.captured(5).toInt();
        if (m.captured(1) == QLatin1String("W"))
            QVERIFY(QueueWriteFrame(group, id, dataId, slot, false, 0));
        else
            QVERIFY(QueueReadFrame(group, id, dataId, slot, 0));
    }
    QCOMPARE(DescribeQueue(), queued);
    // With nothing queued, the device acknowledges a reset nobody sent.
    QByteArray head = TestFrame(FRAME_WRITE, 0, GROUP_SYS, SYS_ID_FACTORY, 0, QByteArray(8, '\0'));
    PeekHeadFrame(&head);
    QByteArray report = ScriptedDevice::Report(ScriptedDevice::Answer(REPLY_ACK, head, QByteArray(8, '\0')));
    QVERIFY(comm.FrameObject()->ReadReport(reinterpret_cast<uint8_t *>(report.data())));
    QCOMPARE(DescribeQueue(), left);
    QCOMPARE(acked.count(), left.contains(QStringLiteral("R 9:4.0@0")) ? 1 : 0);
}

void TestE2ELink::scanWaitsForTheRequestsSlot()
{
    // A UI thread that is slow inside the slot of an edit: until the slot is
    // done, with the write queued and the preset renamed, no scan runs, so
    // nothing is sent between the edit and its name write.
    m_link = std::make_unique<LinkHarness>();
    QVERIFY(m_link->StartDevice(DistinctDeviceState()));
    QVERIFY(m_link->LinkAndRead());
    QVERIFY(m_link->WaitForMoreAnswers(3));
    bool flagKeptInSlot = false;
    connect(m_link->Comm(), &DataCommunication::updateEffName, this, [&] {
        // Runs inside the slot, after the renaming raised the name request.
        QThread::msleep(200);
        flagKeptInSlot = g_ReqSendEffName.load() == 1;
    }, Qt::DirectConnection);
    const int before = m_link->Frames().size();
    {
        SharedStateLock lock;
        g_CurGroup.output[0].bands[4].gain = 655;
    }
    QVERIFY(QTest::qWaitFor([&] { return m_link->Frames().mid(before).contains(QStringLiteral("W 9:7.0@0")); }, 5000));
    QVERIFY(flagKeptInSlot);
    QStringList after = m_link->Frames().mid(before);
    while (!after.isEmpty() && after.first() == kMeterPoll)
        after.removeFirst();   // polls from before the edit was seen
    QCOMPARE(after.mid(0, 3), (QStringList { "W 4:0.4@0", "W 9:0.0@0", "W 9:7.0@0" }));
    QCOMPARE(m_link->closedCount, 0);
}

void TestE2ELink::idlePollsKeepTheirFrameAndPause()
{
    // With nothing to send, each cycle polls the meters with the same read
    // of system block 3, and the device still gets its pause after every
    // answer.
    m_link = std::make_unique<LinkHarness>();
    QVERIFY(m_link->StartDevice(DistinctDeviceState()));
    QVERIFY(m_link->LinkAndRead());
    QVERIFY(m_link->WaitForMoreAnswers(2));
    const int before = m_link->Device().ReceivedFrames().size();
    QElapsedTimer polling;
    polling.start();
    constexpr int kPolls = 20;
    QVERIFY(m_link->WaitForMoreAnswers(kPolls));
    // Twenty polls span at least nineteen whole pauses.
    QVERIFY2(polling.elapsed() >= (kPolls - 1) * DataCommunication::CyclePauseMs,
             qPrintable(QString::number(polling.elapsed())));

    QByteArray poll = QByteArray::fromHex("939393eea20100090300000008000000000000000000");
    uint8_t x = 0;
    for (int i = 4; i < poll.size(); ++i)
        x ^= uint8_t(poll.at(i));
    poll.append(char(x));
    poll.append(char(0xAA));
    const QVector<SimFrameRecord> frames = m_link->Device().ReceivedFrames();
    for (int i = before; i < frames.size(); ++i)
        QCOMPARE(frames.at(i).frame.toHex(' '), poll.toHex(' '));
    QCOMPARE(m_link->closedCount, 0);
}

void TestE2ELink::editDuringAPollGoesOutNext()
{
    // An edit made while the device is still answering a poll is the very
    // next frame, before any further poll.
    m_link = std::make_unique<LinkHarness>();
    QVERIFY(m_link->StartDevice(DistinctDeviceState()));
    QVERIFY(m_link->LinkAndRead());
    QVERIFY(m_link->WaitForMoreAnswers(2));
    m_link->Device().SetLatency(60);
    QVERIFY(m_link->WaitForMoreAnswers(1));
    const int inFlight = m_link->Device().ReceivedFrames().size();
    {
        SharedStateLock lock;
        g_CurGroup.output[3].gain = 421;
    }
    QVERIFY(QTest::qWaitFor([&] { return m_link->Frames().size() > inFlight; }, 5000));
    const QStringList frames = m_link->Frames();
    QCOMPARE(frames.at(inFlight - 1), kMeterPoll);
    QCOMPARE(frames.at(inFlight), QStringLiteral("W 4:3.31@0"));
    QCOMPARE(m_link->closedCount, 0);
}

void TestE2ELink::meterAnswerSignalsTheDevicesOwnChanges_data()
{
    QTest::addColumn<int>("field");
    QTest::newRow("source") << 0;
    QTest::newRow("volume of source 5") << 1;
    QTest::newRow("sound on") << 2;
}

void TestE2ELink::meterAnswerSignalsTheDevicesOwnChanges()
{
    // A change made at the device itself reaches the window with every
    // meter answer until the image has it, and only then stops.
    QFETCH(int, field);
    m_link = std::make_unique<LinkHarness>();
    QVERIFY(m_link->StartDevice(DistinctDeviceState()));
    QVERIFY(m_link->LinkAndRead());
    QVERIFY(m_link->WaitForMoreAnswers(3));
    QCOMPARE(m_link->lampCount, 0);

    SimDeviceState state = m_link->Device().State();
    const auto change = [field](SysData &sys) {
        if (field == 0)
            sys.source = sys.source == 5 ? 1 : 5;
        else if (field == 1)
            sys.master_volume[7 - 2] = uint8_t(sys.master_volume[7 - 2] == 40 ? 41 : 40);
        else
            sys.sound_on = sys.sound_on ? 0 : 1;
    };
    change(state.sys);
    m_link->Device().SetState(state);
    QTRY_VERIFY2(m_link->lampCount >= 2, qPrintable(QString::number(m_link->lampCount)));

    // The window's slot takes the values into the image (and the scanner
    // writes them back as they are).
    {
        SharedStateLock lock;
        change(g_SysData);
    }
    // A poll already on its way may still bring the change; the ones after
    // it find it in the image.
    QVERIFY(m_link->WaitForMoreAnswers(3));
    const int taken = m_link->lampCount;
    QVERIFY(m_link->WaitForMoreAnswers(5));
    QCOMPARE(m_link->lampCount, taken);
    const SysData device = m_link->Device().State().sys;
    {
        SharedStateLock lock;
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(&g_SysData), SYS_HELD_SIZE).toHex(),
                 QByteArray(reinterpret_cast<const char *>(&device), SYS_HELD_SIZE).toHex());
    }
    QCOMPARE(m_link->closedCount, 0);
}

void TestE2ELink::editsMadeMeanwhileAreSent_data()
{
    QTest::addColumn<bool>("atReconnect");
    QTest::addColumn<bool>("inputBlock");
    QTest::addColumn<QString>("expected");

    QTest::newRow("output 5 edited while output 2 is read") << false << false << "W 4:5.31@0";
    QTest::newRow("input block edited while output 2 is read") << false << true << "W 3:0.3@0";
    QTest::newRow("input block edit pending at a reconnect") << true << true << "W 3:0.3@0";
}

void TestE2ELink::editsMadeMeanwhileAreSent()
{
    // An answer brings its own record into the image and the shadow and
    // leaves every other edit still to be sent.
    QFETCH(bool, atReconnect);
    QFETCH(bool, inputBlock);
    QFETCH(QString, expected);

    const QByteArray record(int(sizeof(OutputData)), '\x2C');
    std::atomic<bool> readOfOutput2 { false };
    ScriptedDevice device([&](const QByteArray &frame, int number) -> ScriptedDevice::Reply {
        if (number > 22 && DescribeFrame(frame) == QLatin1String("R 4:2.119@0")) {
            readOfOutput2 = true;
            return { ScriptedDevice::Message::Pause(300), ScriptedDevice::Answer(REPLY_DATA, frame, record) };
        }
        return ScriptedDevice::Normal(frame);
    });
    m_link = std::make_unique<LinkHarness>();
    QVERIFY(device.Start(m_link->BusDir()));
    auto edit = [&] {
        SharedStateLock lock;
        if (inputBlock)
            g_CurGroup.music.bands[3].gain = 611;
        else
            g_CurGroup.output[5].gain = 345;
    };
    if (atReconnect)
        edit();
    QVERIFY(m_link->LinkAndRead());
    if (!atReconnect) {
        QueueReadFrame(GROUP_OUTPUT, 2, DATA_ID_WHOLE, 0, 0);
        QVERIFY(QTest::qWaitFor([&] { return readOfOutput2.load(); }, 5000));
        edit();
    }
    auto sent = [&] {
        QStringList frames;
        for (const QByteArray &f : device.ReceivedFrames())
            frames.append(DescribeFrame(f));
        return frames;
    };
    QVERIFY2(QTest::qWaitFor([&] { return sent().contains(expected); }, 3000),
             qPrintable(sent().filter(QRegularExpression(QStringLiteral("^W"))).join(QLatin1String(", "))));
    QCOMPARE(m_link->closedCount, 0);
    SharedStateLock lock;
    if (!atReconnect) {
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(&g_CurGroup.output[2]), record.size()), record);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(&g_DevGroup.output[2]), record.size()), record);
    }
    // Everything the scanner compares is in step again.
    QVERIFY(SameOutputs(g_DevGroup, g_CurGroup));
    QVERIFY(std::memcmp(&g_DevGroup.music, &g_CurGroup.music, sizeof g_CurGroup.music) == 0);
}

void TestE2ELink::systemEditDuringTheReadAllIsSent()
{
    // The source is edited after block 2 has been read and before block 8
    // arrives: the read-all must not mark that edit as sent.
    std::atomic<bool> blockEightAsked { false };
    ScriptedDevice device([&](const QByteArray &frame, int) -> ScriptedDevice::Reply {
        if (DescribeFrame(frame) == QLatin1String("R 9:8.0@0") && !blockEightAsked.exchange(true))
            return ScriptedDevice::Reply { ScriptedDevice::Message::Pause(300) } + ScriptedDevice::Normal(frame);
        return ScriptedDevice::Normal(frame);
    });
    m_link = std::make_unique<LinkHarness>();
    QVERIFY(device.Start(m_link->BusDir()));
    QVERIFY(m_link->Link());
    QVERIFY(QTest::qWaitFor([&] { return blockEightAsked.load(); }, 5000));
    uint8_t edited;
    {
        SharedStateLock lock;
        edited = uint8_t(g_SysData.source == 2 ? 3 : 2);
        g_SysData.source = edited;
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_link->reDataOverCount, 1, 5000);
    auto sent = [&] {
        QStringList frames;
        for (const QByteArray &f : device.ReceivedFrames())
            frames.append(DescribeFrame(f));
        return frames;
    };
    QVERIFY2(QTest::qWaitFor([&] { return sent().contains(QStringLiteral("W 9:2.0@0")); }, 3000),
             qPrintable(sent().join(QLatin1String(", "))));
    SharedStateLock lock;
    QCOMPARE(g_SysSent.source, edited);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(&g_SysSent), SYS_ARRAY_SIZE),
             QByteArray(reinterpret_cast<const char *>(&g_SysData), SYS_ARRAY_SIZE));
}

void TestE2ELink::versionAnswersOnlyToTheVersionRead()
{
    // A device that answers every meter poll with its version: only the
    // answer to the version read starts the read-all.
    std::atomic<int> versionAnswers { 0 };
    ScriptedDevice device([&](const QByteArray &frame, int number) -> ScriptedDevice::Reply {
        if (number == 1 || DescribeFrame(frame) != kMeterPoll)
            return ScriptedDevice::Normal(frame);
        ++versionAnswers;
        QByteArray header = frame;
        header[8] = char(SYS_ID_VERSION);
        return { ScriptedDevice::Answer(REPLY_DATA, header, QByteArray("MPTQ-DV1.00").leftJustified(16, '\0')) };
    });
    m_link = std::make_unique<LinkHarness>();
    QVERIFY(device.Start(m_link->BusDir()));
    QVERIFY(m_link->LinkAndRead());
    QVERIFY(QTest::qWaitFor([&] { return versionAnswers.load() >= 30; }, 5000));
    // Those answers handled: a read-all one of them started would show.
    QVERIFY(AnswerWait::HandledMore([&] { return device.ReceivedFrames().size(); }, 0));
    QStringList frames;
    for (const QByteArray &f : device.ReceivedFrames())
        frames.append(DescribeFrame(f));
    QCOMPARE(frames.mid(0, 22), QStringList { "R 9:4.0@0" } + kReadAll);
    QCOMPARE(frames.mid(22).count(kMeterPoll), frames.size() - 22);
    QVERIFY(SendQueueSize() <= 1);
    QCOMPARE(m_link->processBarRanges, QList<int> { 21 });
    QCOMPARE(m_link->closedCount, 0);
}

void TestE2ELink::queueCapFailsTheLink()
{
    m_link = std::make_unique<LinkHarness>();
    QVERIFY(m_link->StartDevice(DistinctDeviceState()));
    QVERIFY(m_link->LinkAndRead());
    // Far more than any sequence queues: the queue stops taking frames and
    // the link is reported lost.
    const int cap = 4096;
    int queued = 0;
    for (int i = 0; i < 2 * cap; ++i)
        queued += QueueReadFrame(GROUP_SYS, SYS_ID_LAMP, 0, 0, 0) ? 1 : 0;
    QVERIFY(SendQueueSize() <= cap);
    QVERIFY(queued < 2 * cap);
    QTRY_COMPARE_WITH_TIMEOUT(m_link->closedCount, 1, 3000);
    QTRY_VERIFY(!m_link->Linked());
}

void TestE2ELink::stopDuringBlockedRead()
{
    // The thread waits for an answer that never comes; stopping joins it
    // while the device is still open, and reports no lost link.
    SimDeviceConfig config;
    config.fault = SimFault::NoAnswer;
    m_link = std::make_unique<LinkHarness>(config);
    QVERIFY(m_link->StartDevice(DistinctDeviceState()));
    QVERIFY(m_link->Link());
    QVERIFY(m_link->Device().WaitForFrames(1, 5000));
    QTest::qWait(200);
    DataCommunication *comm = m_link->Comm();
    QVERIFY(comm->isRunning());
    comm->StopComm();
    QVERIFY(comm->isFinished());
    QCOMPARE(g_HidOpen.load(), uint8_t(1));
    m_link->Unlink();
    QCOMPARE(m_link->closedCount, 0);
    QCOMPARE(g_HidOpen.load(), uint8_t(0));
}

void TestE2ELink::unlinkedThreadSleeps()
{
    // A thread that is not linked waits without using the processor, and
    // stopping it joins it at once.
    g_USBLinked = 0;
    auto *comm = new DataCommunication;
    comm->start();
    QTest::qWait(300);
    struct timespec t0 {}, t1 {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t0);
    QTest::qWait(500);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t1);
    const double cpuMs = (t1.tv_sec - t0.tv_sec) * 1e3 + (t1.tv_nsec - t0.tv_nsec) / 1e6;
    QVERIFY2(cpuMs < 100, qPrintable(QString::number(cpuMs)));
    QElapsedTimer stop;
    stop.start();
    comm->StopComm();
    QVERIFY(comm->isFinished());
    QVERIFY(stop.elapsed() < 1000);
    delete comm;
}

QTEST_GUILESS_MAIN(TestE2ELink)
#include "tst_e2e_link.moc"
