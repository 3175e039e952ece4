// libFuzzer target: the firmware file parser over any bytes. Whatever it
// takes, every image lies inside the file and is at least a start block.

#include "firmwarefile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    // A long layout needs more than 256 KiB: small inputs are also tried
    // padded up to it, so both layouts are explored.
    for (int pad = 0; pad < 2; ++pad) {
        QByteArray file(reinterpret_cast<const char *>(data), int(size));
        if (pad) {
            QByteArray padded = file.left(4);
            padded.append(QByteArray(0x40000 - qMin(4, int(file.size())), 'x')).append(file.mid(4));
            file = padded;
        }
        for (int family = 0; family < 2; ++family) {
            int f = family;
            FirmwareImages out;
            if (FirmwareFile::Parse(file, &f, &out) != FirmwareFile::Result::Ok)
                continue;
            const int total = out.dsp.size() + out.mcu.size() + out.panel.size();
            if ((out.hasMcu && out.mcu.size() < 4) || (out.hasPanel && out.panel.size() < 4)
                || out.dsp.size() > file.size() || out.mcu.size() > file.size() || out.panel.size() > file.size()
                || total > 2 * file.size() || out.steps <= 0 || (f != 0 && f != 1))
                abort();
            if (out.hasPanel && !file.contains(out.panel))
                abort();
        }
    }
    return 0;
}
