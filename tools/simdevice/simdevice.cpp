/*
 * Simulates one device on a Unix seqpacket socket in the bus folder. Start binds the socket and
 * launches a device thread whose poll loop accepts one session at a time, feeds incoming reports
 * to the assembler, handles each frame in normal or loader mode and sends the queued answer
 * reports once each is due. The state, frame log, frame count and fault settings are shared with
 * callers under one mutex, and the condition variable wakes waiters when the frame count or bus
 * membership changes. Other threads ask the device thread to leave or join through flags and an
 * eventfd wake. A loader command takes the device off the bus and brings it back in loader mode,
 * where it collects panel, MCU and DSP images.
 */
#include "simdevice.h"
#include "simbus.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// These are the frame types of the program's requests; any other type is answered with kReject in
// normal mode.
constexpr uint8_t kWrite = 0xA1, kRead = 0xA2;
// These are the reply codes: ack for writes, data for reads, reject, and kOdd, which only the
// odd-reply fault sends.
constexpr uint8_t kAck = 'Q', kData = 'S', kReject = 'R', kOdd = 'Z';
constexpr uint8_t kGroupMusic = 3, kGroupOut = 4, kGroupSys = 9;
// A preset read with this data id returns the whole record without copying it into the current
// settings.
constexpr uint8_t kWhole = 0x77;

// Factory centre frequency of each output band, by band index.
const uint16_t kBandFreqs[OUT_BAND_COUNT] = {
    20, 25, 32, 40, 50, 63, 80, 100, 125, 160, 200, 250, 315, 400, 500, 630,
    800, 1000, 1250, 1600, 2000, 2500, 3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000,
};
const uint16_t kMusicFreqs[MUSIC_BAND_COUNT] = { 31, 65, 125, 250, 500, 1000, 2000, 4000, 8000, 16000 };
// Factory speaker type of each output, copied into sys.speaker_type.
const uint8_t kSpeakerTypes[OUTPUT_COUNT] = { 6, 12, 15, 18, 22, 23, 19, 20 };

void setBand(EQBand &b, uint16_t f)
{
    // Each band gets frequency f with the fixed values 600, 52, 0, 0 in the remaining fields.
    b = { f, 600, 52, 0, 0 };
}

QByteArray bytesOf(const void *p, int n)
{
    return QByteArray(static_cast<const char *>(p), n);
}

// Payload bytes after the 4-byte start block, with the 0xFF padding of the
// last chunk removed; the checksum the program sends is 0x12 XOR the image.
struct ImageRx {
    // Holds the four start-block bytes followed by every chunk exactly as received; the padding is
    // only removed in finish.
    QByteArray image;
    int lastChunkPad = 0;
    bool started = false;

    // Starting again discards any earlier image and keeps only the first four bytes of the block.
    void start(const QByteArray &block) { image = block.left(4); lastChunkPad = 0; started = true; }
    void chunk(const QByteArray &data)
    {
        image += data;
        int pad = 0;
        // This counts the trailing 0xFF bytes of this chunk only, and each chunk overwrites the
        // count, so at finish it refers to the last chunk. For example, a chunk ending in three
        // 0xFF bytes gives a pad of 3.
        while (pad < data.size() && uint8_t(data.at(data.size() - 1 - pad)) == 0xFF)
            ++pad;
        lastChunkPad = pad;
    }
    // Checks the sent checksum; on success drops the padding.
    bool finish(uint8_t sent)
    {
        // The checksum is seeded with 0x12 and skips the four start-block bytes.
        uint8_t x = 0x12;
        for (int i = 4; i < image.size(); ++i)
            x ^= uint8_t(image.at(i));
        // An odd number of 0xFF pad bytes XORs to 0xFF, so a checksum taken over the unpadded
        // image equals x ^ 0xFF. With three pad bytes, both that value and x are accepted.
        const bool ok = sent == x || (lastChunkPad > 0 && sent == uint8_t(x ^ 0xFF));
        // The padding is chopped whether or not the check passed, so the stored image never ends
        // in the last chunk's padding.
        image.chop(lastChunkPad);
        started = false;
        return ok;
    }
};

} // namespace

// Rewrites only current, presets and sys; bus membership, counters, error lists and received
// images are left as they were.
void SimFactoryDefaults(SimDeviceState *s)
{
    // Zeroing first leaves every field not set below at 0.
    std::memset(&s->current, 0, sizeof s->current);
    for (int ch = 0; ch < OUTPUT_COUNT; ++ch) {
        OutputData &o = s->current.output[ch];
        for (int i = 0; i < OUT_BAND_COUNT; ++i)
            setBand(o.bands[i], kBandFreqs[i]);
        o.mute = 1;
        o.gain = 600;
        o.byte255 = 1;
        o.crossover = { 20, 2, 1, 20000, 2, 1 };
        // Even-numbered outputs get 100 in mix[0] and odd-numbered outputs get it in mix[1].
        o.mix[ch % 2] = 100;
        o.phase_type = 420;
        o.bass_phase = 20;
        o.carry284 = 20;
    }
    MusicData &m = s->current.music;
    for (int i = 0; i < MUSIC_BAND_COUNT; ++i)
        setBand(m.bands[i], kMusicFreqs[i]);
    m.ctrl_b0 = 1;
    m.ctrl_w2 = 400;
    m.crossover = { 20, 0, 0, 20000, 0, 0 };
    // Each machine preset starts as a copy of the current settings, but with an empty name.
    for (auto &p : s->presets) {
        p = s->current;
        std::memset(p.group_name, 0, NAME_SIZE);
    }
    std::memset(&s->sys, 0, sizeof s->sys);
    s->sys.source = 1;
    std::fill(std::begin(s->sys.master_volume), std::end(s->sys.master_volume), 60);
    s->sys.master_w0 = 60;
    s->sys.noise_gate = 55;
    s->sys.sound_on = 1;
    s->sys.lock_state = 1;
    std::memcpy(s->sys.speaker_type, kSpeakerTypes, OUTPUT_COUNT);
    s->sys.boot_source = 1;
}

// Everything the mutex guards (state, log, framesSeen, faultHits and the fields cfg that setters
// change) is shared between threads; the socket, queue and timer fields belong to the device
// thread.
struct SimDevice::Impl {
    SimDeviceConfig cfg;
    QString busDir;
    QString path;

    // Both are mutable so that const members such as State and WaitForBus can lock and wait.
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    SimDeviceState state;
    QVector<SimFrameRecord> log;
    int framesSeen = 0;
    // Counts the answers a fault has changed since the last SetFault; it is compared with
    // cfg.faultCount.
    int faultHits = 0;

    // Owned by the device thread once it runs (and by Start/Stop around it).
    int wakeFd = -1;
    int listenFd = -1;
    int clientFd = -1;
    std::thread thread;
    bool stopping = false;
    bool wantLeave = false, wantJoin = false;   // requests from other threads

    DeviceCodec::Assembler assembler;
    // One answer report and the time it may be sent; the deque is kept in due order.
    struct Out { Clock::time_point due; QByteArray report; };
    std::deque<Out> outgoing;
    // Set once leaveAfterFrames is reached; the device leaves when the queue is empty, so the last
    // answer still gets out.
    bool leaveWhenSent = false;
    // Keeps leaveAfterFrames from arming again after that leave; JoinBus clears it.
    bool leftForGood = false;
    // time_point::max() means no leave or join is scheduled, and run leaves it out of the poll
    // timeout.
    Clock::time_point leaveAt = Clock::time_point::max();
    Clock::time_point joinAt = Clock::time_point::max();
    bool joinAsLoader = false;
    Clock::time_point started = Clock::now();

    // DSP transfer
    uint32_t dspNextAddr = 0;
    ImageRx panelRx, mcuRx;

    // Adding 1 to the eventfd counter makes the device thread's poll report its slot as readable.
    void wake() { const uint64_t one = 1; (void)!::write(wakeFd, &one, sizeof one); }
    bool join(QString *error);
    void leave();
    void run();
    void dropClient();
    void readClient();
    void onReport(const uint8_t *data, int len);
    void answer(uint8_t code, const DeviceCodec::Frame &f, const QByteArray &payload, int extraDelayMs = 0);
    void handleNormal(const DeviceCodec::Frame &f);
    void handleLoader(const DeviceCodec::Frame &f);
    QByteArray readPayload(const DeviceCodec::Frame &f);
    void storeWrite(const DeviceCodec::Frame &f);
    void scheduleRestart(bool asLoader);
};

// The device starts from factory settings; SetState can replace them before or after Start.
SimDevice::SimDevice(const SimDeviceConfig &config) : d(new Impl)
{
    d->cfg = config;
    SimFactoryDefaults(&d->state);
}

SimDevice::~SimDevice()
{
    Stop();
}

QString SimDevice::Path() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->path;
}

bool SimDevice::Start(const QString &busDir, QString *error)
{
    QString dummy;
    if (!error)
        error = &dummy;
    // A second Start while the thread runs is refused, leaving the running device alone.
    if (d->thread.joinable()) {
        *error = QStringLiteral("already started");
        return false;
    }
    if (!SimBus::IsValidName(d->cfg.name)) {
        *error = QStringLiteral("device name must be 1 to 32 of A-Z, a-z, 0-9, -");
        return false;
    }
    // An empty busDir falls back to SimBus::BusDir().
    d->busDir = QDir::cleanPath(busDir.isEmpty() ? SimBus::BusDir() : busDir);
    if (!SimBus::EnsureBusDir(d->busDir, error))
        return false;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->path = d->busDir + QLatin1Char('/')
            + SimBus::SocketName(d->cfg.name, { d->cfg.vendorId, d->cfg.productId, d->cfg.release });
    }
    d->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    d->stopping = false;
    // Joining on the calling thread, before the device thread exists, lets a bind failure come
    // back as this call's error, and listenFd needs no lock.
    if (d->wakeFd < 0 || !d->join(error)) {
        if (d->wakeFd >= 0)
            ::close(d->wakeFd);
        d->wakeFd = -1;
        return false;
    }
    d->thread = std::thread([this] { d->run(); });
    return true;
}

// Sets stopping and wakes poll so the thread returns at the top of its loop. Only after the join
// does it leave on this thread, removing the socket file. wakeFd is closed last because wake
// writes to it.
void SimDevice::Stop()
{
    if (!d->thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->stopping = true;
    }
    d->wake();
    d->thread.join();
    d->leave();
    ::close(d->wakeFd);
    d->wakeFd = -1;
}

// The thread does the leave; this waits up to 2 s for onBus to turn false and does not report a
// timeout.
void SimDevice::LeaveBus()
{
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->wantLeave = true;
    }
    d->wake();
    WaitForBus(false, 2000);
}

// Clearing leftForGood lets leaveAfterFrames fire again after this join. The result tells whether
// onBus turned true within 2 s.
bool SimDevice::JoinBus(QString *)
{
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->leftForGood = false;
        d->wantJoin = true;
    }
    d->wake();
    return WaitForBus(true, 2000);
}

void SimDevice::SetLatency(int ms)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->cfg.latencyMs = std::max(0, ms);
}

// Resetting faultHits restarts the count; fromFrame is compared with framesSeen when each answer
// is made, and a count of 0 means no limit.
void SimDevice::SetFault(SimFault fault, int fromFrame, int count)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->cfg.fault = fault;
    d->cfg.faultFromFrame = fromFrame;
    d->cfg.faultCount = count;
    d->faultHits = 0;
}

void SimDevice::LeaveAfterFrame(int n)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->cfg.leaveAfterFrames = std::max(0, n);
}

int SimDevice::FramesSeen() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->framesSeen;
}

// The whole state is returned by value under the lock, so the caller gets a consistent snapshot.
SimDeviceState SimDevice::State() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->state;
}

// Only current, presets and sys are replaced; onBus, inLoader, counters and images stay as they
// are.
void SimDevice::SetState(const SimDeviceState &s)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->state.current = s.current;
    std::copy(std::begin(s.presets), std::end(s.presets), std::begin(d->state.presets));
    d->state.sys = s.sys;
}

QVector<SimFrameRecord> SimDevice::ReceivedFrames() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    // A copy of its own: a shared one would race with the next append.
    QVector<SimFrameRecord> copy;
    copy.reserve(d->log.size());
    for (const SimFrameRecord &r : d->log)
        copy.append(r);
    return copy;
}

// Swapping under the lock empties the log in one step, so frames logged afterwards go to the fresh
// log and none are lost or taken twice.
QVector<SimFrameRecord> SimDevice::TakeReceivedFrames()
{
    QVector<SimFrameRecord> taken;
    std::lock_guard<std::mutex> lock(d->mutex);
    taken.swap(d->log);
    return taken;
}

void SimDevice::ClearLog()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->log.clear();
}

// Damaged frames count too, since onReport counts every frame before checking it. The result is
// false on timeout.
bool SimDevice::WaitForFrames(int n, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(d->mutex);
    return d->changed.wait_for(lock, milliseconds(timeoutMs), [&] { return d->framesSeen >= n; });
}

// Woken by join and leave, which change onBus and notify.
bool SimDevice::WaitForBus(bool on, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(d->mutex);
    return d->changed.wait_for(lock, milliseconds(timeoutMs), [&] { return d->state.onBus == on; });
}

// ---- bus membership (device thread, or Start/Stop with the thread not running)

bool SimDevice::Impl::join(QString *error)
{
    // Already listening: a second join succeeds without touching the socket.
    if (listenFd >= 0)
        return true;
    const QByteArray finalName = QFile::encodeName(path);
    // The socket is bound under a hidden dot name and renamed into place, so the final name
    // appears only once it is already listening.
    const QByteArray tmpName = QFile::encodeName(busDir + QStringLiteral("/.") + QFileInfo(path).fileName());
    // Both names must fit sun_path.
    if (tmpName.size() > SimBus::kMaxPathLen || finalName.size() > SimBus::kMaxPathLen) {
        *error = QStringLiteral("bus folder path too long for a socket");
        return false;
    }
    // A socket file that nobody listens on is left from a device that died.
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, finalName.constData(), size_t(finalName.size()));
    struct stat st;
    // When the final name exists, a connect probe tells a live device, which is refused, from a
    // stale file, which the rename below replaces.
    if (stat(finalName.constData(), &st) == 0) {
        const int probe = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        const bool live = probe >= 0 && ::connect(probe, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
        if (probe >= 0)
            ::close(probe);
        if (live) {
            *error = QStringLiteral("another device already uses %1").arg(path);
            return false;
        }
    }
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un tmp {};
    tmp.sun_family = AF_UNIX;
    std::memcpy(tmp.sun_path, tmpName.constData(), size_t(tmpName.size()));
    ::unlink(tmpName.constData());
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&tmp), sizeof tmp) != 0 || listen(fd, 8) != 0
        || rename(tmpName.constData(), finalName.constData()) != 0) {
        *error = QStringLiteral("cannot join the bus at %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        if (fd >= 0)
            ::close(fd);
        ::unlink(tmpName.constData());
        return false;
    }
    listenFd = fd;
    // onBus changes under the mutex and waiters are notified, which is what WaitForBus depends on.
    std::lock_guard<std::mutex> lock(mutex);
    state.onBus = true;
    changed.notify_all();
    return true;
}

// Safe to call when not listening; Stop relies on that after the thread has already left the bus.
void SimDevice::Impl::leave()
{
    if (listenFd >= 0) {
        ::unlink(QFile::encodeName(path).constData());   // the removal the program sees
        ::close(listenFd);
        listenFd = -1;
    }
    dropClient();
    std::lock_guard<std::mutex> lock(mutex);
    state.onBus = false;
    changed.notify_all();
}

// The queue, partial frame and pending leaveWhenSent all belong to the session, so a new client
// starts clean.
void SimDevice::Impl::dropClient()
{
    if (clientFd >= 0)
        ::close(clientFd);
    clientFd = -1;
    outgoing.clear();
    assembler.Reset();
    leaveWhenSent = false;
}

// For example, with loaderLeaveMs 100 and loaderRestartMs 500, the device leaves 100 ms from now
// and rejoins at 600 ms, in the mode given by asLoader.
void SimDevice::Impl::scheduleRestart(bool asLoader)
{
    const auto now = Clock::now();
    leaveAt = now + milliseconds(cfg.loaderLeaveMs);
    joinAt = leaveAt + milliseconds(cfg.loaderRestartMs);
    joinAsLoader = asLoader;
}

// ---- the device thread

void SimDevice::Impl::run()
{
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Stop's flag is checked on every pass, so a wake ends the loop within one iteration.
            if (stopping)
                return;
        }
        auto now = Clock::now();
        // The poll waits until the earliest of the scheduled leave, the scheduled join and the
        // first queued report.
        auto next = std::min(leaveAt, joinAt);
        if (!outgoing.empty())
            next = std::min(next, outgoing.front().due);
        int timeout = -1;
        if (next != Clock::time_point::max())
            timeout = int(std::max<long long>(0, std::chrono::duration_cast<milliseconds>(next - now).count() + 1));

        // The wake fd is always slot 0; the listen and client fds are added only while open, and
        // li or ci is -1 when absent.
        pollfd fds[3];
        int n = 0;
        fds[n++] = { wakeFd, POLLIN, 0 };
        const int li = listenFd >= 0 ? n : -1;
        if (listenFd >= 0)
            fds[n++] = { listenFd, POLLIN, 0 };
        const int ci = clientFd >= 0 ? n : -1;
        if (clientFd >= 0)
            fds[n++] = { clientFd, POLLIN, 0 };
        // A poll error other than EINTR ends the thread; Stop still joins it and leaves the bus.
        if (poll(fds, nfds_t(n), timeout) < 0 && errno != EINTR)
            return;

        // A leave request also cancels a loader restart that was scheduled, so the device does not
        // rejoin on its own.
        if (fds[0].revents) {
            uint64_t v;
            (void)!::read(wakeFd, &v, sizeof v);
            bool doLeave, doJoin;
            {
                std::lock_guard<std::mutex> lock(mutex);
                doLeave = wantLeave;
                doJoin = wantJoin;
                wantLeave = wantJoin = false;
            }
            if (doLeave) {
                leaveAt = joinAt = Clock::time_point::max();
                leave();
            }
            if (doJoin) {
                QString err;
                join(&err);
            }
        }
        if (ci >= 0 && clientFd >= 0 && fds[ci].revents)
            readClient();   // first: a session that just ended frees the device
        if (li >= 0 && (fds[li].revents & POLLIN) && listenFd >= 0) {
            // The accepted fd is non-blocking so the MSG_DONTWAIT sends and the reads below never
            // stall the thread.
            const int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd >= 0) {
                if (clientFd >= 0)
                    readClient();   // the holder may have closed a moment ago
                if (clientFd >= 0) {
                    // Only one session at a time: a second client is told busy and closed, and the
                    // holder keeps the device.
                    send(fd, SimBus::kBusyMsg, SimBus::kSessionMsgLen, MSG_NOSIGNAL);
                    ::close(fd);
                } else {
                    clientFd = fd;
                    // A fresh assembler, so a frame half-read from an earlier session cannot
                    // swallow the new client's first bytes.
                    assembler.Reset();
                    send(fd, SimBus::kOpenMsg, SimBus::kSessionMsgLen, MSG_NOSIGNAL);
                }
            }
        }
        now = Clock::now();
        // Due reports go out in order; EAGAIN keeps the rest for a later pass, and any other send
        // error ends the session.
        while (clientFd >= 0 && !outgoing.empty() && outgoing.front().due <= now) {
            const QByteArray &rep = outgoing.front().report;
            const ssize_t s = send(clientFd, rep.constData(), size_t(rep.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
            if (s < 0 && errno == EAGAIN)
                break;
            if (s < 0) {
                dropClient();
                break;
            }
            outgoing.pop_front();
        }
        // leaveAfterFrames takes effect only once the answers are sent; leftForGood stops onReport
        // from arming it again.
        if (leaveWhenSent && outgoing.empty()) {
            leaveWhenSent = false;
            leftForGood = true;
            leave();
        }
        // The scheduled leave after a loader command removes the socket file, which the program
        // sees as the device going away.
        if (leaveAt <= now) {
            leaveAt = Clock::time_point::max();
            leave();
        }
        // inLoader is set before joining, so the first frame of the next session is already
        // handled in the new mode.
        if (joinAt <= now) {
            joinAt = Clock::time_point::max();
            {
                std::lock_guard<std::mutex> lock(mutex);
                state.inLoader = joinAsLoader;
            }
            QString err;
            join(&err);
        }
    }
}

void SimDevice::Impl::readClient()
{
    for (;;) {
        // Byte 0 of each record is the report id, and it is not passed on.
        uint8_t buf[DeviceCodec::kReportLen + 1];
        const ssize_t r = recv(clientFd, buf, sizeof buf, MSG_DONTWAIT);
        if (r > 0) {
            onReport(buf + 1, int(r) - 1);
            if (clientFd < 0)
                return;
            continue;
        }
        // A zero return is the program closing its end; EAGAIN means everything queued has been
        // read.
        if (r == 0 || (errno != EAGAIN && errno != EINTR))
            dropClient();   // the program closed the device
        return;
    }
}

void SimDevice::Impl::onReport(const uint8_t *data, int len)
{
    // Connect bursts are only counted in state.connectBursts; they get no answer and never reach
    // the assembler.
    if (DeviceCodec::IsConnectBurst(data, len)) {
        std::lock_guard<std::mutex> lock(mutex);
        ++state.connectBursts;
        return;
    }
    QList<DeviceCodec::Frame> frames;
    assembler.Feed(data, len, &frames);
    for (const DeviceCodec::Frame &f : qAsConst(frames)) {
        bool loader;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // The mode is read for each frame, so a '9' that leaves the loader applies to the next
            // frame in the same report.
            loader = state.inLoader;
            QElapsedTimer now;
            now.start();
            // Every frame, damaged or not, is logged with its mode and a monotonic millisecond
            // time and counted; the count drives faults and leaveAfterFrames.
            log.append({ f.raw, f.valid, loader, now.msecsSinceReference() });
            ++framesSeen;
            changed.notify_all();
        }
        if (!f.valid)
            continue;   // a damaged frame is ignored, as the device does
        if (loader)
            handleLoader(f);
        else
            handleNormal(f);
        // For example, with leaveAfterFrames 3, the third frame sets leaveWhenSent, and run leaves
        // once its answer is out.
        if (cfg.leaveAfterFrames > 0 && framesSeen >= cfg.leaveAfterFrames && !leftForGood)
            leaveWhenSent = true;
    }
}

void SimDevice::Impl::answer(uint8_t code, const DeviceCodec::Frame &f, const QByteArray &payload, int extraDelayMs)
{
    SimFault fault;
    int latency;
    {
        std::lock_guard<std::mutex> lock(mutex);
        latency = cfg.latencyMs;
        fault = SimFault::None;
        // framesSeen already includes the frame being answered, so faultFromFrame 1 hits the first
        // answer. A fault from frame 3 with a count of 2 changes the answers to frames 3 and 4, if
        // each frame is answered.
        if (cfg.fault != SimFault::None && framesSeen >= cfg.faultFromFrame
            && (cfg.faultCount == 0 || faultHits < cfg.faultCount)) {
            fault = cfg.fault;
            ++faultHits;
        }
    }
    // With no answer, nothing is queued; the frame is still logged and counted.
    if (fault == SimFault::NoAnswer)
        return;
    if (fault == SimFault::Reject)
        code = kReject;
    else if (fault == SimFault::OddReply)
        code = kOdd;
    // The answer echoes slot, group, id and data id. BadXor flips the checksum with 0x5A and
    // BadTail writes 0xAB in place of 0xAA.
    const QByteArray frame = DeviceCodec::BuildFrame(code, f.slot, f.group, f.id, f.dataId, payload,
                                                     fault == SimFault::BadXor ? 0x5A : 0,
                                                     fault == SimFault::BadTail ? 0xAB : 0xAA);
    auto due = Clock::now() + milliseconds(extraDelayMs + (fault == SimFault::Late ? cfg.lateMs : 0));
    // An answer is never due before one already queued, so reports go out in the order their
    // frames arrived.
    if (!outgoing.empty())
        due = std::max(due, outgoing.back().due);
    for (const QByteArray &rep : DeviceCodec::ToReports(frame)) {
        // Each report comes one latency after the previous one: two reports at 1 ms with no extra
        // delay are due at now + 1 and now + 2.
        due += milliseconds(latency);
        outgoing.push_back({ due, rep });
    }
}

QByteArray SimDevice::Impl::readPayload(const DeviceCodec::Frame &f)
{
    // Caller holds the mutex.
    const bool preset = f.slot >= 1 && f.slot <= MCU_PRESET_COUNT;
    if (f.slot > MCU_PRESET_COUNT)
        return QByteArray(8, '\0');
    GroupData &g = preset ? state.presets[f.slot - 1] : state.current;
    switch (f.group) {
    case kGroupOut:
        if (f.id >= OUTPUT_COUNT)
            return QByteArray(8, '\0');
        // A machine preset read with data id 0 is how the program loads it:
        // that record becomes the current settings.
        if (preset && f.dataId != kWhole)
            state.current.output[f.id] = g.output[f.id];
        return bytesOf(&g.output[f.id], sizeof(OutputData));
    case kGroupMusic:
        if (f.id != 0)
            return QByteArray(8, '\0');
        if (preset && f.dataId != kWhole)
            state.current.music = g.music;
        return bytesOf(&g.music, sizeof(MusicData));
    case kGroupSys:
        switch (f.id) {
        case SYS_ID_NAME:
            return bytesOf(g.group_name, NAME_SIZE);
        case SYS_ID_LAMP: {
            // Source, volumes and sound-on as the device runs, then levels.
            QByteArray p = bytesOf(&state.sys, 16);
            const double t = std::chrono::duration<double>(Clock::now() - started).count();
            for (int i = 0; i < 14; ++i)
                p.append(char(int(50 + 45 * std::sin(t * (1.3 + 0.37 * i) + i))));
            return p;
        }
        case SYS_ID_VERSION: {
            // The version text is cut or zero-padded to exactly 16 bytes.
            QByteArray p = cfg.versionText.left(16);
            p.append(QByteArray(16 - p.size(), '\0'));
            return p;
        }
        default:
            // Other ids read a SYS_BLOCK_SIZE block of sys when SysBlock knows the id, and 8 zero
            // bytes otherwise.
            if (const uint8_t *b = SysBlock(state.sys, f.id))
                return bytesOf(b, SYS_BLOCK_SIZE);
            return QByteArray(8, '\0');
        }
    default:
        return QByteArray(8, '\0');
    }
}

void SimDevice::Impl::storeWrite(const DeviceCodec::Frame &f)
{
    // Caller holds the mutex.
    if (f.slot > MCU_PRESET_COUNT)
        return;
    // Slot 0 writes the current settings; 1 to MCU_PRESET_COUNT write a machine preset.
    GroupData &g = f.slot ? state.presets[f.slot - 1] : state.current;
    const auto *p = reinterpret_cast<const uint8_t *>(f.payload.constData());
    const int n = f.payload.size();
    auto storeRecord = [&](void *rec, int size, int items) {
        // A whole record, or one 8-byte item at its data id.
        const int off = n >= size ? 0 : (f.dataId < items ? f.dataId * ITEM_SIZE : -1);
        if (off >= 0)
            std::memcpy(Bytes(rec) + off, p, size_t(std::min(n, size - off)));
    };
    switch (f.group) {
    case kGroupOut:
        if (f.id < OUTPUT_COUNT)
            storeRecord(&g.output[f.id], sizeof(OutputData), OUT_ITEM_COUNT);
        break;
    case kGroupMusic:
        if (f.id == 0)
            storeRecord(&g.music, sizeof(MusicData), MUSIC_ITEM_COUNT);
        break;
    case kGroupSys:
        if (f.id == SYS_ID_NAME) {
            // Clearing first means a shorter name leaves none of the old one behind.
            std::memset(g.group_name, 0, NAME_SIZE);
            std::memcpy(g.group_name, p, size_t(std::min(n, NAME_SIZE)));
        } else if (f.id == SYS_ID_FACTORY) {
            // Current, presets and sys go back to factory values; bus state, images and the other
            // counters are kept, and the reset is counted.
            const int resets = state.factoryResets + 1;
            SimDeviceState fresh;
            SimFactoryDefaults(&fresh);
            state.current = fresh.current;
            std::copy(std::begin(fresh.presets), std::end(fresh.presets), std::begin(state.presets));
            state.sys = fresh.sys;
            state.factoryResets = resets;
        } else if (f.id == SYS_ID_UNLOCK) {
            // Each unlock is counted and sets lock_state to 1, the factory value.
            ++state.unlocks;
            state.sys.lock_state = 1;
        } else if (uint8_t *b = SysBlock(state.sys, f.id)) {
            std::memcpy(b, p, size_t(std::min(n, SYS_BLOCK_SIZE)));
        }
        break;
    default:
        break;
    }
}

void SimDevice::Impl::handleNormal(const DeviceCodec::Frame &f)
{
    // A write of sys id '6' is the loader command: it stores nothing, is acked, and the device
    // then leaves and rejoins in loader mode on scheduleRestart's timers.
    if (f.type == kWrite && f.group == kGroupSys && f.id == '6') {
        answer(kAck, f, QByteArray(8, '\0'));
        scheduleRestart(true);
        return;
    }
    if (f.type == kWrite) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            storeWrite(f);
        }
        // A write is acked even when storeWrite ignored it for a bad slot, group or id.
        answer(kAck, f, QByteArray(8, '\0'));
    } else if (f.type == kRead) {
        QByteArray payload;
        {
            std::lock_guard<std::mutex> lock(mutex);
            payload = readPayload(f);
        }
        answer(kData, f, payload);
    } else {
        // Any type other than read or write is rejected.
        answer(kReject, f, QByteArray(8, '\0'));
    }
}

void SimDevice::Impl::handleLoader(const DeviceCodec::Frame &f)
{
    const QByteArray zeros(8, '\0');
    // In loader mode only sys writes are accepted; everything else is rejected.
    if (f.type != kWrite || f.group != kGroupSys) {
        answer(kReject, f, zeros);
        return;
    }
    // The lock covers every state change below and is released before answer, which takes the same
    // mutex.
    std::unique_lock<std::mutex> lock(mutex);
    // A failure is recorded in loaderErrors, but the answer stays an ack unless code is set to
    // reject.
    auto fail = [&](const QString &why) { state.loaderErrors.append(why); };
    const QByteArray &p = f.payload;
    uint8_t code = kAck;
    int delay = 0;
    switch (f.id) {
    case '6':
        lock.unlock();
        answer(kAck, f, zeros);
        scheduleRestart(true);
        return;
    // Erase clears the DSP image and the expected address; its ack is held back by cfg.eraseMs.
    case ':':
        state.dspImage.clear();
        dspNextAddr = 0;
        delay = cfg.eraseMs;
        break;
    // '1' starts the panel image and '7' the MCU image; a wrong size is recorded but the image
    // starts anyway.
    case '1':
    case '7':
        if (p.size() != 4)
            fail(QStringLiteral("start block of %1 bytes").arg(p.size()));
        (f.id == '1' ? panelRx : mcuRx).start(p);
        break;
    // Chunks are appended even when they are the wrong size or come before their start block;
    // those cases are only recorded.
    case '2':
    case '8': {
        ImageRx &rx = f.id == '2' ? panelRx : mcuRx;
        if (!rx.started)
            fail(QStringLiteral("chunk '%1' before its start block").arg(QChar(f.id)));
        if (p.size() != 48)
            fail(QStringLiteral("chunk of %1 bytes").arg(p.size()));
        rx.chunk(p);
        break;
    }
    // '9' without an MCU transfer leaves the loader and is acked.
    case '9':
        if (!mcuRx.started) {
            // Finishing without an MCU image (panel or DSP only): the
            // checksum byte is whatever the program last had; nothing to check.
            state.inLoader = false;
            break;
        }
        Q_FALLTHROUGH();
    case '3': {
        ImageRx &rx = f.id == '3' ? panelRx : mcuRx;
        // The image and the check result are stored whether or not the checksum matched.
        const bool ok = p.size() == 1 && rx.finish(uint8_t(p.at(0)));
        (f.id == '3' ? state.panelImage : state.mcuImage) = rx.image;
        (f.id == '3' ? state.panelChecksumOk : state.mcuChecksumOk) = ok;
        if (!ok) {
            fail(QStringLiteral("checksum of the %1 image").arg(f.id == '3' ? "panel" : "MCU"));
            code = kReject;
        }
        // After '9' the device leaves loader mode even when the MCU checksum failed; that failure
        // is seen only in mcuChecksumOk and the reject.
        if (f.id == '9')
            state.inLoader = false;   // the new firmware runs
        break;
    }
    // A DSP chunk is 48 bytes: a 4-byte little-endian address, then 44 data bytes.
    case ';': {
        if (p.size() != 48) {
            fail(QStringLiteral("DSP chunk of %1 bytes").arg(p.size()));
            break;
        }
        const int left = cfg.dspImageSize - state.dspImage.size();
        if (left > 44) {
            const auto *b = reinterpret_cast<const uint8_t *>(p.constData());
            const uint32_t addr = uint32_t(b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24);
            // A chunk at the wrong address is recorded but its data is still appended.
            if (addr != dspNextAddr)
                fail(QStringLiteral("DSP chunk at %1, expected %2").arg(addr).arg(dspNextAddr));
            state.dspImage += p.mid(4, 44);
            dspNextAddr += 44;
        } else if (left > 0) {
            state.dspImage += p.left(left);
        } else {
            // A chunk past the end is recorded and still acked.
            fail(QStringLiteral("DSP chunk past the image end"));
        }
        break;
    }
    default:
        // Unknown loader ids are rejected.
        code = kReject;
        break;
    }
    lock.unlock();
    // The delay is nonzero only for erase.
    answer(code, f, zeros, delay);
}

const char *SimFaultName(SimFault f)
{
    switch (f) {
    case SimFault::None: return "none";
    case SimFault::NoAnswer: return "no-answer";
    case SimFault::BadXor: return "bad-xor";
    case SimFault::BadTail: return "bad-tail";
    case SimFault::Reject: return "reject";
    case SimFault::Late: return "late";
    case SimFault::OddReply: return "odd-reply";
    }
    // A value outside the listed cases also gives "none".
    return "none";
}

// The names are the values the --fault option takes; on an unknown name it returns false and
// leaves *f unchanged.
bool SimFaultFromName(const QString &name, SimFault *f)
{
    for (SimFault v : { SimFault::None, SimFault::NoAnswer, SimFault::BadXor, SimFault::BadTail,
                        SimFault::Reject, SimFault::Late, SimFault::OddReply }) {
        if (name == QLatin1String(SimFaultName(v))) {
            *f = v;
            return true;
        }
    }
    return false;
}
