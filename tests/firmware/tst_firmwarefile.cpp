// The firmware file parser over files the test builds: each image
// combination in both layouts, the tag families, the step total, and the
// files it refuses.

#include "firmwarefile.h"
#include "firmwarefiles.h"

#include <QtTest>

using namespace FwFiles;
using R = FirmwareFile::Result;
// Registering the result enum as a metatype lets refuse_data() hold it in a QTest column and
// QFETCH read it back.
Q_DECLARE_METATYPE(FirmwareFile::Result)

class TstFirmwareFile : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs each slot once per row that its _data() partner adds, fetching the row's columns
    // by name.
    void parse_data();
    void parse();
    void refuse_data();
    void refuse();
    void panelTagSearch_data();
    void panelTagSearch();
    void fixedTagsOutsideTheFile();
};

namespace {
// A null QByteArray marks a section the parser must not report: parse() checks isNull(), not
// isEmpty(), so an expected image that is empty but present would still count as a section.
QByteArray none() { return QByteArray(); }
}

void TstFirmwareFile::parse_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("familyIn");
    QTest::addColumn<QByteArray>("dsp");     // null: no section
    QTest::addColumn<QByteArray>("mcu");
    QTest::addColumn<QByteArray>("panel");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("familyOut");
    QTest::addColumn<int>("mcuUpState");

    const int W = FirmwareFile::FamilyW, D = FirmwareFile::FamilyD;
    // The step total the parser must give a long file. Worked on the default Long file of 266656
    // bytes: t = 266651, t - 0x3FFFF = 4508, 4508 / 48 = 93, 93 + 5957 = 6050, plus 9 for the
    // panel = 6059.
    auto longSteps = [](int size, bool dsp, bool panel) {
        const int t = size - 5;
        return (dsp ? (t - 0x3FFFF) / 48 + 5957 : t / 48) + (panel ? 9 : 6);
    };
    // The short layout counts the whole file in 48-byte units: the ten-byte "WMCU and six bytes"
    // file gives 10 / 48 = 0, plus 6 without a panel, the literal 6 in its row.
    auto shortSteps = [](int size, bool panel) { return size / 48 + (panel ? 9 : 6); };

    {
        Long l;
        const QByteArray f = l.Build();
        QTest::newRow("long: DSP, MCU, panel") << f << W << l.dsp << l.mcu << l.panel
                                                << longSteps(f.size(), true, true) << W << 1;
    }
    {
        Long l;
        l.dspTag = "DDSP"; l.mcuTag = "DMCU"; l.panelTag = "DPAN";
        const QByteArray f = l.Build();
        // The family goes in as W and comes out D, so the panel tag's family replaces the one the
        // caller held.
        QTest::newRow("long, family D taken from the panel tag") << f << W << l.dsp << l.mcu << l.panel
                                                                 << longSteps(f.size(), true, true) << D << 1;
    }
    {
        Long l;
        l.dspTag = "DDSP"; l.mcuTag = "DMCU";
        const QByteArray f = l.Build();
        // With the held family D and a W panel tag, only the panel is taken; the D-tagged DSP and
        // MCU sections are dropped and the family turns to W.
        QTest::newRow("long, D tags with WPAN: panel only") << f << D << none() << none() << l.panel
                                                             << longSteps(f.size(), false, true) << W << 0;
    }
    {
        Long l;
        l.panelTag.clear();
        const QByteArray f = l.Build();
        QTest::newRow("long: DSP, MCU, family of a new dialog") << f << W << l.dsp << l.mcu << none()
                                                                 << longSteps(f.size(), true, false) << W << 1;
        l.dspTag = "DDSP"; l.mcuTag = "DMCU";
        const QByteArray d = l.Build();
        QTest::newRow("long without panel tag, family D held") << d << D << l.dsp << l.mcu << none()
                                                               << longSteps(d.size(), true, false) << D << 1;
        QTest::newRow("long D tags, family W held: nothing known") << d << W << none() << none() << none()
                                                                   << -1 << W << 0;
    }
    {
        Long l;
        l.mcuTag.clear();
        l.panelTag.clear();
        l.mcu = Pattern(4, 7);
        const QByteArray f = l.Build();
        // An empty MCU tag puts filler at 0x40000, so the four-byte MCU image is just trailing
        // bytes: 0x40000 + 4 + 4 + 4 bytes in all.
        QCOMPARE(f.size(), 0x40004 + 4 + 4);
        QTest::newRow("long: DSP only") << f << W << l.dsp << none() << none()
                                        << longSteps(f.size(), true, false) << W << 1;
    }
    {
        Long l;
        l.dspTag.clear();
        const QByteArray f = l.Build();
        // Without a DSP tag, longSteps() counts t over the whole file rather than from 0x3FFFF.
        QTest::newRow("long: MCU and panel, base from the whole file") << f << W << none() << l.mcu << l.panel
                                                                       << longSteps(f.size(), false, true) << W << 0;
        l.panelTag.clear();
        const QByteArray m = l.Build();
        QTest::newRow("long: MCU only") << m << W << none() << l.mcu << none()
                                        << longSteps(m.size(), false, false) << W << 0;
    }
    {
        Long l;
        l.mcuTag.clear();
        const QByteArray f = l.Build();
        QTest::newRow("long: DSP and panel") << f << W << l.dsp << none() << l.panel
                                             << longSteps(f.size(), true, true) << W << 1;
    }
    {
        // On a chunk boundary the total is one step for each command the
        // transfer sends; a byte short of it, one step fewer.
        const Long l = OnChunkBoundary();
        const QByteArray f = l.Build();
        // Worked: the panel holds 964 bytes and the MCU 1476, so the file is 264596 bytes; 264596
        // - 5 - 262143 = 2448 = 51 × 48, and 51 + 5957 + 9 = 6017 = CommandsOf(). One byte fewer
        // gives 2447 / 48 = 50, hence 6016.
        QCOMPARE((f.size() - 5 - kDspEnd) % 48, 0);
        QTest::newRow("long on a chunk boundary: a step per command") << f << W << l.dsp << l.mcu << l.panel
                                                                      << CommandsOf(l) << W << 1;
        const Long s = OnChunkBoundary(1);
        QTest::newRow("long a byte short of a chunk boundary: a step fewer") << s.Build() << W << s.dsp << s.mcu
                                                                             << s.panel << CommandsOf(s) - 1 << W << 1;
    }
    {
        // 262148 bytes: the smallest long file.
        QByteArray f = "WDSP" + Pattern(0x40000, 8);
        // 0x40004 bytes, and a long file needs at least that many; the DSP image still stops at
        // 0x3FFFF, leaving a four-byte tail.
        QCOMPARE(f.size(), 262148);
        QTest::newRow("262148 bytes is long") << f << W << f.mid(4, kDspImageSize) << none() << none()
                                              << longSteps(f.size(), true, false) << W << 1;
    }
    {
        Short s;
        const QByteArray f = s.Build();
        QTest::newRow("short: MCU and panel") << f << W << none() << s.mcu << s.panel
                                              << shortSteps(f.size(), true) << W << 1;
        s.mcuTag = "DMCU"; s.panelTag = "DPAN";
        const QByteArray d = s.Build();
        QTest::newRow("short, family D") << d << W << none() << s.mcu << s.panel << shortSteps(d.size(), true) << D << 1;
        s.panelTag = "WPAN";
        const QByteArray x = s.Build();
        QTest::newRow("short, DMCU with WPAN: panel only") << x << D << none() << none() << s.panel
                                                           << shortSteps(x.size(), true) << W << 0;
    }
    {
        Short s;
        s.panelTag.clear();
        s.mcu = Pattern(6, 6);
        const QByteArray f = s.Build();
        QTest::newRow("short: WMCU and six bytes") << f << W << none() << s.mcu << none() << 6 << W << 0;
        // One byte below the long minimum, so WMCU at 0 makes the rest of the file the MCU image;
        // the zero bytes hold no 'P', so no panel tag turns up.
        QByteArray e(262147, '\0');
        e.replace(0, 4, "WMCU");
        e.replace(4, 0x1000, Pattern(0x1000, 3));
        QTest::newRow("262147 bytes is short") << e << W << none() << e.mid(4) << none()
                                               << shortSteps(e.size(), false) << W << 0;
    }
    {
        const QByteArray f = "WPAN" + Pattern(100, 2);
        QTest::newRow("short beginning with WPAN: panel only") << f << W << none() << none() << f.mid(4)
                                                               << shortSteps(f.size(), true) << W << 0;
    }
    {
        // A W byte right before the tag belongs to the MCU image.
        Short s;
        // The image ends in "W", so the file holds "WWPAN"; the panel tag must be found one byte
        // later, as panelTagSearch's "WWPAN" row also checks.
        s.mcu = Pattern(50, 1) + "W";
        const QByteArray f = s.Build();
        QTest::newRow("W byte before WPAN") << f << W << none() << s.mcu << s.panel << shortSteps(f.size(), true) << W << 1;
        s.mcuTag = "DMCU"; s.panelTag = "DPAN"; s.mcu = Pattern(50, 1) + "D";
        const QByteArray d = s.Build();
        QTest::newRow("D byte before DPAN") << d << W << none() << s.mcu << s.panel << shortSteps(d.size(), true) << D << 1;
    }
    {
        Short s;
        s.panel = Pattern(4, 1);
        const QByteArray f = s.Build();
        QTest::newRow("panel image of 4 bytes, just a start block") << f << W << none() << s.mcu << s.panel
                                                                    << shortSteps(f.size(), true) << W << 1;
    }
    {
        // A file of exactly MaxFileSize is accepted; the row at the end of refuse_data() adds one
        // byte and gets TooLarge.
        QByteArray f = "WDSP" + Pattern(int(FirmwareFile::MaxFileSize) - 4, 4);
        QTest::newRow("at the size cap") << f << W << f.mid(4, kDspImageSize) << none() << none()
                                         << longSteps(f.size(), true, false) << W << 1;
    }
}

void TstFirmwareFile::parse()
{
    QFETCH(QByteArray, file);
    QFETCH(int, familyIn);
    QFETCH(QByteArray, dsp);
    QFETCH(QByteArray, mcu);
    QFETCH(QByteArray, panel);
    QFETCH(int, steps);
    QFETCH(int, familyOut);
    QFETCH(int, mcuUpState);

    // Parse() reads and rewrites the family through the pointer, so a copy is passed and then
    // checked against familyOut.
    int family = familyIn;
    FirmwareImages out;
    const R result = FirmwareFile::Parse(file, &family, &out);
    QCOMPARE(family, familyOut);
    if (steps < 0) {
        QCOMPARE(result, R::NoSection);
        QVERIFY(!out.hasDsp && !out.hasMcu && !out.hasPanel && out.steps == 0);
        return;
    }
    QCOMPARE(result, R::Ok);
    QCOMPARE(out.hasDsp, !dsp.isNull());
    QCOMPARE(out.hasMcu, !mcu.isNull());
    QCOMPARE(out.hasPanel, !panel.isNull());
    QVERIFY(out.dsp == dsp);
    QVERIFY(out.mcu == mcu);
    QVERIFY(out.panel == panel);
    // A DSP image is always cut to 0x3FFFF - 4 bytes, however long the file.
    if (out.hasDsp)
        QCOMPARE(out.dsp.size(), kDspImageSize);
    // RefChecksum XORs every byte after the four-byte start block into 0x12.
    if (out.hasMcu)
        QCOMPARE(out.mcuChecksum, int(RefChecksum(mcu)));
    if (out.hasPanel)
        QCOMPARE(out.panelChecksum, int(RefChecksum(panel)));
    QCOMPARE(out.steps, steps);
    QCOMPARE(out.mcuUpState, mcuUpState);
}

void TstFirmwareFile::refuse_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<FirmwareFile::Result>("result");

    QTest::newRow("empty") << QByteArray() << R::TooShort;
    QTest::newRow("9 bytes") << QByteArray("WMCU12345") << R::TooShort;
    QTest::newRow("10 bytes, no tag") << Pattern(10, 1) << R::NoSection;
    QTest::newRow("tags in the wrong places") << (Pattern(10, 1) + "WMCU" + "WDSP" + Pattern(20, 2)) << R::NoSection;
    // The tags are matched with their case, so lower-case ones count as data.
    QTest::newRow("lower-case tags") << QByteArray("wmcu" + Pattern(40, 3) + "wpan" + Pattern(40, 4)) << R::NoSection;
    {
        Long l;
        l.mcuTag.clear();
        l.panelTag.clear();
        l.dspTag.clear();
        QTest::newRow("long without any tag") << l.Build() << R::NoSection;
    }
    {
        // Cut inside the MCU tag: short by its size, and no MCU tag at 0.
        Long l;
        // 0x40002 bytes is below the long minimum, so the file is read as short, and WDSP at
        // offset 0 is no MCU tag.
        QTest::newRow("long file truncated in the MCU tag") << l.Build().left(0x40002) << R::NoSection;
    }
    {
        // The MCU image would run from 0x40008 to a panel tag before it.
        Long l;
        l.mcu.clear();
        // The MCU tag sits at 0x40000 and the panel tag right after it at 0x40004, before the MCU
        // image's start at 0x40008.
        QByteArray f = l.Build().left(kMcuTagAt + 4) + "WPAN" + Pattern(200, 5);
        QTest::newRow("long: panel tag before the MCU image (negative length)") << f << R::ImageTooShort;
    }
    {
        Short s;
        s.mcu.clear();
        // The MCU image here is 0 and then 3 bytes, both less than a four-byte start block.
        QTest::newRow("short: WMCU directly followed by WPAN") << s.Build() << R::ImageTooShort;
        s.mcu = Pattern(3, 1);
        QTest::newRow("short: MCU image of 3 bytes") << s.Build() << R::ImageTooShort;
    }
    {
        Short s;
        s.panel.clear();
        // The panel image is 0 and then 3 bytes; the four-byte case is accepted in parse_data().
        QTest::newRow("panel tag at the very end") << s.Build() << R::ImageTooShort;
        s.panel = Pattern(3, 2);
        QTest::newRow("panel image of 3 bytes") << s.Build() << R::ImageTooShort;
    }
    QTest::newRow("one byte over the size cap")
        << QByteArray("WDSP" + Pattern(int(FirmwareFile::MaxFileSize) - 3, 4)) << R::TooLarge;
}

void TstFirmwareFile::refuse()
{
    QFETCH(QByteArray, file);
    QFETCH(FirmwareFile::Result, result);
    int family = FirmwareFile::FamilyW;
    FirmwareImages out;
    // Flags and steps are set beforehand so the checks below show that Parse() clears them on
    // every refusal.
    out.hasDsp = out.hasMcu = out.hasPanel = true;
    out.steps = 99;
    QCOMPARE(FirmwareFile::Parse(file, &family, &out), result);
    QVERIFY(!out.hasDsp && !out.hasMcu && !out.hasPanel);
    QVERIFY(out.dsp.isEmpty() && out.mcu.isEmpty() && out.panel.isEmpty());
    QCOMPARE(out.steps, 0);
}

void TstFirmwareFile::panelTagSearch_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("family");   // after the search, from W

    // "WPA" and "DPA" are incomplete tags, and WDSP is not a panel tag: no match, and the family
    // stays W.
    QTest::newRow("none") << QByteArray("WPA WDSP DPA") << -1 << int(FirmwareFile::FamilyW);
    QTest::newRow("at 0") << QByteArray("WPANxx") << 0 << int(FirmwareFile::FamilyW);
    QTest::newRow("at the end") << QByteArray("xxxxDPAN") << 4 << int(FirmwareFile::FamilyD);
    // The earliest tag of either family wins and sets the family, even when a tag of the other
    // family comes later.
    QTest::newRow("the earlier of both") << QByteArray("xDPANxWPAN") << 1 << int(FirmwareFile::FamilyD);
    QTest::newRow("WWPAN") << QByteArray("WWPAN") << 1 << int(FirmwareFile::FamilyW);
    QTest::newRow("DDPAN") << QByteArray("DDPAN") << 1 << int(FirmwareFile::FamilyD);
    // A tag cut short by the end of the data is not found.
    QTest::newRow("cut off at the end") << QByteArray("xxxxWPA") << -1 << int(FirmwareFile::FamilyW);
}

void TstFirmwareFile::panelTagSearch()
{
    QFETCH(QByteArray, file);
    QFETCH(int, offset);
    QFETCH(int, family);
    int f = FirmwareFile::FamilyW;
    QCOMPARE(FirmwareFile::FindPanelTag(file, &f), offset);
    QCOMPARE(f, family);
}

void TstFirmwareFile::fixedTagsOutsideTheFile()
{
    // Offsets whose four bytes would pass the end of the data, and negative offsets, give false.
    const QByteArray f = "WMC";
    QVERIFY(!FirmwareFile::IsMcuTagAt(f, 0, FirmwareFile::FamilyW));
    QVERIFY(!FirmwareFile::IsMcuTagAt("xxWMCU", 3, FirmwareFile::FamilyW));
    QVERIFY(!FirmwareFile::IsMcuTagAt("WMCU", -1, FirmwareFile::FamilyW));
    QVERIFY(FirmwareFile::IsMcuTagAt("xxWMCU", 2, FirmwareFile::FamilyW));
    // The tag has to match the given family: WMCU at offset 2 is no match for D.
    QVERIFY(!FirmwareFile::IsMcuTagAt("xxWMCU", 2, FirmwareFile::FamilyD));
    QVERIFY(!FirmwareFile::IsDspTagAt0("WDS", FirmwareFile::FamilyW));
    QVERIFY(FirmwareFile::IsDspTagAt0("DDSPx", FirmwareFile::FamilyD));
    // Both give the seed 0x12, since the first four bytes are skipped: "abcd" has nothing after
    // them, and "ab" is shorter than that.
    QCOMPARE(int(FirmwareFile::Checksum("abcd")), 0x12);
    QCOMPARE(int(FirmwareFile::Checksum("ab")), 0x12);
}

// APPLESS: the parser tests create no QApplication.
QTEST_APPLESS_MAIN(TstFirmwareFile)
#include "tst_firmwarefile.moc"
