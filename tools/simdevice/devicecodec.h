#pragma once

// The device's side of the frame format, written apart from the program's
// codec so the simulated device checks the program's frames rather than
// agreeing with them by construction.
//
// Frame: 93 93 93 EE, type, address, slot, group, id, data id, 0, 0,
// length n (16-bit LE), n payload bytes, XOR of bytes 4 .. 13+n, AA.

#include <QByteArray>
#include <QList>
#include <cstdint>

namespace DeviceCodec {

constexpr int kDataLen = 64;       // data bytes of one report
constexpr int kReportLen = 65;     // with the report id 0 in front
constexpr int kMaxFrame = 2048;

struct Frame {
    QByteArray raw;       // from the first sync byte to the tail
    bool valid = false;   // XOR and tail right
    uint8_t type = 0, address = 0, slot = 0, group = 0, id = 0, dataId = 0;
    QByteArray payload;
};

// Collects frames from the data bytes of successive reports. A frame starts
// at three or more 0x93 followed by 0xEE and may span reports; bytes after a
// frame's tail in the same report are scanned again.
class Assembler
{
public:
    void Feed(const uint8_t *data, int len, QList<Frame> *out);
    void Reset();

private:
    QByteArray m_buf;
    int m_sync = 0;
    bool m_inFrame = false;
};

// A report whose data bytes are 32 pairs 'C', 0x11: the loader's connect burst.
bool IsConnectBurst(const uint8_t *data, int len);

uint8_t Xor(const uint8_t *p, int len);

// An answer frame; damage it with xorDelta (XOR byte ^= delta) or another tail.
QByteArray BuildFrame(uint8_t code, uint8_t slot, uint8_t group, uint8_t id, uint8_t dataId,
                      const QByteArray &payload, uint8_t xorDelta = 0, uint8_t tail = 0xAA);

// The frame cut into 65-byte reports: byte 0 the report id 0, the rest zero-padded.
QList<QByteArray> ToReports(const QByteArray &frame);

} // namespace DeviceCodec
