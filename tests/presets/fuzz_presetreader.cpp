// Arbitrary document text through the preset-file reader, as both kinds:
// no crash, no sanitizer report, and a refused file leaves the image and the
// header blocks exactly as they were.

#include "presetfile.h"
#include "wholeimage.h"

#include "deviceimage.h"

#include <QJsonDocument>

#include <sanitizer/lsan_interface.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

WholeImage g_Start;

} // namespace

// Qt 5.15's JSON parser leaks the first value of a duplicated key when it is
// an array or object (bounded by the file size limit). Qt has no frame
// pointers, so a leak's stack ends inside libQt5Core and no suppression by
// name can tell that call from any other. The linker sends the reader's
// calls of the parser here instead (CMakeLists.txt), and only what the
// parser itself allocates is exempt from leak checking.
#define VX9_FROMJSON _ZN13QJsonDocument8fromJsonERK10QByteArrayP15QJsonParseError
#define VX9_ASM_NAME(prefix, name) VX9_ASM_NAME2(prefix, name)
#define VX9_ASM_NAME2(prefix, name) #prefix #name
QJsonDocument RealFromJson(const QByteArray &json, QJsonParseError *error) asm(VX9_ASM_NAME(__real_, VX9_FROMJSON));
QJsonDocument WrappedFromJson(const QByteArray &json, QJsonParseError *error) asm(VX9_ASM_NAME(__wrap_, VX9_FROMJSON));
QJsonDocument WrappedFromJson(const QByteArray &json, QJsonParseError *error)
{
    const __lsan::ScopedDisabler parserLeaks;
    return RealFromJson(json, error);
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    InitDefaultData();
    g_Start = WholeImage::Take();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > size_t(PRESET_MAX_FILE_SIZE) + 1)
        return 0;
    // Mutations work on the text; the reader gets it as a file holds it.
    QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    ScramblePresetBytes(bytes);

    for (bool single : { true, false }) {
        PresetFileInfo info;
        const PresetFileInfo header = info;
        const WholeImage before = WholeImage::Take();
        const bool loaded = info.LoadPresetBytes(bytes, single);
        const WholeImage after = WholeImage::Take();
        if (loaded) {
            if (std::memcmp(&g_CurGroup, &g_DevGroup, sizeof(GroupData)) != 0)
                std::abort();
            if (!single && std::memcmp(&g_SysSent, &g_SysData, SYS_HELD_SIZE) != 0)
                std::abort();
            g_Start.Restore();
        } else if (!(after == before) || info.MakerInfo != header.MakerInfo || info.ClientInfo != header.ClientInfo
                   || info.DataInfo != header.DataInfo) {
            std::abort();
        }
    }
    return 0;
}
