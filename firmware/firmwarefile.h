#pragma once

// A firmware file (".bin") cut into the images it carries. Parse is pure
// code over the file's bytes, with no widgets and no process-wide state, so
// it can be tested and fuzzed alone; the firmware dialog reads the file,
// parses it here, and Commit writes the result into the transfer's
// process-wide state.
//
// Layouts, chosen by the file's size S alone:
//   long (S > 0x40003):  0 DSP tag, 4..0x3FFFE DSP image, 0x40000 MCU tag,
//                        0x40008.. MCU image up to the panel tag (or the end)
//   short:               0 MCU tag, 4.. MCU image up to the panel tag
// and in both a panel tag anywhere, the panel image after it to the end.
// Tags come in two families, W ("WDSP", "WMCU", "WPAN") and D; the panel
// tag found decides the family, which the DSP and MCU tags must match.

#include "firmwarestate.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstdint>

struct FirmwareImages {
    QByteArray dsp, mcu, panel;
    bool hasDsp = false, hasMcu = false, hasPanel = false;
    int mcuChecksum = 0;     // 0 without the image
    int panelChecksum = 0;
    int steps = 0;           // progress total of the transfer
    int mcuUpState = 0;      // 1: the MCU's loader command is skipped
};

class FirmwareFile
{
public:
    enum Family { FamilyW = 0, FamilyD = 1 };
    enum class Result {
        Ok,
        TooShort,        // 9 bytes or fewer
        TooLarge,        // over MaxFileSize
        NoSection,       // no DSP, MCU or panel section
        ImageTooShort,   // an image shorter than its 4-byte start block
    };

    static constexpr int MinFileSize = 10;
    // The largest file a VX-9 takes holds a 256 KiB DSP area and MCU and
    // panel images of a few hundred KiB; 4 MiB is far above that and still
    // read into memory at once without a second thought.
    static constexpr qint64 MaxFileSize = 4 * 1024 * 1024;
    static constexpr int LongFileAbove = 0x40003;
    static constexpr int DspImageAt = 4;
    static constexpr int DspImageEnd = 0x3FFFF;   // not included
    static constexpr int McuTagAt = 0x40000;
    static constexpr int LongMcuImageAt = 0x40008;
    static constexpr int TagSize = 4;
    static constexpr int StartBlockSize = FW_START_BLOCK_SIZE;
    static constexpr int ChunkSize = FW_CHUNK_SIZE;
    // DSP chunks of a long file's DSP area less one, in the progress total.
    static constexpr int DspStepBase
        = (DspImageEnd - DspImageAt + FW_DSP_CHUNK_DATA - 1) / FW_DSP_CHUNK_DATA - 1;
    static_assert(DspStepBase == 5957, "the progress total of a long file");
    static constexpr uint8_t ChecksumSeed = 0x12;

    // The tag of a section in a family.
    static QByteArray DspTag(int family);
    static QByteArray McuTag(int family);
    static QByteArray PanelTag(int family);

    // Smallest offset where "WPAN" or "DPAN" begins, or -1; a tag found sets
    // *family (when given) to its family.
    static int FindPanelTag(const QByteArray &file, int *family = nullptr);
    static bool IsDspTagAt0(const QByteArray &file, int family);
    static bool IsMcuTagAt(const QByteArray &file, int offset, int family);
    // 0x12 XOR every byte from index 4 on: the start block goes out apart.
    static uint8_t Checksum(const QByteArray &image);

    // Parses file with the family the caller holds (updated by a panel tag).
    // *out is always reset first; it holds the images only on Ok.
    static Result Parse(const QByteArray &file, int *family, FirmwareImages *out);

    // The transfer state of a new parse: no image, no checksum, every step
    // machine at its start, the connect burst first.
    static void ResetTransferState();
    // ResetTransferState, then the parsed images for the transfer.
    static void Commit(const FirmwareImages &images);
};
