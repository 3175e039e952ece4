// A hostile device, in either link mode; the first input byte's bit 0 picks
// the firmware link, the rest of the input drives the device.
//
// Normal link: arbitrary input-report streams through the receive assembly
// and the communication thread's answer handling and storing, as far as
// they run without the thread. After every report:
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
//
// Firmware link: see firmwareLink below.

#include "bufdataproce.h"
#include "datacommunication.h"
#include "deviceimage.h"
#include "firmwarefile.h"
#include "firmwarestate.h"
#include "globals.h"
#include "hidtransport.h"
#include "protocol.h"
#include "requestflags.h"
#include "sendqueue.h"
#include "sharedstate.h"
#include "timings.h"
#include "wholeimage.h"

#include <QThread>

#include <fcntl.h>
#include <sys/socket.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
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

void normalLink(Input &in)
{
    InitDefaultData();
    ClearRequestFlags();
    g_UpgradeMode = 0;
    DataCommunication comm;   // its thread never runs
    comm.StartReadVersion();
    BufDataProce *proc = comm.FrameObject();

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
}

// Firmware link: the communication thread runs the firmware update, as far
// as the file's images take it, against a loader played here over the
// simulated bus's wire (one socket pair per open). The input first builds
// the firmware file, which goes through the parser as the firmware dialog
// hands it over (the bytes after the mode byte):
//   byte 0   bit 0 a long file, with bit 1 its DSP tag; bit 2 the MCU tag,
//            bit 3 the panel tag, bit 4 family D for all tags
//   byte 1   MCU image bytes; byte 2 panel image bytes
// Then one byte or more for each command the loader gets, the answer:
//   bits 0-2  0 'Q'; 1 'S' with the next byte's count (mod 120) of payload
//             bytes, over two reports when long; 2 'Q' twice, the second
//             read as the answer to the next command; 3 the wrong echo (the
//             next byte); 4 'R'; 5 the next byte as the reply code (made
//             none of the three); 6 a garbage report of the next 64 bytes,
//             then the next answer byte; 7 with bit 3 clear: the loader
//             leaves the bus, which for the loader command is its restart;
//             with bit 3 set: bits 4-7 times half a millisecond (7.5 ms in
//             all for an input), then the next answer byte (late, perhaps
//             past the command's time limit), or with bits 4-7 clear no
//             answer
// A loader out of input leaves the bus, so a long file's DSP image (some
// six thousand commands) goes only as far as the input answers it.
//
// What the thread sends is, command by command, what the step machines
// give for the parsed images: the connect burst, then each image's
// commands with the image's bytes in order. After an answer it takes, the
// next command follows; after an unknown reply code, the same one once (a
// second unknown reply code to it is waited out: the update fails); after a
// wrong echo, a refusal, silence or a lost device (but the loader command's
// restart), nothing more: the update fails. Any answer may come too late
// on a busy machine, so a failure may also end the update at any point. The
// progress counts the answers taken and ends at the total with the finish;
// the finish comes only with the answer to the finishing command. Once a
// garbage report was sent, what the assembly made of it is left open: the
// thread must still send the commands in order.
//
// The thread's time limits are a twentieth of a percent of the program's
// (1 ms to 20 ms) for a command that the loader answers late or not at all,
// after garbage, or oddly twice, so that the wait runs at twenty times the
// speed of the 1 % the rest get, whose answers come at once: those limits
// are never reached but on a machine that is far behind.

struct Command {
    uint8_t code;
    QByteArray payload;
};

// The step machines' commands for the parsed images, in the order the
// transfer sends them; the transfer ends at the first finishing command.
// Only the first limit are made: a long file's DSP image alone is some six
// thousand, far more than an input answers.
std::vector<Command> expectedCommands(const FirmwareImages &f, int panelSum, int mcuSum, size_t limit)
{
    std::vector<Command> out;
    const QByteArray zeros(16, '\0');
    auto chunks = [&](uint8_t code, const QByteArray &image) {
        int at = 0;
        do {
            QByteArray chunk = image.mid(at, 48);
            at += chunk.size();
            chunk.append(QByteArray(48 - chunk.size(), char(0xFF)));
            out.push_back({ code, chunk });
        } while (at < image.size());
    };
    const QByteArray finish(1, char(mcuSum & 0xFF));
    if (f.hasPanel) {
        out.push_back({ '6', zeros });
        out.push_back({ '6', zeros });
        out.push_back({ '1', f.panel.left(4) });
        chunks('2', f.panel.mid(4));
        out.push_back({ '3', QByteArray(1, char(panelSum & 0xFF)) });
        if (f.mcu.isEmpty() && f.dsp.isEmpty())
            out.push_back({ '9', finish });
    }
    if (f.hasDsp) {
        out.push_back({ '6', zeros });
        out.push_back({ ':', zeros });
        for (int at = 0; at < f.dsp.size(); at += 44) {
            if (out.size() >= limit)
                return out;
            QByteArray chunk(48, '\0');
            char *d = chunk.data();
            for (int i = 0; i < 4; ++i)
                d[i] = char((uint32_t(at) >> (8 * i)) & 0xFF);
            const int n = std::min(44, int(f.dsp.size()) - at);
            const bool last = at + 44 >= f.dsp.size();
            std::memcpy(d + (last ? 0 : 4), f.dsp.constData() + at, size_t(n));
            out.push_back({ ';', chunk });
        }
        if (f.mcu.isEmpty())
            out.push_back({ '9', finish });
    }
    if (f.hasMcu) {
        if (f.mcuUpState == 0)
            out.push_back({ '6', zeros });
        out.push_back({ '7', f.mcu.left(4) });
        chunks('8', f.mcu.mid(4));
        out.push_back({ '9', finish });
    }
    return out;
}

// The file byte 0 to 2 describe; image bytes never form a tag.
QByteArray firmwareFile(Input &in)
{
    const uint8_t layout = in.take();
    const int mcuBytes = in.take();
    const int panelBytes = in.take();
    const int family = (layout & 0x10) ? FirmwareFile::FamilyD : FirmwareFile::FamilyW;
    auto filler = [](int n, int seed) {
        QByteArray b(n, '\0');
        char *p = b.data();
        for (int i = 0; i < n; ++i)
            p[i] = char((i * 7 + seed) & 0x3F);
        return b;
    };
    // The DSP area is the same quarter megabyte for every long file: made
    // once, not on each input.
    static const QByteArray dspArea = filler(FirmwareFile::McuTagAt - 4, 1);
    QByteArray file;
    if (layout & 1) {
        file = (layout & 2) ? FirmwareFile::DspTag(family) : QByteArray("\x01\x02\x03\x04", 4);
        file += dspArea;
        file += (layout & 4) ? FirmwareFile::McuTag(family) : QByteArray("\x05\x06\x07\x08", 4);
        file += filler(4, 2);
    } else if (layout & 4) {
        file = FirmwareFile::McuTag(family);
    }
    file += filler(mcuBytes, 3);
    if (layout & 8)
        file += FirmwareFile::PanelTag(family) + filler(panelBytes, 4);
    return file;
}

// The DSP machine takes each chunk off the front of the image and moves the
// rest up: for a long file's quarter megabyte, most of an input's time under
// the address sanitizer. The thread's image holds the next chunks only,
// topped up from the parsed image whenever a command comes; the machine,
// which sees more than a chunk left either way, sends the same. Between two
// commands that come here the thread takes one chunk for each answer it
// reads: two for a doubled 'Q', and at most one for every 16 bytes (the
// shortest frame) of garbage, well under half the window for 512 bytes.
constexpr int kDspWindow = 96 * FW_DSP_CHUNK_DATA;

void topUpDsp(const QByteArray &dsp)
{
    SharedStateLock lock;
    const int taken = g_DspUpAddr;   // the machine's address counts the bytes sent
    const int left = g_DspImage.size();
    if (left <= kDspWindow && (left >= kDspWindow / 2 || taken + left >= dsp.size()))
        return;
    g_DspImage = dsp.mid(taken, kDspWindow);
}

constexpr double kAnswerLimitPercent = 1;          // 30 ms to 400 ms
constexpr double kShortAnswerLimitPercent = 0.05;  // 1 ms to 20 ms
constexpr int kLateStepUs = 500;
constexpr int kLateBudgetUs = 15 * kLateStepUs;

// Whether the loader's next answer, at the front of in, keeps the thread
// waiting: it comes late, or not at all, or after garbage (which may
// swallow it), or it is a second odd reply code to a repeated command.
bool answerWaits(const Input &in, bool repeated)
{
    if (in.empty())
        return false;   // the loader leaves the bus
    const uint8_t b = in.data[in.at];
    return (b & 7) == 6 || ((b & 7) == 7 && (b & 8)) || (repeated && (b & 7) == 5);
}

// The thread takes its limit for a command when it writes it (a repeat's
// counts from the first write): set before the answer (or the restart) that
// lets the thread go on to it.
void limitNextAnswer(const Input &in, bool settled, bool repeated = false)
{
    Timings t;
    t.connectBurstMs = 0;
    t.loaderRestartWaitMs = 0;
    t.firmwareAnswerLimitPercent
        = (!settled || answerWaits(in, repeated)) ? kShortAnswerLimitPercent : kAnswerLimitPercent;
    SetTimings(t);
}

struct Loader {
    std::atomic<int> fd { -1 };    // this end of the open device
    std::mutex mutex;
    std::vector<int> ends;         // every end made, closed at the end
    std::vector<int> progress;
    std::atomic<bool> failed { false };
    std::atomic<int> finishes { 0 };
    int wake[2] = { -1, -1 };      // tells the loop below of all of these

    Loader() { require(pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0); }
    ~Loader()
    {
        close(wake[0]);
        close(wake[1]);
    }
    void wakeUp() const
    {
        const char c = 0;
        (void)::write(wake[1], &c, 1);
    }
    void drain() const
    {
        char buf[64];
        while (::read(wake[0], buf, sizeof buf) > 0) {
        }
    }

    // A new open: the device's end goes to the transport, as an open leaves
    // it; the old handle is closed.
    void open()
    {
        int pair[2];
        require(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) == 0);
        HidHandle device = HidDevice::Adopt(HidDevice::Kind::SimBus, pair[0], QStringLiteral("fuzz-loader"), nullptr);
        require(bool(device));
        HidHandle old;
        {
            SharedStateLock lock;
            old = g_hHidRead;
            g_hHidRead = device;
            g_hHidWrite = device;
        }
        if (old)
            old->Close();
        {
            std::lock_guard<std::mutex> hold(mutex);
            ends.push_back(pair[1]);
        }
        fd = pair[1];
        g_HidOpen = 1;
        DataCommunication::NotifyLinkChanged();
        wakeUp();
    }
    // To the open the command came through: an answer sent after a re-open
    // is lost with the old one.
    static void send(int end, const QByteArray &frame)
    {
        for (int at = 0; at < frame.size(); at += 64) {
            uint8_t report[65] = {};
            std::memcpy(report + 1, frame.constData() + at, size_t(qMin(64, int(frame.size()) - at)));
            (void)::send(end, report, sizeof report, MSG_NOSIGNAL);
        }
    }
};

QByteArray answerFrame(uint8_t reply, uint8_t echo, const QByteArray &payload)
{
    QByteArray f;
    f.append(char(g_SyncByte)).append(char(g_SyncByte)).append(char(g_SyncByte)).append(char(FRAME_HEAD));
    const uint8_t header[10] = { reply, g_DevAddr, 0, GROUP_SYS, echo, 0, 0, 0,
                                 uint8_t(payload.size() & 0xFF), uint8_t(payload.size() >> 8) };
    f.append(reinterpret_cast<const char *>(header), sizeof header).append(payload);
    uint8_t x = 0;
    for (int i = 4; i < f.size(); ++i)
        x ^= uint8_t(f.at(i));
    return f.append(char(x)).append(char(FRAME_TAIL));
}

// A command as the thread wrote it; false for anything else.
bool parseCommand(const uint8_t *report, Command *out)
{
    const uint8_t *f = report + 1;
    if (f[0] != g_SyncByte || f[1] != g_SyncByte || f[2] != g_SyncByte || f[3] != FRAME_HEAD
        || f[4] != FRAME_WRITE || f[5] != g_DevAddr || f[6] != 0 || f[7] != GROUP_SYS || f[9] != 0 || f[10] != 0
        || f[11] != 0)
        return false;
    const int n = f[12] | (f[13] << 8);
    if (14 + n + 2 > 64)
        return false;
    uint8_t x = 0;
    for (int i = 4; i < 14 + n; ++i)
        x ^= f[i];
    if (f[14 + n] != x || f[15 + n] != FRAME_TAIL)
        return false;
    out->code = f[8];
    out->payload = QByteArray(reinterpret_cast<const char *>(f + 14), n);
    return true;
}

bool isBurst(const uint8_t *report)
{
    for (int i = 1; i < 65; i += 2) {
        if (report[i] != 'C' || report[i + 1] != 0x11)
            return false;
    }
    return true;
}

void firmwareLink(Input &in)
{
    InitDefaultData();
    ClearSendQueue();
    int family = FirmwareFile::FamilyW;
    FirmwareImages images;
    if (FirmwareFile::Parse(firmwareFile(in), &family, &images) != FirmwareFile::Result::Ok)
        return;
    FirmwareFile::Commit(images);
    // Each command the loader answers takes an input byte or more, but for
    // the second of two answers sent at once, the answers a garbage report
    // of 64 bytes may hold, and the loader commands the thread sends again
    // after the input ran out (the restart): twice the input is ample.
    const size_t reach = 2 * in.size + 8;
    int panelSum, mcuSum, steps;
    {
        SharedStateLock lock;
        panelSum = g_PanelChecksum;
        mcuSum = g_McuChecksum;
        steps = g_UpgradeSteps;
    }
    topUpDsp(images.dsp);
    const std::vector<Command> expected = expectedCommands(images, panelSum, mcuSum, reach);

    limitNextAnswer(in, true);

    Loader loader;
    loader.open();
    g_UpgradeMode = 1;
    g_USBLinked = 1;
    DataCommunication comm;
    QObject::connect(&comm, &DataCommunication::USB_Closed, [&] {
        loader.failed = true;
        loader.wakeUp();
    });
    QObject::connect(&comm, &DataCommunication::closeUpDateHex, [&] {
        ++loader.finishes;
        loader.wakeUp();
    });
    QObject::connect(&comm, &DataCommunication::submitPersent, [&](int n) {
        std::lock_guard<std::mutex> hold(loader.mutex);
        loader.progress.push_back(n);
    });
    // The window re-opens the device and lets the thread go on.
    QObject::connect(&comm, &DataCommunication::ReOpenUSB, [&] {
        loader.open();
        comm.ReopenFinished();
    });
    comm.start();

    enum Outcome { Next, Same, Fails };
    Outcome outcome = Next;
    bool settled = true;        // no garbage sent: outcomes are exact
    bool commanded = false;     // a command came (no burst after it)
    size_t next = 0;            // the next command expected
    int taken = 0;              // answers sent that the thread takes
    bool finishTaken = false;
    int staleEcho = -1;         // a second answer already on its way
    int staleFd = -1;
    auto took = [&](const Command &c) {
        outcome = Next;
        ++taken;
        finishTaken = c.code == '9';
    };
    int idleMs = 0;
    int lateLeftUs = kLateBudgetUs;
    // A thread that neither sends nor fails nor finishes hangs.
    auto idled = [&] {
        idleMs += 5;
        require(idleMs < 3000);
    };
    while (!loader.failed && loader.finishes == 0) {
        pollfd fds[2] = { { loader.fd, POLLIN, 0 }, { loader.wake[0], POLLIN, 0 } };
        const pollfd &p = fds[0];
        const int ready = poll(fds, 2, 5);
        if (fds[1].revents & POLLIN)
            loader.drain();
        if (ready <= 0) {
            idled();
            continue;
        }
        if (!(p.revents & POLLIN))
            continue;   // woken: a failure, the finish or a new open
        uint8_t report[65] = {};
        if (recv(p.fd, report, sizeof report, 0) <= 0) {
            // This end has left the bus; the re-open brings another.
            pollfd wake { loader.wake[0], POLLIN, 0 };
            if (loader.fd == p.fd && poll(&wake, 1, 5) <= 0)
                idled();
            continue;
        }
        idleMs = 0;
        if (isBurst(report)) {
            require(!commanded);
            continue;
        }
        commanded = true;
        topUpDsp(images.dsp);
        Command c;
        require(parseCommand(report, &c));
        require(!settled || outcome != Fails);
        const bool isNext = next < expected.size() && c.code == expected[next].code
                            && c.payload == expected[next].payload;
        const bool isSame = next > 0 && c.code == expected[next - 1].code && c.payload == expected[next - 1].payload;
        if (settled)
            require(outcome == Next ? isNext : isSame);
        else
            require(isNext || isSame);
        if (isNext && (!settled || outcome == Next))
            ++next;
        const bool repeat = settled && outcome == Same;

        if (staleEcho >= 0 && staleFd == p.fd) {
            // The second answer to the last command is this one's answer.
            const bool echoed = staleEcho == c.code;
            staleEcho = -1;
            if (echoed)
                took(c);
            else
                outcome = Fails;
            continue;
        }
        staleEcho = -1;   // lost with the device it was sent to
        for (;;) {
            const uint8_t b = in.empty() ? 7 : in.take();
            switch (b & 7) {
            case 0:
            case 2:
                limitNextAnswer(in, settled);
                Loader::send(p.fd, answerFrame(REPLY_ACK, c.code, {}));
                if (b & 7) {
                    Loader::send(p.fd, answerFrame(REPLY_ACK, c.code, {}));
                    staleEcho = c.code;
                    staleFd = p.fd;
                }
                took(c);
                break;
            case 1: {
                QByteArray payload(in.take() % 120, '\0');
                for (char &ch : payload)
                    ch = char(in.take());
                limitNextAnswer(in, settled);
                Loader::send(p.fd, answerFrame(REPLY_DATA, c.code, payload));
                took(c);
                break;
            }
            case 3: {
                uint8_t echo = in.take();
                if (echo == c.code)
                    echo ^= 0x80;
                Loader::send(p.fd, answerFrame(REPLY_ACK, echo, {}));
                outcome = Fails;
                break;
            }
            case 4:
                Loader::send(p.fd, answerFrame(REPLY_REJECT, c.code, {}));
                outcome = Fails;
                break;
            case 5: {
                uint8_t reply = in.take();
                if (reply == REPLY_ACK || reply == REPLY_DATA || reply == REPLY_REJECT)
                    reply ^= 0x80;
                limitNextAnswer(in, settled, !repeat);
                Loader::send(p.fd, answerFrame(reply, c.code, {}));
                outcome = repeat ? Fails : Same;
                break;
            }
            case 6: {
                QByteArray junk(64, '\0');
                for (char &ch : junk)
                    ch = char(in.take());
                Loader::send(p.fd, junk);
                settled = false;
                continue;
            }
            default:
                if ((b & 8) && (b >> 4)) {
                    const int us = std::min(kLateStepUs * (b >> 4), lateLeftUs);
                    lateLeftUs -= us;
                    QThread::usleep(ulong(us));
                    continue;
                }
                if (b & 8) {
                    outcome = Fails;
                } else {
                    // The loader command's restart is how the device
                    // leaves the bus; nothing counts it.
                    limitNextAnswer(in, settled);
                    shutdown(p.fd, SHUT_RDWR);
                    outcome = c.code == '6' ? Next : Fails;
                }
                break;
            }
            break;
        }
    }
    comm.StopComm();
    g_USBLinked = 0;
    g_UpgradeMode = 0;
    g_HidOpen = 0;
    {
        SharedStateLock lock;
        if (g_hHidRead)
            g_hHidRead->Close();
        g_hHidRead.reset();
        g_hHidWrite.reset();
    }
    for (int fd : loader.ends)
        close(fd);
    SetTimings(Timings());
    // What is left of the images goes with the input (libFuzzer takes
    // memory that outlives an input for a leak).
    FirmwareFile::ResetTransferState();

    // The progress: one step for each answer taken, then the total.
    std::vector<int> progress = loader.progress;
    if (loader.finishes) {
        require(loader.finishes == 1 && (!settled || finishTaken));
        require(!progress.empty() && progress.back() == steps);
        progress.pop_back();
    }
    for (size_t i = 0; i < progress.size(); ++i)
        require(progress[i] == int(i) + 1);
    if (settled)
        require(int(progress.size()) <= taken && int(progress.size()) >= taken - 1);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The thread never runs an event loop; GLib's dispatcher, which each
    // thread would get, keeps memory of every thread it served, and libFuzzer
    // runs a leak check after every input whose memory grew.
    qputenv("QT_NO_GLIB", "1");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    Input in { data + 1, size - 1 };
    if (data[0] & 1)
        firmwareLink(in);
    else
        normalLink(in);
    return 0;
}
