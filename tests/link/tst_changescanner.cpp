/*
 * Tests the frame object's change scanner against the shared device image and request flags.
 * Before each test function and data row, init() resets the working image, clears every flag and
 * copies the image into the last-sent copies, so a scan finds nothing to send. Each test then
 * edits the image or raises flags and calls ScanChangedData once per step. Recorder turns each
 * scan's signals into one line of text for comparison. Other tests call the renaming directly,
 * race a scanner thread against edits made under SharedStateLock, and check that signals reach a
 * UI-thread receiver queued and in order.
 */
#include "bufdataproce.h"
#include "changescanner.h"
#include "deviceimage.h"
#include "requestflags.h"
#include "sharedstate.h"

#include <QtTest>
#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

using Edit = std::function<void()>;
// Registers the std::function type so QTest data columns can hold closures; addColumn<Edit> and
// QFETCH need it.
Q_DECLARE_METATYPE(Edit)

namespace {

// Working image and last-sent copies in step, no flag raised: what the
// connect's read-all leaves behind.
void startInStep()
{
    InitDefaultData();
    ClearRequestFlags();
    // Copying after the defaults are set leaves every working field equal to its last-sent copy,
    // so only what a test edits or raises afterwards produces a signal.
    g_SysSent = g_SysData;
    g_DevGroup = g_CurGroup;
}

// Only the first 14 name bytes are compared, because customRenaming shows that the renaming never
// touches bytes 14 and 15.
QByteArray name14()
{
    return QByteArray(reinterpret_cast<const char *>(g_CurGroup.group_name), 14);
}

// Records every signal of one scan as text, in emission order. With
// renaming set, the output and input requests also run the renaming, as the
// communication object's slots do after queueing the write.
class Recorder
{
public:
    // The connections have no context object, so each lambda runs directly in whatever thread
    // emits and lives as long as proc does.
    Recorder(BufDataProce &proc, bool renaming)
    {
        // Item requests are logged first. With renaming on, ApplyCustomName runs next, and only a
        // true result adds the updateEffName() marker, which scan() leaves out of the signal
        // count.
        auto item = [this, renaming](const char *name, int ch, int id) {
            m_scan << QStringLiteral("%1(%2,%3)").arg(QLatin1String(name)).arg(ch).arg(id);
            if (renaming && ApplyCustomName())
                m_scan << QStringLiteral("updateEffName()");
        };
        auto one = [this](const char *name, int v) { m_scan << QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(v); };
        auto none = [this](const char *name) { m_scan << QStringLiteral("%1()").arg(QLatin1String(name)); };
        // [=] copies the helper lambdas, which themselves hold this, so every handler writes into
        // this recorder's list.
        QObject::connect(&proc, &BufDataProce::sendSYSData, [=](int id) { one("sendSYSData", id); });
        QObject::connect(&proc, &BufDataProce::sendOutputData, [=](int ch, int id) { item("sendOutputData", ch, id); });
        QObject::connect(&proc, &BufDataProce::sendMusicData, [=](int ch, int id) { item("sendMusicData", ch, id); });
        QObject::connect(&proc, &BufDataProce::delPGGroup, [=](int slot) { one("delPGGroup", slot); });
        QObject::connect(&proc, &BufDataProce::setConfigFlg, [=](int g) { one("setConfigFlg", g); });
        QObject::connect(&proc, &BufDataProce::sendPresetFile, [=] { none("sendPresetFile"); });
        QObject::connect(&proc, &BufDataProce::getAllUserProgrom, [=] { none("getAllUserProgrom"); });
        QObject::connect(&proc, &BufDataProce::setDownMCUPreset, [=] { none("setDownMCUPreset"); });
        QObject::connect(&proc, &BufDataProce::setUpMCUPreset, [=] { none("setUpMCUPreset"); });
    }

    // A scan whose count disagrees with the signals it emitted says so.
    QString scan(BufDataProce &proc)
    {
        // Example: a scan emitting sendOutputData(0,4) plus the marker and returning 1 gives
        // emitted = 2 - 1 = 1, so nothing is appended. A mismatch adds "[counted N]", which makes
        // the test's list comparison fail and show the count.
        m_scan.clear();
        const int count = proc.ScanChangedData();
        const int emitted = int(m_scan.size() - m_scan.count(QStringLiteral("updateEffName()")));
        if (count != emitted)
            m_scan << QStringLiteral("[counted %1]").arg(count);
        // Joining with spaces makes one scan one list entry, e.g. "setDownMCUPreset()
        // setUpMCUPreset() sendSYSData(3)", so the test checks both which signals fall in the same
        // scan and their order.
        return m_scan.join(QLatin1Char(' '));
    }

private:
    QStringList m_scan;
};

} // namespace

// Qt Test calls init() before every test function and every data row of scanOrder, so rows start
// from the same in-step state.
class TstChangeScanner : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { startInStep(); }

    void scanOrder_data();
    void scanOrder();
    void customRenaming();
    void raisesAreNotLostAcrossThreads();
    void requestsArriveQueued();
};

// Before any test raises or clears a flag, as a fresh process starts: the
// link's first scans after the connect send nothing and read nothing but
// the meters (system block 3), as an idle scan does.
void TstChangeScanner::initTestCase()
{
    // ClearRequestFlags is left out on purpose, so the scans run against the flags' initial values
    // rather than values a test has cleared; two scans show that the idle poll repeats.
    InitDefaultData();
    g_SysSent = g_SysData;
    g_DevGroup = g_CurGroup;
    BufDataProce proc;
    Recorder recorder(proc, false);
    for (int i = 0; i < 2; ++i)
        QCOMPARE(recorder.scan(proc), QStringLiteral("sendSYSData(3)"));
}

void TstChangeScanner::scanOrder_data()
{
    // The edit runs before the frame object exists; "scans" holds one entry per ScanChangedData
    // call; "check" runs after those scans and before the idle polls.
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<bool>("renaming");          // run the renaming after item requests
    QTest::addColumn<QStringList>("scans");   // the signals of each scan before the idle meter poll
    QTest::addColumn<Edit>("check");          // what must hold afterwards

    const Edit nothing = [] {};
    const QString poll = QStringLiteral("sendSYSData(3)");

    // An empty list means the very first scan is already the idle meter poll.
    QTest::newRow("nothing changed") << nothing << false << QStringList{} << nothing;

    // Hold and sub-requests.
    QTest::newRow("hold alone only polls")
        << Edit([] { g_ReqBulk = 1; g_CurGroup.output[0].mute = 0; g_SysData.source = 3; })
        << false << QStringList{ poll, poll, poll }
        << Edit([] {
               // While g_ReqBulk is held with no sub-request, the scans only poll, the flag stays
               // 1 and the last-sent copies keep 1, so the held edits are not sent.
               QCOMPARE(int(g_ReqBulk), 1);
               QCOMPARE(int(g_DevGroup.output[0].mute), 1);
               QCOMPARE(int(g_SysSent.source), 1);
           });
    // The load request goes out in the same scan as the poll, and both flags are cleared.
    QTest::newRow("hold with load")
        << Edit([] { g_ReqBulk = 1; g_ReqLoadMCUPreset = 1; })
        << false << QStringList{ "setUpMCUPreset() " + poll }
        << Edit([] { QCOMPARE(int(g_ReqBulk), 0); QCOMPARE(int(g_ReqLoadMCUPreset), 0); });
    // Store comes before load within one scan.
    QTest::newRow("hold with store and load")
        << Edit([] { g_ReqBulk = 1; g_ReqSaveMCUPreset = 1; g_ReqLoadMCUPreset = 1; })
        << false << QStringList{ "setDownMCUPreset() setUpMCUPreset() " + poll } << nothing;
    // Output configuration is requested as setConfigFlg(4) before the store, still in one scan
    // with the poll.
    QTest::newRow("hold with output configuration and store")
        << Edit([] { g_ReqBulk = 1; g_ReqConfigOut = 1; g_ReqSaveMCUPreset = 1; })
        << false << QStringList{ "setConfigFlg(4) setDownMCUPreset() " + poll } << nothing;
    // Input configuration emits setConfigFlg(3) with no poll after it. The hold is cleared, but
    // the load flag stays raised for a later scan.
    QTest::newRow("input configuration ends the scan")
        << Edit([] { g_ReqBulk = 1; g_ReqConfigMusic = 1; g_ReqLoadMCUPreset = 1; })
        << false << QStringList{ "setConfigFlg(3)" }
        << Edit([] { QCOMPARE(int(g_ReqBulk), 0); QCOMPARE(int(g_ReqLoadMCUPreset), 1); });
    // The preset file fills a scan alone and its flag stays 1. The hold is cleared anyway, and the
    // next scan sends the gain edit as item 31.
    QTest::newRow("preset file goes first and keeps its flag")
        << Edit([] { g_ReqBulk = 1; g_ReqDownCompleteFile = 1; g_ReqLoadMCUPreset = 1; g_CurGroup.output[1].gain = 5; })
        << false << QStringList{ "sendPresetFile()", "sendOutputData(1,31)" }
        << Edit([] { QCOMPARE(int(g_ReqDownCompleteFile), 1); QCOMPARE(int(g_ReqBulk), 0); });

    // Single requests, one per scan, before any image change.
    QTest::newRow("single requests in order")
        << Edit([] {
               // One request per scan, and the mute edit only after every request. The check shows
               // that the delete slot number goes back to 0 once delPGGroup(4) is emitted.
               g_CurGroup.output[0].mute = 0;
               g_ReqSendEffName = 1;
               g_DelMCUPresetNo = 4;
               g_ReqUnlock = 1;
               g_ReqFactoryReset = 1;
               g_ReqReadAllPresets = 1;
           })
        << false
        << QStringList{ "getAllUserProgrom()", "sendSYSData(96)", "sendSYSData(28)", "delPGGroup(4)", "sendSYSData(0)",
                        "sendOutputData(0,31)" }
        << Edit([] { QCOMPARE(int(g_DelMCUPresetNo), 0); });

    // System blocks.
    QTest::newRow("system blocks in order")
        << Edit([] {
               // Each changed block goes out in its own scan, in rising block number. Afterwards
               // the held part of the last-sent system copy equals the working copy.
               g_SysData.boot_source = 5;
               g_SysData.speaker_type[7] = 0;
               g_SysData.master_volume[2] = 10;
               g_SysData.noise_gate = 1;
           })
        << false << QStringList{ "sendSYSData(2)", "sendSYSData(5)", "sendSYSData(6)", "sendSYSData(8)" }
        << Edit([] { QVERIFY(std::memcmp(&g_SysSent, &g_SysData, SYS_HELD_SIZE) == 0); });
    // After block 7 is sent, byte 4 of that block in the last-sent copy holds the new current
    // preset, 0.
    QTest::newRow("current preset goes out as block 7")
        << Edit([] { g_SysSent.cur_preset = 3; g_SysData.cur_preset = 0; })
        << false << QStringList{ "sendSYSData(7)" }
        << Edit([] { QCOMPARE(int(SysBlock(g_SysSent, SYS_ID_RESERVED7)[4]), 0); });
    // Both bytes belong to block 52, yet each changed byte costs one scan.
    QTest::newRow("block 52 one byte per scan")
        << Edit([] { g_SysData.preset_b1_7[4] = 9; g_SysData.preset_b1_7[6] = 9; })
        << false << QStringList{ "sendSYSData(52)", "sendSYSData(52)" } << nothing;

    // Input block.
    QTest::newRow("input items")
        << Edit([] {
               // Seven edits give seven scans, all on channel 0, with item ids rising. Two of the
               // edits go out as item 13 in separate scans, and g_ParamChanged ends raised.
               g_CurGroup.music.carry13[1] = 1;
               g_CurGroup.music.carry13[6] = 1;
               g_CurGroup.music.ctrl_b6 = 4;
               g_CurGroup.music.item12_w6 = 7;
               g_CurGroup.music.crossover.lpf_slope = 2;
               g_CurGroup.music.bands[9].carry7 = 1;
               g_CurGroup.music.bands[3].gain = 610;
           })
        << false
        << QStringList{ "sendMusicData(0,3)", "sendMusicData(0,9)", "sendMusicData(0,10)", "sendMusicData(0,11)",
                        "sendMusicData(0,12)", "sendMusicData(0,13)", "sendMusicData(0,13)" }
        << Edit([] { QCOMPARE(int(g_ParamChanged), 1); });
    // Items 10 and 13 are sent, but g_ParamChanged stays 0, unlike the previous row.
    QTest::newRow("input control item does not rename")
        << Edit([] { g_CurGroup.music.ctrl_w4 = 1; g_CurGroup.music.carry13[0] = 1; })
        << false << QStringList{ "sendMusicData(0,10)", "sendMusicData(0,13)" }
        << Edit([] { QCOMPARE(int(g_ParamChanged), 0); });

    // Output records.
    QTest::newRow("every band before any other output field")
        << Edit([] { g_CurGroup.output[3].gain = 100; g_CurGroup.output[7].bands[0].freq = 21; })
        << false << QStringList{ "sendOutputData(7,0)", "sendOutputData(3,31)" } << nothing;
    // The system block comes before the input block, and both before output bands, whatever the
    // edit order.
    QTest::newRow("input block before output bands")
        << Edit([] { g_CurGroup.output[0].bands[0].bw = 3; g_CurGroup.music.ctrl_b0 = 0; g_SysData.sound_on = 0; })
        << false << QStringList{ "sendSYSData(5)", "sendMusicData(0,10)", "sendOutputData(0,0)" } << nothing;
    // mix[0] and mix[2] both go out as item 33, one scan each; mix[14] falls in item 34.
    QTest::newRow("mixer levels one byte per scan")
        << Edit([] { g_CurGroup.output[1].mix[0] = 7; g_CurGroup.output[1].mix[2] = 7; g_CurGroup.output[1].mix[14] = 7; })
        << false << QStringList{ "sendOutputData(1,33)", "sendOutputData(1,33)", "sendOutputData(1,34)" }
        << Edit([] { QCOMPARE(int(g_ParamChanged), 1); });
    // The byte-0 change of item 36 goes before the byte-1 changes of items 33 and 34, so these
    // items are ordered by byte index before item id; item 35 comes last.
    QTest::newRow("mixer and carried item interleave by byte")
        << Edit([] {
               g_CurGroup.output[2].phase_type = 9;
               g_CurGroup.output[2].mix[9] = 1;   // item 34, byte 1
               g_CurGroup.output[2].carry36[0] = 1;
               g_CurGroup.output[2].mix[1] = 1;   // item 33, byte 1
           })
        << false
        << QStringList{ "sendOutputData(2,36)", "sendOutputData(2,33)", "sendOutputData(2,34)", "sendOutputData(2,35)" }
        << nothing;
    // A carried item alone leaves g_ParamChanged at 0.
    QTest::newRow("carried item alone does not rename")
        << Edit([] { g_CurGroup.output[2].carry36[5] = 1; })
        << false << QStringList{ "sendOutputData(2,36)" } << Edit([] { QCOMPARE(int(g_ParamChanged), 0); });
    // Channel 4 finishes, with items 31, 32 and 35 in rising order, before channel 5 starts.
    QTest::newRow("fields of a channel in order, channels in order")
        << Edit([] {
               g_CurGroup.output[5].mute = 0;
               g_CurGroup.output[4].bass_phase = 30;
               g_CurGroup.output[4].crossover.lpf_freq = 1234;
               g_CurGroup.output[4].byte255 = 0;
           })
        << false
        << QStringList{ "sendOutputData(4,31)", "sendOutputData(4,32)", "sendOutputData(4,35)", "sendOutputData(5,31)" }
        << nothing;
    // Both fields share item 31 and go out in one scan. The last-sent copy takes the delay of 480
    // and no rename is triggered.
    QTest::newRow("eq mode and delay in one item")
        << Edit([] { g_CurGroup.output[6].eq_mode = 1; g_CurGroup.output[6].delay = 480; })
        << false << QStringList{ "sendOutputData(6,31)" }
        << Edit([] { QCOMPARE(int(g_ParamChanged), 0); QCOMPARE(int(g_DevGroup.output[6].delay), 480); });

    // With the slots' renaming.
    QTest::newRow("mute keeps the preset name")
        << Edit([] { g_SysData.cur_preset = g_SysSent.cur_preset = 2; g_CurGroup.output[0].mute = 0; })
        << true << QStringList{ "sendOutputData(0,31)" }
        << Edit([] { QCOMPARE(int(g_SysData.cur_preset), 2); QVERIFY(!name14().startsWith("Custom")); });
    // The band edit raises the changed flag, and the slot's renaming writes "Custom", sets the
    // preset to 0 and raises the name request. The next scans then send block 0 and block 7.
    QTest::newRow("band edit renames, then name and block 7")
        << Edit([] { g_SysData.cur_preset = g_SysSent.cur_preset = 2; g_CurGroup.output[0].bands[4].gain = 640; })
        << true << QStringList{ "sendOutputData(0,4) updateEffName()", "sendSYSData(0)", "sendSYSData(7)" }
        << Edit([] {
               QCOMPARE(name14(), QByteArray("Custom") + QByteArray(8, '\0'));
               QCOMPARE(int(g_SysSent.cur_preset), 0);
               QCOMPARE(int(g_ParamChanged), 0);
               QCOMPARE(int(g_ReqSendEffName), 0);
           });
}

void TstChangeScanner::scanOrder()
{
    QFETCH(Edit, edit);
    QFETCH(bool, renaming);
    QFETCH(QStringList, scans);
    QFETCH(Edit, check);

    // The edit runs before the frame object and recorder exist, so nothing is emitted while the
    // image changes.
    edit();
    BufDataProce proc;
    Recorder recorder(proc, renaming);
    QStringList seen;
    for (int i = 0; i < scans.size(); ++i)
        seen << recorder.scan(proc);
    QCOMPARE(seen, scans);
    check();
    // A QCOMPARE failing inside the check lambda returns only from that lambda, so this test would
    // go on to the idle polls without this exit.
    if (QTest::currentTestFailed())
        return;
    // Then the link idles: each further scan polls the meters.
    QCOMPARE(recorder.scan(proc), QStringLiteral("sendSYSData(3)"));
    QCOMPARE(recorder.scan(proc), QStringLiteral("sendSYSData(3)"));
}

void TstChangeScanner::customRenaming()
{
    // Bytes 14 and 15 of the name are not the renaming's.
    std::memset(g_CurGroup.group_name, 'x', NAME_SIZE);
    // With g_ParamChanged clear after init(), the renaming does nothing and returns false.
    g_SysData.cur_preset = 4;
    QVERIFY(!ApplyCustomName());
    QCOMPARE(int(g_SysData.cur_preset), 4);

    // With the flag raised, the renaming pads "Custom" with zeros through byte 13, leaves bytes 14
    // and 15 as 'x', resets the preset to 0, raises the name request and clears the flag. That is
    // why a second call returns false.
    g_ParamChanged = 1;
    QVERIFY(ApplyCustomName());
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(g_CurGroup.group_name), NAME_SIZE),
             QByteArray("Custom") + QByteArray(8, '\0') + "xx");
    QCOMPARE(int(g_SysData.cur_preset), 0);
    QCOMPARE(int(g_ReqSendEffName), 1);
    QCOMPARE(int(g_ParamChanged), 0);
    QVERIFY(!ApplyCustomName());
}

// The scanner in a thread of its own while this thread edits the image and
// raises flags: no raise and no edit is lost.
void TstChangeScanner::raisesAreNotLostAcrossThreads()
{
    BufDataProce proc;
    std::atomic<int> unlocks{ 0 };
    std::atomic<int> deletes{ 0 };
    // DirectConnection runs the counters in the scanner thread, which is why they are atomics.
    connect(&proc, &BufDataProce::sendSYSData, &proc, [&](int id) { unlocks += id == SYS_ID_UNLOCK; }, Qt::DirectConnection);
    connect(&proc, &BufDataProce::delPGGroup, &proc, [&](int) { ++deletes; }, Qt::DirectConnection);

    std::atomic<bool> stop{ false };
    std::thread scanner([&] {
        while (!stop.load()) {
            proc.ScanChangedData();
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
    });

    const int rounds = 50;
    QElapsedTimer timer;
    // The timer caps every wait at 20 s, so a lost raise fails on the counts below instead of
    // hanging.
    timer.start();
    for (int i = 1; i <= rounds; ++i) {
        {
            SharedStateLock lock;
            // Edits go through SharedStateLock so the scanner never reads a half-written record.
            g_CurGroup.output[i % OUTPUT_COUNT].gain = uint16_t(i);
            g_CurGroup.output[(i + 3) % OUTPUT_COUNT].bands[i % OUT_BAND_COUNT].gain = uint16_t(500 + i);
        }
        g_ReqUnlock.store(1);
        // The slot is 1 to 6, never 0, the value the wait loop takes to mean the request was
        // consumed.
        g_DelMCUPresetNo.store(1 + i % 6);
        // Each raise must be taken before the next, or the two would merge.
        while ((g_ReqUnlock.load() || g_DelMCUPresetNo.load()) && timer.elapsed() < 20000)
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        // Give the scanner time to reach the image between the flags.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    stop = true;
    scanner.join();

    // Each round's unlock and delete must be emitted exactly once: a lost raise lowers a count,
    // and a doubled one raises it.
    QCOMPARE(unlocks.load(), rounds);
    QCOMPARE(deletes.load(), rounds);
    // Whatever the scanner had not reached yet goes out now; then both
    // images agree.
    for (int i = 0; i < 2 * OUTPUT_COUNT * (OUT_BAND_COUNT + 8); ++i)
        proc.ScanChangedData();
    // The whole output array is compared, so any band or gain edit the scanner missed shows up
    // here.
    QVERIFY(std::memcmp(g_DevGroup.output, g_CurGroup.output, sizeof g_CurGroup.output) == 0);
}

// The frame object belongs to the UI thread (the communication object makes
// it there) while the scan runs in the communication thread: its requests
// reach a receiver of the UI thread queued, in the order of the scan.
void TstChangeScanner::requestsArriveQueued()
{
    g_ReqBulk = 1;
    g_ReqSaveMCUPreset = 1;
    g_ReqLoadMCUPreset = 1;

    BufDataProce proc;
    // The receiver lives in this thread, so connections made with it as context are queued when
    // proc emits from the link thread.
    QObject receiver;
    QStringList seen;
    auto record = [&](const QString &name) {
        if (QThread::currentThread() != receiver.thread())
            seen << QStringLiteral("wrong thread");
        seen << name;
    };
    connect(&proc, &BufDataProce::setDownMCUPreset, &receiver, [&] { record(QStringLiteral("down")); });
    connect(&proc, &BufDataProce::setUpMCUPreset, &receiver, [&] { record(QStringLiteral("up")); });
    connect(&proc, &BufDataProce::sendSYSData, &receiver, [&](int id) { record(QString::number(id)); });

    int count = 0;
    std::thread link([&] { count = proc.ScanChangedData(); });
    link.join();
    // Hold, store and load produce the down request, the up request and the poll: three signals
    // from one scan.
    QCOMPARE(count, 3);
    QVERIFY(seen.isEmpty());   // nothing ran in the link thread
    // QTRY_COMPARE_WITH_TIMEOUT runs this thread's event loop, which delivers the queued calls in
    // emission order.
    QTRY_COMPARE_WITH_TIMEOUT(seen, (QStringList{ "down", "up", "3" }), 20000);
}

// QTEST_GUILESS_MAIN provides the QCoreApplication whose event loop delivers the queued signals.
QTEST_GUILESS_MAIN(TstChangeScanner)
#include "tst_changescanner.moc"
