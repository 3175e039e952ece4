/*
 * Checks the core conversions against fixed numbers: the Q and frequency tables, the graph pixel
 * mappings, the nearest-index searches, delay units against a loaded table, rounding and strict
 * number parsing, GBK buffers, the output channel copy and left/right pairing. init() restores the
 * default data before each test function, so one test's writes to g_CurGroup and g_SysData never
 * reach the next.
 */
#include "conversions.h"
#include "delaytable.h"
#include "deviceimage.h"

#include <QTextCodec>
#include <QtTest>
#include <cmath>
#include <cstring>
#include <type_traits>

class TstConversions : public QObject
{
    Q_OBJECT
private slots:
    void init() { InitDefaultData(); }

    void qTable();
    void freqTable();
    void graphCoordinates();
    void bandwidthAndGrid_data();
    void bandwidthAndGrid();
    void delayUnits_data();
    void delayUnits();
    void everyDelayAgainstTheTable();
    void roundingAndText();
    void gbkBuffers();
    void copyOutChannel();
    void lrPairs();
};

void TstConversions::qTable()
{
    const struct { int i; double q; } rows[] = {
        { 0, 28.852 }, { 1, 24.043 }, { 2, 20.608 }, { 52, 2.515 }, { 293, 0.408 }, { 294, 0.406 }, { 295, 0.404 },
    };
    for (const auto &r : rows)
        QCOMPARE(g_QTable[size_t(r.i)], r.q);
    // The Q table must fall strictly. BWIndexToQ clamps, so -4 reads entry 0 and 400 reads entry
    // 295.
    for (int i = 1; i < Q_TABLE_SIZE; ++i)
        QVERIFY(g_QTable[size_t(i)] < g_QTable[size_t(i - 1)]);
    QCOMPARE(BWIndexToQ(-4), g_QTable[0]);
    QCOMPARE(BWIndexToQ(400), g_QTable[295]);
}

void TstConversions::freqTable()
{
    const double first[] = { 19.7, 20.3, 20.9, 21.5, 22.1, 22.7, 23.4, 24.1, 24.8, 25.5 };
    for (int i = 0; i < 10; ++i)
        QCOMPARE(g_FreqTable[i], first[i]);
    // Every 24th entry is about an octave up from 19.7 Hz; entry 240 is 20000.
    const double every24[] = { 19.7, 39.4, 78.7, 158, 315, 630, 1260, 2520, 5000, 10079, 20000 };
    for (int k = 0; k < 11; ++k)
        QCOMPARE(g_FreqTable[24 * k], every24[k]);
    const double last[] = { 17959, 18486, 19027, 19585, 20000 };
    for (int i = 0; i < 5; ++i)
        QCOMPARE(g_FreqTable[236 + i], last[i]);
    QCOMPARE(g_FreqTable[32], 49.6);
    QCOMPARE(g_FreqTable[33], 51.1);
    QCOMPARE(g_FreqTable[136], 1000.0);
    for (int i = 1; i < FREQ_TABLE_SIZE; ++i) {
        QVERIFY2(g_FreqTable[i] > g_FreqTable[i - 1], qPrintable(QString::number(i)));
        const double ratio = g_FreqTable[i] / g_FreqTable[i - 1];
        // A 1/24-octave step is 2^(1/24), about 1.029. The bounds 1.015 to 1.045 leave room for
        // the three-digit rounding.
        QVERIFY2(ratio > 1.015 && ratio < 1.045, qPrintable(QString::number(i)));   // about 1/24 octave
    }
    // Three significant digits, whole hertz from 10 kHz: what a frequency
    // box shows when it steps along the grid.
    for (int i = 0; i < FREQ_TABLE_SIZE; ++i) {
        const double f = g_FreqTable[i];
        // 1260 has a log10 of about 3.1, giving a unit of 10 and 126 steps. 49.6 gets a unit of
        // 0.1 and 496 steps.
        const double unit = f >= 10000 ? 1 : std::pow(10.0, std::floor(std::log10(f)) - 2);
        const double steps = f / unit;
        QVERIFY2(std::abs(steps - std::round(steps)) < 1e-6, qPrintable(QStringLiteral("%1: %2").arg(i).arg(f)));
    }
    QCOMPARE(g_FreqList[0], 20);
    QCOMPARE(g_FreqList[FREQ_LIST_SIZE - 1], 20000);
}

void TstConversions::graphCoordinates()
{
    // The three points fit one raw step per 0.1 dB, starting from -60.
    QCOMPARE(GainRawToDB(0), -60.0);
    QCOMPARE(GainRawToDB(600), 0.0);
    QCOMPARE(GainRawToDB(720), 12.0);

    // The graph runs from +12 dB at the top to -12 at the bottom, so 0 dB sits at half the height:
    // 120 of 240.
    QCOMPARE(DBToPixelY(0, 240), 120);
    QCOMPARE(DBToPixelY(12, 240), 0);
    QCOMPARE(DBToPixelY(-12, 240), 240);
    // -6 dB is 18 of the 24 dB below the top: 252 × 18 / 24 = 189.
    QCOMPARE(DBToPixelY(-6, 252), 189);   // floating division: on the -6 dB grid line
    // The fractional forms are single precision.
    static_assert(std::is_same<decltype(DBToPixelYF(0, 0)), float>::value, "DBToPixelYF");
    static_assert(std::is_same<decltype(FreqToPixelXF(0, 0)), float>::value, "FreqToPixelXF");
    QCOMPARE(DBToPixelYF(-6, 252), 189.0f);
    QCOMPARE(DBToPixelYF(3, 250), float(250.0 / 24.0 * 9.0));
    // Three decades from 20 Hz to 20 kHz give 200 pixels each on 600. 1000 Hz lies log10(50)
    // decades in.
    QCOMPARE(FreqToPixelXF(1000, 600), float(std::log10(50.0) * 200.0));

    QCOMPARE(FreqToPixelX(20, 600), 0);
    QCOMPARE(FreqToPixelX(20000, 600), 600);
    QCOMPARE(FreqToPixelX(200, 601), 200);   // width div 3 is integer division
    // The float form also uses the integer decade width: 602 / 3 = 200, so two decades give 400,
    // not 401.3.
    QCOMPARE(FreqToPixelXF(2000, 602), 400.0f);

    // Pixels outside 0 to width clamp to 20000 and 20 Hz.
    QCOMPARE(PixelXToFreq(700, 600), 20000);
    QCOMPARE(PixelXToFreq(-300, 600), 20);
    QCOMPARE(PixelXToFreq(200, 600), 200);
    // With width 2, the decade width 2 / 3 is 0 in integers.
    QCOMPARE(PixelXToFreq(0, 2), 20);   // no decade width: no division by zero

    QCOMPARE(PixelYToDB(120, 240), 0);
    QCOMPARE(PixelYToDB(0, 240), 12);
    QCOMPARE(PixelYToDB(240, 240), -12);
    // 12 - 25 × 24 / 240 = 9.5.
    QCOMPARE(PixelYToDB(25, 240), 10);    // 9.5 rounds away from zero
    QCOMPARE(PixelYToDB(215, 240), -10);  // -9.5 rounds away from zero
    QCOMPARE(PixelYToDB(10, 0), 0);
}

void TstConversions::bandwidthAndGrid_data()
{
    QTest::addColumn<QString>("fn");
    QTest::addColumn<double>("arg");
    QTest::addColumn<int>("expected");
    // Above the first Q the index is 0; below every Q it is 295. 2.52 gives 52, the index of
    // 2.515.
    QTest::newRow("Q above first") << "q" << 30.0 << 0;
    QTest::newRow("Q first") << "q" << 28.852 << 0;
    QTest::newRow("Q default") << "q" << 2.515 << 52;
    QTest::newRow("Q between") << "q" << 2.52 << 52;
    QTest::newRow("Q below last") << "q" << 0.1 << 295;
    QTest::newRow("Q 294") << "q" << 0.406 << 294;
    QTest::newRow("f below grid") << "f" << 10.0 << 0;
    QTest::newRow("f first") << "f" << 19.7 << 0;
    // 20.5 is 0.2 from 20.3 (index 1) and 0.4 from 20.9, so it takes 1; 20.7 is nearer 20.9. 20.6
    // lies 0.3 from both and takes the upper, index 2.
    QTest::newRow("f nearer lower") << "f" << 20.5 << 1;
    QTest::newRow("f nearer upper") << "f" << 20.7 << 2;
    QTest::newRow("f tie takes upper") << "f" << 20.6 << 2;
    QTest::newRow("f 1 kHz") << "f" << 1000.0 << 136;
    QTest::newRow("f last") << "f" << 20000.0 << 240;
    QTest::newRow("f above grid") << "f" << 25000.0 << 240;
}

void TstConversions::bandwidthAndGrid()
{
    QFETCH(QString, fn);
    QFETCH(double, arg);
    QFETCH(int, expected);
    // The fn column picks the function, so both searches share one row list.
    QCOMPARE(fn == "q" ? QToBWIndex(arg) : FreqToTableIndex(arg), expected);
}

void TstConversions::delayUnits_data()
{
    QTest::addColumn<int>("raw");
    QTest::addColumn<int>("unit");
    QTest::addColumn<double>("expected");
    // 48 raw steps are 1 ms, shown to three decimals: 1 / 48 gives 0.021 and 959 / 48 gives
    // 19.979.
    QTest::newRow("ms 0") << 0 << 4 << 0.0;
    QTest::newRow("ms 1") << 1 << 4 << 0.021;
    QTest::newRow("ms 2") << 2 << 4 << 0.042;
    QTest::newRow("ms 48") << 48 << 4 << 1.0;
    QTest::newRow("ms 959") << 959 << 4 << 19.979;
    QTest::newRow("ms 960") << 960 << 4 << 20.0;
    // The cm and inch values are whole numbers. An unknown unit code gives 0.0.
    QTest::newRow("cm 48") << 48 << 5 << 35.0;
    QTest::newRow("cm 960") << 960 << 5 << 692.0;
    QTest::newRow("inch 48") << 48 << 6 << 14.0;
    QTest::newRow("inch 959") << 959 << 6 << 272.0;
    QTest::newRow("inch 960 gets the half") << 960 << 6 << 273.0;
    QTest::newRow("unknown unit") << 480 << 7 << 0.0;
}

void TstConversions::delayUnits()
{
    QFETCH(int, raw);
    QFETCH(int, unit);
    QFETCH(double, expected);
    // Output 5 holds the raw value, so the channel form and the raw form must agree. Channel index
    // 8 gives 0 in every unit.
    g_CurGroup.output[5].delay = uint16_t(raw);
    QCOMPARE(DelayToUnit(5, unit), expected);
    QCOMPARE(DelayRawToUnit(raw, unit), expected);
    QCOMPARE(DelayToUnit(8, unit), 0.0);
}

void TstConversions::everyDelayAgainstTheTable()
{
    // 961 rows. Each holds the shown text for the three units counted from DELAY_UNIT_MS, and the
    // raw value each text converts back to. The reverse conversion is compared with row.back, not
    // with row.raw.
    const QVector<DelayRow> table = LoadDelayTable();
    QCOMPARE(table.size(), 961);
    for (const DelayRow &row : table) {
        g_CurGroup.output[3].delay = uint16_t(row.raw);
        for (int u = 0; u < 3; ++u) {
            const int unit = DELAY_UNIT_MS + u;
            const double shown = row.text[u].toDouble();
            const QByteArray where = QByteArray::number(row.raw) + " in unit " + QByteArray::number(unit);
            QVERIFY2(DelayRawToUnit(row.raw, unit) == shown, where.constData());
            QVERIFY2(DelayToUnit(3, unit) == shown, where.constData());
            QVERIFY2(DelayUnitToRaw(shown, unit) == row.back[u], where.constData());
        }
    }
}

void TstConversions::roundingAndText()
{
    // A negative count rounds 2.46 to 2.0, as zero decimals would.
    QCOMPARE(RoundToDecimals(2.3449, 2), 2.34);
    QCOMPARE(RoundToDecimals(2.3456, 2), 2.35);
    QCOMPARE(RoundToDecimals(2.5, 0), 3.0);
    QCOMPARE(RoundToDecimals(2.46, -3), 2.0);
    QCOMPARE(RoundToDecimals(1e300, 2), RoundToDecimals(1e300, 2));   // no overflow trap

    // The whole text is one number, or it is none: no character is dropped
    // to make one, and a comma is the point.
    const struct {
        const char *text;
        bool number;
        double value;
    } texts[] = {
        { "-3.5", true, -3.5 },   { "0,5", true, 0.5 },    { "-1,25", true, -1.25 }, { "5.", true, 5 },
        { ".5", true, 0.5 },      { "-,5", true, -0.5 },   { "0", true, 0 },         { "-0.5", true, -0.5 },
        { "007", true, 7 },       { "-3.5dB", false, 0 },  { "1,250 Hz", false, 0 }, { "Q=2.515", false, 0 },
        { "1e3", false, 0 },      { "0x10", false, 0 },    { "-1e1", false, 0 },     { "2;5", false, 0 },
        { "3/4", false, 0 },      { "1,2.5", false, 0 },   { "1.2.3", false, 0 },    { "1-2", false, 0 },
        { "--1", false, 0 },      { "+5", false, 0 },      { " 5", false, 0 },       { "5 ", false, 0 },
        { "٣", false, 0 },        { "off", false, 0 },     { "关闭", false, 0 },     { "", false, 0 },
        { " ", false, 0 },        { "abc", false, 0 },     { "-", false, 0 },        { ".", false, 0 },
        { "-.", false, 0 },       { ",", false, 0 },
    };
    for (const auto &t : texts) {
        // ok starts as the opposite of the expected answer, so a parser that never writes it fails
        // every row.
        bool ok = !t.number;
        const double v = TextToDouble(QString::fromUtf8(t.text), &ok);
        QVERIFY2(ok == t.number && v == t.value, t.text);
    }
    // A null string with no flag pointer gives 0.0.
    QCOMPARE(TextToDouble(QString()), 0.0);

    QVERIFY(IsNaN(std::nan("")));
    QVERIFY(!IsNaN(1.0));
    QVERIFY(IsInf(-HUGE_VAL));
    QVERIFY(!IsInf(1e308));
    // The temporary folder stands as a folder that exists, and a made-up subfolder as one that
    // does not.
    QVERIFY(DirExists(QDir::tempPath()));
    QVERIFY(!DirExists(QDir::tempPath() + "/no-such-folder-vx9"));
}

void TstConversions::gbkBuffers()
{
    const QString guitar = QString::fromUtf8("木吉他");
    // Each of the three characters takes two bytes, six in all.
    QCOMPARE(QStringToGBK(guitar), QByteArray::fromHex("c4bebcaacbfb"));

    uint8_t buf[14];
    std::memset(buf, 0xEE, sizeof buf);
    // 13 text bytes leave room in the 14-byte buffer for the closing zero. 14 text bytes leave
    // none, so the call is refused and every 0xEE fill byte stays.
    QVERIFY(QStringToGBKBuf(buf, 14, QString::fromUtf8("木吉他ABCDEFG")));   // 13 bytes
    QCOMPARE(QByteArray(reinterpret_cast<char *>(buf), 14), QByteArray::fromHex("c4bebcaacbfb41424344454647") + QByteArray(1, 0));
    std::memset(buf, 0xEE, sizeof buf);
    QVERIFY(!QStringToGBKBuf(buf, 14, QString::fromUtf8("木吉他ABCDEFGH")));  // 14 bytes: refused
    QCOMPARE(QByteArray(reinterpret_cast<char *>(buf), 14), QByteArray(14, '\xEE'));

    // Reading stops at the first zero byte, and the spaces around the text are dropped.
    const uint8_t name[16] = { ' ', 0xc4, 0xbe, 'x', ' ', 0, 'z', 'z', 'z', 'z', 'z', 'z', 'z', 'z', 'z', 'z' };
    QCOMPARE(BufToQString(name, 16), QString::fromUtf8("木x"));
    const uint8_t full[4] = { 'a', 'b', 'c', 'd' };
    QCOMPARE(BufToQString(full, 4), QStringLiteral("abc"));   // last byte counts as NUL
    // A length of 0 gives a null string.
    QCOMPARE(BufToQString(full, 0), QString());

    QCOMPARE(TruncateToGBKLen(guitar, 6), guitar);
    // Four bytes hold two whole characters. Three bytes cut the second one after its first byte.
    // With "ab" in front, three bytes keep "ab" and half a character; with "a", they keep "a" and
    // a whole one.
    QCOMPARE(TruncateToGBKLen(guitar, 4), QString::fromUtf8("木吉"));
    // A character cut in half ends the text as the replacement character.
    const QString replaced = QString::fromUtf8("木") + QChar(QChar::ReplacementCharacter);
    QCOMPARE(TruncateToGBKLen(guitar, 3), replaced);
    QCOMPARE(TruncateToGBKLen(QStringLiteral("ab") + guitar, 3), QStringLiteral("ab") + QChar(QChar::ReplacementCharacter));
    QCOMPARE(TruncateToGBKLen(QStringLiteral("a") + guitar, 3), QStringLiteral("a") + QString::fromUtf8("木"));
    // The zero after three bytes ends the text in the middle of a character; the byte after it is
    // not read.
    const uint8_t cut[5] = { 0xc4, 0xbe, 0xbc, 0, 0xaa };
    QCOMPARE(BufToQString(cut, 5), replaced);
    const uint8_t cutByEnd[4] = { 'a', 'b', 0xc4, 0xbe };   // the last byte counts as NUL
    QCOMPARE(BufToQString(cutByEnd, 4), QStringLiteral("ab") + QChar(QChar::ReplacementCharacter));
}

void TstConversions::copyOutChannel()
{
    // From output 1 to output 6, the bands, mute, phase, gain and crossover are copied. The delay,
    // eq mode, mix row, phase type and carry36 keep output 6's values.
    OutputData &src = g_CurGroup.output[1];
    src.bands[7] = { 777, 650, 9, 1, 2 };
    src.mute = 0;
    src.phase = 1;
    src.gain = 321;
    src.delay = 500;
    src.eq_mode = 1;
    src.crossover = { 100, 1, 3, 5000, 0, 7 };
    src.mix[0] = 17;
    src.phase_type = 5;
    const OutputData before = g_CurGroup.output[6];
    CopyOutChannel(1, 6);
    const OutputData &dst = g_CurGroup.output[6];
    QVERIFY(std::memcmp(dst.bands, src.bands, sizeof dst.bands) == 0);
    QCOMPARE(int(dst.mute), 0);
    QCOMPARE(int(dst.phase), 1);
    QCOMPARE(int(dst.gain), 321);
    QVERIFY(std::memcmp(&dst.crossover, &src.crossover, sizeof(XoverData)) == 0);
    QCOMPARE(dst.delay, before.delay);
    QCOMPARE(dst.eq_mode, before.eq_mode);
    QVERIFY(std::memcmp(dst.mix, before.mix, MIX_COUNT) == 0);
    QCOMPARE(dst.phase_type, before.phase_type);
    QVERIFY(std::memcmp(dst.carry36, before.carry36, 8) == 0);
}

void TstConversions::lrPairs()
{
    // Channels 0 and 2 both pair with channel 1, so one right channel can serve two pairs.
    const uint8_t t1[8] = { 6, 12, 6, 0, 0, 0, 0, 0 };
    std::memcpy(g_SysData.speaker_type, t1, 8);
    QVERIFY(FindLRPairs());
    QCOMPARE(g_LRPair[0].left, 0);
    QCOMPARE(g_LRPair[0].right, 1);
    QCOMPARE(g_LRPair[1].left, 2);
    QCOMPARE(g_LRPair[1].right, 1);
    QCOMPARE(g_LRPair[2].used, 0);
    QVERIFY(HasLRPartners());

    // Right type first: the pair is turned so the left type leads.
    const uint8_t t2[8] = { 23, 0, 0, 22, 9, 0, 0, 3 };
    std::memcpy(g_SysData.speaker_type, t2, 8);
    QVERIFY(FindLRPairs());
    QCOMPARE(g_LRPair[0].left, 3);
    QCOMPARE(g_LRPair[0].right, 0);
    QCOMPARE(g_LRPair[1].left, 7);
    QCOMPARE(g_LRPair[1].right, 4);

    // More than four pairs: the fifth is dropped.
    const uint8_t t3[8] = { 6, 12, 6, 12, 6, 12, 6, 12 };
    std::memcpy(g_SysData.speaker_type, t3, 8);
    QVERIFY(FindLRPairs());
    // The pairs come in index order. Channel 4's pair with channel 5 would be the fifth and is
    // dropped.
    const int expected[4][2] = { { 0, 1 }, { 2, 1 }, { 2, 3 }, { 4, 3 } };
    for (int k = 0; k < 4; ++k) {
        QCOMPARE(g_LRPair[k].used, 1);
        QCOMPARE(g_LRPair[k].left, expected[k][0]);
        QCOMPARE(g_LRPair[k].right, expected[k][1]);
    }

    const uint8_t t4[8] = { 6, 15, 19, 24, 0, 0, 0, 0 };
    std::memcpy(g_SysData.speaker_type, t4, 8);
    // No type here has a partner, so both checks fail.
    QVERIFY(!FindLRPairs());
    QVERIFY(!HasLRPartners());

    const uint8_t t5[8] = { 0, 6, 0, 0, 0, 0, 6, 0 };   // the same type twice
    std::memcpy(g_SysData.speaker_type, t5, 8);
    // The two checks differ here: the same type twice forms no pair, yet HasLRPartners still
    // reports true.
    QVERIFY(!FindLRPairs());
    QVERIFY(HasLRPartners());

    std::memset(g_SysData.speaker_type, 0, 8);
    QVERIFY(!HasLRPartners());
}

// QTEST_APPLESS_MAIN runs the tests without an application object.
QTEST_APPLESS_MAIN(TstConversions)
#include "tst_conversions.moc"
