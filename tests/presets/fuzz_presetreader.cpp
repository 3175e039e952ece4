// Arbitrary document text as a preset file on disk, loaded as the file menu
// loads it: no crash, no sanitizer report (leaks included), a file that
// loads changed no field to a value outside its rule (loadWithinRules), and
// a refused file leaves the image and the header blocks exactly as they
// were.
//
// The first input byte says what the menu is given; the rest is the
// document text, which is scrambled as a file holds it:
//   bit 0     the kind: complete, else single
//   bits 1-2  the path names the file, a symbolic link to it, a folder, or
//             nothing
//   bit 5     the file's name is not ASCII
//   bit 7     the image it is loaded over is another device's (staleImage),
//             else the defaults with the machine presets zero
// The seeds are the golden files, each behind the byte for a plain file of
// its kind ('@' single, 'A' complete) and behind that byte with bit 7 set.
// The size limit is tst_presetfile's (fullSizeFileLoads, and the refusals
// over 1 MiB): reading a megabyte costs many runs' time, and the few inputs
// that made one soon took a third of the fuzzer's.

#include "presetfile.h"
#include "wholeimage.h"

#include "deviceimage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sanitizer/lsan_interface.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

WholeImage g_Start;     // the defaults, machine presets zero as a connect leaves them
WholeImage g_Stale;
QTemporaryDir *g_Dir;

void require(bool ok)
{
    if (!ok)
        std::abort();
}

// What stands at the path the menu hands over.
QString placeFile(uint8_t mode, const QByteArray &bytes, bool single)
{
    const QString ext = single ? QStringLiteral(".tqds") : QStringLiteral(".tqda");
    const QString base = g_Dir->filePath((mode & 0x20) ? QStringLiteral("场景文件") : QStringLiteral("preset"));
    const QString file = base + ext;
    const QString link = base + QStringLiteral("-link") + ext;
    const QString folder = base + QStringLiteral("-folder") + ext;
    QFile::remove(file);
    QFile::remove(link);
    QDir().rmdir(folder);
    switch ((mode >> 1) & 3) {
    case 0:
    case 1: {
        QFile out(file);
        require(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
        out.close();
        if ((mode & 2) == 0)
            return file;
        require(QFile::link(file, link));
        return link;
    }
    case 2:
        require(QDir().mkdir(folder));
        return folder;
    default:
        return base + QStringLiteral("-missing") + ext;
    }
}

// Whether an object of the text may name a key twice, as the toolkit's
// parser reads it. Qt 5.15's parser drops the earlier value of a repeated
// key without freeing it when that value is a non-empty array or object;
// the reader cannot avoid it, so the load of such a text is left out of the
// leak check (an allocation stack that named the parser for a suppression
// would take the slow unwinder on every allocation of every input). Errs
// towards yes: a key with an escape or a byte outside ASCII may spell any
// other key of its object, and a text the parser refuses is still scanned
// to its end. The reader's second parse (ParsePresetText) reads the same
// keys: it cuts the text short, and UTF-8 decoding never takes an ASCII
// byte into a character, so a quote or a bracket stays what it was.
// Not instrumented: the fuzzer's coverage is the reader's, and this byte
// loop with coverage on each comparison took a fifth of the time.
__attribute__((no_sanitize("coverage"))) bool mayRepeatKey(const QByteArray &text)
{
    struct Key {
        int at;
        int size;   // -1: may spell any key
    };
    struct Level {
        bool object;
        bool wantKey;
        size_t firstKey;   // this object's keys: keys[firstKey..]
    };
    std::vector<Key> keys;
    std::vector<Level> levels;
    const char *p = text.constData();
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const char c = p[i];
        if (c == '"') {
            const int start = ++i;
            bool plain = true;
            for (; i < n && p[i] != '"'; ++i) {
                if (p[i] == '\\') {
                    plain = false;
                    ++i;
                } else if (uint8_t(p[i]) >= 0x80) {
                    plain = false;
                }
            }
            if (levels.empty() || !levels.back().object || !levels.back().wantKey)
                continue;
            Level &l = levels.back();
            l.wantKey = false;
            const Key key { start, plain ? std::min(i, n) - start : -1 };
            for (size_t k = l.firstKey; k < keys.size(); ++k) {
                const Key &o = keys[k];
                if (key.size < 0 || o.size < 0 || (o.size == key.size && std::memcmp(p + o.at, p + key.at, size_t(key.size)) == 0))
                    return true;
            }
            keys.push_back(key);
        } else if (c == '{' || c == '[') {
            levels.push_back({ c == '{', c == '{', keys.size() });
        } else if (c == '}' || c == ']') {
            if (!levels.empty()) {
                keys.resize(levels.back().firstKey);
                levels.pop_back();
            }
        } else if (c == ',' && !levels.empty() && levels.back().object) {
            levels.back().wantKey = true;
        }
    }
    return false;
}

// What a load may change, written from the records' byte layout and the
// values the screens set, on its own: the rule functions of valueranges.h
// are what this checks. Every byte that a load changed must lie in a field
// whose rule allows the field's new value (or in one without a rule); a
// crossover whose frequencies changed keeps its high-pass at or below its
// low-pass; a machine-preset output that the load leaves all zero passes
// whole (as an unread slot is); the reserved bytes of a group never change.
static_assert(sizeof(OutputData) == 296 && sizeof(GroupData) == 2776 && sizeof(SysData) == 48, "the layout below");

struct Field {
    int offset;
    int width;      // 1 or 2 bytes, little-endian
    int min;
    int max;
    bool sourceCode = false;   // one of the input sources' codes, not min..max
};

constexpr int kGroupReserved = 16;        // bytes 16..295 of a group
constexpr int kGroupReservedEnd = 296;
constexpr int kGroupOutputs = 408;        // output ch at 408 + 296 ch
constexpr int kHighPassFreq = 256;
constexpr int kLowPassFreq = 260;

std::vector<Field> outputFields()
{
    std::vector<Field> f;
    for (int b = 0; b < 31; ++b) {
        f.push_back({ 8 * b, 2, 20, 20000 });      // frequency, Hz
        f.push_back({ 8 * b + 2, 2, 480, 720 });   // gain, -12 .. +12 dB
        f.push_back({ 8 * b + 4, 2, 0, 295 });     // bandwidth, a Q table index
    }
    f.insert(f.end(), { { 248, 1, 0, 1 },          // mute
                        { 249, 1, 0, 1 },          // phase
                        { 250, 2, 0, 600 },        // gain, off .. 0 dB
                        { 252, 2, 0, 960 },        // delay, 0 .. 20 ms
                        { 254, 1, 0, 1 },          // eq_mode
                        { kHighPassFreq, 2, 20, 20000 },
                        { 258, 1, 0, 2 },          // family
                        { 259, 1, 0, 8 },          // slope, 8 = off
                        { kLowPassFreq, 2, 20, 20000 },
                        { 262, 1, 0, 2 },
                        { 263, 1, 0, 8 } });
    for (int m = 0; m < 16; ++m)
        f.push_back({ 264 + m, 1, 0, 100 });       // mixer levels
    return f;
}

std::vector<Field> sysFields()
{
    std::vector<Field> f { { 0, 1, 0, 0, true } };   // source
    for (int v = 0; v < 6; ++v)
        f.push_back({ 2 + v, 1, 0, 66 });            // master volumes
    f.push_back({ 14, 1, 0, 1 });                    // sound_on
    for (int ch = 0; ch < 8; ++ch)
        f.push_back({ 16 + ch, 1, 0, 29 });          // speaker types, the named ones
    f.push_back({ 28, 1, 0, 6 });                    // cur_preset, 0 = none
    f.push_back({ 37, 1, 0, 0, true });              // boot_source
    return f;
}

int valueOf(const Field &f, const uint8_t *record)
{
    return f.width == 2 ? record[f.offset] | record[f.offset + 1] << 8 : record[f.offset];
}

bool allows(const Field &f, int v)
{
    return f.sourceCode ? (v == 1 || v == 2 || v == 3 || v == 5) : (v >= f.min && v <= f.max);
}

const Field *fieldAt(const std::vector<Field> &fields, int byte)
{
    for (const Field &f : fields) {
        if (byte >= f.offset && byte < f.offset + f.width)
            return &f;
    }
    return nullptr;
}

// False, with what broke the rule on stderr, when a byte of the record
// changed to a value its field may not hold.
bool recordWithinRules(const char *what, const uint8_t *before, const uint8_t *after, int size,
                       const std::vector<Field> &fields)
{
    for (int i = 0; i < size; ++i) {
        if (before[i] == after[i])
            continue;
        const Field *f = fieldAt(fields, i);
        if (f && !allows(*f, valueOf(*f, after))) {
            std::fprintf(stderr, "%s: byte %d changed, its field now %d\n", what, i, valueOf(*f, after));
            return false;
        }
    }
    return true;
}

bool outputWithinRules(int group, int ch, const OutputData &was, const OutputData &is)
{
    static const std::vector<Field> fields = outputFields();
    const auto *before = reinterpret_cast<const uint8_t *>(&was);
    const auto *after = reinterpret_cast<const uint8_t *>(&is);
    if (group > 0 && std::all_of(after, after + sizeof is, [](uint8_t b) { return b == 0; }))
        return true;
    char what[40];
    std::snprintf(what, sizeof what, "group %d output %d", group, ch);
    if (!recordWithinRules(what, before, after, int(sizeof is), fields))
        return false;
    const Field high { kHighPassFreq, 2, 0, 0 };
    const Field low { kLowPassFreq, 2, 0, 0 };
    const bool moved = std::memcmp(before + kHighPassFreq, after + kHighPassFreq, 2) != 0
                       || std::memcmp(before + kLowPassFreq, after + kLowPassFreq, 2) != 0;
    if (moved && valueOf(high, after) > valueOf(low, after)) {
        std::fprintf(stderr, "%s: crossover moved to %d Hz over %d Hz\n", what, valueOf(high, after), valueOf(low, after));
        return false;
    }
    return true;
}

bool groupWithinRules(int group, const GroupData &was, const GroupData &is)
{
    const auto *before = reinterpret_cast<const uint8_t *>(&was);
    const auto *after = reinterpret_cast<const uint8_t *>(&is);
    if (std::memcmp(before + kGroupReserved, after + kGroupReserved, kGroupReservedEnd - kGroupReserved) != 0) {
        std::fprintf(stderr, "group %d: a reserved byte changed\n", group);
        return false;
    }
    for (int ch = 0; ch < OUTPUT_COUNT; ++ch) {
        OutputData o, p;
        std::memcpy(&o, before + kGroupOutputs + 296 * ch, sizeof o);
        std::memcpy(&p, after + kGroupOutputs + 296 * ch, sizeof p);
        if (!outputWithinRules(group, ch, o, p))
            return false;
    }
    return true;
}

// A single file changes the current settings only.
bool loadWithinRules(const WholeImage &before, const WholeImage &after, bool single)
{
    if (!groupWithinRules(0, before.cur, after.cur))
        return false;
    if (single)
        return std::memcmp(before.mcu, after.mcu, sizeof before.mcu) == 0
               && std::memcmp(&before.sys, &after.sys, sizeof before.sys) == 0
               && std::memcmp(&before.sent, &after.sent, sizeof before.sent) == 0;
    for (int n = 0; n < MCU_PRESET_COUNT; ++n) {
        if (!groupWithinRules(n + 1, before.mcu[n], after.mcu[n]))
            return false;
    }
    static const std::vector<Field> fields = sysFields();
    return recordWithinRules("system blocks", reinterpret_cast<const uint8_t *>(&before.sys),
                             reinterpret_cast<const uint8_t *>(&after.sys), int(sizeof before.sys), fields);
}

// Another device's image, as a link to it leaves the image: its current
// settings, machine presets and system blocks, some of them holding
// values that no screen sets (which a file may keep, but not change to).
WholeImage staleImage()
{
    WholeImage w = WholeImage::Take();
    for (int ch = 0; ch < OUTPUT_COUNT; ++ch) {
        OutputData &o = w.cur.output[ch];
        o.delay = uint16_t(ch * 111);
        o.gain = uint16_t(600 - ch * 40);
        o.bands[ch].gain = uint16_t(480 + ch * 30);
    }
    w.cur.output[1].delay = 1000;                   // beyond 20 ms
    w.cur.output[2].crossover.hpf_freq = 5000;      // above its low-pass
    w.cur.output[2].crossover.lpf_freq = 1000;
    for (int n = 0; n < MCU_PRESET_COUNT; ++n) {
        GroupData &g = w.mcu[n];
        std::memcpy(g.output, w.cur.output, sizeof g.output);
        std::memcpy(&g.music, &w.cur.music, sizeof g.music);
        for (int ch = 0; ch < OUTPUT_COUNT; ++ch) {
            g.output[ch].mix[n] = uint8_t(10 * n);
            g.output[ch].bands[30 - n].gain = uint16_t(700 - 20 * n);
        }
        g.output[n].bands[3].gain = 750;            // above +12 dB
        g.output[n + 1].crossover.hpf_slope = 9;
    }
    w.sys.speaker_type[0] = 3;
    w.sys.speaker_type[7] = 27;
    w.sys.master_volume[0] = 70;                    // above +6 dB
    w.sys.cur_preset = 2;
    w.sys.boot_source = 4;
    w.dev = w.cur;
    std::memcpy(&w.sent, &w.sys, SYS_HELD_SIZE);
    return w;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    InitDefaultData();
    g_Start = WholeImage::Take();
    g_Stale = staleImage();
    g_Dir = new QTemporaryDir;
    require(g_Dir->isValid());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || size > size_t(PRESET_MAX_FILE_SIZE) + 1)
        return 0;
    const uint8_t mode = data[0];
    // Mutations work on the text; the file holds it scrambled.
    QByteArray bytes(reinterpret_cast<const char *>(data + 1), int(size - 1));
    const bool repeats = mayRepeatKey(bytes);
    ScramblePresetBytes(bytes);

    const bool single = !(mode & 1);
    const QString path = placeFile(mode, bytes, single);
    (mode & 0x80 ? g_Stale : g_Start).Restore();
    PresetFileInfo info;
    const PresetFileInfo header = info;
    const WholeImage before = WholeImage::Take();
    // The menu hands over any path its dialog returned; an empty one is a
    // cancelled dialog, which never gets here.
    bool loaded;
    if (repeats) {
        __lsan::ScopedDisabler parserLeaks;
        loaded = info.LoadPresetFile(path, single);
    } else {
        loaded = info.LoadPresetFile(path, single);
    }
    const WholeImage after = WholeImage::Take();
    if (loaded) {
        require(((mode >> 1) & 3) < 2 && bytes.size() <= PRESET_MAX_FILE_SIZE);
        require(std::memcmp(&g_CurGroup, &g_DevGroup, sizeof(GroupData)) == 0);
        require(single || std::memcmp(&g_SysSent, &g_SysData, SYS_HELD_SIZE) == 0);
        require(loadWithinRules(before, after, single));
    } else {
        require(after == before && info.MakerInfo == header.MakerInfo && info.ClientInfo == header.ClientInfo
                && info.DataInfo == header.DataInfo);
    }
    return 0;
}
