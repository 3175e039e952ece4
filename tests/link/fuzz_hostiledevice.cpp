// A hostile device: arbitrary input-report streams through the receive
// assembly and the communication thread's answer handling and storing, as far
// as they run without the thread. After every report:
//   - a checked answer has changed only the bytes of the record its header
//     addresses (nothing at all for 'Q', 'R' and unknown codes);
//   - without a checked answer nothing has changed;
//   - the send queue grows only by the read-all, only in answer to the
//     version read, and never past its cap; an acknowledged factory reset
//     gives way to the version read at the queue's end.
//
// The input is a run of records, each a control byte and what it asks for:
//   bit 7      a raw report: the next 64 bytes as they are
//   otherwise  an answer frame starting in a new report after (bits 0-3)
//              junk bytes: reply, slot, group, id and data id bytes, a 16-bit
//              payload length (up to 511) and the payload (zero-filled when
//              the input runs out); its XOR and tail are right unless bit 6
//              is set, and with bit 4 the payload starts with the version
//              text the program accepts. The reply byte's low two bits pick
//              'Q', 'S', 'R' or the byte itself; the group byte's 3, 4, 9 or
//              itself.
//   bit 5      first the queue starts again: with the version read (the
//              connect) when bit 4 is set, else with the factory-reset write

#include "bufdataproce.h"
#include "datacommunication.h"
#include "deviceimage.h"
#include "globals.h"
#include "protocol.h"
#include "requestflags.h"
#include "sendqueue.h"
#include "sharedstate.h"
#include "wholeimage.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Input {
    const uint8_t *data;
    size_t size;
    size_t at = 0;
    bool empty() const { return at >= size; }
    uint8_t take() { return at < size ? data[at++] : 0; }
};

void require(bool ok)
{
    if (!ok)
        std::abort();
}

bool isSystem(const QByteArray &frame, uint8_t type, int id)
{
    return uint8_t(frame.at(4)) == type && uint8_t(frame.at(7)) == GROUP_SYS && uint8_t(frame.at(8)) == id;
}

bool headIs(uint8_t type, int id)
{
    QByteArray head;
    return PeekHeadFrame(&head) && isSystem(head, type, id);
}

bool tailIsVersionRead()
{
    SharedStateLock lock;
    return !g_SendList.isEmpty() && isSystem(g_SendList.last(), FRAME_READ, SYS_ID_VERSION);
}

// What the answer with this header may change, taken over from after into
// expected.
void allowAddressed(const RxHeader &h, const WholeImage &after, WholeImage *expected)
{
    auto allow = [&](const void *field, size_t size) {
        const size_t off = size_t(static_cast<const uint8_t *>(field) - reinterpret_cast<const uint8_t *>(&after));
        std::memcpy(reinterpret_cast<uint8_t *>(expected) + off, field, size);
    };
    if (h.reply != REPLY_DATA || h.slot > MCU_PRESET_COUNT)
        return;
    const bool preset = h.dataId == DATA_ID_WHOLE && h.slot >= 1;
    switch (h.group) {
    case GROUP_OUTPUT:
        if (h.id >= OUTPUT_COUNT)
            return;
        if (preset) {
            allow(&after.mcu[h.slot - 1].output[h.id], sizeof(OutputData));
        } else {
            allow(&after.cur.output[h.id], sizeof(OutputData));
            allow(&after.dev.output[h.id], sizeof(OutputData));
        }
        return;
    case GROUP_MUSIC:
        if (h.id != 0)
            return;
        allow(preset ? &after.mcu[h.slot - 1].music : &after.cur.music, sizeof(MusicData));
        return;
    case GROUP_SYS:
        if (h.id == SYS_ID_NAME) {
            allow(h.slot == 0 ? after.cur.group_name : after.mcu[h.slot - 1].group_name, NAME_SIZE);
        } else if (const uint8_t *block = SysBlock(after.sys, h.id)) {
            // A block goes into the image and its last-sent copy alike; the
            // last block read brings the bytes no block covers along.
            allow(block, SYS_BLOCK_SIZE);
            allow(SysBlock(after.sent, h.id), SYS_BLOCK_SIZE);
            if (h.id == SYS_ID_BOOT)
                allow(after.sent.tail, sizeof after.sent.tail);
        }
        return;
    default:
        return;
    }
}

void appendFrame(Input &in, uint8_t control, std::vector<uint8_t> *stream)
{
    static const uint8_t kReplies[3] = { REPLY_ACK, REPLY_DATA, REPLY_REJECT };
    static const uint8_t kGroups[3] = { GROUP_MUSIC, GROUP_OUTPUT, GROUP_SYS };
    const uint8_t reply = in.take();
    const uint8_t slot = in.take();
    const uint8_t group = in.take();
    const uint8_t id = in.take();
    const uint8_t dataId = in.take();
    const int n = (in.take() | (in.take() << 8)) & 0x1FF;

    stream->insert(stream->end(), size_t(control & 0x0F), uint8_t(0x5A));
    const size_t start = stream->size();
    const uint8_t header[14] = { g_SyncByte, g_SyncByte, g_SyncByte, FRAME_HEAD,
                                 (reply & 3) == 3 ? reply : kReplies[reply & 3],
                                 g_DevAddr, slot,
                                 (group & 3) == 3 ? group : kGroups[group & 3],
                                 id, dataId, 0, 0, uint8_t(n & 0xFF), uint8_t(n >> 8) };
    stream->insert(stream->end(), header, header + sizeof header);
    const QByteArray version = (control & 0x10) ? g_McuVersion.toLatin1() : QByteArray();
    for (int i = 0; i < n; ++i)
        stream->push_back(i < version.size() ? uint8_t(version.at(i)) : in.take());
    uint8_t x = 0;
    for (size_t i = start + 4; i < stream->size(); ++i)
        x ^= (*stream)[i];
    stream->push_back((control & 0x40) ? uint8_t(x ^ 0x01) : x);
    stream->push_back(FRAME_TAIL);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    InitDefaultData();
    ClearRequestFlags();
    g_UpgradeMode = 0;
    DataCommunication comm;   // its thread never runs
    comm.StartReadVersion();
    BufDataProce *proc = comm.FrameObject();

    Input in { data, size };
    while (!in.empty()) {
        const uint8_t control = in.take();
        if ((control & 0x30) == 0x30) {
            comm.StartReadVersion();
        } else if (control & 0x20) {
            ClearSendQueue();
            comm.SendSYSID(SYS_ID_FACTORY);
        }
        std::vector<uint8_t> stream;
        if (control & 0x80) {
            for (int i = 0; i < FRAME_REPORT_DATA; ++i)
                stream.push_back(in.take());
        } else {
            appendFrame(in, control, &stream);
        }
        stream.resize((stream.size() + FRAME_REPORT_DATA - 1) / FRAME_REPORT_DATA * FRAME_REPORT_DATA);

        for (size_t at = 0; at < stream.size(); at += FRAME_REPORT_DATA) {
            const WholeImage before = WholeImage::Take();
            const int queuedBefore = SendQueueSize();
            const bool versionHead = headIs(FRAME_READ, SYS_ID_VERSION);
            const bool resetHead = headIs(FRAME_WRITE, SYS_ID_FACTORY);
            g_RxHeader.length = 0xFFFF;   // no checked frame has this length

            uint8_t report[FRAME_REPORT_SIZE] = {};
            std::memcpy(report + 1, stream.data() + at, FRAME_REPORT_DATA);
            proc->ReadReport(report);

            const WholeImage after = WholeImage::Take();
            const int queued = SendQueueSize();
            WholeImage expected = before;
            if (g_RxHeader.length != 0xFFFF)
                allowAddressed(g_RxHeader, after, &expected);
            require(expected == after);
            require(queued <= SEND_QUEUE_CAP);
            const bool resetAcked = resetHead && g_RxHeader.length != 0xFFFF && g_RxHeader.reply == REPLY_ACK;
            require(queued <= queuedBefore || (versionHead && queued == queuedBefore + 20));
            if (resetAcked)
                require(queued == queuedBefore && tailIsVersionRead());
        }
    }
    return 0;
}
