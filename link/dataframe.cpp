#include "dataframe.h"

#include "deviceimage.h"
#include "sharedstate.h"

#include <algorithm>
#include <cstring>

namespace {

// Header byte positions within g_FrameHeader and a frame.
enum : int { H_TYPE = 4, H_ADDR = 5, H_SLOT = 6, H_GROUP = 7, H_ID = 8, H_DATA_ID = 9, H_LEN = 12 };

int headerLength()
{
    return g_FrameHeader[H_LEN] | (g_FrameHeader[H_LEN + 1] << 8);
}

// Copies up to n bytes of a record, starting at offset, into payload; the
// rest of the payload stays zero. An offset past the record copies nothing.
void copyRecord(uint8_t *payload, int n, const void *record, int recordSize, int offset)
{
    if (offset < 0 || offset >= recordSize)
        return;
    std::memcpy(payload, Bytes(record) + offset, size_t(std::min(n, recordSize - offset)));
}

// The current settings send the item of the data id, or the whole record
// when n covers it; a machine preset always sends from the record's start.
void copyRecordPart(uint8_t *payload, int n, const void *record, int recordSize, int slot, int dataId)
{
    const bool item = slot == 0 && n < recordSize;
    copyRecord(payload, n, record, recordSize, item ? dataId * ITEM_SIZE : 0);
}

// The payload sources of a write frame. Everything outside the tables (slot
// above 6, a channel above 7, ids without a block) leaves zero bytes.
void fillPayload(uint8_t *payload, int n)
{
    const int slot = g_FrameHeader[H_SLOT];
    const int group = g_FrameHeader[H_GROUP];
    const int id = g_FrameHeader[H_ID];
    const int dataId = g_FrameHeader[H_DATA_ID];
    if (slot > MCU_PRESET_COUNT)
        return;
    const GroupData &source = slot == 0 ? g_DevGroup : g_MCUPreset[slot - 1];

    switch (group) {
    case GROUP_OUTPUT:
        if (id >= OUTPUT_COUNT)
            return;
        copyRecordPart(payload, n, &source.output[id], sizeof(OutputData), slot, dataId);
        return;
    case GROUP_MUSIC:
        copyRecordPart(payload, n, &source.music, sizeof(MusicData), slot, dataId);
        return;
    case GROUP_SYS:
        if (id == SYS_ID_NAME) {
            // The device takes 15 name bytes and a terminating zero.
            const GroupData &named = slot == 0 ? g_CurGroup : g_MCUPreset[slot - 1];
            copyRecord(payload, std::min(n, NAME_SIZE - 1), named.group_name, NAME_SIZE, 0);
        } else if (const uint8_t *block = SysBlock(g_SysSent, id)) {
            copyRecord(payload, n, block, SYS_BLOCK_SIZE, 0);
        }
        return;
    default:
        return;
    }
}

} // namespace

uint8_t FrameXor(const uint8_t *data, int from, int to)
{
    uint8_t x = 0;
    for (int i = from; i <= to; ++i)
        x ^= data[i];
    return x;
}

int FramePayloadLength(uint8_t group, uint8_t id, bool whole)
{
    switch (group) {
    case GROUP_MUSIC: return whole ? int(sizeof(MusicData)) : ITEM_SIZE;
    case GROUP_OUTPUT: return whole ? int(sizeof(OutputData)) : ITEM_SIZE;
    case GROUP_SYS: return id == SYS_ID_NAME ? NAME_SIZE : ITEM_SIZE;
    case 10: return 16;
    default: return ITEM_SIZE;
    }
}

void SetFrameHeader(uint8_t type, uint8_t slot, uint8_t group, uint8_t id, uint8_t dataId, uint16_t length)
{
    SharedStateLock lock;
    g_FrameHeader[0] = g_FrameHeader[1] = g_FrameHeader[2] = g_SyncByte;
    g_FrameHeader[3] = FRAME_HEAD;
    g_FrameHeader[H_TYPE] = type;
    g_FrameHeader[H_ADDR] = g_DevAddr;
    g_FrameHeader[H_SLOT] = slot;
    g_FrameHeader[H_GROUP] = group;
    g_FrameHeader[H_ID] = id;
    g_FrameHeader[H_DATA_ID] = dataId;
    g_FrameHeader[10] = 0;
    g_FrameHeader[11] = 0;
    g_FrameHeader[H_LEN] = uint8_t(length & 0xFF);
    g_FrameHeader[H_LEN + 1] = uint8_t(length >> 8);
}

// The header and the payload filled by fill, then XOR and tail.
template<typename Fill>
static QByteArray buildFrom(Fill fill)
{
    SharedStateLock lock;
    const int n = headerLength();
    if (n > FRAME_MAX_PAYLOAD)
        return {};
    QByteArray frame(n + FRAME_OVERHEAD, '\0');
    auto *bytes = reinterpret_cast<uint8_t *>(frame.data());
    std::memcpy(bytes, g_FrameHeader, FRAME_HEADER_SIZE);
    fill(bytes + FRAME_HEADER_SIZE, n);
    bytes[FRAME_HEADER_SIZE + n] = FrameXor(bytes, H_TYPE, FRAME_HEADER_SIZE - 1 + n);
    bytes[FRAME_HEADER_SIZE + n + 1] = FRAME_TAIL;
    return frame;
}

QByteArray BuildFrame()
{
    return buildFrom([](uint8_t *payload, int n) {
        if (g_FrameHeader[H_TYPE] == FRAME_WRITE)
            fillPayload(payload, n);
    });
}

QByteArray BuildFrame(const QByteArray &payload)
{
    return buildFrom([&payload](uint8_t *dst, int n) {
        std::memcpy(dst, payload.constData(), size_t(std::min(n, int(payload.size()))));
    });
}

QByteArray BuildWriteFrame(uint8_t group, uint8_t id, uint8_t dataId, uint8_t slot, bool whole)
{
    SharedStateLock lock;
    SetFrameHeader(FRAME_WRITE, slot, group, id, dataId, uint16_t(FramePayloadLength(group, id, whole)));
    return BuildFrame();
}

QByteArray BuildReadFrame(uint8_t group, uint8_t id, uint8_t dataId, uint8_t slot)
{
    SharedStateLock lock;
    SetFrameHeader(FRAME_READ, slot, group, id, dataId, FRAME_READ_LENGTH);
    return BuildFrame();
}
