/*
 * Finds HID interfaces on two backends (hidraw nodes through libudev, and sockets in the simulated
 * bus folder), reads their ids, and opens one exclusively as a HidDevice. Each HidDevice pairs its
 * descriptor with an eventfd that Close() makes readable, so every poll in this file wakes when
 * the handle closes. A hidraw write is made by a detached writer thread that shares a HidChannel
 * with the handle through a shared_ptr; the caller waits on the channel's doneFd for as long as
 * its time limit allows. A simulated-bus write is kept as a pending report, and sendPending keeps
 * resending it until it is out or fails. The appearance string taken at construction lets
 * StillPresent tell the opened device apart from a later one at the same path.
 */
#include "hiddevice.h"
#include "simbus.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <libudev.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Data bytes after the report id. A hidraw read takes at most this many; a socket message carries
// the report id byte in front of them.
constexpr int kDataLen = 64;

// Owns one udev context for a single scope. u is null when udev_new fails, and every user checks
// it before use.
struct UdevPtr {
    udev *u = udev_new();
    ~UdevPtr() { if (u) udev_unref(u); }
};

// The sysfs ids are hex text, so "1a2b" gives 6699. A missing attribute gives -1, which hidrawInfo
// rejects.
int hexAttr(udev_device *dev, const char *name)
{
    const char *v = udev_device_get_sysattr_value(dev, name);
    return v ? int(std::strtol(v, nullptr, 16)) : -1;
}

// The USB device above a hidraw node carries the ids; other buses are skipped.
bool hidrawInfo(udev_device *dev, HidDeviceInfo *info)
{
    const char *node = udev_device_get_devnode(dev);
    if (!node)
        return false;
    // The lookup walks up from the hidraw node to its USB device. The parent belongs to dev and is
    // not unreferenced here.
    udev_device *usb = udev_device_get_parent_with_subsystem_devtype(dev, "usb", "usb_device");
    if (!usb)
        return false;
    const int vid = hexAttr(usb, "idVendor");
    const int pid = hexAttr(usb, "idProduct");
    const int rel = hexAttr(usb, "bcdDevice");
    if (vid < 0 || pid < 0 || rel < 0)
        return false;
    info->path = QString::fromLocal8Bit(node);
    info->vendorId = vid;
    info->productId = pid;
    info->version = rel;
    return true;
}

// For "/dev/hidraw12" the file name is "hidraw12", and mid(6) gives 12. A numeric sort puts
// hidraw2 before hidraw10, which a plain string sort would not.
int nodeNumber(const QString &path)
{
    const QString base = QFileInfo(path).fileName();
    return base.mid(6).toInt();   // "hidrawN"
}

// The found devices are sorted locally and then appended, so entries already in out keep their
// place at the front.
void enumerateHidraw(QList<HidDeviceInfo> *out)
{
    UdevPtr u;
    if (!u.u)
        return;
    udev_enumerate *e = udev_enumerate_new(u.u);
    if (!e)
        return;
    udev_enumerate_add_match_subsystem(e, "hidraw");
    udev_enumerate_scan_devices(e);
    QList<HidDeviceInfo> found;
    udev_list_entry *entry;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e)) {
        udev_device *dev = udev_device_new_from_syspath(u.u, udev_list_entry_get_name(entry));
        if (!dev)
            continue;
        HidDeviceInfo info;
        if (hidrawInfo(dev, &info))
            found.append(info);
        udev_device_unref(dev);
    }
    udev_enumerate_unref(e);
    std::sort(found.begin(), found.end(), [](const HidDeviceInfo &a, const HidDeviceInfo &b) {
        return nodeNumber(a.path) < nodeNumber(b.path);
    });
    *out += found;
}

bool isSocket(const QString &path)
{
    struct stat st;
    return stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// A socket counts as a device only in a folder no one else can write, however
// its path reached us (enumeration, an arrival, a saved path).
bool inPrivateBus(const QString &socketPath)
{
    return SimBus::IsPrivateBusDir(QFileInfo(socketPath).absolutePath());
}

// The whole folder is skipped unless it is private. QDir::System is needed because sockets are not
// regular files. QDir::Name gives the order by socket name, and an entry must both parse to ids
// and be a socket to count.
void enumerateSimBus(QList<HidDeviceInfo> *out)
{
    const QDir dir(SimBus::BusDir());
    if (!SimBus::IsPrivateBusDir(dir.path()))
        return;
    const QStringList names = dir.entryList(
        { QStringLiteral("*") + QLatin1String(SimBus::kSuffix) }, QDir::System | QDir::Files, QDir::Name);
    for (const QString &name : names) {
        SimBus::Ids ids;
        const QString path = dir.filePath(name);
        if (!SimBus::ParseSocketName(name, &ids) || !isSocket(path))
            continue;
        out->append({ path, ids.vid, ids.pid, ids.release });
    }
}

// What tells one appearance of a device at path from the next; empty when
// nothing is there.
QString appearanceOf(const QString &path)
{
    // For a socket, the device and inode numbers change when the file is made anew. For a char
    // device, the node's devnum is mapped to its sysfs path. Anything else gives an empty string,
    // which StillPresent never accepts.
    struct stat st;
    if (stat(QFile::encodeName(path).constData(), &st) != 0)
        return QString();
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral("socket %1 %2").arg(st.st_dev).arg(st.st_ino);
    if (!S_ISCHR(st.st_mode))
        return QString();
    UdevPtr u;
    udev_device *dev = u.u ? udev_device_new_from_devnum(u.u, 'c', st.st_rdev) : nullptr;
    if (!dev)
        return QString();
    const char *syspath = udev_device_get_syspath(dev);
    const QString appearance = syspath ? QString::fromLocal8Bit(syspath) : QString();
    udev_device_unref(dev);
    return appearance;
}

QString errnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

} // namespace

// Hidraw devices come first, then the simulated ones, each in the order its enumerator sorted.
QList<HidDeviceInfo> HidEnumerate()
{
    QList<HidDeviceInfo> list;
    enumerateHidraw(&list);
    enumerateSimBus(&list);
    return list;
}

bool HidQueryAttributes(const QString &path, HidDeviceInfo *info)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (stat(native.constData(), &st) != 0)
        return false;
    // A socket must sit in the private bus folder and have a name that parses to ids; its
    // attributes come from the name alone.
    if (S_ISSOCK(st.st_mode)) {
        SimBus::Ids ids;
        if (!inPrivateBus(path) || !SimBus::ParseSocketName(QFileInfo(path).fileName(), &ids))
            return false;
        *info = { path, ids.vid, ids.pid, ids.release };
        return true;
    }
    if (!S_ISCHR(st.st_mode))
        return false;
    UdevPtr u;
    if (!u.u)
        return false;
    udev_device *dev = udev_device_new_from_devnum(u.u, 'c', st.st_rdev);
    if (!dev)
        return false;
    const char *subsystem = udev_device_get_subsystem(dev);
    // A char device counts only when udev places it in the hidraw subsystem above a USB device.
    const bool ok = subsystem && std::strcmp(subsystem, "hidraw") == 0 && hidrawInfo(dev, info);
    udev_device_unref(dev);
    if (ok)
        info->path = path;   // keep the caller's spelling; removal compares it
    return ok;
}

// The descriptors of one open device, and for hidraw the writer: the kernel
// may keep a write() for seconds, so a thread of the device's own makes the
// call and the caller waits for it with its time limit. The writer shares
// this record; a write still in the kernel keeps the descriptor it writes
// through open after the handle has gone.
struct HidChannel {
    // Takes ownership of both descriptors. They close when the last shared_ptr holder lets go,
    // whether that is the handle or the writer thread.
    HidChannel(int fd_, int wakeFd_) : fd(fd_), wakeFd(wakeFd_) {}
    ~HidChannel()
    {
        ::close(fd);
        ::close(wakeFd);
        if (doneFd >= 0)
            ::close(doneFd);
    }
    HidChannel(const HidChannel &) = delete;
    HidChannel &operator=(const HidChannel &) = delete;

    const int fd;
    const int wakeFd;
    // Made only for hidraw, in Adopt.
    int doneFd = -1;   // eventfd: the writer finished a write

    std::mutex mutex;
    std::condition_variable queuedOrQuit;
    // The one report handed to the writer. The writer copies it out under the mutex before it
    // writes.
    uint8_t report[SimBus::kReportLen] = {};
    bool writerStarted = false;
    bool queued = false;
    // queued is cleared once the writer takes the report. busy stays set until result holds that
    // write's outcome.
    bool busy = false;   // a report is queued or in the kernel
    bool quit = false;
    HidIo result = HidIo::Ok;
};

namespace {

// Retries on EAGAIN and EINTR, waiting with no time limit until the device is writable or the wake
// eventfd fires; only Close() ends that wait early. A short write counts as Error.
HidIo writeNow(const HidChannel &ch, const uint8_t *report)
{
    for (;;) {
        const ssize_t n = ::write(ch.fd, report, SimBus::kReportLen);
        if (n == SimBus::kReportLen)
            return HidIo::Ok;
        if (n >= 0 || (errno != EAGAIN && errno != EINTR))
            return HidIo::Error;
        pollfd fds[2] = { { ch.fd, POLLOUT, 0 }, { ch.wakeFd, POLLIN, 0 } };
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            return HidIo::Error;
        if (fds[1].revents)
            return HidIo::Closed;
    }
}

// The writer's own copy of the shared_ptr keeps the channel and its fd open while a write is in
// the kernel, even after the handle is gone. The mutex is released during the slow write, so
// WriteReport and awaitWriter can still lock it. quit is only checked between writes.
void runWriter(std::shared_ptr<HidChannel> ch)
{
    std::unique_lock<std::mutex> lock(ch->mutex);
    for (;;) {
        ch->queuedOrQuit.wait(lock, [&] { return ch->quit || ch->queued; });
        if (ch->quit)
            return;
        ch->queued = false;
        uint8_t report[SimBus::kReportLen];
        std::memcpy(report, ch->report, sizeof report);
        lock.unlock();
        const HidIo io = writeNow(*ch, report);
        lock.lock();
        ch->result = io;
        ch->busy = false;
        // Wakes awaitWriter's poll on doneFd; awaitWriter then reads busy and result again under
        // the mutex.
        const uint64_t one = 1;
        (void)!::write(ch->doneFd, &one, sizeof one);
    }
}

} // namespace

HidDevice::HidDevice(Kind kind, std::shared_ptr<HidChannel> channel, const QString &path)
    : m_kind(kind), m_channel(std::move(channel)), m_fd(m_channel->fd), m_wakeFd(m_channel->wakeFd), m_path(path)
    , m_appearance(appearanceOf(path))
{
}

// An empty appearance, when nothing was found at open, is never a match.
bool HidDevice::StillPresent() const
{
    return !m_appearance.isEmpty() && appearanceOf(m_path) == m_appearance;
}

// If the wake eventfd fails, fd is closed here. If doneFd fails, the channel is dropped on return,
// and its destructor closes both fd and the wake eventfd.
HidHandle HidDevice::Adopt(Kind kind, int fd, const QString &path, QString *error)
{
    const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        *error = errnoText(errno);
        ::close(fd);
        return nullptr;
    }
    auto channel = std::make_shared<HidChannel>(fd, wake);
    if (kind == Kind::Hidraw) {
        channel->doneFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (channel->doneFd < 0) {
            *error = errnoText(errno);
            return nullptr;
        }
    }
    return HidHandle(new HidDevice(kind, std::move(channel), path));
}

// After Close, quit lets a writer that is waiting for work return. A writer still inside writeNow
// has already been woken through the wake eventfd.
HidDevice::~HidDevice()
{
    // A writer still in the kernel holds the descriptor; the device is
    // released all the same.
    Close();
    std::lock_guard<std::mutex> lock(m_channel->mutex);
    m_channel->quit = true;
    m_channel->queuedOrQuit.notify_one();
}

void HidDevice::Close()
{
    // exchange makes the rest run only once, however many threads call Close().
    if (m_closed.exchange(true))
        return;
    // Nothing reads this counter, so the eventfd stays readable. Every later poll that includes it
    // returns at once.
    const uint64_t one = 1;
    (void)!::write(m_wakeFd, &one, sizeof one);
    // Release the device now; the descriptor number stays ours until the
    // last holder drops the handle, so no later open can be read through it.
    if (m_kind == Kind::Hidraw)
        flock(m_fd, LOCK_UN);
    else
        shutdown(m_fd, SHUT_RDWR);
}

int HidDevice::waitFor(short events, int timeoutMs, HidIo *io)
{
    // The deadline is fixed once, so EINTR and empty wake-ups do not extend the limit.
    QDeadlineTimer deadline(std::max(timeoutMs, 0));
    for (;;) {
        if (m_closed.load()) {
            *io = HidIo::Closed;
            return -1;
        }
        pollfd fds[2] = { { m_fd, events, 0 }, { m_wakeFd, POLLIN, 0 } };
        const int left = int(std::min<qint64>(deadline.remainingTime(), INT_MAX));
        const int n = poll(fds, 2, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *io = HidIo::Error;
            return -1;
        }
        if (fds[1].revents || m_closed.load()) {
            *io = HidIo::Closed;
            return -1;
        }
        if (n == 0) {
            if (deadline.hasExpired())
                return 1;
            continue;
        }
        // A revents value with only POLLHUP or POLLERR, and none of the asked events, falls
        // through to Error.
        if (fds[0].revents & events)
            return 0;   // readable data is taken even when the peer has hung up
        *io = HidIo::Error;
        return -1;
    }
}

HidIo HidDevice::ReadReport(uint8_t *report, int timeoutMs)
{
    // Like waitFor, one deadline covers every retry: EAGAIN after a readable poll, or an empty
    // socket message.
    QDeadlineTimer deadline(std::max(timeoutMs, 0));
    for (;;) {
        HidIo io = HidIo::Ok;
        const int w = waitFor(POLLIN, int(std::max<qint64>(deadline.remainingTime(), 0)), &io);
        if (w == 1)
            return HidIo::Timeout;
        if (w < 0)
            return io;
        uint8_t buf[SimBus::kReportLen + 1];
        ssize_t n;
        uint8_t *data;
        if (m_kind == Kind::Hidraw) {
            n = ::read(m_fd, buf, kDataLen);
            // hidraw hands out no empty reports: nothing read is a device
            // that has gone.
            if (n == 0)
                return m_closed.load() ? HidIo::Closed : HidIo::Error;
            data = buf;
        } else {
            // buf has room for the id byte and one more, so a message longer than the id plus 64
            // data bytes still arrives and is cut to 64 below.
            n = recv(m_fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n == 0) {
                // An empty message is no report, and no end of file either:
                // only the hang-up says the device has left.
                if (peerHungUp())
                    return m_closed.load() ? HidIo::Closed : HidIo::Error;
                continue;
            }
            data = buf + 1;
            if (n > 0)
                n -= 1;   // byte 0 is the report id
        }
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            return m_closed.load() ? HidIo::Closed : HidIo::Error;
        }
        if (m_closed.load())
            return HidIo::Closed;
        report[0] = 0;
        // A simulated message of 10 bytes gives n = 9 data bytes, so 55 zeros follow them in the
        // report.
        const int len = int(std::min<ssize_t>(n, kDataLen));
        std::memcpy(report + 1, data, size_t(len));
        std::memset(report + 1 + len, 0, size_t(kDataLen - len));
        return HidIo::Ok;
    }
}

HidIo HidDevice::WriteReport(const uint8_t *report, int timeoutMs)
{
    if (m_closed.load())
        return HidIo::Closed;
    // Any unsent report still pending is overwritten, so only the newest one goes out.
    if (m_kind == Kind::SimBus) {
        std::memcpy(m_pending, report, sizeof m_pending);
        m_hasPending = true;
        return sendPending(timeoutMs);
    }
    {
        std::lock_guard<std::mutex> lock(m_channel->mutex);
        // Reports go out in order: none can pass one still in the kernel.
        if (m_channel->busy)
            return HidIo::Timeout;
        // The writer thread starts on the first write and is detached. If it cannot be created,
        // Error is returned before anything is queued.
        if (!m_channel->writerStarted) {
            try {
                std::thread(runWriter, m_channel).detach();
            } catch (const std::system_error &) {
                return HidIo::Error;
            }
            m_channel->writerStarted = true;
        }
        std::memcpy(m_channel->report, report, sizeof m_channel->report);
        m_channel->queued = true;
        m_channel->busy = true;
        m_channel->queuedOrQuit.notify_one();
    }
    // On Timeout, busy stays set, so the next WriteReport returns Timeout until the writer
    // finishes.
    return awaitWriter(timeoutMs);
}

HidIo HidDevice::FinishWrite(int timeoutMs)
{
    return m_kind == Kind::Hidraw ? awaitWriter(timeoutMs) : sendPending(timeoutMs);
}

// busy is checked under the lock before each poll, so a write that has already finished returns
// its result without waiting. Reading doneFd drains its count, and the loop then checks busy
// again.
HidIo HidDevice::awaitWriter(int timeoutMs)
{
    QDeadlineTimer deadline(std::max(timeoutMs, 0));
    for (;;) {
        if (m_closed.load())
            return HidIo::Closed;
        {
            std::lock_guard<std::mutex> lock(m_channel->mutex);
            if (!m_channel->busy)
                return m_channel->result;
        }
        pollfd fds[2] = { { m_channel->doneFd, POLLIN, 0 }, { m_wakeFd, POLLIN, 0 } };
        const int n = poll(fds, 2, int(std::min<qint64>(deadline.remainingTime(), INT_MAX)));
        if (n < 0 && errno != EINTR)
            return HidIo::Error;
        if (fds[1].revents || m_closed.load())
            return HidIo::Closed;
        if (n > 0 && fds[0].revents) {
            uint64_t count;
            (void)!::read(m_channel->doneFd, &count, sizeof count);
            continue;
        }
        if (deadline.hasExpired())
            return HidIo::Timeout;
    }
}

// On Timeout, m_hasPending stays true, so FinishWrite can keep sending the same report. Once it is
// out or has failed, done records the result for later calls that find nothing pending.
HidIo HidDevice::sendPending(int timeoutMs)
{
    QDeadlineTimer deadline(std::max(timeoutMs, 0));
    const auto done = [this](HidIo io) {
        m_hasPending = false;
        m_lastWrite = io;
        return io;
    };
    for (;;) {
        if (m_closed.load())
            return HidIo::Closed;
        if (!m_hasPending)
            return m_lastWrite;
        // MSG_NOSIGNAL keeps a peer that has gone from raising SIGPIPE. On a SOCK_SEQPACKET socket
        // a short send is treated as Error.
        const ssize_t n = send(m_fd, m_pending, sizeof m_pending, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n == SimBus::kReportLen)
            return done(HidIo::Ok);
        if (n >= 0 || (errno != EAGAIN && errno != EINTR))
            return done(m_closed.load() ? HidIo::Closed : HidIo::Error);
        HidIo io = HidIo::Ok;
        const int w = waitFor(POLLOUT, int(std::max<qint64>(deadline.remainingTime(), 0)), &io);
        if (w == 1)
            return HidIo::Timeout;
        if (w < 0)
            return done(io);
    }
}

// A zero timeout makes this a check only; it never blocks.
bool HidDevice::peerHungUp() const
{
    pollfd p { m_fd, POLLRDHUP, 0 };
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLRDHUP | POLLERR));
}

void HidDevice::Purge()
{
    uint8_t buf[SimBus::kReportLen + 1];
    // The descriptors are non-blocking, so a read returns -1 once the queue is empty and the loop
    // ends. The 256 cap bounds the loop when a device keeps sending.
    for (int i = 0; i < 256 && !m_closed.load(); ++i) {
        const ssize_t n = m_kind == Kind::Hidraw ? ::read(m_fd, buf, kDataLen)
                                                 : recv(m_fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n < 0 || (n == 0 && (m_kind == Kind::Hidraw || peerHungUp())))
            break;
    }
}

static HidHandle openSimBus(const QString &path, QString *error)
{
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    // The length is checked before the copy into sun_path, which has a fixed size.
    if (native.size() > SimBus::kMaxPathLen) {
        *error = QStringLiteral("path too long for a socket");
        return nullptr;
    }
    std::memcpy(addr.sun_path, native.constData(), size_t(native.size()));
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        *error = errnoText(errno);
        return nullptr;
    }
    // A non-blocking connect on a Unix socket may report EAGAIN. That is let through, and the
    // handshake wait below settles whether the device answered.
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 && errno != EAGAIN) {
        *error = errnoText(errno);
        ::close(fd);
        return nullptr;
    }
    // The device's first message says whether the session is ours.
    pollfd p { fd, POLLIN, 0 };
    char msg[16] = {};
    int n = -1;
    // The wait covers only the first message. It must be exactly kSessionMsgLen bytes, and its
    // first 4 bytes decide between open and busy.
    QDeadlineTimer deadline(SimBus::kHandshakeMs);
    while (!deadline.hasExpired()) {
        const int r = poll(&p, 1, int(deadline.remainingTime()));
        if (r < 0 && errno == EINTR)
            continue;
        if (r > 0)
            n = int(recv(fd, msg, sizeof msg, MSG_DONTWAIT));
        break;
    }
    if (n == SimBus::kSessionMsgLen && std::memcmp(msg, SimBus::kOpenMsg, 4) == 0)
        return HidDevice::Adopt(HidDevice::Kind::SimBus, fd, path, error);
    if (n == SimBus::kSessionMsgLen && std::memcmp(msg, SimBus::kBusyMsg, 4) == 0)
        *error = QStringLiteral("device in use");
    else
        *error = QStringLiteral("device did not answer the open");
    ::close(fd);
    return nullptr;
}

static HidHandle openHidraw(const QString &path, QString *error)
{
    // O_NONBLOCK makes reads return EAGAIN instead of blocking, which waitFor and Purge rely on.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *error = errnoText(errno);
        return nullptr;
    }
    // hidraw itself shares; the lock makes the open exclusive among programs
    // that ask for it, as this one does.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        *error = errno == EWOULDBLOCK ? QStringLiteral("device in use") : errnoText(errno);
        ::close(fd);
        return nullptr;
    }
    return HidDevice::Adopt(HidDevice::Kind::Hidraw, fd, path, error);
}

HidHandle HidOpenExclusive(const QString &path, QString *error)
{
    // With no error pointer given, the reason goes to a local string, so the code below can always
    // write *error.
    QString dummy;
    if (!error)
        error = &dummy;
    struct stat st;
    // stat decides the backend: a socket opens on the simulated bus and a char device opens as
    // hidraw. Anything else is refused.
    if (path.isEmpty() || stat(QFile::encodeName(path).constData(), &st) != 0) {
        *error = QStringLiteral("device not present");
        return nullptr;
    }
    if (S_ISSOCK(st.st_mode)) {
        const QString problem = SimBus::BusDirProblem(QFileInfo(path).absolutePath());
        if (!problem.isEmpty()) {
            *error = QStringLiteral("bus folder ") + problem;
            return nullptr;
        }
        return openSimBus(path, error);
    }
    if (S_ISCHR(st.st_mode))
        return openHidraw(path, error);
    *error = QStringLiteral("not a HID device");
    return nullptr;
}
