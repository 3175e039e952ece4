#pragma once

// Preset files on the PC: ".tqds" (the current settings) and ".tqda" (the
// whole device). Both are one compact UTF-8 JSON document with sorted keys,
// scrambled by position. Other programs read and write these files, so the
// layout is fixed byte for byte.
//
// Loading is all-or-nothing: the file is read into a scratch image and only
// a file that passes every check reaches the shared image, in one step under
// the SharedStateLock. Of the values, a file is refused only for one that it
// would change to something outside its field's rule (valueranges.h): what
// the image holds when the file is judged passes. A load can be split in
// two: ReadPresetFile checks the file's form, CommitPresetFile later judges
// it against the image as it is then and commits it; the preset menu reads
// the six machine presets from the device in between, so a complete file
// saved from a device loads back onto it while the device still holds what
// the file holds. Saving goes through QSaveFile: the old file survives any
// failure.

#include "deviceimage.h"
#include "valueranges.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QString>
#include <functional>

constexpr int PRESET_GROUP_COUNT = 1 + MCU_PRESET_COUNT;   // 0 current, n machine preset n
constexpr int PRESET_BLOCK_LENGTH = 32768;
constexpr int PRESET_MAX_FILE_SIZE = 1 << 20;              // larger files are refused

// Scrambles or unscrambles in place (XOR is its own inverse): in every block
// of blockLength bytes, byte j is XORed with the low eight bits of j.
void ScramblePresetBytes(QByteArray &bytes, int blockLength = PRESET_BLOCK_LENGTH);

// The image areas a preset file carries, as one snapshot.
struct PresetImage {
    GroupData groups[PRESET_GROUP_COUNT];
    SysData sys;

    // A consistent copy of the shared image (takes the lock).
    static PresetImage Capture();
    // Writes what a loaded file of the kind carries into the shared image in
    // one step (takes the lock): the current settings with their shadow copy;
    // for a complete file also the machine presets, the 48 system bytes and
    // the 44 of them that the system blocks cover as already sent.
    void Commit(bool single) const;
    // The first field that this image, read from a file of the kind over
    // before, changes to a value outside its rule; none when every change
    // is one the screens could have made. A machine-preset output that is
    // all zero in the file is not judged: it passes whole.
    struct Fault;
    Fault FirstChangeFault(const PresetImage &before, bool single) const;
};

// Where a refused value is, and what it is.
struct PresetImage::Fault {
    int group = 0;       // 0 the current settings, n machine preset n; -1 the system blocks
    int channel = -1;    // the output of an output field
    RangeFault range;
    explicit operator bool() const { return bool(range); }
};
using PresetRangeFault = PresetImage::Fault;

// Why a file was refused for its form, before any value was judged.
struct PresetFileFault {
    enum Reason {
        None,
        NotAFile,       // a folder, FIFO or device: never opened
        ReadFailed,     // detail: the system's text
        TooLarge,       // over PRESET_MAX_FILE_SIZE
        Empty,
        NoText,         // no JSON text, not even after the repair
        CutShort,       // the JSON text stops before its end
        OtherKind,      // detail: the "fileType" found
        OtherProduct,   // detail: the "data_machine_type" found
        OtherClient,    // detail: the client block's "company_brand" found
        MissingData,    // a block, the system bytes or a group missing or not of its form
    };
    Reason reason = None;
    QString detail;
    explicit operator bool() const { return reason != None; }
};

// A file whose form passed every check, not yet judged by its values.
struct PendingPresetFile {
    QJsonObject document;
    bool single = true;
};

// The maker ("kvl") and client ("client") blocks share these nine keys.
struct PresetCompanyInfo {
    QString company_brand;
    QString company_briefing_en;
    QString company_briefing_zh;
    QString company_contacts;
    QString company_name;
    QString company_qq;
    QString company_tel;
    QString company_web;
    QString company_weixin;

    bool operator==(const PresetCompanyInfo &other) const;
    bool operator!=(const PresetCompanyInfo &other) const { return !(*this == other); }
};

// The data block ("data_info").
struct PresetDataInfo {
    QString data_android_version;
    QString data_car_brand;
    QString data_car_type;
    QString data_eff_briefing;
    QString data_encryption_bool;
    qint32 data_encryption_byte = 0;
    QString data_group_name;
    qint32 data_group_num = 0;
    qint32 data_head_data = 0;
    QString data_ios_version;
    QString data_json_version;
    QString data_machine_type;
    QString data_mcu_version;
    QString data_pc_version;
    QString data_upload_time;     // kept from a loaded file; saves write the time of writing
    QString data_user_info;
    QString data_user_mailbox;
    QString data_user_name;
    QString data_user_tel;

    bool operator==(const PresetDataInfo &other) const;
    bool operator!=(const PresetDataInfo &other) const { return !(*this == other); }
};

// The header record: carries the three header blocks from the last loaded
// file to every later save, and reads and writes the files.
class PresetFileInfo
{
public:
    PresetFileInfo();

    static const QString SingleKind;     // "single"
    static const QString CompleteKind;   // "complete"

    // Builds the document from the image, scrambles it and writes it
    // atomically. False when anything failed; the old file is then untouched
    // and error, when given, holds the system's text.
    bool SavePresetFile(const QString &path, bool single, QString *error = nullptr) const;
    // Reads a file of the kind the caller names. True only when the whole
    // file passed; then it is in the image and its header blocks are kept
    // for later saves. False leaves image and header blocks as they were.
    // ReadPresetFile, then CommitPresetFile at once.
    bool LoadPresetFile(const QString &path, bool single);
    // LoadPresetFile on the file's bytes.
    bool LoadPresetBytes(const QByteArray &fileBytes, bool single);
    // The first step of a load: reads the file and checks everything but its
    // values (parse, kind, header, form). True fills pending; false leaves
    // image and header blocks as they were (the file kind apart).
    bool ReadPresetFile(const QString &path, bool single, PendingPresetFile *pending);
    bool ReadPresetBytes(const QByteArray &fileBytes, bool single, PendingPresetFile *pending);
    // The second step: judges the file against the image as it is now (what
    // the file does not carry keeps the image's bytes) and, when it passes,
    // commits it and keeps its header blocks. False changes nothing;
    // LastRangeFault then names the value.
    bool CommitPresetFile(const PendingPresetFile &pending);
    // The scrambled file of the kind, from the image as it is now.
    QByteArray PresetFileBytes(bool single) const;

    // Document building.
    QJsonObject WriteMakerJson() const;
    QJsonObject WriteClientJson() const;
    QJsonObject WriteDataInfoJson() const;   // with the time of the call
    static QJsonObject WriteCurGroupJson(const PresetImage &image);
    static QJsonObject WriteGroupJson(const PresetImage &image, int index);
    QJsonObject WriteSingleJson(const PresetImage &image) const;
    QJsonObject WriteCompleteJson(const PresetImage &image) const;

    // Document reading, into this record and a scratch image. Each gives
    // false at the first check that fails; the scratch is then half-written
    // and must be dropped.
    bool CheckPresetHeader(const QJsonObject &document, const QString &kind);
    void ReadMakerJson(const QJsonObject &block);
    void ReadClientJson(const QJsonObject &block);
    void ReadDataInfoJson(const QJsonObject &block);
    static bool ReadCurGroupJson(const QJsonObject &group, PresetImage &image);
    static bool ReadGroupJson(const QJsonObject &group, int index, PresetImage &image);
    bool ReadSingleJson(const QJsonObject &document, PresetImage &image);
    bool ReadCompleteJson(const QJsonObject &document, PresetImage &image);

    // The document text of a file's bytes after unscrambling, with the one
    // repair for bytes after the document; a null document when it is no
    // JSON, and then fault, when given, says whether the text was cut short.
    static QJsonDocument ParsePresetText(const QByteArray &text, PresetFileFault *fault = nullptr);

    // Where the time of writing comes from (tests fix it).
    void SetClock(std::function<QDateTime()> clock, const QLocale &locale);
    QString UploadTime() const;

    PresetCompanyInfo MakerInfo;
    PresetCompanyInfo ClientInfo;
    PresetDataInfo DataInfo;
    QString FileKind;      // the "fileType" of the last document checked
    // Why the last load was refused: for its form, or for a value.
    PresetFileFault LastFileFault;
    PresetRangeFault LastRangeFault;
    qint32 BlockLength = PRESET_BLOCK_LENGTH;

private:
    std::function<QDateTime()> mClock;
    QLocale mLocale;
};
