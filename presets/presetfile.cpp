/*
 * Turns the device image into a scrambled JSON preset file and back. Writing captures a
 * PresetImage under the lock, builds a single document (current settings) or a complete one
 * (current settings, each machine preset and the system bytes) with maker, client and data-info
 * blocks, then stores it compact and scrambled through QSaveFile. Reading has two steps:
 * ReadPresetFile or ReadPresetBytes unscramble, parse and check the whole form on a scratch image
 * into a PendingPresetFile; CommitPresetFile reads it again over a fresh capture, refuses the
 * first out-of-range change, and only then writes the image. LastFileFault and LastRangeFault hold
 * the reason for the latest refusal.
 */
#include "presetfile.h"

#include "conversions.h"
#include "globals.h"
#include "sharedstate.h"
#include "valueranges.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonParseError>
#include <QJsonValue>
#include <QSaveFile>
#include <QVariant>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A file's fileType must equal one of these two texts, as the read call asks for, or
// CheckPresetHeader refuses it.
const QString PresetFileInfo::SingleKind = QStringLiteral("single");
const QString PresetFileInfo::CompleteKind = QStringLiteral("complete");

namespace {

using CompanyField = QString PresetCompanyInfo::*;
using DataText = QString PresetDataInfo::*;
using DataNumber = qint32 PresetDataInfo::*;

// Each key is paired with its member so that writing, reading and operator== all go through one
// list and cannot drift apart.
const struct { const char *key; CompanyField field; } kCompanyKeys[] = {
    { "company_brand", &PresetCompanyInfo::company_brand },
    { "company_briefing_en", &PresetCompanyInfo::company_briefing_en },
    { "company_briefing_zh", &PresetCompanyInfo::company_briefing_zh },
    { "company_contacts", &PresetCompanyInfo::company_contacts },
    { "company_name", &PresetCompanyInfo::company_name },
    { "company_qq", &PresetCompanyInfo::company_qq },
    { "company_tel", &PresetCompanyInfo::company_tel },
    { "company_web", &PresetCompanyInfo::company_web },
    { "company_weixin", &PresetCompanyInfo::company_weixin },
};

// data_upload_time is read like the others but never written from the record.
const struct { const char *key; DataText field; } kDataTextKeys[] = {
    { "data_android_version", &PresetDataInfo::data_android_version },
    { "data_car_brand", &PresetDataInfo::data_car_brand },
    { "data_car_type", &PresetDataInfo::data_car_type },
    { "data_eff_briefing", &PresetDataInfo::data_eff_briefing },
    { "data_encryption_bool", &PresetDataInfo::data_encryption_bool },
    { "data_group_name", &PresetDataInfo::data_group_name },
    { "data_ios_version", &PresetDataInfo::data_ios_version },
    { "data_json_version", &PresetDataInfo::data_json_version },
    { "data_machine_type", &PresetDataInfo::data_machine_type },
    { "data_mcu_version", &PresetDataInfo::data_mcu_version },
    { "data_pc_version", &PresetDataInfo::data_pc_version },
    { "data_upload_time", &PresetDataInfo::data_upload_time },
    { "data_user_info", &PresetDataInfo::data_user_info },
    { "data_user_mailbox", &PresetDataInfo::data_user_mailbox },
    { "data_user_name", &PresetDataInfo::data_user_name },
    { "data_user_tel", &PresetDataInfo::data_user_tel },
};

// These are written as JSON numbers and read back through ReadInt32.
const struct { const char *key; DataNumber field; } kDataNumberKeys[] = {
    { "data_encryption_byte", &PresetDataInfo::data_encryption_byte },
    { "data_group_num", &PresetDataInfo::data_group_num },
    { "data_head_data", &PresetDataInfo::data_head_data },
};

// WriteDataInfoJson inserts this key last, from UploadTime(), so the value is always the clock at
// write time.
const char kUploadTimeKey[] = "data_upload_time";
// "ddd" is the short day name, which depends on the locale; that is why mLocale is kept.
const QString kUploadTimePattern = QStringLiteral("yyyy.MM.dd hh:mm:ss.zzz ddd");

// The parts of a GroupData that files carry: the name, then the input block
// and the eight outputs, which follow each other; the block between them
// stays out.
constexpr int kMusicOffset = offsetof(GroupData, music);
// The tail runs from music to the end of GroupData; any block before music, other than the name,
// keeps what the target holds.
constexpr int kCarriedTailSize = int(sizeof(GroupData)) - kMusicOffset;
static_assert(offsetof(GroupData, output) == kMusicOffset + sizeof(MusicData), "music and outputs are adjacent");

void CopyCarried(GroupData &to, const GroupData &from)
{
    std::memcpy(to.group_name, from.group_name, NAME_SIZE);
    std::memcpy(Bytes(&to) + kMusicOffset, Bytes(&from) + kMusicOffset, kCarriedTailSize);
}

// Reading values. A text is a string or empty; a number is an integral
// number or 0, taken modulo 2^bits so that no value, however large, goes
// through an undefined conversion.
QString ReadText(const QJsonObject &block, const char *key)
{
    // A missing key or a value that is not a string reads as empty text.
    const QJsonValue v = block.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

uint64_t LowBits(const QJsonValue &v)
{
    // Strings, booleans, null and missing values all read as 0.
    if (!v.isDouble())
        return 0;
    const double d = v.toDouble();
    constexpr double kExact = 9007199254740992.0;   // 2^53: doubles below are exact integers
    // Example: 300.0 gives 300, -1.0 gives 2^64-1, and 2.5 gives 0 because it is not an integer.
    if (std::fabs(d) < kExact)
        return d == std::trunc(d) ? uint64_t(int64_t(d)) : 0;
    // Large integers keep their exact digits as a 64-bit value when they fit.
    const QVariant exact = v.toVariant();
    if (exact.type() == QVariant::LongLong)
        return uint64_t(exact.toLongLong());
    if (!std::isfinite(d))
        return 0;
    // fmod is exact, and every double this large is a multiple of 256.
    double low = std::fmod(d, 4294967296.0);
    if (low < 0)
        low += 4294967296.0;
    return uint64_t(low);
}

uint8_t ReadByte(const QJsonValue &v)
{
    // Example: 256 reads as 0, 300 as 44 and -1 as 255.
    return uint8_t(LowBits(v) & 0xFF);
}

qint32 ReadInt32(const QJsonObject &block, const char *key)
{
    // Example: 4294967295 reads as -1, and 2147483648 as -2147483648.
    return qint32(uint32_t(LowBits(block.value(QLatin1String(key)))));
}

// At most size values; a shorter array leaves the rest of the bytes alone.
void ReadBytes(const QJsonArray &values, uint8_t *bytes, int size)
{
    // An array of 20 values read into 16 bytes uses the first 16; the rest are ignored.
    const int n = std::min(size, int(values.size()));
    for (int i = 0; i < n; ++i)
        bytes[i] = ReadByte(values.at(i));
}

QJsonArray ByteArrayJson(const uint8_t *bytes, int size)
{
    QJsonArray values;
    // Each byte is written as a number from 0 to 255, which ReadByte reads back unchanged.
    for (int i = 0; i < size; ++i)
        values.append(int(bytes[i]));
    return values;
}

bool NonEmptyObject(const QJsonValue &v)
{
    // An object with no keys counts as missing.
    return v.isObject() && !v.toObject().isEmpty();
}

bool NonEmptyArray(const QJsonValue &v)
{
    return v.isArray() && !v.toArray().isEmpty();
}

QJsonObject CompanyJson(const PresetCompanyInfo &info)
{
    QJsonObject block;
    // Every key is written, empty ones included.
    for (const auto &k : kCompanyKeys)
        block.insert(QLatin1String(k.key), info.*k.field);
    return block;
}

void ReadCompany(PresetCompanyInfo &info, const QJsonObject &block)
{
    // A key the file lacks becomes empty text and replaces the default the constructor set.
    for (const auto &k : kCompanyKeys)
        info.*k.field = ReadText(block, k.key);
}

} // namespace

// Each byte is XORed with its position inside its block, so a second call with the same block
// length restores the text. Example with block length 4: positions 0 to 3 take 0, 1, 2, 3, and
// position 4 takes 0 again. A length of 0 or less makes the whole text one block, and the key then
// repeats every 256 bytes, since the position is cut to 8 bits.
void ScramblePresetBytes(QByteArray &bytes, int blockLength)
{
    char *p = bytes.data();
    const int n = bytes.size();
    if (blockLength <= 0)
        blockLength = n;
    for (int start = 0; start < n; start += blockLength) {
        const int end = std::min(n, start + blockLength);
        for (int i = start; i < end; ++i)
            p[i] = char(uint8_t(p[i]) ^ uint8_t(i - start));
    }
}

PresetImage PresetImage::Capture()
{
    PresetImage image;
    // One lock covers the whole copy, so the current group, the machine presets and the system
    // record come from the same moment.
    SharedStateLock lock;
    // groups[0] is the current settings; groups[1..] are the machine presets in slot order.
    image.groups[0] = g_CurGroup;
    std::copy(std::begin(g_MCUPreset), std::end(g_MCUPreset), image.groups + 1);
    image.sys = g_SysData;
    return image;
}

void PresetImage::Commit(bool single) const
{
    SharedStateLock lock;
    // Only the carried parts are taken from the file image; the rest of the current group stays as
    // it is.
    CopyCarried(g_CurGroup, groups[0]);
    // Recorded as sent: the download request sends the records whole.
    g_DevGroup = g_CurGroup;
    // A single file stops here: the machine presets and the system record are not touched.
    if (single)
        return;
    for (int n = 0; n < MCU_PRESET_COUNT; ++n)
        CopyCarried(g_MCUPreset[n], groups[n + 1]);
    g_SysData = sys;
    // Only the first SYS_HELD_SIZE bytes of the system record are recorded as sent.
    std::memcpy(&g_SysSent, &g_SysData, SYS_HELD_SIZE);
}

PresetImage::Fault PresetImage::FirstChangeFault(const PresetImage &before, bool single) const
{
    // A single file is judged only on the current group.
    const int groupCount = single ? 1 : PRESET_GROUP_COUNT;
    for (int g = 0; g < groupCount; ++g) {
        for (int ch = 0; ch < OUTPUT_COUNT; ++ch) {
            const OutputData &o = groups[g].output[ch];
            // Blank outputs in machine-preset groups are skipped; the current group is always
            // checked in full.
            if (g > 0 && IsBlankOutput(o))
                continue;
            // The first fault found ends the search and names its group and channel; a system
            // fault uses -1 for both.
            if (const RangeFault fault = FirstOutputChangeFault(before.groups[g].output[ch], o))
                return { g, ch, fault };
        }
    }
    if (!single) {
        if (const RangeFault fault = FirstSysChangeFault(before.sys, sys))
            return { -1, -1, fault };
    }
    // A default Fault tests false, which is what CommitPresetFile reads as "no fault".
    return {};
}

bool PresetCompanyInfo::operator==(const PresetCompanyInfo &other) const
{
    return std::all_of(std::begin(kCompanyKeys), std::end(kCompanyKeys),
                       [&](const auto &k) { return this->*k.field == other.*k.field; });
}

bool PresetDataInfo::operator==(const PresetDataInfo &other) const
{
    return std::all_of(std::begin(kDataTextKeys), std::end(kDataTextKeys),
                       [&](const auto &k) { return this->*k.field == other.*k.field; })
        && std::all_of(std::begin(kDataNumberKeys), std::end(kDataNumberKeys),
                       [&](const auto &k) { return this->*k.field == other.*k.field; });
}

// These are only defaults: a file that is read replaces every field in its blocks.
PresetFileInfo::PresetFileInfo()
    : FileKind(SingleKind)
    , mClock(&QDateTime::currentDateTime)
    , mLocale(QLocale::system())
{
    MakerInfo.company_brand = QStringLiteral("KVL");
    MakerInfo.company_briefing_en = QStringLiteral("KVL Sonic designs digital sound processors for car audio.");
    MakerInfo.company_briefing_zh = QStringLiteral("KVL声学专注于汽车音响数字音频处理器的研发。");
    MakerInfo.company_contacts = QStringLiteral("Mr Tarn");
    MakerInfo.company_name = QStringLiteral("KVL Sonic Audio Technology Co., Ltd.");
    MakerInfo.company_qq = QStringLiteral("QQ123456");
    MakerInfo.company_tel = QStringLiteral("020-XXXXXXXX");
    MakerInfo.company_web = QStringLiteral("http://www.kvlsonic.com");
    MakerInfo.company_weixin = QStringLiteral("KVLSONIC");

    // The client brand is g_ClientCode and the machine type g_ProductName, the two values
    // CheckPresetHeader demands, so a file written here passes those checks when read again.
    ClientInfo.company_brand = g_ClientCode;
    ClientInfo.company_briefing_en = QStringLiteral("QRT");
    ClientInfo.company_briefing_zh = QStringLiteral("QRT");
    ClientInfo.company_contacts = QStringLiteral("020-XXXXXXXX");
    ClientInfo.company_name = g_OrgName;
    ClientInfo.company_qq = QStringLiteral("QQ");
    ClientInfo.company_tel = QStringLiteral("020-XXXXXXXX");
    ClientInfo.company_web = g_OrgDomain;
    ClientInfo.company_weixin = QStringLiteral("WEIXIN");

    DataInfo.data_android_version = QStringLiteral("(Beta V1.02)");
    DataInfo.data_car_brand = QStringLiteral("2016-02-30");
    DataInfo.data_car_type = QStringLiteral("Universal");
    DataInfo.data_eff_briefing = QStringLiteral("木吉他");
    DataInfo.data_encryption_bool = QStringLiteral("0");
    DataInfo.data_encryption_byte = 0;
    DataInfo.data_group_name = QStringLiteral("Share");
    DataInfo.data_group_num = 0;
    DataInfo.data_head_data = 94;
    DataInfo.data_ios_version = QStringLiteral("IOS-HL-");
    DataInfo.data_json_version = QStringLiteral("JsonV1.00");
    DataInfo.data_machine_type = g_ProductName;
    DataInfo.data_mcu_version = g_McuVersion;
    DataInfo.data_pc_version = g_PcVersion;
    DataInfo.data_user_info = QStringLiteral("MC");
    DataInfo.data_user_mailbox = QString();
    DataInfo.data_user_name = QStringLiteral("tavi");
    DataInfo.data_user_tel = QStringLiteral("138XXXXXXXX");
}

void PresetFileInfo::SetClock(std::function<QDateTime()> clock, const QLocale &locale)
{
    // Replacing the clock and locale makes the upload-time text predictable.
    mClock = std::move(clock);
    mLocale = locale;
}

QString PresetFileInfo::UploadTime() const
{
    return mLocale.toString(mClock(), kUploadTimePattern);
}

// ---- writing

QJsonObject PresetFileInfo::WriteMakerJson() const
{
    return CompanyJson(MakerInfo);
}

QJsonObject PresetFileInfo::WriteClientJson() const
{
    return CompanyJson(ClientInfo);
}

QJsonObject PresetFileInfo::WriteDataInfoJson() const
{
    QJsonObject block;
    for (const auto &k : kDataTextKeys)
        block.insert(QLatin1String(k.key), DataInfo.*k.field);
    for (const auto &k : kDataNumberKeys)
        block.insert(QLatin1String(k.key), DataInfo.*k.field);
    // This comes after the table loop and replaces the data_upload_time value it inserted with the
    // time of writing.
    block.insert(QLatin1String(kUploadTimeKey), UploadTime());
    return block;
}

QJsonObject PresetFileInfo::WriteCurGroupJson(const PresetImage &image)
{
    return WriteGroupJson(image, 0);
}

QJsonObject PresetFileInfo::WriteGroupJson(const PresetImage &image, int index)
{
    // An index out of range gives an empty object.
    if (index < 0 || index >= PRESET_GROUP_COUNT)
        return QJsonObject();
    const GroupData &g = image.groups[index];
    QJsonArray outputs;
    for (const OutputData &o : g.output)
        outputs.append(ByteArrayJson(Bytes(&o), sizeof o));
    // One row. (Not QJsonArray{ row }: some compilers take that for a copy.)
    QJsonArray musicRows;
    musicRows.append(ByteArrayJson(Bytes(&g.music), sizeof g.music));
    QJsonObject group;
    group.insert(QStringLiteral("group_name"), ByteArrayJson(g.group_name, NAME_SIZE));
    // The music bytes sit two levels down: an object whose "music" key holds an array with one
    // row, which ReadGroupJson reads back from row 0.
    group.insert(QStringLiteral("music"), QJsonObject{ { QStringLiteral("music"), musicRows } });
    group.insert(QStringLiteral("output"), QJsonObject{ { QStringLiteral("output"), outputs } });
    return group;
}

QJsonObject PresetFileInfo::WriteSingleJson(const PresetImage &image) const
{
    QJsonObject document;
    document.insert(QStringLiteral("kvl"), WriteMakerJson());
    document.insert(QStringLiteral("client"), WriteClientJson());
    document.insert(QStringLiteral("data_info"), WriteDataInfoJson());
    document.insert(QStringLiteral("data"), WriteCurGroupJson(image));
    // In a single file "data" is one group object; in a complete file it is an array of groups.
    document.insert(QStringLiteral("fileType"), SingleKind);
    return document;
}

QJsonObject PresetFileInfo::WriteCompleteJson(const PresetImage &image) const
{
    QJsonObject document;
    document.insert(QStringLiteral("fileType"), CompleteKind);
    document.insert(QStringLiteral("kvl"), WriteMakerJson());
    document.insert(QStringLiteral("client"), WriteClientJson());
    document.insert(QStringLiteral("data_info"), WriteDataInfoJson());
    document.insert(QStringLiteral("system"), ByteArrayJson(Bytes(&image.sys), SYS_ARRAY_SIZE));
    QJsonArray groups;
    // Group 0 is the current settings, then one group for each machine preset.
    for (int n = 0; n < PRESET_GROUP_COUNT; ++n)
        groups.append(WriteGroupJson(image, n));
    document.insert(QStringLiteral("data"), groups);
    return document;
}

QByteArray PresetFileInfo::PresetFileBytes(bool single) const
{
    // The file is built from a snapshot, so the communication thread can go on rewriting the image
    // meanwhile.
    const PresetImage image = PresetImage::Capture();
    const QJsonObject document = single ? WriteSingleJson(image) : WriteCompleteJson(image);
    if (document.isEmpty())
        return QByteArray();
    // QJsonObject keeps its keys sorted, and the compact form has no white
    // space and no final newline.
    QByteArray bytes = QJsonDocument(document).toJson(QJsonDocument::Compact);
    // The scramble runs on the finished JSON bytes; ReadPresetBytes undoes it with the same
    // BlockLength.
    ScramblePresetBytes(bytes, BlockLength);
    return bytes;
}

bool PresetFileInfo::SavePresetFile(const QString &path, bool single, QString *error) const
{
    // An empty path fails with no error text.
    if (path.isEmpty())
        return false;
    const QByteArray bytes = PresetFileBytes(single);
    if (bytes.isEmpty())
        return false;
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed
    // save leaves the old file whole.
    QSaveFile file(path);
    // Records the file's error text, if the caller asked for it, and returns false, so that the
    // last line reads as "commit or fail".
    const auto failed = [&] {
        if (error)
            *error = file.errorString();
        return false;
    };
    // Unbuffered: a full disk or a quota then fails a write, with the
    // system's reason, where a buffered file would meet it only when the
    // buffer goes out (commit() would not notice, and the cut-short file
    // would replace the old one). A write cut short is continued, so the
    // one that fails gives that reason.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failed();
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) {
            // The error text is read before cancelWriting(), which ends the save without touching
            // the target.
            failed();
            file.cancelWriting();
            return false;
        }
        done += n;
    }
    return file.commit() || failed();
}

// ---- reading

QJsonDocument PresetFileInfo::ParsePresetText(const QByteArray &text, PresetFileFault *fault)
{
    QJsonParseError error;
    // The fault is optional; a caller passing null gets only the null document.
    QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error == QJsonParseError::NoError)
        return document;
    const auto refused = [&] {
        // The parser ran out of text, or of a character cut in two.
        const bool cut = error.offset >= text.size()
            || (error.error == QJsonParseError::IllegalUTF8String && error.offset >= text.size() - 3);
        if (fault)
            *fault = { cut ? PresetFileFault::CutShort : PresetFileFault::NoText, QString() };
        return QJsonDocument();
    };

    // Bytes after the document: keep the text up to a NUL, cut it at the
    // first "]}" plus line feed, and put the "]}" back. A text without that
    // ending is not repaired: closing it would turn a file cut short into
    // cut numbers.
    const int nul = text.indexOf('\0');
    // Only the text before the first NUL is kept.
    QString repaired = QString::fromUtf8(nul < 0 ? text : text.left(nul));
    // Example: for {"a":[1]} followed by a line feed and stray bytes, "]}\n" is found at index 7,
    // the text becomes {"a":[1, and appending "]}" gives {"a":[1]} back. The compact form written
    // here has no line feed, so only texts ending that way are repaired.
    const int cut = repaired.indexOf(QLatin1String("]}\n"));
    if (cut < 0)
        return refused();
    repaired.truncate(cut);
    repaired += QLatin1String("]}");
    QJsonParseError again;
    document = QJsonDocument::fromJson(repaired.toUtf8(), &again);
    // A refusal after a failed repair reports the first parse error, not the one from the repaired
    // text.
    return again.error == QJsonParseError::NoError ? document : refused();
}

bool PresetFileInfo::CheckPresetHeader(const QJsonObject &document, const QString &kind)
{
    // The detail holds the value that did not match, such as the kind or product the file names.
    const auto refused = [this](PresetFileFault::Reason reason, const QString &detail = QString()) {
        LastFileFault = { reason, detail };
        return false;
    };
    const QJsonValue dataInfo = document.value(QLatin1String("data_info"));
    const QJsonValue client = document.value(QLatin1String("client"));
    // Both blocks must be non-empty objects before any value in them is read.
    if (!NonEmptyObject(dataInfo) || !NonEmptyObject(client))
        return refused(PresetFileFault::MissingData);
    const QJsonValue fileType = document.value(QLatin1String("fileType"));
    // FileKind is set before it is compared, so it holds the file's kind even when the check
    // refuses.
    FileKind = fileType.isString() ? fileType.toString() : QString();
    if (FileKind != kind)
        return refused(PresetFileFault::OtherKind, FileKind);
    const QString product = ReadText(dataInfo.toObject(), "data_machine_type");
    if (product != g_ProductName)
        return refused(PresetFileFault::OtherProduct, product);
    const QString clientCode = ReadText(client.toObject(), "company_brand");
    if (clientCode != g_ClientCode)
        return refused(PresetFileFault::OtherClient, clientCode);
    const QJsonValue maker = document.value(QLatin1String("kvl"));
    if (!NonEmptyObject(maker))
        return refused(PresetFileFault::MissingData);
    // The blocks are read only after every check has passed, so a refused header leaves the info
    // as it was, apart from FileKind.
    ReadMakerJson(maker.toObject());
    ReadClientJson(client.toObject());
    ReadDataInfoJson(dataInfo.toObject());
    return true;
}

void PresetFileInfo::ReadMakerJson(const QJsonObject &block)
{
    ReadCompany(MakerInfo, block);
}

void PresetFileInfo::ReadClientJson(const QJsonObject &block)
{
    ReadCompany(ClientInfo, block);
}

void PresetFileInfo::ReadDataInfoJson(const QJsonObject &block)
{
    for (const auto &k : kDataTextKeys)
        DataInfo.*k.field = ReadText(block, k.key);
    for (const auto &k : kDataNumberKeys)
        DataInfo.*k.field = ReadInt32(block, k.key);
}

bool PresetFileInfo::ReadCurGroupJson(const QJsonObject &group, PresetImage &image)
{
    return ReadGroupJson(group, 0, image);
}

// The values are laid over what the image already holds: a name array is required, but a short or
// missing music row or fewer than OUTPUT_COUNT output rows leave the remaining bytes as they were.
bool PresetFileInfo::ReadGroupJson(const QJsonObject &group, int index, PresetImage &image)
{
    if (index < 0 || index >= PRESET_GROUP_COUNT)
        return false;
    GroupData &g = image.groups[index];

    const QJsonValue name = group.value(QLatin1String("group_name"));
    if (!NonEmptyArray(name))
        return false;
    ReadBytes(name.toArray(), g.group_name, NAME_SIZE);

    const QJsonValue music = group.value(QLatin1String("music"));
    const QJsonValue output = group.value(QLatin1String("output"));
    if (!NonEmptyObject(music) || !NonEmptyObject(output))
        return false;

    // A value that is not an array converts to an empty array, which is skipped.
    const QJsonArray musicRows = music.toObject().value(QLatin1String("music")).toArray();
    if (!musicRows.isEmpty())
        ReadBytes(musicRows.at(0).toArray(), Bytes(&g.music), sizeof g.music);

    const QJsonArray outputRows = output.toObject().value(QLatin1String("output")).toArray();
    const int rows = std::min(OUTPUT_COUNT, int(outputRows.size()));
    for (int ch = 0; ch < rows; ++ch)
        ReadBytes(outputRows.at(ch).toArray(), Bytes(&g.output[ch]), sizeof(OutputData));
    return true;
}

bool PresetFileInfo::ReadSingleJson(const QJsonObject &document, PresetImage &image)
{
    if (!CheckPresetHeader(document, SingleKind))
        return false;
    // A "data" value that is not an object becomes an empty object, which fails on its missing
    // group_name.
    return ReadCurGroupJson(document.value(QLatin1String("data")).toObject(), image);
}

bool PresetFileInfo::ReadCompleteJson(const QJsonObject &document, PresetImage &image)
{
    if (!CheckPresetHeader(document, CompleteKind))
        return false;

    const QJsonValue system = document.value(QLatin1String("system"));
    if (!NonEmptyArray(system))
        return false;
    // A system array shorter than SYS_ARRAY_SIZE leaves the remaining bytes alone.
    ReadBytes(system.toArray(), Bytes(&image.sys), SYS_ARRAY_SIZE);

    const QJsonValue data = document.value(QLatin1String("data"));
    if (!NonEmptyArray(data))
        return false;
    const QJsonArray groups = data.toArray();
    // A file with fewer groups leaves the others as they are; extra groups are ignored.
    const int count = std::min(PRESET_GROUP_COUNT, int(groups.size()));
    for (int n = 0; n < count; ++n) {
        // One malformed group refuses the whole file.
        if (!ReadGroupJson(groups.at(n).toObject(), n, image))
            return false;
    }
    return true;
}

bool PresetFileInfo::ReadPresetBytes(const QByteArray &fileBytes, bool single, PendingPresetFile *pending)
{
    LastRangeFault = {};
    // Both faults and the pending result are cleared first, so a refusal never leaves an older
    // result behind.
    LastFileFault = {};
    *pending = {};
    // The size limit applies to the scrambled bytes as read, before any parsing.
    if (fileBytes.size() > PRESET_MAX_FILE_SIZE) {
        LastFileFault = { PresetFileFault::TooLarge, QString() };
        return false;
    }
    if (fileBytes.isEmpty()) {
        LastFileFault = { PresetFileFault::Empty, QString() };
        return false;
    }
    QByteArray text = fileBytes;
    // The same scramble call undoes the one made at save time.
    ScramblePresetBytes(text, BlockLength);
    const QJsonDocument document = ParsePresetText(text, &LastFileFault);
    // A null document already carries its reason from ParsePresetText; a valid document that is
    // not an object, such as an array, counts as missing data.
    if (!document.isObject()) {
        if (!document.isNull())
            LastFileFault = { PresetFileFault::MissingData, QString() };
        return false;
    }

    // The whole form is checked here, on a scratch copy, so that the judging
    // step only ever refuses a file for its values.
    PresetFileInfo next(*this);
    // The scratch image starts zeroed and is thrown away: only the form is judged here, never the
    // values.
    PresetImage scratch {};
    const bool ok = single ? next.ReadSingleJson(document.object(), scratch)
                           : next.ReadCompleteJson(document.object(), scratch);
    // The kind is taken over even on failure, so the caller can tell a file of the other kind.
    FileKind = next.FileKind;
    if (!ok) {
        // The header check names its reason; the data checks have one.
        LastFileFault = next.LastFileFault ? next.LastFileFault : PresetFileFault { PresetFileFault::MissingData, QString() };
        return false;
    }
    // Only the parsed object is kept; CommitPresetFile reads it again against the image as it is
    // at that later time.
    pending->document = document.object();
    pending->single = single;
    return true;
}

bool PresetFileInfo::CommitPresetFile(const PendingPresetFile &pending)
{
    LastRangeFault = {};
    LastFileFault = {};
    if (pending.document.isEmpty())
        return false;
    // What the file does not carry keeps what the image holds now.
    PresetFileInfo next(*this);
    // The fresh capture is both the base for the read and the reference for the range checks.
    const PresetImage before = PresetImage::Capture();
    PresetImage image = before;
    const bool ok = pending.single ? next.ReadSingleJson(pending.document, image)
                                   : next.ReadCompleteJson(pending.document, image);
    if (!ok)
        return false;
    // A change out of range refuses the whole file: neither the image nor this object's info is
    // written.
    LastRangeFault = image.FirstChangeFault(before, pending.single);
    if (LastRangeFault)
        return false;
    // The image is written first, then the info read from the file replaces this object's own;
    // both happen only on success.
    image.Commit(pending.single);
    *this = next;
    return true;
}

bool PresetFileInfo::LoadPresetBytes(const QByteArray &fileBytes, bool single)
{
    PendingPresetFile pending;
    // The commit runs only if the read succeeded.
    return ReadPresetBytes(fileBytes, single, &pending) && CommitPresetFile(pending);
}

bool PresetFileInfo::ReadPresetFile(const QString &path, bool single, PendingPresetFile *pending)
{
    LastRangeFault = {};
    LastFileFault = {};
    *pending = {};
    const auto notAFile = [this] {
        LastFileFault = { PresetFileFault::NotAFile, QString() };
        return false;
    };
    // A FIFO or a device is never read: its read could wait for ever.
    if (path.isEmpty() || (QFileInfo::exists(path) && !IsRegularFile(path)))
        return notAFile();
    // The path may have become a FIFO since that look: the open must not wait
    // for a writer, and what was opened is judged, not the name.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // The detail is the system's text for the open error.
        LastFileFault = { PresetFileFault::ReadFailed, qt_error_string(errno) };
        return false;
    }
    struct stat st {};
    // The type is checked on the opened descriptor, so a path swapped after the earlier look is
    // still caught.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return notAFile();
    }
    QFile file;
    const auto readFailed = [&] {
        LastFileFault = { PresetFileFault::ReadFailed, file.errorString() };
        return false;
    };
    // Once opened, QFile owns the descriptor and closes it; if the open fails, it is closed here
    // by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return readFailed();
    }
    // One byte more than allowed tells an over-long file from a full one.
    const QByteArray bytes = file.read(qint64(PRESET_MAX_FILE_SIZE) + 1);
    if (file.error() != QFileDevice::NoError)
        return readFailed();
    return ReadPresetBytes(bytes, single, pending);
}

bool PresetFileInfo::LoadPresetFile(const QString &path, bool single)
{
    PendingPresetFile pending;
    // Reading and committing run back to back, with no pause between them for a question to the
    // user.
    return ReadPresetFile(path, single, &pending) && CommitPresetFile(pending);
}
