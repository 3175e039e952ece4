/*
 * Checks the global device image that InitDefaultData builds, and the helpers that read and change
 * it. The init slot rebuilds the defaults before each test, so a test can change any global
 * freely. The tests compare defaults byte by byte, then check per-type crossover and mixer
 * defaults, the symmetry of the type-conflict table, the sys block offsets, clipped stores, EQ
 * flatness and the speaker-type and link resets. The last test holds SharedStateLock on another
 * thread and checks that each shared helper waits for it.
 */
#include "conversions.h"
#include "deviceimage.h"
#include "protocol.h"
#include "sharedstate.h"

#include <QtTest>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <thread>

class TstDeviceImage : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls init before every test function and before every data row, so no test sees
    // another test's changes.
    void init() { InitDefaultData(); }

    void defaultsAfterInit();
    void crossoverAndMixByType_data();
    void crossoverAndMixByType();
    void typesWithoutRows();
    void typeConflictsAreMutual();
    void curPresetOverlapsBlocks7And52();
    void sysBlockOffsets();
    void receivedNameKeeps13Bytes();
    void boundedStore();
    void flatness();
    void speakerTypeResets();
    void helpersWaitForSharedLock_data();
    void helpersWaitForSharedLock();
};

void TstDeviceImage::defaultsAfterInit()
{
    for (const auto &p : g_MCUPreset) {
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(p.group_name), 16),
                 QByteArray(15, ' ') + QByteArray(1, '\0'));
    }
    // The last-sent copy stays empty until the first read fills it.
    const SysData zero{};
    QVERIFY(std::memcmp(&g_SysSent, &zero, sizeof zero) == 0);
    // The device copy and the EQ edit copy both start as byte-for-byte copies of the current
    // group.
    QVERIFY(std::memcmp(&g_DevGroup, &g_CurGroup, sizeof(GroupData)) == 0);
    QVERIFY(std::memcmp(&g_EQEditGroup, &g_CurGroup, sizeof(GroupData)) == 0);

    const uint8_t *sys = Bytes(&g_SysData);
    const QByteArray expected = QByteArray::fromHex(
        "01003c3c3c3c3c3c"   // block 2
        "3c0000370000" "0101" // block 5
        "060c0f121617" "1314" // block 6
        "00000000" "0000000000000000"  // block 7 / 52
        "0001000000000000"   // block 8
        "00000000");
    // The whole SYS_ARRAY_SIZE bytes are compared, so the expected hex must cover exactly that
    // length. Blocks 7 and 52 share bytes, as curPresetOverlapsBlocks7And52 shows.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(sys), SYS_ARRAY_SIZE), expected);

    const uint8_t *out = Bytes(&g_CurGroup.output[3]);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(out) + 248, 8), QByteArray::fromHex("0100580200000001"));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(out) + 280, 16),
             QByteArray::fromHex("a4011400140000002000202020202000"));
    // Record 17 of output 3, at byte 17 * 8 = 136.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(out) + 17 * 8, 8), QByteArray::fromHex("e803580234000000"));
    const uint8_t *music = Bytes(&g_CurGroup.music);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(music) + 80, 32),
             QByteArray::fromHex("010090010000000014000000204e0000" "0000000000000000" "2020202020202000"));
    QCOMPARE(g_FrameHeader[0], g_SyncByte);
    QCOMPARE(g_FrameHeader[3], FRAME_HEAD);
    QCOMPARE(g_CurChannel, 0);
    // By default each output is in its own EQ link group, numbered by its index, and every output
    // is in delay link group 0.
    for (int i = 0; i < OUTPUT_COUNT; ++i) {
        QCOMPARE(g_EQLinkGroup[i], i);
        QCOMPARE(g_DelayLinkGroup[i], 0);
    }
}

void TstDeviceImage::crossoverAndMixByType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("hp");
    QTest::addColumn<int>("lp");
    // Compared with toHex of MIX_COUNT bytes, so 32 hex digits give 16 levels.
    QTest::addColumn<QByteArray>("mix");   // the 16 levels, hex

    QTest::newRow("null") << 0 << 20 << 20000 << QByteArray("00000000000000000000000000000000");
    QTest::newRow("FL-Full") << 6 << 70 << 20000 << QByteArray("64006400000000000000000000006400");
    QTest::newRow("FR-Tweeter") << 7 << 3400 << 20000 << QByteArray("00640064000000000000000000000064");
    QTest::newRow("FL-Midrange") << 2 << 600 << 1900 << QByteArray("64006400000000000000000000006400");
    QTest::newRow("RR-Woofer") << 17 << 70 << 320 << QByteArray("00640000006400000000000000000064");
    QTest::newRow("RL-Full") << 15 << 70 << 20000 << QByteArray("64000000640000000000000000006400");
    QTest::newRow("FR-M&T") << 10 << 600 << 20000 << QByteArray("00640064000000000000000000000064");
    QTest::newRow("FL-M&WF") << 5 << 70 << 1900 << QByteArray("64006400000000000000000000006400");
    QTest::newRow("C-Tweeter") << 19 << 3400 << 20000 << QByteArray("32323232000000000000000000003232");
    QTest::newRow("C-Full") << 21 << 70 << 20000 << QByteArray("32323232000000000000000000003232");
    QTest::newRow("L-Sub") << 22 << 27 << 55 << QByteArray("64006400000000000000000000006400");
    QTest::newRow("R-Sub") << 23 << 27 << 55 << QByteArray("00640064000000000000000000000064");
    QTest::newRow("Sub") << 24 << 27 << 55 << QByteArray("64646464000000000000000000006464");
}

void TstDeviceImage::crossoverAndMixByType()
{
    QFETCH(int, type);
    QFETCH(int, hp);
    QFETCH(int, lp);
    QFETCH(QByteArray, mix);
    const int ch = 5;
    // Mix bytes of 0x77 and the crossover values set here must all be overwritten. Otherwise stale
    // values would pass unnoticed, as the "null" row shows: type 0 must zero all 16 levels.
    std::memset(g_CurGroup.output[ch].mix, 0x77, MIX_COUNT);
    g_CurGroup.output[ch].crossover = { 1, 0, 0, 2, 0, 0 };
    g_SysData.speaker_type[ch] = uint8_t(type);
    // Both helpers read the type from g_SysData.speaker_type[ch], so the type is stored first.
    SetTypeDefaultXover(ch);
    SetTypeDefaultMix(ch);
    const XoverData &x = g_CurGroup.output[ch].crossover;
    QCOMPARE(int(x.hpf_freq), hp);
    QCOMPARE(int(x.lpf_freq), lp);
    QCOMPARE(int(x.hpf_type), 2);
    QCOMPARE(int(x.hpf_slope), 1);
    QCOMPARE(int(x.lpf_type), 2);
    QCOMPARE(int(x.lpf_slope), 1);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(g_CurGroup.output[ch].mix), MIX_COUNT).toHex(), mix);
}

void TstDeviceImage::typesWithoutRows()
{
    // Defaults applied by InitDefaultData for the factory speaker types.
    QCOMPARE(int(g_CurGroup.output[0].crossover.hpf_freq), 70);
    // Outputs 0, 4 and 6 keep the factory-type defaults that init applied.
    QCOMPARE(int(g_CurGroup.output[4].crossover.lpf_freq), 55);
    QCOMPARE(int(g_CurGroup.output[6].crossover.hpf_freq), 3400);
    QCOMPARE(int(g_CurGroup.output[6].mix[15]), 50);

    OutputData &o = g_CurGroup.output[2];
    std::memset(o.mix, 9, MIX_COUNT);
    g_SysData.speaker_type[2] = 25;
    SetTypeDefaultXover(2);
    SetTypeDefaultMix(2);
    QCOMPARE(int(o.crossover.hpf_freq), 600);
    QCOMPARE(int(o.crossover.lpf_freq), 1900);
    // Type 25 still gets a crossover of 600 to 1900, but its mix is left as it was: 9.
    QCOMPARE(int(o.mix[0]), 9);   // no mixer row above 24

    const XoverData before = o.crossover;
    g_SysData.speaker_type[2] = 30;
    SetTypeDefaultXover(2);
    SetTypeDefaultMix(2);
    // Type 30 changes neither the crossover nor the mix.
    QVERIFY(std::memcmp(&before, &o.crossover, sizeof before) == 0);
    QCOMPARE(int(o.mix[3]), 9);

    // An output index outside the outputs, above or below, must return without writing. The test
    // passes if nothing crashes or corrupts memory.
    SetTypeDefaultXover(8);   // no output 8: nothing written anywhere
    SetTypeDefaultMix(-1);
}

// A type greys every type it conflicts with, and each of those greys it back:
// which output was given its type first does not matter.
void TstDeviceImage::typeConflictsAreMutual()
{
    // One row per type, 0 to 24. Row t begins with t itself, and every entry must be a valid type.
    QCOMPARE(g_TypeGroupTable.size(), 25);
    for (int t = 0; t < g_TypeGroupTable.size(); ++t) {
        const QVector<int> &row = g_TypeGroupTable.at(t);
        QCOMPARE(row.value(0, -1), t);
        for (int u : row) {
            QVERIFY2(u >= 0 && u < g_TypeGroupTable.size(), qPrintable(QStringLiteral("row %1 holds %2").arg(t).arg(u)));
            // Symmetry: if u is in row t, then t must be in row u.
            QVERIFY2(g_TypeGroupTable.at(u).contains(t),
                     qPrintable(QStringLiteral("type %1 greys %2, but %2 does not grey %1").arg(t).arg(u)));
        }
    }
}

void TstDeviceImage::curPresetOverlapsBlocks7And52()
{
    g_SysData.cur_preset = 4;
    // cur_preset lives at byte 28. That is byte 4 of block 7, which starts at 24 (24 + 4 = 28),
    // and byte 0 of block 52, which starts at 28.
    QCOMPARE(int(Bytes(&g_SysData)[28]), 4);
    QCOMPARE(int(SysBlock(g_SysData, SYS_ID_RESERVED7)[4]), 4);
    QCOMPARE(int(SysBlock(g_SysData, SYS_ID_CURPRESET)[0]), 4);
}

void TstDeviceImage::sysBlockOffsets()
{
    // An offset of -1 marks an id with no block in g_SysData, including the unknown id 200.
    const struct { int id; int off; } rows[] = {
        { SYS_ID_SOURCE, 0 }, { SYS_ID_MASTER, 8 }, { SYS_ID_SPKTYPE, 16 }, { SYS_ID_RESERVED7, 24 },
        { SYS_ID_CURPRESET, 28 }, { SYS_ID_BOOT, 36 }, { SYS_ID_NAME, -1 }, { SYS_ID_LAMP, -1 },
        { SYS_ID_VERSION, -1 }, { SYS_ID_UNLOCK, -1 }, { SYS_ID_FACTORY, -1 }, { 200, -1 },
    };
    for (const auto &r : rows) {
        QCOMPARE(SysBlockOffset(r.id), r.off);
        // SysBlock returns null exactly when SysBlockOffset is negative.
        QCOMPARE(SysBlock(g_SysData, r.id) == nullptr, r.off < 0);
    }
    // boot_source is byte 1 of the boot block, at offset 36 + 1 = 37.
    QCOMPARE(int(g_SysData.boot_source), int(SysBlock(g_SysData, SYS_ID_BOOT)[1]));
}

void TstDeviceImage::receivedNameKeeps13Bytes()
{
    uint8_t name[NAME_SIZE];
    // Guard bytes of 0x5A show which bytes the store touches.
    std::memset(name, 0x5A, sizeof name);
    const QByteArray payload("ABCDEFGHIJKLMNO");
    StoreDeviceName(name, reinterpret_cast<const uint8_t *>(payload.constData()), payload.size());
    // Of the 15 payload bytes only 13 are kept. Bytes 13 and 14 become zero, and byte 15 keeps
    // 0x5A, untouched.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(name), 16),
             QByteArray("ABCDEFGHIJKLM") + QByteArray(2, '\0') + QByteArray(1, 0x5A));
}

void TstDeviceImage::boundedStore()
{
    // 8 bytes of room plus 4 guard bytes of 0xCC. The 20-byte payload is clipped to 8, and 8 is
    // returned.
    uint8_t block[8 + 4];
    std::memset(block, 0xCC, sizeof block);
    const QByteArray payload(20, '\x11');
    QCOMPARE(StoreBounded(block, 8, reinterpret_cast<const uint8_t *>(payload.constData()), payload.size()), 8);
    QCOMPARE(int(block[7]), 0x11);
    QCOMPARE(int(block[8]), 0xCC);
    // A negative length returns 0 without reading the null source.
    QCOMPARE(StoreBounded(block, 8, nullptr, -5), 0);
}

void TstDeviceImage::flatness()
{
    QCOMPARE(IsEQNotFlat(3, 4), 0);
    QCOMPARE(IsEQNotFlat(0, 3), 0);
    g_CurGroup.output[3].bands[30].gain = 601;
    // A gain of 601 on band 30 of output 3 makes it not flat. Output 2 and the saved copy stay
    // flat.
    QCOMPARE(IsEQNotFlat(3, 4), 1);
    QCOMPARE(IsEQNotFlat(2, 4), 0);
    QCOMPARE(IsSavedEQNotFlat(3, 4), 0);
    g_CurGroup.music.bands[9].gain = 599;
    // Channel 7 reads the music group, where band 9 now holds 599. Channel 99 is out of range and
    // reports 0.
    QCOMPARE(IsEQNotFlat(7, 3), 1);
    QCOMPARE(IsEQNotFlat(99, 4), 0);
    g_EQSaveGroup.output[1].bands[0].gain = 480;
    QCOMPARE(IsSavedEQNotFlat(1, 4), 1);
}

void TstDeviceImage::speakerTypeResets()
{
    QCOMPARE(HasSpeakerType(), 1);
    std::memset(g_SysData.speaker_type, 0, OUTPUT_COUNT);
    g_SysData.block7_b0_3[2] = 9;
    g_SysData.cur_preset = 3;
    // With every output's type at 0, HasSpeakerType reports none.
    QCOMPARE(HasSpeakerType(), 0);
    ResetSpeakerTypes();
    QCOMPARE(HasSpeakerType(), 1);
    // The reset gives output 7 type 20 and clears block7_b0_3, but leaves cur_preset alone.
    QCOMPARE(int(g_SysData.speaker_type[7]), 20);
    QCOMPARE(int(g_SysData.block7_b0_3[2]), 0);
    QCOMPARE(int(g_SysData.cur_preset), 3);   // block 52 is not block 7's first half

    g_EQLinkGroup[3] = 1;
    g_DelayLinkGroup[5] = 2;
    g_EQLinkOn = 1;
    // Restores EQ groups to each output's own index and delay groups to 0. Only the true argument
    // also clears g_EQLinkOn.
    ResetLinkGroups();
    QCOMPARE(g_EQLinkGroup[3], 3);
    QCOMPARE(g_DelayLinkGroup[5], 0);
    QCOMPARE(g_EQLinkOn, 1);
    ResetLinkGroups(true);
    QCOMPARE(g_EQLinkOn, 0);
    g_EQLinkOn = 1;
    g_EQLinkGroup[0] = 4;
    // ResetEQLinkOn clears only the flag and keeps the groups.
    ResetEQLinkOn();
    QCOMPARE(g_EQLinkOn, 0);
    QCOMPARE(g_EQLinkGroup[0], 4);
}

// Helpers that read or write the shared image are called by screens while
// the communication thread scans and stores it: each must take the lock.
using SharedHelper = void (*)();
// Registers the function-pointer type so it can be a QTest column. Captureless lambdas convert to
// it.
Q_DECLARE_METATYPE(SharedHelper)

void TstDeviceImage::helpersWaitForSharedLock_data()
{
    QTest::addColumn<SharedHelper>("helper");
    QTest::newRow("InitDefaultData") << SharedHelper([] { InitDefaultData(); });
    QTest::newRow("SetTypeDefaultXover") << SharedHelper([] { SetTypeDefaultXover(0); });
    QTest::newRow("SetTypeDefaultMix") << SharedHelper([] { SetTypeDefaultMix(0); });
    QTest::newRow("ResetSpeakerTypes") << SharedHelper([] { ResetSpeakerTypes(); });
    QTest::newRow("IsEQNotFlat") << SharedHelper([] { IsEQNotFlat(0, 4); });
    QTest::newRow("HasSpeakerType") << SharedHelper([] { HasSpeakerType(); });
    QTest::newRow("DelayToUnit") << SharedHelper([] { DelayToUnit(0, DELAY_UNIT_MS); });
    QTest::newRow("CopyOutChannel") << SharedHelper([] { CopyOutChannel(0, 1); });
    QTest::newRow("FindLRPairs") << SharedHelper([] { FindLRPairs(); });
    QTest::newRow("HasLRPartners") << SharedHelper([] { HasLRPartners(); });
}

void TstDeviceImage::helpersWaitForSharedLock()
{
    QFETCH(SharedHelper, helper);
    std::mutex m;
    std::condition_variable cv;
    bool held = false;
    bool release = false;
    // Takes SharedStateLock first, then reports held under m. It keeps the shared lock until
    // release is set.
    std::thread other([&] {
        const SharedStateLock lock;
        std::unique_lock<std::mutex> lk(m);
        held = true;
        cv.notify_all();
        cv.wait(lk, [&] { return release; });
    });
    {
        std::unique_lock<std::mutex> lk(m);
        // The helper must not start before the lock is held, or it could pass without ever meeting
        // the lock.
        cv.wait(lk, [&] { return held; });
    }
    // The helper runs on its own thread, so this thread can time it out instead of blocking.
    auto call = std::async(std::launch::async, helper);
    // While the other thread holds the lock the helper must not get through.
    const bool ranUnlocked = call.wait_for(std::chrono::milliseconds(200)) == std::future_status::ready;
    {
        std::lock_guard<std::mutex> lk(m);
        // release is set under m so the waiting thread's predicate sees it. Without this the other
        // thread, and so the helper, would wait forever.
        release = true;
    }
    cv.notify_all();
    other.join();
    // get waits for the helper, which can only finish once the lock is free.
    call.get();
    // Checked only after the thread is joined. A failing QVERIFY returns early, and a
    // still-joinable std::thread would end the program when destroyed.
    QVERIFY(!ranUnlocked);
}

QTEST_APPLESS_MAIN(TstDeviceImage)
#include "tst_deviceimage.moc"
