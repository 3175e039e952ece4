/*
 * Checks the byte-level framing of the link protocol in both directions. On the sending side,
 * BuildWriteFrame, BuildReadFrame and SetFrameHeader followed by BuildFrame produce frames made of
 * three 0x93 sync bytes, 0xEE, a ten-byte header, the payload, an XOR check byte and a tail byte.
 * BufDataProce then cuts a loaded frame into reports through LoadFrame and FillNextReport. On the
 * receiving side, ReadReport assembles incoming reports back into frames, checks them and passes
 * each to a handler. initTestCase must run first because its fill patterns are what payloadSources
 * uses to tell which record a payload was copied from.
 */
#include "bufdataproce.h"
#include "dataframe.h"
#include "testframe.h"
#include "deviceimage.h"

#include <QtTest>
#include <cstring>

namespace {

QByteArray bytesOf(const void *p, int n)
{
    return QByteArray(static_cast<const char *>(p), n);
}

QByteArray hex(const char *text)
{
    // Strips the spaces so the expected frames can be written as readable groups of hex bytes.
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Fills a record with a pattern of its own so that a payload names its source.
void fill(void *p, int n, int seed)
{
    // The byte at offset i is seed + 7·i, wrapping at 256. With seed 0x10 the record starts 10 17
    // 1E, while with seed 0x20 it starts 20 27 2E, so no two records share their leading bytes.
    auto *b = static_cast<uint8_t *>(p);
    for (int i = 0; i < n; ++i)
        b[i] = uint8_t(seed + i * 7);
}

// An answer frame as the device sends it, for the receive tests.
QByteArray answer(uint8_t reply, uint8_t slot, uint8_t group, uint8_t id, uint8_t dataId, const QByteArray &payload)
{
    return TestFrame(reply, slot, group, id, dataId, payload);
}

// Cuts a byte stream into the 64 data bytes of successive reports.
QList<QByteArray> reports(const QByteArray &stream)
{
    QList<QByteArray> out;
    // The last piece is padded with zeros to a full 64 bytes, matching how a report is sent. For
    // example, a 24-byte frame becomes one report of 24 frame bytes followed by 40 zeros.
    for (int i = 0; i < stream.size(); i += FRAME_REPORT_DATA)
        out << stream.mid(i, FRAME_REPORT_DATA).leftJustified(FRAME_REPORT_DATA, '\0');
    return out;
}

} // namespace

class TstDataFrame : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void workedExamples_data();
    void workedExamples();
    void payloadSources_data();
    void payloadSources();
    void nameWriteEndsInZero();
    void oversizedHeaderBuildsNothing();
    void firmwarePayload();

    void reportCutting_data();
    void reportCutting();

    void assembly_data();
    void assembly();
    void reportDataIsCleared();
    void withoutAHandlerEveryCheckedAnswerIsHandled();
};

void TstDataFrame::initTestCase()
{
    InitDefaultData();
    // The current group, the presets and both system copies each get a different seed. A row
    // naming the wrong source therefore fails instead of matching by chance.
    fill(&g_DevGroup, sizeof g_DevGroup, 0x10);
    fill(&g_CurGroup, sizeof g_CurGroup, 0x20);
    for (int p = 0; p < MCU_PRESET_COUNT; ++p)
        fill(&g_MCUPreset[p], sizeof(MachinePreset), 0x30 + p);
    fill(&g_SysSent, sizeof g_SysSent, 0x40);
    fill(&g_SysData, sizeof g_SysData, 0x50);
    // Output 2, band 5: 63 Hz, +2.0 dB, bandwidth index 52.
    g_DevGroup.output[2].bands[5] = { 63, 620, 52, 0, 0 };
}

void TstDataFrame::workedExamples_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("expected");
    // The header bytes read A1 (write), 01 (device address), 00 (slot), 04 (group), 02 (id), 05
    // (data id), 00 00, then 08 00, a length of 8. They are followed by the eight payload bytes,
    // the check byte CE and the tail AA.
    QTest::newRow("band-5 write of output 2") << BuildWriteFrame(GROUP_OUTPUT, 2, 5, 0, false)
        << hex("93 93 93 EE A1 01 00 04 02 05 00 00 08 00 3F 00 6C 02 34 00 00 00 CE AA");
    QTest::newRow("version read") << BuildReadFrame(GROUP_SYS, SYS_ID_VERSION, 0, 0)
        << hex("93 93 93 EE A2 01 00 09 04 00 00 00 08 00 00 00 00 00 00 00 00 00 A6 AA");
    // A read never carries image bytes, whatever the header selects.
    QTest::newRow("whole read of output 3")
        << BuildReadFrame(GROUP_OUTPUT, 3, DATA_ID_WHOLE, 0)
        << hex("93 93 93 EE A2 01 00 04 03 77 00 00 08 00 00 00 00 00 00 00 00 00 DB AA");
}

void TstDataFrame::workedExamples()
{
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, expected);
    QCOMPARE(frame.toHex(' '), expected.toHex(' '));
}

void TstDataFrame::payloadSources_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("dataId");
    QTest::addColumn<int>("slot");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<QByteArray>("payload");

    const OutputData &dev3 = g_DevGroup.output[3];
    const OutputData &preset2ch3 = g_MCUPreset[1].output[3];
    // Slot 0 reads from g_DevGroup, and slot s from g_MCUPreset[s-1]. Data id 31 maps to the mute
    // field and 36 to carry36, eight bytes each.
    QTest::newRow("output item from the shadow") << 4 << 3 << 31 << 0 << false << bytesOf(&dev3.mute, 8);
    QTest::newRow("output band 30") << 4 << 3 << 30 << 0 << false << bytesOf(&dev3.bands[30], 8);
    QTest::newRow("output carried item 36") << 4 << 3 << 36 << 0 << false << bytesOf(dev3.carry36, 8);
    QTest::newRow("whole output record") << 4 << 3 << 0 << 0 << true << bytesOf(&dev3, 296);
    QTest::newRow("machine preset output, whole") << 4 << 3 << 0 << 2 << true << bytesOf(&preset2ch3, 296);
    // A non-whole write from a preset slot takes the first eight bytes of the record, whatever the
    // data id says.
    QTest::newRow("machine preset output, 8 bytes") << 4 << 3 << 31 << 2 << false << bytesOf(&preset2ch3, 8);
    // Data ids, channels and slots past the stored records give zero bytes of the normal length
    // instead of no frame.
    QTest::newRow("output data id past the record") << 4 << 3 << 0x77 << 0 << false << QByteArray(8, '\0');
    QTest::newRow("output channel 8") << 4 << 8 << 0 << 0 << true << QByteArray(296, '\0');
    QTest::newRow("slot 7") << 4 << 3 << 0 << 7 << true << QByteArray(296, '\0');
    QTest::newRow("input item 11") << 3 << 0 << 11 << 0 << false << bytesOf(&g_DevGroup.music.crossover, 8);
    QTest::newRow("input item 13") << 3 << 0 << 13 << 0 << false << bytesOf(g_DevGroup.music.carry13, 8);
    QTest::newRow("whole input record") << 3 << 0 << 0 << 0 << true << bytesOf(&g_DevGroup.music, 112);
    QTest::newRow("machine preset input") << 3 << 0 << 5 << 4 << false << bytesOf(&g_MCUPreset[3].music, 8);
    // System blocks come from g_SysSent, not g_SysData. The two were filled with different seeds,
    // so using the wrong copy would show up here.
    QTest::newRow("system block 5 from the last-sent copy") << 9 << 5 << 0 << 0 << false << bytesOf(SysBlock(g_SysSent, 5), 8);
    QTest::newRow("system block 7") << 9 << 7 << 0 << 0 << false << bytesOf(SysBlock(g_SysSent, 7), 8);
    QTest::newRow("system block 52, any slot") << 9 << 52 << 0 << 3 << false << bytesOf(SysBlock(g_SysSent, 52), 8);
    QTest::newRow("system block 8") << 9 << 8 << 0 << 0 << false << bytesOf(SysBlock(g_SysSent, 8), 8);
    // A name payload is sixteen bytes: fifteen name bytes and a forced terminating zero.
    QTest::newRow("current name") << 9 << 0 << 0 << 0 << false
        << bytesOf(g_CurGroup.group_name, 15) + QByteArray(1, '\0');
    QTest::newRow("machine preset name") << 9 << 0 << 0 << 6 << false
        << bytesOf(g_MCUPreset[5].group_name, 15) + QByteArray(1, '\0');
    QTest::newRow("unlock") << 9 << 28 << 0 << 0 << false << QByteArray(8, '\0');
    QTest::newRow("factory reset") << 9 << 96 << 0 << 0 << false << QByteArray(8, '\0');
    QTest::newRow("meters") << 9 << 3 << 0 << 0 << false << QByteArray(8, '\0');
    QTest::newRow("group 10") << 10 << 0 << 0 << 0 << false << QByteArray(16, '\0');
    // A group with no source gets eight zero bytes even when whole is set.
    QTest::newRow("other group") << 5 << 0 << 0 << 0 << true << QByteArray(8, '\0');
}

void TstDataFrame::payloadSources()
{
    QFETCH(int, group);
    QFETCH(int, id);
    QFETCH(int, dataId);
    QFETCH(int, slot);
    QFETCH(bool, whole);
    QFETCH(QByteArray, payload);

    const QByteArray frame = BuildWriteFrame(uint8_t(group), uint8_t(id), uint8_t(dataId), uint8_t(slot), whole);
    const int n = payload.size();
    // The layout asserted here adds 16 bytes to the payload: 4 sync bytes, 10 header bytes, the
    // check byte and the tail.
    QCOMPARE(frame.size(), n + FRAME_OVERHEAD);
    QCOMPARE(frame.left(4), hex("939393EE"));
    QByteArray header;
    // The header is the kind, g_DevAddr, slot, group, id, data id, two zero bytes and the payload
    // length, low byte first.
    for (const int b : { int(FRAME_WRITE), int(g_DevAddr), slot, group, id, dataId, 0, 0, n & 0xFF, n >> 8 })
        header += char(b);
    QCOMPARE(frame.mid(4, 10).toHex(), header.toHex());
    QCOMPARE(frame.mid(14, n).toHex(), payload.toHex());
    uint8_t x = 0;
    // The check byte is the XOR of every byte from the header's first byte through the payload's
    // last byte. The sync bytes and the tail are excluded.
    for (int i = 4; i < 14 + n; ++i)
        x ^= uint8_t(frame[i]);
    QCOMPARE(uint8_t(frame[14 + n]), x);
    QCOMPARE(uint8_t(frame[15 + n]), FRAME_TAIL);
}

void TstDataFrame::nameWriteEndsInZero()
{
    const QByteArray saved = bytesOf(g_CurGroup.group_name, NAME_SIZE);
    // The name is filled with 0xFF to prove the sixteenth byte is written as zero rather than
    // copied from the name. The name is restored before any comparison can fail, so later tests
    // still see the pattern set in initTestCase.
    std::memset(g_CurGroup.group_name, 0xFF, NAME_SIZE);
    const QByteArray frame = BuildWriteFrame(GROUP_SYS, SYS_ID_NAME, 0, 0, false);
    std::memcpy(g_CurGroup.group_name, saved.constData(), NAME_SIZE);
    QCOMPARE(frame.size(), 32);
    QCOMPARE(frame.mid(14, 16), QByteArray(15, '\xFF') + QByteArray(1, '\0'));
}

void TstDataFrame::oversizedHeaderBuildsNothing()
{
    // The send state holds 416 bytes: a payload of 400.
    SetFrameHeader(FRAME_WRITE, 0, GROUP_OUTPUT, 0, 0, 401);
    // A length of 401 plus the 16 framing bytes would exceed the 416-byte state. BuildFrame then
    // returns an empty array instead of a truncated frame.
    QVERIFY(BuildFrame().isEmpty());
    SetFrameHeader(FRAME_WRITE, 0, GROUP_OUTPUT, 0, 0, 400);
    QCOMPARE(BuildFrame().size(), 416);
}

void TstDataFrame::firmwarePayload()
{
    // A payload shorter than the header's length is zero-padded, a longer one cut.
    SetFrameHeader(FRAME_WRITE, 0, GROUP_SYS, '2', 0, 48);
    // The header length is 48, so only 48 of the 50 bytes go out, and the frame is 48 + 16 = 64
    // bytes.
    const QByteArray frame = BuildFrame(QByteArray(50, '\x5A'));
    QCOMPARE(frame.size(), 64);
    QCOMPARE(frame.mid(14, 48), QByteArray(48, '\x5A'));
    SetFrameHeader(FRAME_WRITE, 0, GROUP_SYS, '3', 0, 1);
    // A declared length of 1 with no data sends one zero byte. The check byte is traced as
    // A1^01^00^09^33^00^00^01^00^00 = 9B, where '3' is 0x33.
    QCOMPARE(BuildFrame(QByteArray()).toHex(), hex("939393EE A1 01 00 09 33 00 00 00 01 00 00 9B AA").toHex());
}

void TstDataFrame::reportCutting_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("reports");
    QTest::newRow("single item write") << 24 << 1;
    QTest::newRow("exactly one report") << 64 << 1;
    QTest::newRow("one byte more") << 65 << 2;
    // A whole output frame is 296 + 16 = 312 bytes, which needs five 64-byte reports, the last one
    // partly zero. The 416-byte maximum needs seven.
    QTest::newRow("whole output record") << 312 << 5;
    QTest::newRow("largest frame") << 416 << 7;
}

void TstDataFrame::reportCutting()
{
    QFETCH(int, length);
    QFETCH(int, reports);
    QByteArray frame(length, '\0');
    // Multiplying by 13 gives every position a distinct value within a report, so a reordered or
    // repeated piece would not compare equal.
    for (int i = 0; i < length; ++i)
        frame[i] = char(i * 13 + 1);

    BufDataProce proc;
    QVERIFY(proc.LoadFrame(frame));
    uint8_t report[FRAME_REPORT_SIZE];
    QByteArray sent;
    int count = 0;
    while (proc.FillNextReport(report)) {
        // The first byte of each report is the report number and stays zero. The frame fills the
        // 64 bytes after it.
        QCOMPARE(report[0], uint8_t(0));
        sent += bytesOf(report + 1, FRAME_REPORT_DATA);
        ++count;
        QVERIFY(count <= reports);
    }
    QCOMPARE(count, reports);
    QCOMPARE(sent.left(length), frame);
    QCOMPARE(sent.mid(length), QByteArray(sent.size() - length, '\0'));
    QVERIFY(!proc.FillNextReport(report));

    // Loading again starts from the first byte; a frame too long is refused
    // and leaves nothing to send.
    QVERIFY(proc.LoadFrame(frame));
    QVERIFY(proc.FillNextReport(report));
    QCOMPARE(bytesOf(report + 1, std::min(length, FRAME_REPORT_DATA)), frame.left(FRAME_REPORT_DATA));
    // 417 bytes is one more than the send state holds. The refusal also discards the frame loaded
    // before it, so FillNextReport has nothing left to give.
    QVERIFY(!proc.LoadFrame(QByteArray(417, '\x11')));
    QVERIFY(!proc.FillNextReport(report));
}

void TstDataFrame::assembly_data()
{
    QTest::addColumn<QList<QByteArray>>("input");     // the data bytes of each report
    QTest::addColumn<QStringList>("handled");         // per handled answer: header and payload

    const QByteArray block2 = hex("93 93 93 EE 53 01 00 09 02 00 00 00 08 00 01 00 3C 3C 3C 3C 3C 3C 50 AA");
    const QByteArray ack = answer('Q', 0, GROUP_OUTPUT, 1, 31, QByteArray(8, '\0'));
    const QString block2Seen = "S 0 9 2 0 8 01003c3c3c3c3c3c";
    const QString ackSeen = "Q 0 4 1 31 8 0000000000000000";

    QTest::newRow("system block 2 answer") << reports(block2) << QStringList{ block2Seen };
    QTest::newRow("after noise") << reports(hex("00 93 EE 12") + block2) << QStringList{ block2Seen };
    // The test expects exactly three 0x93 bytes before 0xEE. A fourth 0x93 means the sync is not
    // recognised, and this stream yields nothing.
    QTest::newRow("four sync bytes start no frame") << reports(hex("93") + block2) << QStringList{};
    // Any byte other than 0x93 or the expected 0xEE restarts the count. Here 00 breaks the run, so
    // the 93 EE after it cannot start a frame.
    QTest::newRow("a gap resets the sync count") << reports(hex("93 93 00 93 EE") + block2.mid(4)) << QStringList{};

    QByteArray split = QByteArray(62, '\x01') + hex("93 93");
    split += QByteArray(hex("93") + block2.mid(3)).leftJustified(64, '\0');
    // The count of sync bytes carries over from one report to the next. Two 0x93 bytes at the end
    // of one report and one at the start of the next still make a frame.
    QTest::newRow("sync split across two reports") << reports(split) << QStringList{ block2Seen };
    QTest::newRow("four sync bytes across two reports")
        << QList<QByteArray>{ QByteArray(63, '\0') + hex("93") } + reports(block2) << QStringList{};

    QByteArray badTail = block2;
    badTail[badTail.size() - 1] = char(0xAB);
    QTest::newRow("bad tail dropped, next frame taken") << reports(badTail) + reports(ack) << QStringList{ ackSeen };
    QByteArray badXor = block2;
    badXor[badXor.size() - 2] = char(0x51);
    QTest::newRow("bad XOR dropped, next frame taken") << reports(badXor) + reports(ack) << QStringList{ ackSeen };
    // Both frames sit in the same 64-byte report. Only the first is handled, and the rest of that
    // report is dropped rather than scanned for another frame.
    QTest::newRow("bytes after a frame are discarded") << reports(ack + block2) << QStringList{ ackSeen };

    QByteArray record(296, '\0');
    for (int i = 0; i < record.size(); ++i)
        record[i] = char(i % 251);
    const QByteArray whole = answer('S', 0, GROUP_OUTPUT, 7, DATA_ID_WHOLE, record);
    // Counting from 0xEE, a frame is 1 + 10 + 296 + 2 = 309 bytes.
    QCOMPARE(whole.size() - 3, 309);
    QTest::newRow("whole output record")
        << reports(whole) << QStringList{ "S 0 4 7 119 296 " + QString::fromLatin1(record.toHex()) };

    // The largest frame that fits from 0xEE is exactly the buffer.
    const QByteArray largest = answer('S', 2, GROUP_SYS, 3, 0, QByteArray(387, '\x07'));
    QTest::newRow("declared length fills the buffer")
        << reports(largest)
        << QStringList{ "S 2 9 3 0 387 " + QString::fromLatin1(QByteArray(387, '\x07').toHex()) };
    QByteArray tooLong = answer('S', 0, GROUP_SYS, 3, 0, QByteArray(8, '\0'));
    tooLong[12] = char(0x84);   // 388: one byte past the buffer
    tooLong[13] = char(0x01);
    // A declared length that cannot fit in the buffer abandons the frame at its header. The next
    // frame in the following reports is then still found.
    QTest::newRow("declared length past the buffer") << reports(tooLong) + reports(block2) << QStringList{ block2Seen };
    QByteArray huge = answer('S', 0, GROUP_SYS, 3, 0, QByteArray(8, '\0'));
    huge[12] = char(0xFF);
    huge[13] = char(0xFF);
    QTest::newRow("declared length 65535") << reports(huge) + reports(ack) << QStringList{ ackSeen };

    // A reject is checked and passed on, but not handled; the next answer is.
    QTest::newRow("reject then acknowledgement")
        << reports(answer('R', 0, GROUP_OUTPUT, 1, 31, QByteArray(8, '\0'))) + reports(ack)
        << QStringList{ "R 0 4 1 31 8 0000000000000000 (not handled)", ackSeen };
    QTest::newRow("empty payload") << reports(answer('Q', 0, GROUP_SYS, 0, 0, {})) << QStringList{ "Q 0 9 0 0 0 " };
}

void TstDataFrame::assembly()
{
    QFETCH(QList<QByteArray>, input);
    QFETCH(QStringList, handled);

    BufDataProce proc;
    QStringList seen;
    // The handler's return value decides whether ReadReport reports the frame as handled. A reject
    // is passed to the handler, but the handler returns false for it.
    proc.SetFrameHandler([&](const RxHeader &h, const uint8_t *payload, int length) {
        const bool isHandled = h.reply != REPLY_REJECT;
        // The handler is expected to receive g_RxHeader itself rather than a copy, so its address
        // is compared.
        if (&h != &g_RxHeader)
            seen << QStringLiteral("handler given a copy of the header");
        seen << QStringLiteral("%1 %2 %3 %4 %5 %6 %7%8")
                    .arg(QChar(h.reply)).arg(h.slot).arg(h.group).arg(h.id).arg(h.dataId).arg(h.length)
                    .arg(QString::fromLatin1(bytesOf(payload, length).toHex()))
                    .arg(isHandled ? QString() : QStringLiteral(" (not handled)"));
        return isHandled;
    });
    int handledCount = 0;
    for (const QByteArray &data : input) {
        QCOMPARE(data.size(), FRAME_REPORT_DATA);
        uint8_t report[FRAME_REPORT_SIZE] = {};
        std::memcpy(report + 1, data.constData(), FRAME_REPORT_DATA);
        if (proc.ReadReport(report))
            ++handledCount;
        // Whatever the declared length, no input may grow the assembled bytes past RX_BUFFER_SIZE.
        QVERIFY(proc.AssembledBytes() <= RX_BUFFER_SIZE);
    }
    QCOMPARE(seen, handled);
    QCOMPARE(handledCount, handled.size() - handled.filter(QStringLiteral("(not handled)")).size());
}

void TstDataFrame::reportDataIsCleared()
{
    BufDataProce proc;
    uint8_t report[FRAME_REPORT_SIZE];
    std::memset(report, 0x93, sizeof report);
    QVERIFY(!proc.ReadReport(report));
    // ReadReport zeroes the 64 data bytes after reading them but leaves the report-number byte
    // untouched.
    QCOMPARE(report[0], uint8_t(0x93));
    QCOMPARE(bytesOf(report + 1, FRAME_REPORT_DATA), QByteArray(FRAME_REPORT_DATA, '\0'));
}

void TstDataFrame::withoutAHandlerEveryCheckedAnswerIsHandled()
{
    BufDataProce proc;
    QByteArray bad = answer('Q', 0, GROUP_SYS, 0, 0, QByteArray("ab"));
    // Flipping one bit of the check byte makes the XOR mismatch, so ReadReport must return false.
    bad[bad.size() - 2] = char(bad[bad.size() - 2] ^ 0x01);   // the check byte
    const QList<QPair<QByteArray, bool>> cases {
        { answer('Q', 0, GROUP_SYS, 0, 0, QByteArray("ab")), true },
        { bad, false },
        { answer('R', 0, GROUP_SYS, 0, 0, {}), true },   // a reject too
    };
    for (const auto &c : cases) {
        const QList<QByteArray> input = reports(c.first);
        QCOMPARE(input.size(), 1);
        uint8_t report[FRAME_REPORT_SIZE] = {};
        std::memcpy(report + 1, input.first().constData(), FRAME_REPORT_DATA);
        QCOMPARE(proc.ReadReport(report), c.second);
        // Every outcome empties the assembly, whether a frame was handled or rejected by its
        // check. Each case therefore starts from a fresh state, and one bad frame cannot spoil the
        // next.
        QCOMPARE(proc.AssembledBytes(), 0);   // the next answer starts afresh
    }
}

QTEST_GUILESS_MAIN(TstDataFrame)
#include "tst_dataframe.moc"
