/*
 * Tests the preset file reader and writer against the shared image globals: the current group, the
 * device group, the machine presets, and the system and sent bytes. Each case fills the image,
 * builds a document or file from it, alters the JSON, loads it back, and checks either the bytes
 * that landed or the fault recorded. WholeImage::Take snapshots every area, so each refused load
 * can be shown to leave the image and the header fields untouched. init() resets the globals
 * before every row, and several _data functions call it themselves because they build documents
 * from the image before the rows run. File cases use a temporary folder held by the test object,
 * and a few cases run threads or fork a child to check races and the file-size limit.
 */
#include "presetfile.h"
#include "fileconditions.h"
#include "fitranges.h"
#include "wholeimage.h"

#include "conversions.h"
#include "deviceimage.h"
#include "globals.h"
#include "sharedstate.h"
#include "simdevice.h"
#include "simhelpers.h"
#include "startup.h"
#include "valueranges.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {


// Copies n bytes from p into a QByteArray, so that QCOMPARE can compare records and print them on
// failure. Nothing checks n against the size of the record.
QByteArray Raw(const void *p, int n)
{
    return QByteArray(static_cast<const char *>(p), n);
}

// The parts of a group that files carry.
QByteArray Carried(const GroupData &g)
{
    // Takes the NAME_SIZE name bytes, then every byte from music to the end of GroupData. Any
    // bytes lying between the name and music are left out, because the round-trip cases expect a
    // load to keep those bytes from the image.
    return Raw(g.group_name, NAME_SIZE) + Raw(&g.music, sizeof(GroupData) - offsetof(GroupData, music));
}

// Serves as the clock for every save made through FixClock, so that golden text and header
// comparisons do not depend on when the test runs.
QDateTime FixedTime()
{
    return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 42));
}

// The text form of FixedTime that saves must stamp. 5 March 2024 falls on a Tuesday, and 42
// milliseconds is written as ".042".
const QString kFixedTimeText = QStringLiteral("2024.03.05 14:07:09.042 Tue");

// Fixes the locale together with the clock, so the weekday in the upload time comes out as "Tue"
// whatever the host locale is.
void FixClock(PresetFileInfo &info)
{
    info.SetClock(&FixedTime, QLocale(QLocale::English, QLocale::UnitedStates));
}

// Fills n bytes with values from 0 to 255 drawn from rng. The caller's seed therefore decides
// every byte.
void FillRandom(void *p, int n, QRandomGenerator &rng)
{
    auto *b = static_cast<uint8_t *>(p);
    for (int i = 0; i < n; ++i)
        b[i] = uint8_t(rng.bounded(256));
}

// A random image with Chinese names, every byte of it set, every checked
// field within its range.
void RandomImage(quint32 seed)
{
    // Seeding the generator makes each seed give the same image on every run. FitToRules then
    // pulls the checked fields back into range, so that a save of this image loads again.
    // g_DevGroup and g_SysSent are filled but not fitted.
    QRandomGenerator rng(seed);
    FillRandom(&g_CurGroup, sizeof g_CurGroup, rng);
    FillRandom(g_MCUPreset, sizeof g_MCUPreset, rng);
    FillRandom(&g_SysData, sizeof g_SysData, rng);
    FillRandom(&g_SysSent, sizeof g_SysSent, rng);
    FillRandom(&g_DevGroup, sizeof g_DevGroup, rng);
    FitToRules(g_CurGroup);
    for (GroupData &g : g_MCUPreset)
        FitToRules(g);
    FitToRules(g_SysData);
    // The current name ends in seed % 100. For example, seed 20240305 gives "木吉他5", which
    // roundTripComplete expects after its load.
    QVERIFY(QStringToGBKBuf(g_CurGroup.group_name, 14, QStringLiteral("木吉他%1").arg(seed % 100)));
    // Preset n, counted from zero, is named with n + 1, so g_MCUPreset[5] reads "场景6号".
    for (int n = 0; n < MCU_PRESET_COUNT; ++n)
        QVERIFY(QStringToGBKBuf(g_MCUPreset[n].group_name, 14, QStringLiteral("场景%1号").arg(n + 1)));
}

// One-line JSON, the form the writer's own files take, as golden checks by finding no line feed.
QByteArray Compact(const QJsonObject &document)
{
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

// ScramblePresetBytes is its own inverse, as the scrambling case shows. The same call therefore
// turns text into file bytes and file bytes back into text.
QByteArray Scrambled(QByteArray text)
{
    ScramblePresetBytes(text);
    return text;
}

// A document as the writer makes it from the image as it is now.
QJsonObject Document(bool single)
{
    // A fixed clock keeps the upload time stable. A single document carries only the current
    // group, while a complete one adds the presets and the system bytes.
    PresetFileInfo info;
    FixClock(info);
    const PresetImage image = PresetImage::Capture();
    return single ? info.WriteSingleJson(image) : info.WriteCompleteJson(image);
}

// Works on a copy, so the document passed in is never changed. This lets one base document feed
// many data rows.
QJsonObject With(QJsonObject o, const QString &key, const QJsonValue &value)
{
    o.insert(key, value);
    return o;
}

// Returns a copy without key. A missing key leaves the copy as it was.
QJsonObject Without(QJsonObject o, const QString &key)
{
    o.remove(key);
    return o;
}

// Replaces one key inside a nested object. When block is missing or is not an object, toObject()
// yields an empty object, and the block becomes an object holding only key.
QJsonObject WithIn(QJsonObject o, const QString &block, const QString &key, const QJsonValue &value)
{
    return With(o, block, With(o.value(block).toObject(), key, value));
}

// Values wrap at 256. For example, Counting(3, 254) gives 254, 255, 0, and Counting(0) gives an
// empty array.
QJsonArray Counting(int n, int start = 0)
{
    QJsonArray a;
    for (int i = 0; i < n; ++i)
        a.append((start + i) & 0xFF);
    return a;
}

// The raw-byte twin of Counting, with the same wrapping. Expectations built from it line up with
// documents built from Counting.
QByteArray CountingBytes(int n, int start = 0)
{
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b.append(char((start + i) & 0xFF));
    return b;
}

// Writes each byte of a record as a number from 0 to 255, the form in which documents carry
// records. This lets tests put whole records into a document.
QJsonArray BytesJson(const void *p, int n)
{
    QJsonArray a;
    for (int i = 0; i < n; ++i)
        a.append(int(Bytes(p)[i]));
    return a;
}

// Complete documents hold data as an array, where 0 is the current group and n is preset n. Single
// documents hold one object, and index is then ignored.
QJsonObject GroupOf(const QJsonObject &document, int index)
{
    const QJsonValue data = document.value(QLatin1String("data"));
    return data.isArray() ? data.toArray().at(index).toObject() : data.toObject();
}

// Mirrors GroupOf. A single document's data object is replaced whole, while in a complete document
// only the group at index changes.
QJsonObject WithGroup(QJsonObject document, int index, const QJsonObject &group)
{
    const QJsonValue data = document.value(QLatin1String("data"));
    if (!data.isArray())
        return With(document, QStringLiteral("data"), group);
    QJsonArray groups = data.toArray();
    groups.replace(index, group);
    return With(document, QStringLiteral("data"), groups);
}

// Succeeds only if the file opens, every byte is written and the flush succeeds. A short write
// therefore counts as a failure.
bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
}

// A file that cannot be opened gives an empty array, the same as an empty file. Callers that care
// check the read some other way.
QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Group of a document: 0 the current settings, n machine preset n; -1 the
// system bytes.
constexpr int kSystem = -1;

// Returns the first rule whose name matches and whose index equals the one asked for or is
// negative, meaning it applies at every index. An unknown field aborts the test through qFatal, so
// the last return is never reached.
const FieldRule &RuleOf(int group, const QString &name, int index)
{
    const QVector<FieldRule> &rules = group == kSystem ? SysFieldRules() : OutputFieldRules();
    for (const FieldRule &r : rules)
        if (name == QLatin1String(r.name) && (r.index == index || r.index < 0))
            return r;
    qFatal("no rule %s %d", qPrintable(name), index);
    return rules.first();
}

// Writes value low byte first at the rule's offset in a byte array. For a 2-byte rule, 20001
// (0x4E21) becomes 33 at offset and 78 at offset + 1. Bits above the rule's width are dropped,
// which is why the out-of-range rows mask their expected value.
QJsonArray WithValue(QJsonArray bytes, const FieldRule &rule, int value)
{
    bytes.replace(rule.offset, value & 0xFF);
    if (rule.width == 2)
        bytes.replace(rule.offset + 1, (value >> 8) & 0xFF);
    return bytes;
}

// The document with one checked field of output ch of a group, or of the
// system bytes, set to value.
QJsonObject WithField(const QJsonObject &document, int group, int ch, const FieldRule &rule, int value)
{
    // The system bytes are one flat array, so ch is not used there.
    if (group == kSystem)
        return With(document, QStringLiteral("system"), WithValue(document.value(QLatin1String("system")).toArray(), rule, value));
    const QJsonObject g = GroupOf(document, group);
    QJsonArray rows = g.value(QLatin1String("output")).toObject().value(QLatin1String("output")).toArray();
    rows.replace(ch, WithValue(rows.at(ch).toArray(), rule, value));
    // The new output object holds only the "output" key, so any other key the group's output
    // object had is dropped.
    return WithGroup(document, group, With(g, QStringLiteral("output"), QJsonObject{ { QStringLiteral("output"), rows } }));
}

// The record in the shared image that a field of a document lands in.
const void *LandsIn(int group, int ch)
{
    // Group n above 0 lands in g_MCUPreset[n - 1], matching the document's data index. For the
    // system, the whole SysData is returned and ch is not used.
    if (group == kSystem)
        return &g_SysData;
    return group == 0 ? &g_CurGroup.output[ch] : &g_MCUPreset[group - 1].output[ch];
}

// Maps the area names used by Expect to the start of an image record. "mcu3" gives g_MCUPreset[2],
// and an unknown name gives nullptr.
uint8_t *AreaBytes(const QString &area)
{
    if (area == QLatin1String("cur"))
        return Bytes(&g_CurGroup);
    if (area == QLatin1String("sys"))
        return Bytes(&g_SysData);
    if (area == QLatin1String("sent"))
        return Bytes(&g_SysSent);
    if (area.startsWith(QLatin1String("mcu")))
        return Bytes(&g_MCUPreset[area.mid(3).toInt() - 1]);
    return nullptr;
}

// "area@offset=hex": the bytes expected at that offset of an image record.
QString Expect(const char *area, int offset, const QByteArray &bytes)
{
    // For example, Expect("cur", 16, bytes) gives "cur@16=" followed by the hex of bytes.
    // boundedInput splits this back apart at '@' and '='.
    return QStringLiteral("%1@%2=%3").arg(QLatin1String(area)).arg(offset).arg(QLatin1String(bytes.toHex()));
}

} // namespace

// A Qt Test class: each slot is one case, and a slot ending in _data supplies the rows for the
// slot with the same name without that suffix. init() runs before every row, and initTestCase()
// runs once before all cases.
class TstPresetFile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void scrambling_data();
    void scrambling();
    void golden_data();
    void golden();
    void nameBytes();
    void roundTripComplete();
    void roundTripSingle();
    void headerCarriedToNextSave();
    void headerNumbers_data();
    void headerNumbers();
    void refusals_data();
    void refusals();
    void outOfRange_data();
    void outOfRange();
    void inRange_data();
    void inRange();
    void judgedByWhatChanges_data();
    void judgedByWhatChanges();
    void ownFilesLoad_data();
    void ownFilesLoad();
    void boundedInput_data();
    void boundedInput();
    void fullSizeFileLoads_data();
    void fullSizeFileLoads();
    void unreadablePaths_data();
    void unreadablePaths();
    void pathSwappedWithAFifo();
    void cutShortIsRefused();
    void nonAsciiFileName();
    void saveFailures_data();
    void saveFailures();
    void startupKeepsASaveOverTheSizeLimitAlive();
    void commitIsOneStep();
    void judgedAgainstTheImageAtCommit_data();
    void judgedAgainstTheImageAtCommit();

private:
    // The folder that file cases write into. It is created with the test object and removed
    // together with its contents when the object is destroyed.
    QTemporaryDir mDir;
    // The path of name inside mDir. It does not check whether the file exists.
    QString Path(const QString &name) const { return mDir.filePath(name); }
};

void TstPresetFile::initTestCase()
{
    // As at start-up: file names go to the file system as UTF-8.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    // Every file case depends on this folder, so the run stops here if it could not be made.
    QVERIFY(mDir.isValid());
}

void TstPresetFile::init()
{
    // InitDefaultData leaves some bytes alone; start every case from the same image.
    std::memset(&g_CurGroup, 0, sizeof g_CurGroup);
    // The device group is cleared together with the current group, so cases that compare it
    // against the current group after a load start from a known state.
    std::memset(&g_DevGroup, 0, sizeof g_DevGroup);
    std::memset(g_MCUPreset, 0, sizeof g_MCUPreset);
    std::memset(&g_SysData, 0, sizeof g_SysData);
    std::memset(&g_SysSent, 0, sizeof g_SysSent);
    // Runs last, so its defaults are laid over an all-zero image and every byte it leaves alone is
    // zero.
    InitDefaultData();
}

// Each row gives a text, one position, and the byte stored there. For example, "abc" at position 1
// holds 'b' (0x62) XOR 1 = 0x63, and at 2 holds 'c' (0x63) XOR 2 = 0x61.
void TstPresetFile::scrambling_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("stored");

    QTest::newRow("abc 0") << QByteArray("abc") << 0 << 0x61;
    QTest::newRow("abc 1") << QByteArray("abc") << 1 << 0x63;
    QTest::newRow("abc 2") << QByteArray("abc") << 2 << 0x61;
    const QByteArray a300(300, 'a');
    QTest::newRow("position 255") << a300 << 255 << (0x61 ^ 0xFF);
    // 256 mod 256 is 0, so the byte is stored unchanged.
    QTest::newRow("position 256") << a300 << 256 << 0x61;
    QTest::newRow("position 257") << a300 << 257 << (0x61 ^ 0x01);
    QTest::newRow("32767 bytes, last") << QByteArray(32767, 'a') << 32766 << (0x61 ^ 0xFE);
    QTest::newRow("32768 bytes, last") << QByteArray(32768, 'a') << 32767 << (0x61 ^ 0xFF);
    // 32768 mod 256 is 0, so the byte after a 32768-byte run is unchanged as well. Row 321 follows
    // the same rule: 32773 mod 256 = 5.
    QTest::newRow("32769 bytes, one-byte block") << QByteArray(32769, 'a') << 32768 << 0x61;
    QTest::newRow("second block, byte 5") << QByteArray(40000, 'a') << 32773 << (0x61 ^ 0x05);
}

void TstPresetFile::scrambling()
{
    QFETCH(QByteArray, text);
    QFETCH(int, position);
    QFETCH(int, stored);

    // Works on a copy, so text stays available for the byte-by-byte check and for the final
    // comparison.
    QByteArray bytes = text;
    ScramblePresetBytes(bytes);
    QCOMPARE(bytes.size(), text.size());
    QCOMPARE(int(uint8_t(bytes.at(position))), stored);
    // Every file position k holds text byte k XOR (k mod 256).
    for (int k = 0; k < text.size(); ++k)
        QCOMPARE(uint8_t(bytes.at(k)), uint8_t(uint8_t(text.at(k)) ^ uint8_t(k)));
    // Scrambling a second time must restore the text exactly, which is what lets one function both
    // write and read files.
    ScramblePresetBytes(bytes);
    QCOMPARE(bytes, text);
}

void TstPresetFile::golden_data()
{
    QTest::addColumn<bool>("single");
    QTest::addColumn<QString>("golden");
    QTest::newRow("single") << true << QStringLiteral("default-single.json");
    QTest::newRow("complete") << false << QStringLiteral("default-complete.json");
}

// Saves the default image to disk, then unscrambles the file and compares it with a checked-in
// golden text. This pins both the layout and the scrambling.
void TstPresetFile::golden()
{
    QFETCH(bool, single);
    QFETCH(QString, golden);

    PresetFileInfo info;
    FixClock(info);
    const QString path = Path(golden + (single ? g_SingleExt : g_CompleteExt));
    QVERIFY(info.SavePresetFile(path, single));
    const QByteArray file = ReadFile(path);
    // Position 0 is XORed with 0, so the file's first byte is the unscrambled '{' (0x7B).
    QCOMPARE(uint8_t(file.at(0)), uint8_t(0x7B));
    QByteArray text = file;
    ScramblePresetBytes(text);

    // The golden files live in the folder named by VX9_PRESET_GOLDEN_DIR when the test is built.
    const QString goldenPath = QStringLiteral(VX9_PRESET_GOLDEN_DIR "/") + golden;
    // With VX9_UPDATE_GOLDEN set, the golden file is first rewritten from this save, so the
    // comparison that follows passes and the new text can be inspected by hand.
    if (qEnvironmentVariableIsSet("VX9_UPDATE_GOLDEN"))
        QVERIFY(WriteFile(goldenPath, text));
    QCOMPARE(text, ReadFile(goldenPath));

    // What the reviewed golden text must show, checked on its own.
    QVERIFY(!text.contains('\n'));
    // The document opens with the client block, whose first key is company_brand.
    QVERIFY(text.startsWith("{\"client\":{\"company_brand\":\"44\",\"company_briefing_en\":"));
    QVERIFY(text.contains("\"data_eff_briefing\":\"\xE6\x9C\xA8\xE5\x90\x89\xE4\xBB\x96\""));   // 木吉他 as UTF-8
    QVERIFY(text.contains("\"data_upload_time\":\"" + kFixedTimeText.toUtf8() + '"'));
    QVERIFY(text.contains("{\"output\":[[20,0,88,2,52,0,0,0,25,0,88,2,52,0,0,0,"));   // low byte first
    // The top-level keys must appear in this order: client, data, data_info, fileType, kvl. This
    // is the sorted order in which QJsonObject keeps its keys.
    const int order[] = { text.indexOf("\"client\":"), text.indexOf("\"data\":"), text.indexOf("\"data_info\":"),
                          text.indexOf("\"fileType\":"), text.indexOf("\"kvl\":") };
    for (int i = 1; i < 5; ++i)
        QVERIFY(order[i] > order[i - 1]);
    const QJsonObject document = QJsonDocument::fromJson(text).object();
    if (single) {
        QVERIFY(!document.contains(QLatin1String("system")));
        // A single document ends with the kvl block, whose last key here is company_weixin.
        QVERIFY(text.endsWith("\"company_weixin\":\"KVLSONIC\"}}"));
    } else {
        // Seven groups: the current settings, then the machine presets.
        QCOMPARE(document.value(QLatin1String("data")).toArray().size(), 7);
        // The system array carries 48 bytes, and the default image's last four are zero.
        QCOMPARE(document.value(QLatin1String("system")).toArray().size(), 48);
        QVERIFY(text.endsWith(",0,0,0,0]}"));
    }
}

void TstPresetFile::nameBytes()
{
    // Stores "Custom" through the same GBK conversion the program uses, so the writer receives
    // bytes, not a QString.
    QVERIFY(QStringToGBKBuf(g_CurGroup.group_name, 14, QStringLiteral("Custom")));
    QVERIFY(QStringToGBKBuf(g_MCUPreset[0].group_name, 14, QStringLiteral("木吉他")));
    const PresetImage image = PresetImage::Capture();
    // Builds the expected name: the six ASCII codes of "Custom", then zeros up to 16 bytes. This
    // shows that names are written padded to their full width.
    QJsonArray custom = Counting(0);
    for (int v : { 67, 117, 115, 116, 111, 109, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 })
        custom.append(v);
    QCOMPARE(PresetFileInfo::WriteCurGroupJson(image).value(QLatin1String("group_name")).toArray(), custom);
    // Names are GBK bytes, not UTF-8.
    const QJsonArray gbk = PresetFileInfo::WriteGroupJson(image, 1).value(QLatin1String("group_name")).toArray();
    // The expected GBK encoding of 木吉他, followed by its terminating zero.
    const int expected[] = { 0xC4, 0xBE, 0xBC, 0xAA, 0xCB, 0xFB, 0 };
    for (int i = 0; i < 7; ++i)
        QCOMPARE(gbk.at(i).toInt(), expected[i]);
}

// A complete file must restore every carried byte of every area, while each load-kept field holds
// the value from just before the load, not from the saved image.
void TstPresetFile::roundTripComplete()
{
    // The seed sets the name "木吉他5" checked below.
    RandomImage(20240305);
    const WholeImage saved = WholeImage::Take();
    PresetFileInfo writer;
    FixClock(writer);
    const QString path = Path(QStringLiteral("round.tqda"));
    QVERIFY(writer.SavePresetFile(path, false));

    // A different image before loading, so that only bytes actually written by the load can match
    // the saved image.
    RandomImage(7);
    const WholeImage before = WholeImage::Take();
    PresetFileInfo reader;
    QVERIFY(reader.LoadPresetFile(path, false));
    const WholeImage after = WholeImage::Take();

    QCOMPARE(Carried(after.cur), Carried(saved.cur));
    // Reserved bytes are not taken from the file: they keep the image's bytes from just before the
    // load.
    QCOMPARE(Raw(after.cur.reserved, GROUP_RESERVED_SIZE), Raw(before.cur.reserved, GROUP_RESERVED_SIZE));
    // After a load, the device group must equal the current group byte for byte.
    QCOMPARE(Raw(&after.dev, sizeof(GroupData)), Raw(&after.cur, sizeof(GroupData)));
    for (int n = 0; n < MCU_PRESET_COUNT; ++n) {
        QCOMPARE(Carried(after.mcu[n]), Carried(saved.mcu[n]));
        QCOMPARE(Raw(after.mcu[n].reserved, GROUP_RESERVED_SIZE), Raw(before.mcu[n].reserved, GROUP_RESERVED_SIZE));
    }
    // The system area takes its first SYS_ARRAY_SIZE bytes from the file.
    QCOMPARE(Raw(&after.sys, SYS_ARRAY_SIZE), Raw(&saved.sys, SYS_ARRAY_SIZE));
    // The sent copy is filled with the held part of the saved system bytes, while its last four
    // bytes keep their value from before the load.
    QCOMPARE(Raw(&after.sent, SYS_HELD_SIZE), Raw(&saved.sys, SYS_HELD_SIZE));
    QCOMPARE(Raw(after.sent.tail, 4), Raw(before.sent.tail, 4));

    QCOMPARE(BufToQString(after.cur.group_name, NAME_SIZE), QStringLiteral("木吉他5"));
    QCOMPARE(BufToQString(after.mcu[5].group_name, NAME_SIZE), QStringLiteral("场景6号"));
    // The reader takes the kind and the header fields from the file. They must match what the
    // writer put in.
    QCOMPARE(reader.FileKind, PresetFileInfo::CompleteKind);
    QVERIFY(reader.MakerInfo == writer.MakerInfo);
    QVERIFY(reader.ClientInfo == writer.ClientInfo);
    // The upload time in the file comes from the writer's fixed clock, so the expected data info
    // is the writer's with that field set to the formatted text.
    PresetDataInfo expected = writer.DataInfo;
    expected.data_upload_time = kFixedTimeText;
    QVERIFY(reader.DataInfo == expected);
}

// The same object saves and loads, and no fixed clock is set, because only the image bytes are
// checked here.
void TstPresetFile::roundTripSingle()
{
    RandomImage(11);
    const WholeImage saved = WholeImage::Take();
    PresetFileInfo info;
    const QString path = Path(QStringLiteral("round.tqds"));
    QVERIFY(info.SavePresetFile(path, true));

    RandomImage(12);
    const WholeImage before = WholeImage::Take();
    QVERIFY(info.LoadPresetFile(path, true));
    const WholeImage after = WholeImage::Take();

    QCOMPARE(Carried(after.cur), Carried(saved.cur));
    QCOMPARE(Raw(after.cur.reserved, GROUP_RESERVED_SIZE), Raw(before.cur.reserved, GROUP_RESERVED_SIZE));
    QCOMPARE(Raw(&after.dev, sizeof(GroupData)), Raw(&after.cur, sizeof(GroupData)));
    // A single file carries only the current settings.
    QCOMPARE(Raw(after.mcu, sizeof after.mcu), Raw(before.mcu, sizeof before.mcu));
    // The system and sent areas also keep their values from before the load, since a single file
    // carries neither.
    QCOMPARE(Raw(&after.sys, sizeof(SysData)), Raw(&before.sys, sizeof(SysData)));
    QCOMPARE(Raw(&after.sent, sizeof(SysData)), Raw(&before.sent, sizeof(SysData)));
}

// Header fields read from a file are kept for the next save. Foreign text stays as it is, a value
// that is not text becomes an empty string, a missing key comes back as an empty string, and the
// upload time is stamped afresh.
void TstPresetFile::headerCarriedToNextSave()
{
    QJsonObject document = Document(false);
    document = WithIn(document, QStringLiteral("kvl"), QStringLiteral("company_name"), QStringLiteral("Other 公司"));
    document = WithIn(document, QStringLiteral("kvl"), QStringLiteral("company_weixin"), QJsonValue(12));   // not a text
    document = WithIn(document, QStringLiteral("client"), QStringLiteral("company_qq"), QStringLiteral("QQ9"));
    document = WithIn(document, QStringLiteral("data_info"), QStringLiteral("data_user_name"), QStringLiteral("lin"));
    document = WithIn(document, QStringLiteral("data_info"), QStringLiteral("data_head_data"), 7);
    document = WithIn(document, QStringLiteral("data_info"), QStringLiteral("data_upload_time"), QStringLiteral("old"));
    QJsonObject dataInfo = document.value(QLatin1String("data_info")).toObject();
    dataInfo.remove(QStringLiteral("data_car_type"));
    document = With(document, QStringLiteral("data_info"), dataInfo);
    const QString path = Path(QStringLiteral("header.tqda"));
    QVERIFY(WriteFile(path, Scrambled(Compact(document))));

    PresetFileInfo info;
    FixClock(info);
    QVERIFY(info.LoadPresetFile(path, false));
    // After loading, the upload time holds what the file said. Only the next save replaces it.
    QCOMPARE(info.DataInfo.data_upload_time, QStringLiteral("old"));
    // PresetFileBytes returns scrambled file bytes, so Scrambled turns them back into JSON text.
    const QJsonObject saved = QJsonDocument::fromJson(Scrambled(info.PresetFileBytes(true))).object();
    const QJsonObject kvl = saved.value(QLatin1String("kvl")).toObject();
    const QJsonObject client = saved.value(QLatin1String("client")).toObject();
    const QJsonObject data = saved.value(QLatin1String("data_info")).toObject();
    QCOMPARE(kvl.value(QLatin1String("company_name")).toString(), QStringLiteral("Other 公司"));
    QCOMPARE(kvl.value(QLatin1String("company_weixin")), QJsonValue(QString()));
    QCOMPARE(client.value(QLatin1String("company_qq")).toString(), QStringLiteral("QQ9"));
    QCOMPARE(data.value(QLatin1String("data_user_name")).toString(), QStringLiteral("lin"));
    QCOMPARE(data.value(QLatin1String("data_head_data")), QJsonValue(7));
    QCOMPARE(data.value(QLatin1String("data_car_type")), QJsonValue(QString()));
    QCOMPARE(data.value(QLatin1String("data_upload_time")).toString(), kFixedTimeText);
    // The save writes its full set of keys whatever the loaded file had: 19 in data_info and 9 in
    // kvl.
    QCOMPARE(data.size(), 19);
    QCOMPARE(kvl.size(), 9);
}

// How a number in data_group_num is read. Integers keep their low 32 bits, so 4294967297 (2^32 +
// 1) gives 1 and 4294967295 gives -1. Fractions, values beyond range, strings and null give 0,
// while 3.0 gives 3.
void TstPresetFile::headerNumbers_data()
{
    QTest::addColumn<QByteArray>("literal");
    QTest::addColumn<int>("value");
    QTest::newRow("small") << QByteArray("7") << 7;
    QTest::newRow("negative") << QByteArray("-5") << -5;
    QTest::newRow("low 32 bits") << QByteArray("4294967297") << 1;
    QTest::newRow("wraps to negative") << QByteArray("4294967295") << -1;
    QTest::newRow("huge") << QByteArray("1e300") << 0;
    QTest::newRow("fraction") << QByteArray("2.5") << 0;
    QTest::newRow("integral fraction") << QByteArray("3.0") << 3;
    QTest::newRow("string") << QByteArray("\"7\"") << 0;
    QTest::newRow("null") << QByteArray("null") << 0;
}

// Each row swaps the literal into the compact text by plain text replacement, because
// QJsonDocument cannot write forms such as 3.0 or 1e300. The file must still load.
void TstPresetFile::headerNumbers()
{
    QFETCH(QByteArray, literal);
    QFETCH(int, value);
    QByteArray text = Compact(Document(true));
    // The default image writes data_group_num as 0. If that exact substring were missing, the
    // replace would do nothing and the row would test the default instead.
    text.replace("\"data_group_num\":0", "\"data_group_num\":" + literal);
    PresetFileInfo info;
    QVERIFY(info.LoadPresetBytes(Scrambled(text), true));
    QCOMPARE(info.DataInfo.data_group_num, qint32(value));
}

// Each row gives the file text, the kind it is loaded as, the FileKind expected after the refusal,
// the fault reason, and its detail. The kind column shows how far a load got: rows refused before
// fileType is taken keep the kind a fresh PresetFileInfo starts with, which these rows give as the
// single kind.
void TstPresetFile::refusals_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("single");
    QTest::addColumn<QString>("kindAfter");
    QTest::addColumn<int>("reason");
    QTest::addColumn<QString>("detail");

    // The documents carry other data than the image they are loaded into.
    init();
    // _data functions run before init() does for the rows, so this function resets the image
    // itself and then fills it from seed 99.
    RandomImage(99);
    const QJsonObject single = Document(true);
    const QJsonObject complete = Document(false);
    const QByteArray singleText = Compact(single);
    const QByteArray completeText = Compact(complete);
    const QString s = PresetFileInfo::SingleKind;
    const QString c = PresetFileInfo::CompleteKind;
    const QString dataInfo = QStringLiteral("data_info");
    const QJsonObject group3 = GroupOf(complete, 3);

    QTest::newRow("not JSON") << QByteArray("hello") << true << s << int(PresetFileFault::NoText) << QString();
    QTest::newRow("empty file") << QByteArray() << true << s << int(PresetFileFault::Empty) << QString();
    // A zero byte before the JSON makes the whole file unreadable as text, even though the rest is
    // a valid complete document.
    QTest::newRow("first byte zero") << QByteArray(1, '\0') + completeText << false << s
        << int(PresetFileFault::NoText) << QString();
    QTest::newRow("array document") << QByteArray("[1,2,3]") << false << s << int(PresetFileFault::MissingData) << QString();
    // Loading a complete file as single is refused with the file's own kind in the detail, and
    // FileKind then holds that kind.
    QTest::newRow("complete as single") << completeText << true << c << int(PresetFileFault::OtherKind) << c;
    QTest::newRow("single as complete") << singleText << false << s << int(PresetFileFault::OtherKind) << s;
    // Without fileType, the kind after the refusal is an empty string and the detail is empty.
    QTest::newRow("no fileType") << Compact(Without(single, QStringLiteral("fileType"))) << true << QString()
        << int(PresetFileFault::OtherKind) << QString();
    // The machine type must match exactly: one trailing blank is enough for a refusal, and the
    // detail shows the text as found.
    QTest::newRow("machine type with blank")
        << Compact(WithIn(single, dataInfo, QStringLiteral("data_machine_type"), QStringLiteral("VX-9 "))) << true << s
        << int(PresetFileFault::OtherProduct) << QStringLiteral("VX-9 ");
    QTest::newRow("other machine type")
        << Compact(WithIn(complete, dataInfo, QStringLiteral("data_machine_type"), QStringLiteral("VX-8"))) << false << c
        << int(PresetFileFault::OtherProduct) << QStringLiteral("VX-8");
    QTest::newRow("other client code")
        << Compact(WithIn(single, QStringLiteral("client"), QStringLiteral("company_brand"), QStringLiteral("45"))) << true << s
        << int(PresetFileFault::OtherClient) << QStringLiteral("45");
    // company_brand must be text. The same code written as a number is refused with no detail.
    QTest::newRow("client code as number")
        << Compact(WithIn(single, QStringLiteral("client"), QStringLiteral("company_brand"), 44)) << true << s
        << int(PresetFileFault::OtherClient) << QString();
    QTest::newRow("no data_info") << Compact(Without(complete, dataInfo)) << false << s
        << int(PresetFileFault::MissingData) << QString();
    QTest::newRow("empty data_info") << Compact(With(complete, dataInfo, QJsonObject())) << false << s
        << int(PresetFileFault::MissingData) << QString();
    QTest::newRow("no client") << Compact(Without(single, QStringLiteral("client"))) << true << s
        << int(PresetFileFault::MissingData) << QString();
    QTest::newRow("no kvl") << Compact(Without(complete, QStringLiteral("kvl"))) << false << c
        << int(PresetFileFault::MissingData) << QString();
    QTest::newRow("empty kvl") << Compact(With(single, QStringLiteral("kvl"), QJsonObject())) << true << s
        << int(PresetFileFault::MissingData) << QString();
    QTest::newRow("single: no data") << Compact(Without(single, QStringLiteral("data"))) << true << s
        << int(PresetFileFault::MissingData) << QString();
    // A single document whose data is an array is refused, even when that array holds a valid
    // group.
    QTest::newRow("single: data is an array")
        << Compact(With(single, QStringLiteral("data"), QJsonArray{ GroupOf(single, 0) })) << true << s
        << int(PresetFileFault::MissingData) << QString();
    QTest::newRow("single: empty group_name")
        << Compact(With(single, QStringLiteral("data"), With(GroupOf(single, 0), QStringLiteral("group_name"), QJsonArray())))
        << true << s << int(PresetFileFault::MissingData) << QString();
    QTest::newRow("single: group_name is text")
        << Compact(With(single, QStringLiteral("data"), With(GroupOf(single, 0), QStringLiteral("group_name"), QStringLiteral("x"))))
        << true << s << int(PresetFileFault::MissingData) << QString();
    QTest::newRow("single: no music")
        << Compact(With(single, QStringLiteral("data"), Without(GroupOf(single, 0), QStringLiteral("music")))) << true << s
        << int(PresetFileFault::MissingData) << QString();
    QTest::newRow("single: empty output")
        << Compact(With(single, QStringLiteral("data"), With(GroupOf(single, 0), QStringLiteral("output"), QJsonObject())))
        << true << s << int(PresetFileFault::MissingData) << QString();
    QTest::newRow("complete: no system") << Compact(Without(complete, QStringLiteral("system"))) << false << c
        << int(PresetFileFault::MissingData) << QString();
    QTest::newRow("complete: empty system") << Compact(With(complete, QStringLiteral("system"), QJsonArray())) << false << c
        << int(PresetFileFault::MissingData) << QString();
    QTest::newRow("complete: system is an object")
        << Compact(With(complete, QStringLiteral("system"), QJsonObject{ { QStringLiteral("0"), 1 } })) << false << c
        << int(PresetFileFault::MissingData) << QString();
    QTest::newRow("complete: no data") << Compact(Without(complete, QStringLiteral("data"))) << false << c
        << int(PresetFileFault::MissingData) << QString();
    QTest::newRow("complete: data is an object")
        << Compact(With(complete, QStringLiteral("data"), GroupOf(complete, 0))) << false << c
        << int(PresetFileFault::MissingData) << QString();
    // Groups 0 to 2 and the system bytes pass before the refusal.
    QTest::newRow("complete: group 3 without output")
        << Compact(WithGroup(complete, 3, Without(group3, QStringLiteral("output")))) << false << c
        << int(PresetFileFault::MissingData) << QString();
    // The lambda copies the data array and puts a number in place of the last group.
    QTest::newRow("complete: group 6 is a number")
        << Compact(With(complete, QStringLiteral("data"),
                        [&] { QJsonArray g = complete.value(QLatin1String("data")).toArray(); g.replace(6, 6); return g; }()))
        << false << c << int(PresetFileFault::MissingData) << QString();
    // Halving the text cuts inside a value or a group. Both kinds report CutShort rather than
    // NoText.
    QTest::newRow("single truncated") << singleText.left(singleText.size() / 2) << true << s
        << int(PresetFileFault::CutShort) << QString();
    QTest::newRow("complete truncated in a group") << completeText.left(completeText.size() / 3) << false << s
        << int(PresetFileFault::CutShort) << QString();
    // Closing it with "]}" would load cut numbers.
    QTest::newRow("complete truncated before the final ]}") << completeText.left(completeText.size() - 2) << false << s
        << int(PresetFileFault::CutShort) << QString();
    // A single text followed by a line feed and other bytes is refused as not text. boundedInput
    // shows that a complete text followed by a line feed and bytes loads.
    QTest::newRow("single with bytes after the end") << singleText + "\nxx" << true << s
        << int(PresetFileFault::NoText) << QString();
    QByteArray huge = completeText;
    // Prefixes every group_name array with a number too large for a double, which the parser
    // rejects.
    huge.replace("\"group_name\":[", "\"group_name\":[1e400,");
    QTest::newRow("number beyond double") << huge << false << s << int(PresetFileFault::NoText) << QString();
    // 100000 nested brackets: the parse is refused, and the test must not crash.
    QTest::newRow("nested too deep") << QByteArray(100000, '[') + QByteArray(100000, ']') << false << s
        << int(PresetFileFault::NoText) << QString();
    // Trailing blanks are valid JSON: only the size limit refuses these.
    QTest::newRow("over 1 MiB")
        << completeText + QByteArray(PRESET_MAX_FILE_SIZE + 1 - completeText.size(), ' ') << false << s
        << int(PresetFileFault::TooLarge) << QString();
    // Blanks pad the file to one byte over PRESET_MAX_FILE_SIZE. The row above does the same for a
    // complete document.
    QTest::newRow("single over 1 MiB")
        << singleText + QByteArray(PRESET_MAX_FILE_SIZE + 1 - singleText.size(), ' ') << true << s
        << int(PresetFileFault::TooLarge) << QString();
}

void TstPresetFile::refusals()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, single);
    QFETCH(QString, kindAfter);
    QFETCH(int, reason);
    QFETCH(QString, detail);

    // The extension follows the kind the file is loaded as.
    const QString path = Path(QStringLiteral("refused") + (single ? g_SingleExt : g_CompleteExt));
    QVERIFY(WriteFile(path, Scrambled(text)));
    PresetFileInfo info;
    // A copy of the fresh header, to show that a refused load leaves the header fields exactly as
    // they started.
    const PresetFileInfo header = info;
    const WholeImage before = WholeImage::Take();

    // The image, every header field, the kind, and the file fault are all checked. No range fault
    // may be set, because each refusal here is about form.
    QVERIFY(!info.LoadPresetFile(path, single));
    QVERIFY(WholeImage::Take() == before);
    QVERIFY(info.MakerInfo == header.MakerInfo);
    QVERIFY(info.ClientInfo == header.ClientInfo);
    QVERIFY(info.DataInfo == header.DataInfo);
    QCOMPARE(info.FileKind, kindAfter);
    QCOMPARE(int(info.LastFileFault.reason), reason);
    QCOMPARE(info.LastFileFault.detail, detail);
    QVERIFY(!info.LastRangeFault);
}

// One field per row that no screen could have set. The documents carry
// other, allowed, values everywhere than the image they are loaded into.
void TstPresetFile::outOfRange_data()
{
    // Columns as named below. value is the number the refusal reports, which for a 2-byte field is
    // the value cut to 16 bits.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("single");
    // What the refusal names: group (-1 the system), output, field, value.
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("ch");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("value");

    // Seed 31 makes the rest of each document differ from the image it is loaded into, so only the
    // altered field can cause the refusal.
    init();
    RandomImage(31);
    const QJsonObject single = Document(true);
    const QJsonObject complete = Document(false);
    // index is the band, mix slot, or system slot. -1 is for fields that have one value per
    // output.
    struct Bad { int group; int ch; const char *field; int index; int value; };
    const Bad rows[] = {
        { 0, 0, "band freq", 0, 19 }, { 0, 1, "band freq", 30, 20001 }, { 0, 2, "band freq", 5, 65535 },
        { 0, 3, "band gain", 7, 479 }, { 0, 4, "band gain", 12, 721 }, { 0, 5, "band bw", 30, 296 },
        { 0, 6, "mute", -1, 2 }, { 0, 7, "phase", -1, 255 }, { 0, 0, "gain", -1, 601 }, { 0, 1, "gain", -1, 65535 },
        { 0, 2, "delay", -1, 961 }, { 0, 3, "delay", -1, 65535 }, { 0, 4, "eq_mode", -1, 2 },
        { 0, 5, "hpf_freq", -1, 19 }, { 0, 6, "hpf_type", -1, 3 }, { 0, 7, "hpf_slope", -1, 9 },
        { 0, 0, "lpf_freq", -1, 20001 }, { 0, 1, "lpf_type", -1, 255 }, { 0, 2, "lpf_slope", -1, 255 },
        { 0, 3, "mix", 0, 101 }, { 0, 4, "mix", 15, 255 }, { 0, 5, "mix", 10, 101 },
    };
    for (const Bad &b : rows) {
        // Each bad value is tried in the current settings of both a single and a complete
        // document.
        for (bool isSingle : { true, false }) {
            const QJsonObject &document = isSingle ? single : complete;
            const FieldRule &rule = RuleOf(b.group, QLatin1String(b.field), b.index);
            // The value column is masked to the field's width, so 65535 in a 2-byte field stays
            // 65535 and 255 in a 1-byte field stays 255.
            QTest::addRow("%s: output %d %s %d = %d", isSingle ? "single" : "complete", b.ch, b.field, b.index, b.value)
                << Compact(WithField(document, b.group, b.ch, rule, b.value)) << isSingle << b.group << b.ch
                << QString::fromLatin1(b.field) << (b.value & (rule.width == 2 ? 0xFFFF : 0xFF));
        }
    }
    // Every field kind in a machine preset, over the six presets.
    int preset = 0;
    for (const Bad &b : rows) {
        // Cycles 1, 2, ..., MCU_PRESET_COUNT, then back to 1, so the bad rows are spread over
        // every machine preset.
        preset = preset % MCU_PRESET_COUNT + 1;
        const FieldRule &rule = RuleOf(b.group, QLatin1String(b.field), b.index);
        QTest::addRow("complete: preset %d output %d %s %d = %d", preset, b.ch, b.field, b.index, b.value)
            << Compact(WithField(complete, preset, b.ch, rule, b.value)) << false << preset << b.ch
            << QString::fromLatin1(b.field) << (b.value & (rule.width == 2 ? 0xFFFF : 0xFF));
    }
    // System values outside their range. For these, the fault must name channel -1, as the row's
    // ch column says.
    const Bad sysRows[] = {
        { kSystem, 0, "source", -1, 0 }, { kSystem, 0, "source", -1, 4 }, { kSystem, 0, "source", -1, 255 },
        { kSystem, 0, "master_volume", 0, 67 }, { kSystem, 0, "master_volume", 3, 255 }, { kSystem, 0, "master_volume", 5, 67 },
        { kSystem, 0, "speaker_type", 0, 30 }, { kSystem, 0, "speaker_type", 7, 255 },
        { kSystem, 0, "cur_preset", -1, 7 }, { kSystem, 0, "cur_preset", -1, 255 },
        { kSystem, 0, "boot_source", -1, 0 }, { kSystem, 0, "boot_source", -1, 4 }, { kSystem, 0, "boot_source", -1, 255 },
        { kSystem, 0, "sound_on", -1, 2 }, { kSystem, 0, "sound_on", -1, 3 }, { kSystem, 0, "sound_on", -1, 200 },
    };
    for (const Bad &b : sysRows) {
        const FieldRule &rule = RuleOf(b.group, QLatin1String(b.field), b.index);
        // Masking is not needed here: every system value in the table fits in one byte.
        QTest::addRow("complete: system %s %d = %d", b.field, b.index, b.value)
            << Compact(WithField(complete, kSystem, 0, rule, b.value)) << false << kSystem << -1
            << QString::fromLatin1(b.field) << b.value;
    }
    // A high-pass above its low-pass, both within their range: in the
    // current settings of either kind and in a machine preset.
    const FieldRule &hp = HighPassFreqRule();
    // Both filters within their own ranges but in the wrong order. The refusal names the high-pass
    // value that was set.
    const FieldRule &lp = LowPassFreqRule();
    QTest::newRow("single: output 3 high-pass 5000 over low-pass 100")
        << Compact(WithField(WithField(single, 0, 3, hp, 5000), 0, 3, lp, 100)) << true << 0 << 3 << "hpf_freq" << 5000;
    QTest::newRow("complete: output 3 high-pass 5000 over low-pass 100")
        << Compact(WithField(WithField(complete, 0, 3, hp, 5000), 0, 3, lp, 100)) << false << 0 << 3 << "hpf_freq" << 5000;
    // Only one hertz apart, in machine preset 5: any high-pass above its low-pass is refused.
    QTest::newRow("complete: preset 5 output 0 high-pass 20000 over low-pass 19999")
        << Compact(WithField(WithField(complete, 5, 0, hp, 20000), 5, 0, lp, 19999)) << false << 5 << 0 << "hpf_freq"
        << 20000;
}

void TstPresetFile::outOfRange()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, single);
    QFETCH(int, group);
    QFETCH(int, ch);
    QFETCH(QString, field);
    QFETCH(int, value);

    PresetFileInfo info;
    const PresetFileInfo header = info;
    const WholeImage before = WholeImage::Take();
    // Loading from bytes skips the disk, so the image must stay the same and the range fault must
    // name the group, output, field, and value that were set.
    QVERIFY(!info.LoadPresetBytes(Scrambled(text), single));
    QVERIFY(WholeImage::Take() == before);
    QVERIFY(info.DataInfo == header.DataInfo);
    const PresetRangeFault &fault = info.LastRangeFault;
    QVERIFY(fault);
    QCOMPARE(fault.group, group);
    QCOMPARE(fault.channel, ch);
    QCOMPARE(QLatin1String(fault.range.rule->name), field);
    QCOMPARE(fault.range.value, value);
}

// The edges that the screens reach pass, and land as they are.
void TstPresetFile::inRange_data()
{
    // Columns as in outOfRange, plus the field index, so the value can be read back through its
    // rule.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("single");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("ch");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("value");

    init();
    // Seed 32 makes the rest of each document differ from the image, so a landed value can only
    // have come from the field that was set.
    RandomImage(32);
    const QJsonObject single = Document(true);
    const QJsonObject complete = Document(false);
    struct Edge { int group; int ch; const char *field; int index; int value; };
    const Edge rows[] = {
        { 0, 0, "band freq", 0, 20 }, { 0, 1, "band freq", 30, 20000 }, { 0, 2, "band gain", 3, 480 },
        { 0, 3, "band gain", 4, 720 }, { 0, 4, "band bw", 5, 0 }, { 0, 5, "band bw", 6, 295 },
        { 0, 6, "gain", -1, 0 }, { 0, 7, "gain", -1, 600 }, { 0, 0, "delay", -1, 960 }, { 0, 1, "eq_mode", -1, 1 },
        { 0, 2, "hpf_freq", -1, 20 }, { 0, 3, "lpf_freq", -1, 20000 }, { 0, 4, "hpf_type", -1, 2 },
        { 0, 5, "lpf_slope", -1, 8 }, { 0, 6, "mix", 9, 100 }, { 0, 7, "mute", -1, 0 }, { 0, 0, "phase", -1, 1 },
        { 4, 7, "delay", -1, 960 }, { 6, 0, "band gain", 30, 720 },
        { kSystem, 0, "source", -1, 5 }, { kSystem, 0, "master_volume", 5, 66 }, { kSystem, 0, "speaker_type", 2, 29 },
        { kSystem, 0, "speaker_type", 3, 0 }, { kSystem, 0, "cur_preset", -1, 6 }, { kSystem, 0, "boot_source", -1, 5 },
        { kSystem, 0, "boot_source", -1, 2 }, { kSystem, 0, "source", -1, 2 }, { kSystem, 0, "sound_on", -1, 0 },
        { kSystem, 0, "sound_on", -1, 1 },
    };
    for (const Edge &e : rows) {
        const FieldRule &rule = RuleOf(e.group, QLatin1String(e.field), e.index);
        for (bool isSingle : { true, false }) {
            // A single document carries only group 0, so preset and system edges are tried only in
            // complete documents.
            if (isSingle && e.group != 0)
                continue;
            QTest::addRow("%s: group %d output %d %s %d = %d", isSingle ? "single" : "complete", e.group, e.ch, e.field,
                          e.index, e.value)
                << Compact(WithField(isSingle ? single : complete, e.group, e.ch, rule, e.value)) << isSingle << e.group
                << e.ch << QString::fromLatin1(e.field) << e.index << e.value;
        }
    }
}

void TstPresetFile::inRange()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, single);
    QFETCH(int, group);
    QFETCH(int, ch);
    QFETCH(QString, field);
    QFETCH(int, index);
    QFETCH(int, value);

    PresetFileInfo info;
    QVERIFY(info.LoadPresetBytes(Scrambled(text), single));
    // Reads the field back through its rule from the record it lands in. The edge value must
    // arrive unchanged.
    QCOMPARE(RuleOf(group, field, index).Value(LandsIn(group, ch)), value);
}

namespace {

// An output row of a document cut to its first n values.
QJsonObject WithShortRow(const QJsonObject &document, int group, int ch, int n)
{
    // Works on copies. The document passed in is not changed.
    const QJsonObject g = GroupOf(document, group);
    QJsonArray rows = g.value(QLatin1String("output")).toObject().value(QLatin1String("output")).toArray();
    QJsonArray row = rows.at(ch).toArray();
    // Drops values from the end until n remain. n is a byte count, so the cut can fall inside a
    // multi-byte field.
    while (row.size() > n)
        row.removeLast();
    rows.replace(ch, row);
    return WithGroup(document, group, With(g, QStringLiteral("output"), QJsonObject{ { QStringLiteral("output"), rows } }));
}

// The image a case starts from, before the document is made and again
// before it is loaded.
void HoldOddValues()
{
    // Values no screen could set, held by the image before the file is made. A file that keeps
    // them must still load.
    g_CurGroup.output[2].crossover.hpf_freq = 5000;   // above its low-pass
    g_CurGroup.output[2].crossover.lpf_freq = 100;
    g_CurGroup.output[6].bands[30].gain = 730;         // above +12 dB
    g_CurGroup.output[7].delay = 1000;                 // beyond 20 ms
    g_SysData.sound_on = 3;
    g_SysData.boot_source = 0;
    // Machine preset 2 (g_MCUPreset[1]) receives the same odd outputs, so a preset row can test a
    // held disorder too.
    std::memcpy(g_MCUPreset[1].output, g_CurGroup.output, sizeof g_CurGroup.output);
}

} // namespace

// A file is refused only for a value that it would change to one outside
// its rule: what the image already holds passes, and a field the file does
// not carry is not judged.
void TstPresetFile::judgedByWhatChanges_data()
{
    // refused names the field the range fault must report. An empty value means the row must load.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("single");
    QTest::addColumn<QString>("refused");   // the field named; empty: it loads

    init();
    // The documents are built from an image that holds the odd values, so loading them as they are
    // changes nothing.
    HoldOddValues();
    const QJsonObject single = Document(true);
    const QJsonObject complete = Document(false);
    const FieldRule &hp = HighPassFreqRule();
    const FieldRule &lp = LowPassFreqRule();
    const int xover = int(offsetof(OutputData, crossover));
    const FieldRule &bandGain = RuleOf(0, QStringLiteral("band gain"), 30);

    QTest::newRow("single: what the image holds") << Compact(single) << true << QString();
    QTest::newRow("complete: what the image holds") << Compact(complete) << false << QString();
    // Moving the low-pass from 100 down to 90 makes the held disorder worse, so the change is
    // refused.
    QTest::newRow("held disorder, low-pass moved further down")
        << Compact(WithField(single, 0, 2, lp, 90)) << true << "lpf_freq";
    QTest::newRow("held disorder, high-pass moved up")
        << Compact(WithField(single, 0, 2, hp, 6000)) << true << "hpf_freq";
    // Raising the low-pass to 8000 puts it above the held high-pass of 5000, so the file now
    // brings the pair into order.
    QTest::newRow("held disorder put in order") << Compact(WithField(single, 0, 2, lp, 8000)) << true << QString();
    // The held gain of 730 is out of range. A file that moves it to 720 passes, while moving it to
    // 731 is refused.
    QTest::newRow("held gain moved within the range")
        << Compact(WithField(single, 0, 6, bandGain, 720)) << true << QString();
    QTest::newRow("held gain moved further out")
        << Compact(WithField(single, 0, 6, bandGain, 731)) << true << "band gain";
    // Complete group 2 is g_MCUPreset[1], the preset that received the odd outputs.
    QTest::newRow("held disorder in a machine preset, high-pass moved")
        << Compact(WithField(complete, 2, 2, hp, 7000)) << false << "hpf_freq";
    // Short rows and short arrays leave the rest of the image as it is.
    QTest::newRow("row cut before the crossover, a band gain in it raised")
        << Compact(WithShortRow(WithField(single, 0, 2, RuleOf(0, QStringLiteral("band gain"), 3), 800), 0, 2, xover))
        << true << "band gain";
    // A row cut at the offset of the crossover carries the bands but not the crossover, so the
    // held filter pair is not judged.
    QTest::newRow("row cut before the crossover") << Compact(WithShortRow(single, 0, 2, xover)) << true << QString();
    {
        QJsonObject g = GroupOf(single, 0);
        QJsonArray rows = g.value(QLatin1String("output")).toObject().value(QLatin1String("output")).toArray();
        // Drops the last output row. That output keeps its held, out-of-range delay, and the file
        // still loads.
        rows.removeLast();
        QTest::newRow("seven output rows")
            << Compact(With(single, QStringLiteral("data"),
                            With(g, QStringLiteral("output"), QJsonObject{ { QStringLiteral("output"), rows } })))
            << true << QString();
    }
    // A system array of 10 values replaces only those bytes. The held sound_on and boot_source lie
    // beyond them and stay as they are.
    QTest::newRow("system array of 10 values")
        << Compact(With(complete, QStringLiteral("system"),
                        [&] { QJsonArray a = complete.value(QLatin1String("system")).toArray(); while (a.size() > 10) a.removeLast(); return a; }()))
        << false << QString();
    // A machine-preset output that the file leaves all zero passes only whole.
    {
        QJsonObject g = GroupOf(complete, 2);
        QJsonArray outputs = g.value(QLatin1String("output")).toObject().value(QLatin1String("output")).toArray();
        // An OutputData-sized run of zero bytes, written into preset 2's fifth output.
        QByteArray blank(int(sizeof(OutputData)), '\0');
        outputs.replace(4, BytesJson(blank.constData(), blank.size()));
        const auto withOutputs = [&](const QJsonArray &o) {
            return Compact(WithGroup(complete, 2, With(g, QStringLiteral("output"), QJsonObject{ { QStringLiteral("output"), o } })));
        };
        QTest::newRow("preset 2 output 4 all zero") << withOutputs(outputs) << false << QString();
        // A single non-zero byte means the record no longer counts as all zero, so it is judged.
        // Its band frequency of 0 lies below the lowest edge of 20 that inRange passes.
        blank[int(offsetof(OutputData, mix))] = 100;
        outputs.replace(4, BytesJson(blank.constData(), blank.size()));
        QTest::newRow("preset 2 output 4 zero but one mix level") << withOutputs(outputs) << false << "band freq";
    }
}

void TstPresetFile::judgedByWhatChanges()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, single);
    QFETCH(QString, refused);

    // init() cleared the image after the data function ran, so the odd values are set again here,
    // making the image match the one the documents were made from.
    HoldOddValues();
    // The device group is aligned with the current group, so both start from the same bytes.
    g_DevGroup = g_CurGroup;
    const WholeImage before = WholeImage::Take();
    PresetFileInfo info;
    // A refused row must leave the image as it was and name the expected field. A row that loads
    // needs only the absence of a range fault.
    const bool loaded = info.LoadPresetBytes(Scrambled(text), single);
    if (refused.isEmpty()) {
        QVERIFY(loaded);
        QVERIFY(!info.LastRangeFault);
        return;
    }
    QVERIFY(!loaded);
    QVERIFY(WholeImage::Take() == before);
    QVERIFY(info.LastRangeFault);
    QCOMPARE(QLatin1String(info.LastRangeFault.range.rule->name), refused);
}

// Files that the program itself writes load again: from the image at
// start-up (machine presets never read, all zero but their names) and from
// what the simulated device holds after a read.
void TstPresetFile::ownFilesLoad_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<bool>("single");
    for (const char *image : { "start-up", "device factory settings", "device distinct settings" }) {
        QTest::addRow("%s, single", image) << QString::fromLatin1(image) << true;
        QTest::addRow("%s, complete", image) << QString::fromLatin1(image) << false;
    }
}

// Files the program writes from its own image must load back, including the all-zero preset
// records of a fresh start.
void TstPresetFile::ownFilesLoad()
{
    QFETCH(QString, image);
    QFETCH(bool, single);

    // For the device rows, the names, outputs and held system bytes are copied from a simulated
    // device, as a read from it would fill them.
    if (image != QLatin1String("start-up")) {
        SimDeviceState device;
        if (image == QLatin1String("device factory settings"))
            SimFactoryDefaults(&device);
        else
            device = DistinctDeviceState();
        std::memcpy(g_CurGroup.group_name, device.current.group_name, NAME_SIZE);
        std::memcpy(g_CurGroup.output, device.current.output, sizeof g_CurGroup.output);
        for (int n = 0; n < MCU_PRESET_COUNT; ++n) {
            std::memcpy(g_MCUPreset[n].group_name, device.presets[n].group_name, NAME_SIZE);
            std::memcpy(g_MCUPreset[n].output, device.presets[n].output, sizeof g_MCUPreset[n].output);
        }
        std::memcpy(&g_SysData, &device.sys, SYS_HELD_SIZE);
    }
    PresetFileInfo info;
    // Takes the file bytes first and the snapshot afterwards, so the snapshot shows the image the
    // file was made from.
    const QByteArray file = info.PresetFileBytes(single);
    const WholeImage saved = WholeImage::Take();
    // Changes one gain to 1, which is within range, in the area the file carries. A load that
    // wrote nothing would then fail the comparison.
    if (single)
        g_CurGroup.output[3].gain = 1;
    else
        g_MCUPreset[2].output[3].gain = 1;
    QVERIFY(info.LoadPresetBytes(file, single));
    QCOMPARE(Carried(g_CurGroup), Carried(saved.cur));
    for (int n = 0; n < MCU_PRESET_COUNT; ++n)
        QCOMPARE(Carried(g_MCUPreset[n]), Carried(saved.mcu[n]));
    QCOMPARE(Raw(&g_SysData, SYS_ARRAY_SIZE), Raw(&saved.sys, SYS_ARRAY_SIZE));
}

// Each row lists "area@offset=hex" expectations that boundedInput checks after loading. Oversized,
// undersized and odd JSON values must land within the record's bounds, leaving the rest of the
// image alone.
void TstPresetFile::boundedInput_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("single");
    QTest::addColumn<QStringList>("expect");

    init();
    const QJsonObject single = Document(true);
    const QJsonObject complete = Document(false);
    const QByteArray completeText = Compact(complete);
    const QJsonObject group = GroupOf(single, 0);
    // The default bytes after the 16-byte name, and the first 8 bytes of output 0's band 0, are
    // taken before any row changes the image.
    const QByteArray defaultReserved = Raw(g_CurGroup.reserved, 8);
    const QByteArray defaultBand0 = Raw(&g_CurGroup.output[0].bands[0], 8);
    auto withGroup = [&](const QJsonObject &g) { return Compact(With(single, QStringLiteral("data"), g)); };

    // Written by hand: the toolkit's writer would round the long integers.
    QByteArray values = Compact(single);
    // One group_name value of each awkward kind, each expected to land as a single byte. The
    // expected row is pinned in hex on the next line.
    values.replace("\"group_name\":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]",
                   "\"group_name\":[300,-1,3.5,\"12\",1e300,9007199254740993,true,null,255,"
                   "18446744073709551617,-9223372036854775808,3.0]");
    QTest::newRow("byte values") << values << true << QStringList{ Expect("cur", 0, QByteArray::fromHex("2cff000000010000ff000003")) };
    // Only 16 name bytes are taken. The 17th to 20th values are dropped, and the bytes that follow
    // the name keep their defaults.
    QTest::newRow("group_name of 20") << withGroup(With(group, QStringLiteral("group_name"), Counting(20, 1))) << true
                                      << QStringList{ Expect("cur", 0, CountingBytes(16, 1)), Expect("cur", 16, defaultReserved) };
    // Three values replace only the first three bytes. Twelve of the 'Z' marks set by boundedInput
    // remain, and the last byte, which is not marked, keeps its zero.
    QTest::newRow("group_name of 3") << withGroup(With(group, QStringLiteral("group_name"), Counting(3, 1))) << true
                                     << QStringList{ Expect("cur", 0, CountingBytes(3, 1) + QByteArray(12, 'Z') + '\0') };
    // Only the first 112 bytes of the first music row are taken. The second row is ignored, and
    // output 0 at offset 408 keeps its default band.
    QTest::newRow("music row of 500, extra rows")
        << withGroup(With(group, QStringLiteral("music"),
                          QJsonObject{ { QStringLiteral("music"), QJsonArray{ Counting(500), Counting(5, 9) } } }))
        << true << QStringList{ Expect("cur", offsetof(GroupData, music), CountingBytes(112)), Expect("cur", 408, defaultBand0) };
    // Rows that the rules allow, each told apart by its gain and its carried item.
    QJsonArray rows;
    // Twelve rows of 1000 values each: every row is longer than OutputData, and there are more
    // rows than outputs.
    QByteArray row0, row7;
    for (int r = 0; r < 12; ++r) {
        OutputData o = g_CurGroup.output[0];
        // Each row gets its own gain and fills carry36 with its row number, so each stored row can
        // be traced back to its source.
        o.gain = uint16_t(10 * r);
        std::memset(o.carry36, r, sizeof o.carry36);
        QJsonArray row = BytesJson(&o, sizeof o);
        for (const QJsonValue &v : Counting(1000 - int(sizeof o), r))
            row.append(v);
        rows.append(row);
        if (r == 0)
            row0 = Raw(&o, sizeof o);
        if (r == 7)
            row7 = Raw(&o, sizeof o);
    }
    // Outputs lie 296 bytes apart starting at offset 408. Rows 0 and 7 land whole, with their
    // extra values and the rows past the outputs ignored.
    QTest::newRow("12 output rows of 1000")
        << withGroup(With(group, QStringLiteral("output"), QJsonObject{ { QStringLiteral("output"), rows } })) << true
        << QStringList{ Expect("cur", 408, row0), Expect("cur", 408 + 7 * 296, row7) };
    // Band 0 at 10000 Hz, 0 dB, bandwidth index 7.
    const QByteArray band0Head = QByteArray::fromHex("1027580207");
    QJsonArray oneRow;   // not QJsonArray{ row }, which some compilers read as a copy
    oneRow.append(BytesJson(band0Head.constData(), band0Head.size()));
    // A row of five values replaces only those five bytes. The rest of output 0 and all of output
    // 1 keep their defaults.
    QTest::newRow("short output row, rows missing")
        << withGroup(With(group, QStringLiteral("output"), QJsonObject{ { QStringLiteral("output"), oneRow } }))
        << true << QStringList{ Expect("cur", 408, band0Head + defaultBand0.mid(5)), Expect("cur", 408 + 296, defaultBand0) };
    // An output object without its "output" key still loads and leaves every output as it was.
    QTest::newRow("output without its rows")
        << withGroup(With(group, QStringLiteral("output"), QJsonObject{ { QStringLiteral("x"), 1 } })) << true
        << QStringList{ Expect("cur", 408, defaultBand0) };
    // Every system byte that is not the offset of a rule is set to 100 + i. Rule offsets keep
    // their in-range defaults, so the load is not refused.
    SysData sys = g_SysData;
    for (int i = 0; i < int(sizeof sys); ++i)
        if (std::none_of(SysFieldRules().begin(), SysFieldRules().end(), [i](const FieldRule &r) { return r.offset == i; }))
            Bytes(&sys)[i] = uint8_t(100 + i);
    QJsonArray sixty = BytesJson(&sys, sizeof sys);
    for (const QJsonValue &v : Counting(12, 200))
        sixty.append(v);
    // The system area takes the first 48 of the 60 values and ignores the rest. The sent copy
    // takes the first 44 and keeps its last four zero bytes.
    QTest::newRow("system of 60") << Compact(With(complete, QStringLiteral("system"), sixty)) << false
                                  << QStringList{ Expect("sys", 0, Raw(&sys, 48)), Expect("sent", 0, Raw(&sys, 44)),
                                                  Expect("sent", 44, QByteArray(4, '\0')) };
    // Only the first three bytes change. The rest of the system area keeps the bytes it held
    // before the load.
    QTest::newRow("system of 3") << Compact(With(complete, QStringLiteral("system"), QJsonArray{ 5, 8, 9 })) << false
                                 << QStringList{ Expect("sys", 0, QByteArray::fromHex("050809") + Raw(&g_SysData, 48).mid(3)) };
    // Nine groups, each named by one byte, 'A' + n. Group 0 lands in the current settings as "A",
    // group 6 lands in preset 6 as "G", and the extra two are ignored.
    QJsonArray nine;
    for (int n = 0; n < 9; ++n)
        nine.append(With(group, QStringLiteral("group_name"), Counting(1, 0x41 + n)));
    QTest::newRow("data of 9 groups") << Compact(With(complete, QStringLiteral("data"), nine)) << false
                                      << QStringList{ Expect("mcu6", 0, "G"), Expect("cur", 0, "A") };
    // With only two groups, preset 1 takes 'Q'. Preset 2 keeps the mark 'h' + 1, which is 'i', set
    // by boundedInput.
    QTest::newRow("data of 2 groups")
        << Compact(With(complete, QStringLiteral("data"),
                        QJsonArray{ group, With(group, QStringLiteral("group_name"), Counting(1, 0x51)) }))
        << false << QStringList{ Expect("mcu1", 0, "Q"), Expect("mcu2", 0, "i") };
    // A complete text followed by a line feed and trailing bytes still loads, and it leaves output
    // 0 at its default.
    QTest::newRow("line feed and bytes after the end") << completeText + "\n\x01garbage]}" << false
                                                       << QStringList{ Expect("cur", 408, defaultBand0) };
    // A file of exactly PRESET_MAX_FILE_SIZE bytes passes, while the same file one byte longer is
    // refused in refusals.
    QTest::newRow("exactly 1 MiB") << completeText + QByteArray(PRESET_MAX_FILE_SIZE - completeText.size(), ' ') << false
                                   << QStringList{ Expect("sys", 0, Raw(&g_SysData, 48)) };
}

void TstPresetFile::boundedInput()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, single);
    QFETCH(QStringList, expect);

    // Marks that show which bytes a load left alone.
    std::memset(g_CurGroup.group_name, 'Z', 15);
    for (int n = 0; n < MCU_PRESET_COUNT; ++n)
        g_MCUPreset[n].group_name[0] = uint8_t('h' + n);

    PresetFileInfo info;
    // Every row must load. The expectations then read the named bytes straight from the image.
    QVERIFY(info.LoadPresetBytes(Scrambled(text), single));
    for (const QString &e : expect) {
        // Splits "area@offset=hex" at '@' and '=' into the area name, the byte offset, and the
        // expected bytes.
        const int at = e.indexOf(QLatin1Char('@'));
        const int eq = e.indexOf(QLatin1Char('='));
        const QByteArray bytes = QByteArray::fromHex(e.mid(eq + 1).toLatin1());
        const int offset = e.mid(at + 1, eq - at - 1).toInt();
        QCOMPARE(Raw(AreaBytes(e.left(at)) + offset, bytes.size()).toHex(), bytes.toHex());
    }
    // Each load, single or complete, leaves the device group equal to the current group.
    QCOMPARE(Raw(&g_DevGroup, sizeof(GroupData)), Raw(&g_CurGroup, sizeof(GroupData)));
}

void TstPresetFile::fullSizeFileLoads_data()
{
    QTest::addColumn<bool>("single");
    QTest::newRow("single") << true;
    QTest::newRow("complete") << false;
}

// A file of exactly the size limit loads from disk as its text without the
// blanks would: the read that asks for one byte more gets the whole file.
void TstPresetFile::fullSizeFileLoads()
{
    // The expected image comes from loading the text from memory. The disk load of the padded file
    // must then give exactly that image.
    QFETCH(bool, single);

    RandomImage(31);
    // The document is built from seed 31, and the image is then reset, so the load must change it.
    const QByteArray text = Compact(Document(single));
    init();
    const WholeImage start = WholeImage::Take();
    PresetFileInfo plain;
    QVERIFY(plain.LoadPresetBytes(Scrambled(text), single));
    const WholeImage expected = WholeImage::Take();
    // The load must differ from the start image. Otherwise the final comparison would pass even if
    // nothing loaded.
    QVERIFY(!(expected == start));
    // Puts the start image back, so the disk load begins from the same image as the in-memory load
    // did.
    start.Restore();

    const QString path = Path(QStringLiteral("full-size") + (single ? g_SingleExt : g_CompleteExt));
    // Pads with blanks to exactly the size limit before scrambling.
    QVERIFY(WriteFile(path, Scrambled(text + QByteArray(PRESET_MAX_FILE_SIZE - text.size(), ' '))));
    QCOMPARE(QFileInfo(path).size(), qint64(PRESET_MAX_FILE_SIZE));
    PresetFileInfo info;
    QVERIFY(info.LoadPresetFile(path, single));
    QVERIFY(WholeImage::Take() == expected);
}

void TstPresetFile::unreadablePaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("reason");
    QTest::addColumn<QString>("detail");
    // A missing file fails the read with the system's message for ENOENT as the detail.
    QTest::newRow("missing") << QStringLiteral("missing.tqds") << int(PresetFileFault::ReadFailed) << qt_error_string(ENOENT);
    QTest::newRow("folder") << QString() << int(PresetFileFault::NotAFile) << QString();
    QTest::newRow("no path") << QStringLiteral("<none>") << int(PresetFileFault::NotAFile) << QString();
    // A regular file whose every read fails: nothing is loaded from it.
    QTest::newRow("read fails") << QStringLiteral("/proc/self/mem") << int(PresetFileFault::ReadFailed) << qt_error_string(EIO);
}

void TstPresetFile::unreadablePaths()
{
    QFETCH(QString, path);
    QFETCH(int, reason);
    QFETCH(QString, detail);
    // Relative names are placed inside the temporary folder, while absolute ones such as
    // /proc/self/mem are used as given.
    if (path.isEmpty())
        path = mDir.path();
    else if (path == QLatin1String("<none>"))
        path.clear();
    else if (!path.startsWith(QLatin1Char('/')))
        path = Path(path);
    const WholeImage before = WholeImage::Take();
    PresetFileInfo info;
    const PresetFileInfo header = info;
    QVERIFY(!info.LoadPresetFile(path, true));
    QCOMPARE(int(info.LastFileFault.reason), reason);
    QCOMPARE(info.LastFileFault.detail, detail);
    QVERIFY(WholeImage::Take() == before);
    QVERIFY(info.DataInfo == header.DataInfo);
}

// Another thread swaps the path between a preset file and a FIFO as fast as
// it can: each read takes the file or refuses the FIFO, and none waits for a
// writer. A read that blocks all the same is set free by a writer that
// opens the FIFO, so a fault fails the case instead of hanging it.
void TstPresetFile::pathSwappedWithAFifo()
{
    // The swap needs a valid preset file, a FIFO, and a path that starts as a copy of the file.
    RandomImage(51);
    const QString good = Path(QStringLiteral("swap-good.tqds"));
    const QString fifo = Path(QStringLiteral("swap-fifo"));
    const QString path = Path(QStringLiteral("swap.tqds"));
    QVERIFY(PresetFileInfo().SavePresetFile(good, true));
    // Creates the FIFO with owner-only read and write permissions. It must not already exist.
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    QVERIFY(QFile::copy(good, path));

    std::atomic<bool> done { false };
    std::atomic<qint64> readStartedNs { 0 };
    std::atomic<int> freed { 0 };
    QElapsedTimer clock;
    clock.start();
    // The link gives a second name to the file or the FIFO, and rename replaces the path with it
    // in one step. If link fails, that turn is skipped.
    std::thread swapper([&] {
        const QByteArray names[] = { QFile::encodeName(good), QFile::encodeName(fifo) };
        const QByteArray staged = QFile::encodeName(Path(QStringLiteral("swap-staged")));
        const QByteArray target = QFile::encodeName(path);
        for (int i = 0; !done; ++i) {
            // A second name for the file or the FIFO, moved over the path in one step.
            if (::link(names[i % 2].constData(), staged.constData()) == 0)
                ::rename(staged.constData(), target.constData());
        }
    });
    // Every 50 ms, checks whether a read has run for over a second. If so, it opens the FIFO for
    // writing without blocking, which succeeds only while a reader has it open, and counts the
    // release.
    std::thread watchdog([&] {
        const QByteArray name = QFile::encodeName(fifo);
        while (!done) {
            QThread::msleep(50);
            const qint64 started = readStartedNs;
            if (started && clock.nsecsElapsed() - started > 1000000000LL) {
                const int w = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
                if (w >= 0) {
                    ::close(w);
                    ++freed;
                }
            }
        }
    });

    // Up to 5000 reads, counted as taken, refused as not a file, or other.
    constexpr int kReads = 5000;
    int taken = 0, refused = 0, other = 0;
    qint64 longestNs = 0;
    int reads = 0;
    // A read that had to be set free fails the case: no need to go on.
    for (; reads < kReads && freed == 0; ++reads) {
        // ReadPresetFile is only the first step of a load and leaves the image alone, so the reads
        // do not disturb one another.
        PresetFileInfo info;
        PendingPresetFile pending;
        const qint64 start = clock.nsecsElapsed();
        // A non-zero value tells the watchdog that a read is in progress and when it started. Zero
        // means none is.
        readStartedNs = start;
        const bool ok = info.ReadPresetFile(path, true, &pending);
        readStartedNs = 0;
        longestNs = qMax(longestNs, clock.nsecsElapsed() - start);
        if (ok)
            ++taken;
        else if (info.LastFileFault.reason == PresetFileFault::NotAFile)
            ++refused;
        else
            ++other;
    }
    // Stopping both threads before the checks ensures no swap or watchdog release happens while
    // the results are compared.
    done = true;
    swapper.join();
    watchdog.join();
    qInfo("%d reads: %d taken, %d refused as no file, %d other; the longest %.1f ms", reads, taken, refused,
          other, longestNs / 1e6);
    // No read may have needed releasing, and none may have taken a second or more.
    QCOMPARE(freed.load(), 0);
    QVERIFY2(longestNs < 1000000000LL, qPrintable(QString::number(longestNs / 1e6)));
    // Every read either takes the file or refuses the FIFO. Any other fault fails the case.
    QCOMPARE(other, 0);
    // Both sides of the swap were met.
    QVERIFY(taken > 0 && refused > 0);
}

// A file cut short anywhere is refused as such, however little is missing,
// and nothing of it is loaded. A repair that closed it would load cut
// numbers.
void TstPresetFile::cutShortIsRefused()
{
    // The document comes from seed 41 and the image is then changed to seed 42, so any byte a cut
    // file wrote would show.
    RandomImage(41);
    for (bool single : { true, false }) {
        const QByteArray text = Compact(Document(single));
        QVector<int> cuts;
        // Every cut from 1 to 300 bytes, then every 997th cut down to the start of the text.
        for (int cut = 1; cut <= 300; ++cut)
            cuts << cut;
        for (int cut = 301; cut < text.size(); cut += 997)
            cuts << cut;
        RandomImage(42);
        const WholeImage before = WholeImage::Take();
        PresetFileInfo info;
        for (int cut : cuts) {
            // One object is reused for every cut, so each refusal must set CutShort again rather
            // than leave an earlier fault.
            const bool loaded = info.LoadPresetBytes(Scrambled(text.left(text.size() - cut)), single);
            QVERIFY2(!loaded && info.LastFileFault.reason == PresetFileFault::CutShort,
                     qPrintable(QStringLiteral("%1 cut by %2: reason %3").arg(single ? "single" : "complete").arg(cut)
                                    .arg(info.LastFileFault.reason)));
        }
        QVERIFY(WholeImage::Take() == before);
        // And whole, it loads.
        QVERIFY(info.LoadPresetBytes(Scrambled(text), single));
        // A successful load clears the file fault left by the earlier refusals.
        QVERIFY(!info.LastFileFault);
    }
}

void TstPresetFile::nonAsciiFileName()
{
    // The round trip goes through a Chinese file name, which depends on the UTF-8 codec that
    // initTestCase set.
    RandomImage(5);
    const GroupData saved = g_CurGroup;
    const QString name = QStringLiteral("木吉他 预设.tqds");
    PresetFileInfo info;
    QVERIFY(info.SavePresetFile(Path(name), true));
    // The folder listing must show the name decoded back exactly, showing that it reached the file
    // system as UTF-8.
    QVERIFY(QDir(mDir.path()).entryList(QDir::Files).contains(name));

    RandomImage(6);
    QVERIFY(info.LoadPresetFile(Path(name), true));
    QCOMPARE(Carried(g_CurGroup), Carried(saved));
}

void TstPresetFile::saveFailures_data()
{
    // Columns: the failure to arrange, the kind to save, and the message the save must return.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("single");
    QTest::addColumn<QString>("error");   // the system's reason
    // All but the read-only folder fail for root too, so CI, which runs as
    // root, sees a failing save.
    QTest::newRow("folder missing") << QStringLiteral("missing") << false << qt_error_string(ENOENT);
    // Saving over a folder reports this fixed text, not an errno message.
    QTest::newRow("target is a folder") << QStringLiteral("folder") << false
                                        << QStringLiteral("Filename refers to a directory");
    QTest::newRow("parent is a file") << QStringLiteral("parentfile") << false << qt_error_string(ENOTDIR);
    QTest::newRow("read-only folder") << QStringLiteral("readonly") << false << qt_error_string(EACCES);
    // A full disk or quota. The single file fits in a write buffer, which
    // would meet the limit only when flushed, and without its reason.
    QTest::newRow("file-size limit, single") << QStringLiteral("limit") << true << qt_error_string(EFBIG);
    // Both kinds are tried, so the limit is met by a file larger than a write buffer as well as a
    // smaller one.
    QTest::newRow("file-size limit, complete") << QStringLiteral("limit") << false << qt_error_string(EFBIG);
}

void TstPresetFile::saveFailures()
{
    QFETCH(QString, kind);
    QFETCH(bool, single);
    QFETCH(QString, error);
    // Each row uses its own folder, so changed permissions and leftover entries cannot affect
    // other rows.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QByteArray old("old preset");
    QString path = dir.filePath(single ? QStringLiteral("p.tqds") : QStringLiteral("p.tqda"));
    PresetFileInfo info;
    std::unique_ptr<FileSizeLimit> limit;
    if (kind == QLatin1String("limit")) {
        // An old file longer than the limit: the new one would replace it
        // cut short.
        QVERIFY(info.SavePresetFile(path, single));
        // The old file is over 4096 bytes, so a partial write under the limit would be visible as
        // a shorter file.
        old = ReadFile(path);
        QVERIFY(old.size() > 4096);
        // The new save differs from the old file, so a replaced file would show.
        RandomImage(3);
        limit = std::make_unique<FileSizeLimit>(4096);
        QVERIFY(limit->IsActive());
    } else if (kind == QLatin1String("missing")) {
        path = dir.filePath(QStringLiteral("nowhere/p.tqda"));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("p.tqda")));
        QVERIFY(WriteFile(dir.filePath(QStringLiteral("p.tqda/inside")), old));
    } else if (kind == QLatin1String("parentfile")) {
        QVERIFY(WriteFile(dir.filePath(QStringLiteral("presets")), old));
        path = dir.filePath(QStringLiteral("presets/p.tqda"));
    } else {
        if (geteuid() == 0)
            QSKIP("permissions do not bind root");
        QVERIFY(WriteFile(path, old));
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    }
    // A listing taken before the save. Afterwards it must be unchanged, with no stray file added
    // or removed.
    const QStringList entries = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    QString why;
    const bool saved = info.SavePresetFile(path, single, &why);
    // The limit is lifted and the folder made writable again before any check, so a failing check
    // still leaves a folder that QTemporaryDir can remove.
    limit.reset();
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!saved);
    QCOMPARE(why, error);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), entries);
    // For the cases where a file or folder was already there, its contents must be the old bytes.
    if (kind == QLatin1String("folder"))
        QCOMPARE(ReadFile(dir.filePath(QStringLiteral("p.tqda/inside"))), old);
    else if (kind == QLatin1String("parentfile"))
        QCOMPARE(ReadFile(dir.filePath(QStringLiteral("presets"))), old);
    else if (kind == QLatin1String("readonly") || kind == QLatin1String("limit"))
        QCOMPARE(ReadFile(path), old);
}

// The program's own start-up, not a test helper, is what keeps a save past
// a file-size limit (ulimit -f) from ending the process: in a child that
// starts from the default disposition, the save fails and the old file stays.
void TstPresetFile::startupKeepsASaveOverTheSizeLimitAlive()
{
    // Saves first, so the file that the limited save would replace exists and is over 4096 bytes.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("p.tqda"));
    PresetFileInfo info;
    QVERIFY(info.SavePresetFile(path, false));
    const QByteArray old = ReadFile(path);
    QVERIFY(old.size() > 4096);
    RandomImage(4);
    const QStringList entries = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // The child restores the default action for SIGXFSZ, which ends the process, so only
        // PrepareProcess can keep the save from being killed.
        std::signal(SIGXFSZ, SIG_DFL);
        PrepareProcess();
        // A limit of 4096 bytes, smaller than the old file.
        const rlimit limit { 4096, 4096 };
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(2);
        // Exit code 0 means the save failed as it should, and 3 means it went through. _exit
        // leaves the process without running the parent's exit handlers in the child.
        _exit(info.SavePresetFile(path, false) ? 3 : 0);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    // Dying of a signal, SIGXFSZ in particular, fails the case and names the signal.
    QVERIFY2(!WIFSIGNALED(status), qPrintable(QStringLiteral("the saving process died of signal %1").arg(WTERMSIG(status))));
    QCOMPARE(WEXITSTATUS(status), 0);   // 3: saved past the limit
    QCOMPARE(ReadFile(path), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), entries);
}

void TstPresetFile::commitIsOneStep()
{
    // Two complete files that differ everywhere; one byte of each area
    // tells which file it came from.
    struct Marks {
        // One byte from each area, taken from parts every complete file carries.
        uint8_t cur, mcu, sys;
        bool operator==(const Marks &o) const { return cur == o.cur && mcu == o.mcu && sys == o.sys; }
        static Marks Take() { return { g_CurGroup.output[7].carry36[7], g_MCUPreset[5].output[7].carry36[7], g_SysData.tail[3] }; }
    };
    const QString a = Path(QStringLiteral("a.tqda"));
    const QString b = Path(QStringLiteral("b.tqda"));
    PresetFileInfo info;
    RandomImage(1);
    const Marks marksA = Marks::Take();
    QVERIFY(info.SavePresetFile(a, false));
    RandomImage(2);
    const Marks marksB = Marks::Take();
    QVERIFY(info.SavePresetFile(b, false));
    // The two seeds must give different marks in each area, or a torn load could not be told apart
    // from a whole one.
    QVERIFY(marksA.cur != marksB.cur && marksA.mcu != marksB.mcu && marksA.sys != marksB.sys);
    QVERIFY(info.LoadPresetFile(a, false));

    // The other thread, holding the lock, must never see a load half done.
    std::atomic<bool> stop{ false };
    std::atomic<int> looks{ 0 };
    std::atomic<int> torn{ 0 };
    // Under SharedStateLock, checks that the device copies match and that all three marks come
    // from the same file.
    std::thread watcher([&] {
        while (!stop.load()) {
            {
                SharedStateLock lock;
                const Marks m = Marks::Take();
                if (std::memcmp(&g_CurGroup, &g_DevGroup, sizeof(GroupData)) != 0
                    || std::memcmp(&g_SysSent, &g_SysData, SYS_HELD_SIZE) != 0 || !(m == marksA || m == marksB))
                    ++torn;
            }
            ++looks;
            std::this_thread::yield();
        }
    });
    // Forty loads, alternating b and a, so the image keeps changing while the watcher looks.
    for (int i = 0; i < 40; ++i)
        QVERIFY(info.LoadPresetFile(i % 2 ? a : b, false));
    // Waits for at least 100 looks, so the watcher has checked the image enough times before the
    // result is taken.
    while (looks.load() < 100)
        std::this_thread::yield();
    stop = true;
    watcher.join();
    QCOMPARE(torn.load(), 0);
}

void TstPresetFile::judgedAgainstTheImageAtCommit_data()
{
    // Whether the device's record is in the image between the read step and the commit.
    QTest::addColumn<bool>("deviceRead");   // the device's record is in the image before the commit
    QTest::newRow("the device's record read in between: loads") << true;
    QTest::newRow("no read in between: refused") << false;
}

// The two steps of a load: the first checks the form and leaves the image
// alone; the second judges against the image as it is then, and what the
// file does not carry keeps that image's bytes.
void TstPresetFile::judgedAgainstTheImageAtCommit()
{
    QFETCH(bool, deviceRead);
    RandomImage(21);
    // 700 is over the 600 that inRange accepts as the gain edge. The file carries it for complete
    // group 2, output 0.
    g_MCUPreset[1].output[0].gain = 700;   // held by the device, set by no screen
    const OutputData held = g_MCUPreset[1].output[0];
    QJsonObject document = Document(false);
    // Machine preset 3, output 6: only its first 80 bytes.
    QJsonArray groups = document.value(QLatin1String("data")).toArray();
    // Group 3 is g_MCUPreset[2]. Row 5 is cut to its first 80 values, so the rest of that output
    // does not come from the file.
    QJsonObject g = groups.at(3).toObject();
    QJsonArray rows = g.value(QLatin1String("output")).toObject().value(QLatin1String("output")).toArray();
    QJsonArray row = rows.at(5).toArray();
    while (row.size() > 80)
        row.removeLast();
    rows.replace(5, row);
    g.insert(QStringLiteral("output"), QJsonObject { { QStringLiteral("output"), rows } });
    groups.replace(3, g);
    document.insert(QStringLiteral("data"), groups);
    const OutputData cutRow = g_MCUPreset[2].output[5];

    // The program restarted: the machine presets' records are zero.
    for (GroupData &p : g_MCUPreset)
        std::memset(p.output, 0, sizeof p.output);
    // After the presets were zeroed, the snapshot must survive the read step unchanged.
    const WholeImage before = WholeImage::Take();
    PresetFileInfo info;
    PendingPresetFile pending;
    // The first step checks only the form and stores the result in pending. The image is not
    // touched.
    QVERIFY(info.ReadPresetBytes(Scrambled(Compact(document)), false, &pending));
    QVERIFY(WholeImage::Take() == before);
    if (deviceRead) {
        // Puts the device's records back, as a read from the device would.
        g_MCUPreset[1].output[0] = held;
        g_MCUPreset[2].output[5] = cutRow;
        // Flips the low bit of each byte past the cut, so bytes kept from the device differ from
        // the file's bytes.
        for (int b = 80; b < int(sizeof(OutputData)); ++b)
            Bytes(&g_MCUPreset[2].output[5])[b] ^= 0x01;   // the device's own bytes past the cut
    }
    const WholeImage read = WholeImage::Take();
    const OutputData deviceRow = g_MCUPreset[2].output[5];
    // The commit judges against the image as it is now. With 700 already held, the gain passes.
    // Against a zeroed record, it is a change to an out-of-range value and is refused.
    QCOMPARE(info.CommitPresetFile(pending), deviceRead);
    if (!deviceRead) {
        // The refusal names group 2, output 0, and the value 700, and the image must stay exactly
        // as it was read.
        QCOMPARE(info.LastRangeFault.group, 2);
        QCOMPARE(info.LastRangeFault.channel, 0);
        QCOMPARE(info.LastRangeFault.range.value, 700);
        QVERIFY(WholeImage::Take() == read);
        return;
    }
    QCOMPARE(int(g_MCUPreset[1].output[0].gain), 700);
    // The first 80 bytes come from the file, and the rest keep the device's flipped bytes.
    QCOMPARE(Raw(&g_MCUPreset[2].output[5], 80), Raw(&cutRow, 80));
    QCOMPARE(Raw(Bytes(&g_MCUPreset[2].output[5]) + 80, sizeof(OutputData) - 80),
             Raw(Bytes(&deviceRow) + 80, sizeof(OutputData) - 80));
}

// Runs the cases with a QCoreApplication, without a GUI application.
QTEST_GUILESS_MAIN(TstPresetFile)
#include "tst_presetfile.moc"
