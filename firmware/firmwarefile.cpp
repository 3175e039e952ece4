/*
 * Cuts a firmware file's bytes into DSP, MCU and panel images and writes a parsed result into the
 * transfer's shared state. Parse reads only the bytes it is given. The first panel tag found sets
 * the family and where the MCU image ends, and the file size picks the layout. Each MCU and panel
 * image must hold its start block, and the checksums and the progress total are derived after
 * that. Only ResetTransferState and Commit touch shared state, each under SharedStateLock, and
 * Commit clears everything before writing.
 */
#include "firmwarefile.h"

#include "firmwarestate.h"
#include "globals.h"
#include "sharedstate.h"

#include <algorithm>

namespace {

const char *const kTags[2][3] = {
    { "WDSP", "WMCU", "WPAN" },
    { "DDSP", "DMCU", "DPAN" },
};

QByteArray tag(int family, int role)
{
    // Any family other than FamilyD reads the W row, and roles 0, 1 and 2 are DSP, MCU and panel.
    // The tag is cut to TagSize bytes, so the literal's terminating zero is left out.
    return QByteArray(kTags[family == FirmwareFile::FamilyD ? 1 : 0][role], FirmwareFile::TagSize);
}

bool tagAt(const QByteArray &file, qint64 offset, const QByteArray &t)
{
    if (offset < 0 || offset + t.size() > file.size())
        return false;
    return std::equal(t.cbegin(), t.cend(), file.cbegin() + offset);
}

// Bytes [from, to) of file; an empty range for to <= from, so no length
// taken from the file can turn negative.
QByteArray range(const QByteArray &file, qint64 from, qint64 to)
{
    // Both ends are clamped into the file, so a panel tag found before the MCU image's start gives
    // an empty MCU image, which Parse then refuses as shorter than its start block.
    from = qBound<qint64>(0, from, file.size());
    to = qBound<qint64>(0, to, file.size());
    if (to <= from)
        return QByteArray();
    return file.mid(int(from), int(to - from));
}

} // namespace

QByteArray FirmwareFile::DspTag(int family) { return tag(family, 0); }
QByteArray FirmwareFile::McuTag(int family) { return tag(family, 1); }
QByteArray FirmwareFile::PanelTag(int family) { return tag(family, 2); }

int FirmwareFile::FindPanelTag(const QByteArray &file, int *family)
{
    const int w = file.indexOf(PanelTag(FamilyW));
    const int d = file.indexOf(PanelTag(FamilyD));
    if (w < 0 && d < 0)
        return -1;
    // The earlier tag wins: with "WPAN" at 300 and "DPAN" at 120, the family is D and 120 is
    // returned.
    const bool isW = w >= 0 && (d < 0 || w < d);
    if (family)
        *family = isW ? FamilyW : FamilyD;
    return isW ? w : d;
}

bool FirmwareFile::IsDspTagAt0(const QByteArray &file, int family)
{
    return tagAt(file, 0, DspTag(family));
}

bool FirmwareFile::IsMcuTagAt(const QByteArray &file, int offset, int family)
{
    return tagAt(file, offset, McuTag(family));
}

uint8_t FirmwareFile::Checksum(const QByteArray &image)
{
    uint8_t x = ChecksumSeed;
    // Starts after the start block. Example: an image of four start bytes followed by 0x01 and
    // 0x02 gives 0x12 ^ 0x01 ^ 0x02 = 0x11.
    for (int i = StartBlockSize; i < image.size(); ++i)
        x ^= uint8_t(image.at(i));
    return x;
}

FirmwareFile::Result FirmwareFile::Parse(const QByteArray &file, int *family, FirmwareImages *out)
{
    *out = FirmwareImages();
    const qint64 size = file.size();
    if (size < MinFileSize)
        return Result::TooShort;
    if (size > MaxFileSize)
        return Result::TooLarge;

    FirmwareImages r;
    const int panelAt = FindPanelTag(file, family);
    const qint64 end = panelAt >= 0 ? panelAt : size;
    // family must not be null because it is read here. It holds the panel tag's family or, when
    // there is no panel tag, the caller's value unchanged.
    const int fam = *family;

    if (size > LongFileAbove) {
        if (IsDspTagAt0(file, fam)) {
            r.dsp = range(file, DspImageAt, DspImageEnd);
            r.hasDsp = true;
            r.mcuUpState = 1;
        }
        if (IsMcuTagAt(file, McuTagAt, fam)) {
            r.mcu = range(file, LongMcuImageAt, end);
            r.hasMcu = true;
        }
    } else if (IsMcuTagAt(file, 0, fam)) {
        r.mcu = range(file, TagSize, end);
        r.hasMcu = true;
    }
    if (panelAt >= 0) {
        r.panel = range(file, qint64(panelAt) + TagSize, size);
        r.hasPanel = true;
        if (size <= LongFileAbove && r.hasMcu)
            r.mcuUpState = 1;
    }
    if (!r.hasDsp && !r.hasMcu && !r.hasPanel)
        return Result::NoSection;
    // The panel and MCU images go out as a 4-byte start block first; the DSP
    // image has none.
    if ((r.hasMcu && r.mcu.size() < StartBlockSize) || (r.hasPanel && r.panel.size() < StartBlockSize))
        return Result::ImageTooShort;

    if (r.hasMcu)
        r.mcuChecksum = Checksum(r.mcu);
    if (r.hasPanel)
        r.panelChecksum = Checksum(r.panel);

    // The progress total grows with the file size counted in chunks. For a long file with a DSP
    // area, only the bytes past that area are counted, on top of DspStepBase. The total then adds
    // 9 with a panel image and 6 without.
    int base;
    if (size > LongFileAbove) {
        const qint64 t = size - 5;
        base = int(r.hasDsp ? (t - DspImageEnd) / ChunkSize + DspStepBase : t / ChunkSize);
    } else {
        base = int(size / ChunkSize);
    }
    r.steps = base + (r.hasPanel ? 9 : 6);
    *out = r;
    return Result::Ok;
}

void FirmwareFile::ResetTransferState()
{
    SharedStateLock lock;
    g_HasDspImage = g_HasMcuImage = g_HasPanelImage = 0;
    // A file without an MCU image still ends with the checksum byte: a fresh
    // start's 0, never an earlier file's.
    g_McuChecksum = g_PanelChecksum = 0;
    g_DspUpState = g_McuUpState = g_PanelUpState = 0;
    g_DspUpAddr = 0;
    g_UpgradeSteps = 0;
    g_UpConnectFirst = 1;
    g_DspImage.clear();
    g_McuImage.clear();
    g_PanelImage.clear();
}

void FirmwareFile::Commit(const FirmwareImages &images)
{
    SharedStateLock lock;
    // Clearing first leaves the DSP and panel step machines, the DSP address and the connect flag
    // at their fresh-start values, since the parsed images carry none of them.
    ResetTransferState();
    g_DspImage = images.dsp;
    g_McuImage = images.mcu;
    g_PanelImage = images.panel;
    g_HasDspImage = images.hasDsp ? 1 : 0;
    g_HasMcuImage = images.hasMcu ? 1 : 0;
    g_HasPanelImage = images.hasPanel ? 1 : 0;
    g_McuChecksum = images.mcuChecksum;
    g_PanelChecksum = images.panelChecksum;
    g_McuUpState = images.mcuUpState;
    g_UpgradeSteps = images.steps;
}
