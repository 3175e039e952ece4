/*
 * Implements the device's side of the frame format. Assembler scans the data bytes of each report
 * for the sync run and 0xEE, buffers a frame until its 16-bit length says it is complete, then
 * emits a Frame with its header fields and a verdict on its XOR and tail. BuildFrame writes an
 * answer frame in the same layout, and ToReports cuts it into 65-byte reports. Assembler keeps its
 * partial buffer and sync count between Feed calls, so one frame may arrive across several
 * reports.
 */
#include "devicecodec.h"

#include <cstring>

namespace DeviceCodec {

uint8_t Xor(const uint8_t *p, int len)
{
    uint8_t x = 0;
    for (int i = 0; i < len; ++i)
        x ^= p[i];
    return x;
}

void Assembler::Reset()
{
    m_buf.clear();
    m_sync = 0;
    m_inFrame = false;
}

void Assembler::Feed(const uint8_t *data, int len, QList<Frame> *out)
{
    for (int i = 0; i < len; ++i) {
        const uint8_t b = data[i];
        if (!m_inFrame) {
            // A run of 0x93 counts up; 0xEE after three or more opens a frame, and any other byte,
            // or 0xEE after fewer than three, resets the count.
            if (b == 0x93) {
                ++m_sync;
            } else if (b == 0xEE && m_sync >= 3) {
                m_inFrame = true;
                m_sync = 0;
                // The buffer restarts with a fixed four-byte header however long the sync run was,
                // so the offsets below always index from that header.
                m_buf = QByteArray("\x93\x93\x93\xEE", 4);
            } else {
                m_sync = 0;
            }
            continue;
        }
        m_buf.append(char(b));
        // The length sits in bytes 12 and 13, so nothing about the frame's size is known until 14
        // bytes are in.
        if (m_buf.size() < 14)
            continue;
        const auto *p = reinterpret_cast<const uint8_t *>(m_buf.constData());
        const int n = p[12] | (p[13] << 8);
        // A 14-byte header plus checksum and tail: a payload of 8 gives a 24-byte frame.
        const int total = n + 16;
        // A length over kMaxFrame yields an invalid Frame holding only the bytes so far, and the
        // rest of the report is scanned for a new sync run.
        if (total > kMaxFrame) {
            Frame f;
            f.raw = m_buf;
            out->append(f);
            Reset();
            continue;
        }
        if (m_buf.size() < total)
            continue;
        Frame f;
        f.raw = m_buf;
        // The XOR runs from the type byte through the last payload byte, which is 10 + n bytes
        // starting at offset 4.
        f.valid = p[15 + n] == 0xAA && Xor(p + 4, 10 + n) == p[14 + n];
        f.type = p[4];
        f.address = p[5];
        f.slot = p[6];
        f.group = p[7];
        f.id = p[8];
        f.dataId = p[9];
        f.payload = m_buf.mid(14, n);
        out->append(f);
        Reset();
    }
}

bool IsConnectBurst(const uint8_t *data, int len)
{
    if (len < kDataLen)
        return false;
    // All 64 data bytes are checked pair by pair; a single wrong byte makes it an ordinary report.
    for (int i = 0; i < kDataLen; i += 2)
        if (data[i] != 'C' || data[i + 1] != 0x11)
            return false;
    return true;
}

QByteArray BuildFrame(uint8_t code, uint8_t slot, uint8_t group, uint8_t id, uint8_t dataId,
                      const QByteArray &payload, uint8_t xorDelta, uint8_t tail)
{
    const int n = payload.size();
    QByteArray f(n + 16, '\0');
    auto *p = reinterpret_cast<uint8_t *>(f.data());
    p[0] = p[1] = p[2] = 0x93;
    p[3] = 0xEE;
    p[4] = code;
    p[5] = 1;
    p[6] = slot;
    p[7] = group;
    p[8] = id;
    p[9] = dataId;
    // The length is little-endian; bytes 10 and 11 stay zero from the constructor.
    p[12] = uint8_t(n & 0xFF);
    p[13] = uint8_t(n >> 8);
    if (n)
        std::memcpy(p + 14, payload.constData(), size_t(n));
    // A xorDelta of 0 leaves the checksum right; any other value makes the frame fail the
    // program's check.
    p[14 + n] = Xor(p + 4, 10 + n) ^ xorDelta;
    p[15 + n] = tail;
    return f;
}

QList<QByteArray> ToReports(const QByteArray &frame)
{
    QList<QByteArray> reports;
    // A 24-byte frame gives one report; a 100-byte frame gives two, the second holding 36 bytes
    // and then zeros, each behind a report id of 0.
    for (int off = 0; off < frame.size(); off += kDataLen) {
        QByteArray r(kReportLen, '\0');
        const QByteArray part = frame.mid(off, kDataLen);
        std::memcpy(r.data() + 1, part.constData(), size_t(part.size()));
        reports.append(r);
    }
    return reports;
}

} // namespace DeviceCodec
