// Arbitrary document text as a preset file on disk, loaded as the file menu
// loads it: no crash, no sanitizer report (leaks included), a file that
// loads changed no field to a value outside its rule, and a refused file
// leaves the image and the header blocks exactly as they were.
//
// The first input byte says what the menu is given; the rest is the
// document text, which is scrambled as a file holds it:
//   bit 0     the kind: complete, else single
//   bits 1-2  the path names the file, a symbolic link to it, a folder, or
//             nothing
//   bits 3-4  the text as it is (0, 1), padded with blanks to the size limit
//             (2) or to one byte over it (3)
//   bit 5     the file's name is not ASCII
// The seeds are the golden files, each behind the byte for a plain file of
// its kind ('@' single, 'A' complete).

#include "presetfile.h"
#include "wholeimage.h"

#include "deviceimage.h"
#include "valueranges.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

WholeImage g_Start;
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

// The toolkit's parser leaks on duplicated keys (fuzz_presetreader.supp),
// and the suppression knows that leak by the parser's entry in the leak's
// stack, some frames per nesting level below it. A preset file nests six
// deep; documents nested deeper than kMaxNesting only reach the parser, and
// are passed over so that the stack stays within the depth the run records
// (CMakeLists.txt).
constexpr int kMaxNesting = 10;

bool nestsDeeper(const QByteArray &text, int limit)
{
    int depth = 0;
    for (const char c : text) {
        if (c == '[' || c == '{') {
            if (++depth > limit)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// Every field that after holds other than before lies within its rule, and
// a crossover that changed keeps its high-pass at or below its low-pass.
bool changesWithinRules(const void *before, const void *after, const QVector<FieldRule> &rules)
{
    for (const FieldRule &r : rules) {
        const int v = r.Value(after);
        if (v != r.Value(before) && !r.Allows(v))
            return false;
    }
    return true;
}

bool outputChangesWithinRules(const OutputData &before, const OutputData &after)
{
    const XoverData &was = before.crossover;
    const XoverData &x = after.crossover;
    const bool moved = x.hpf_freq != was.hpf_freq || x.lpf_freq != was.lpf_freq;
    return changesWithinRules(&before, &after, OutputFieldRules()) && !(moved && x.hpf_freq > x.lpf_freq);
}

// A machine-preset output that a load leaves all zero was never read, and
// passes whole.
bool loadWithinRules(const WholeImage &before, const WholeImage &after, bool single)
{
    for (int ch = 0; ch < OUTPUT_COUNT; ++ch) {
        if (!outputChangesWithinRules(before.cur.output[ch], after.cur.output[ch]))
            return false;
    }
    if (single)
        return true;
    for (int n = 0; n < MCU_PRESET_COUNT; ++n) {
        for (int ch = 0; ch < OUTPUT_COUNT; ++ch) {
            const OutputData &o = after.mcu[n].output[ch];
            if (!IsBlankOutput(o) && !outputChangesWithinRules(before.mcu[n].output[ch], o))
                return false;
        }
    }
    return changesWithinRules(&before.sys, &after.sys, SysFieldRules());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    InitDefaultData();
    g_Start = WholeImage::Take();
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
    if (nestsDeeper(bytes, kMaxNesting))
        return 0;
    const int pad = (mode >> 3) & 3;
    if (pad >= 2)
        bytes.append(QByteArray(qMax(0, PRESET_MAX_FILE_SIZE + pad - 2 - bytes.size()), ' '));
    ScramblePresetBytes(bytes);

    const bool single = !(mode & 1);
    const QString path = placeFile(mode, bytes, single);
    PresetFileInfo info;
    const PresetFileInfo header = info;
    const WholeImage before = WholeImage::Take();
    // The menu hands over any path its dialog returned; an empty one is a
    // cancelled dialog, which never gets here.
    const bool loaded = info.LoadPresetFile(path, single);
    const WholeImage after = WholeImage::Take();
    if (loaded) {
        require(((mode >> 1) & 3) < 2 && bytes.size() <= PRESET_MAX_FILE_SIZE);
        require(std::memcmp(&g_CurGroup, &g_DevGroup, sizeof(GroupData)) == 0);
        require(single || std::memcmp(&g_SysSent, &g_SysData, SYS_HELD_SIZE) == 0);
        require(loadWithinRules(before, after, single));
        g_Start.Restore();
    } else {
        require(after == before && info.MakerInfo == header.MakerInfo && info.ClientInfo == header.ClientInfo
                && info.DataInfo == header.DataInfo);
    }
    return 0;
}
