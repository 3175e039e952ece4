// Feeds arbitrary input reports to the answer assembly. Every checked answer
// must lie inside the assembly buffer and match its declared length; the
// sanitizers catch any access outside the buffers.

#include "bufdataproce.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks which reply codes the handler takes as handled,
    // so both the handled and the keep-reading paths are walked.
    const uint8_t mode = data[0];
    ++data;
    --size;

    BufDataProce proc;
    unsigned sum = 0;
    proc.SetFrameHandler([&](const RxHeader &h, const uint8_t *payload, int length) {
        if (length != h.length || length < 0 || length > RX_BUFFER_SIZE - 13 || &h != &g_RxHeader)
            std::abort();
        for (int i = 0; i < length; ++i)
            sum += payload[i];
        return (mode & 1) ? h.reply != REPLY_REJECT : (h.reply ^ mode) & 2;
    });

    uint8_t report[FRAME_REPORT_SIZE];
    while (size > 0) {
        const size_t n = size < size_t(FRAME_REPORT_DATA) ? size : size_t(FRAME_REPORT_DATA);
        std::memset(report, 0, sizeof report);
        std::memcpy(report + 1, data, n);
        proc.ReadReport(report);
        for (int i = 1; i < FRAME_REPORT_SIZE; ++i) {
            if (report[i] != 0)
                std::abort();
        }
        if (proc.AssembledBytes() < 0 || proc.AssembledBytes() > RX_BUFFER_SIZE)
            std::abort();
        data += n;
        size -= n;
    }
    return int(sum & 0);
}
