// Feeds arbitrary input reports to the answer assembly. Every checked answer
// must lie inside the assembly buffer and match its declared length; the
// sanitizers catch any access outside the buffers.
//
// The first input byte steers the harness so that the fuzzer reaches checked
// frames without having to guess a sync run and a checksum:
//   bit 0     the handler takes every reply but 'R' (else a pattern of codes)
//   bit 1     the stream starts with 93 93 93 EE, the input following it
//   bit 2     with bit 1, the XOR and tail are made right for the declared length
//   bits 3-7  that many bytes of 0x93 before everything, to move the frame
//             across report boundaries

#include "bufdataproce.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    std::vector<uint8_t> stream(size_t(mode >> 3), g_SyncByte);
    if (mode & 2) {
        const size_t frameStart = stream.size() + 3;   // the 0xEE
        stream.insert(stream.end(), { g_SyncByte, g_SyncByte, g_SyncByte, FRAME_HEAD });
        stream.insert(stream.end(), data + 1, data + size);
        if ((mode & 4) && stream.size() >= frameStart + 11) {
            const size_t n = stream[frameStart + 9] | (stream[frameStart + 10] << 8);
            const size_t end = frameStart + n + 13;   // one past the tail
            if (end <= stream.size()) {
                uint8_t x = 0;
                for (size_t i = frameStart + 1; i < end - 2; ++i)
                    x ^= stream[i];
                stream[end - 2] = x;
                stream[end - 1] = FRAME_TAIL;
            }
        }
    } else {
        stream.insert(stream.end(), data + 1, data + size);
    }

    BufDataProce proc;
    unsigned sum = 0;
    proc.SetFrameHandler([&](const RxHeader &h, const uint8_t *payload, int length) {
        if (length != h.length || length < 0 || length > RX_BUFFER_SIZE - 13 || &h != &g_RxHeader)
            std::abort();
        for (int i = 0; i < length; ++i)
            sum += payload[i];
        return (mode & 1) ? h.reply != REPLY_REJECT : ((h.reply ^ mode) & 2) != 0;
    });

    uint8_t report[FRAME_REPORT_SIZE];
    for (size_t at = 0; at < stream.size(); at += FRAME_REPORT_DATA) {
        const size_t n = std::min(stream.size() - at, size_t(FRAME_REPORT_DATA));
        std::memset(report, 0, sizeof report);
        std::memcpy(report + 1, stream.data() + at, n);
        proc.ReadReport(report);
        for (int i = 1; i < FRAME_REPORT_SIZE; ++i) {
            if (report[i] != 0)
                std::abort();
        }
        if (proc.AssembledBytes() < 0 || proc.AssembledBytes() > RX_BUFFER_SIZE)
            std::abort();
    }
    // Keeps the payload reads from being optimised away.
    static volatile unsigned sink;
    sink = sink + sum;
    return 0;
}
