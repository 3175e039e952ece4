// GLib's headers use names that Qt defines as macros (signals): first.
#include <umockdev.h>

#include "hidrawbed.h"

#include "hiddevice.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QList>
#include <QSet>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A report as the program writes it to the node: the report id byte, then the 64 data bytes that
// kDataLen counts.
constexpr int kReportLen = 65;
constexpr int kDataLen = 64;
constexpr int kHidrawMajor = 241;
// The node of the other device that the constructor puts on the bus. The VX-9 nodes start after
// it, since Plug numbers them from plugs + 1.
constexpr int kOtherNodeNumber = 0;

struct UsbIds {
    uint16_t vid, pid, release;
};

QString usbPath(const QString &port)
{
    return QStringLiteral("/devices/pci0000:00/0000:00:14.0/usb1/") + port;
}

// The kernel numbers HID devices afresh with each one it finds: instance.
QString hidPath(const QString &port, const UsbIds &ids, int instance)
{
    // For example, port "1-1", ids 0483:5750 and instance 2 give
    // ".../usb1/1-1/1-1:1.0/0003:0483:5750.0002".
    return usbPath(port) + QStringLiteral("/%1:1.0/").arg(port)
        + QString::asprintf("0003:%04X:%04X.%04X", ids.vid, ids.pid, unsigned(instance));
}

QString hidrawPath(const QString &port, const UsbIds &ids, int instance, int node)
{
    return hidPath(port, ids, instance) + QStringLiteral("/hidraw/hidraw%1").arg(node);
}

// A USB HID device down to its hidraw node, in umockdev's record format;
// newNode: umockdev makes the node's PTY (it keeps one for each node name).
QByteArray describe(const QString &port, const UsbIds &ids, int instance, int node, bool newNode = true)
{
    // Four records, parents before children: the USB device, its interface, the HID device and the
    // hidraw node.
    const auto hex4 = [](uint16_t v) { return QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')); };
    QString s;
    s += QStringLiteral("P: %1\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n").arg(usbPath(port));
    s += QStringLiteral("A: idVendor=%1\nA: idProduct=%2\nA: bcdDevice=%3\n\n")
             .arg(hex4(ids.vid), hex4(ids.pid), hex4(ids.release));
    s += QStringLiteral("P: %1/%2:1.0\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\nA: bInterfaceClass=03\n\n")
             .arg(usbPath(port), port);
    s += QStringLiteral("P: %1\nE: SUBSYSTEM=hid\n\n").arg(hidPath(port, ids, instance));
    // arg fills the placeholders by their numbers, lowest first, not in text order. So %4 at the
    // top takes the last argument, the optional "N:" line, and both %2 take node.
    s += QStringLiteral("P: %1\n%4E: SUBSYSTEM=hidraw\nE: DEVNAME=/dev/hidraw%2\n"
                        "E: MAJOR=%3\nE: MINOR=%2\nA: dev=%3:%2\n")
             .arg(hidrawPath(port, ids, instance, node))
             .arg(node)
             .arg(kHidrawMajor)
             .arg(newNode ? QStringLiteral("N: hidraw%1\n").arg(node) : QString());
    return s.toUtf8();
}

// A second device on port 1-2 at node 0, on the bus for the testbed's whole life, next to the
// VX-9.
const UsbIds kOtherIds { 0x046d, 0xc52b, 0x1211 };

// Returns true on any event poll reports, a hang-up or error included. It returns false on timeout
// or a failure other than EINTR, which is retried against the same deadline.
bool waitFd(int fd, short events, int timeoutMs)
{
    pollfd p { fd, events, 0 };
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const int n = poll(&p, 1, int(deadline.remainingTime()));
        if (n > 0)
            return true;
        if (n == 0 || errno != EINTR)
            return false;
    }
}

// The master is non-blocking, so a full PTY gives EAGAIN or a short write. The rest is waited for
// with POLLOUT, all waits sharing one deadline.
bool writeAll(int fd, const char *data, int len, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (len > 0) {
        const ssize_t n = ::write(fd, data, size_t(len));
        if (n > 0) {
            data += n;
            len -= int(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        } else if (!waitFd(fd, POLLOUT, int(deadline.remainingTime()))) {
            return false;
        }
    }
    return true;
}

} // namespace

// Each member from mutex to heldAt, the mutex itself included, is touched by the umockdev worker
// thread. They are read and written only under that mutex.
struct HidrawBed::Impl {
    UMockdevTestbed *bed = nullptr;
    UMockdevIoctlBase *handler = nullptr;
    // Counts every plug-in. It is the HID instance of each new device and the highest VX-9 node
    // number handed out.
    int plugs = 0;
    int nodeNumber = 0;     // of the last VX-9 plugged in
    // The node path of the plugged VX-9; empty while none is plugged.
    QString node;
    QStringList syspaths;   // of the plugged VX-9, children first
    // The node's PTY master: the program's writes arrive here, and what is written here is what
    // the program reads.
    int master = -1;
    int slave = -1;         // kept open: with no slave open the master hangs up
    QByteArray output;      // bytes from the master not yet taken

    // Shared with umockdev's worker thread, which runs the handlers.
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    // Nodes unplugged and not plugged again: their reads fail with EIO and their writes with
    // ENODEV.
    QSet<QString> gone;
    QString current;
    bool emptyReads = false;
    int holdNext = -1;      // ms for the next write; -1 none
    struct Held {
        UMockdevIoctlClient *client;
        GSource *timer;
    };
    // Writes held back, each with a reference on its client. The timer is null for a hold that
    // lasts until ReleaseWrites.
    QList<Held> held;
    QElapsedTimer heldAt;

    // The bridge.
    HidHandle sim;
    int stopFd = -1;
    std::thread toDevice, toHost;

    static gboolean onRead(UMockdevIoctlBase *, UMockdevIoctlClient *client, gpointer self);
    static gboolean onWrite(UMockdevIoctlBase *, UMockdevIoctlClient *client, gpointer self);
    static gboolean onHoldOver(gpointer self);
    void completeHeld(UMockdevIoctlClient *client);
    void releaseAll();
    void runToDevice();
    void runToHost();
};

gboolean HidrawBed::Impl::onRead(UMockdevIoctlBase *, UMockdevIoctlClient *client, gpointer self)
{
    auto *d = static_cast<Impl *>(self);
    const QString node = QString::fromUtf8(umockdev_ioctl_client_get_devnode(client));
    std::lock_guard<std::mutex> lock(d->mutex);
    if (d->gone.contains(node)) {
        umockdev_ioctl_client_complete(client, -1, EIO);
        return TRUE;
    }
    // An empty read answers the program at once with 0 bytes instead of waiting on the PTY.
    if (d->emptyReads && node == d->current) {
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    }
    return FALSE;   // through the PTY
}

// The same rules as onRead for gone nodes. It also holds back one write on the current node when
// HoldNextWrite asked for it.
gboolean HidrawBed::Impl::onWrite(UMockdevIoctlBase *, UMockdevIoctlClient *client, gpointer self)
{
    auto *d = static_cast<Impl *>(self);
    const QString node = QString::fromUtf8(umockdev_ioctl_client_get_devnode(client));
    std::lock_guard<std::mutex> lock(d->mutex);
    if (d->gone.contains(node)) {
        umockdev_ioctl_client_complete(client, -1, ENODEV);
        return TRUE;
    }
    if (d->holdNext < 0 || node != d->current)
        return FALSE;
    // The reference keeps the client alive after this handler returns, until completeHeld drops
    // it.
    Held h { UMOCKDEV_IOCTL_CLIENT(g_object_ref(client)), nullptr };
    if (d->holdNext > 0) {
        // On the worker's own context: the hold ends even while the test
        // thread is busy.
        h.timer = g_timeout_source_new(guint(d->holdNext));
        g_source_set_callback(h.timer, &Impl::onHoldOver, d, nullptr);
        g_source_attach(h.timer, g_main_context_get_thread_default());
    }
    // Only one write per HoldNextWrite call is held; the next writes pass through.
    d->holdNext = -1;
    d->held.append(h);
    d->heldAt.start();
    d->changed.notify_all();
    return TRUE;
}

// Runs on the worker's context when a hold's time is up. The entry is found by its timer, since
// several writes may be held at once.
gboolean HidrawBed::Impl::onHoldOver(gpointer self)
{
    auto *d = static_cast<Impl *>(self);
    GSource *source = g_main_current_source();
    std::lock_guard<std::mutex> lock(d->mutex);
    for (int i = 0; i < d->held.size(); ++i) {
        if (d->held[i].timer == source) {
            const Held h = d->held.takeAt(i);
            d->completeHeld(h.client);
            // Drops the reference from g_timeout_source_new. Returning G_SOURCE_REMOVE lets the
            // context drop its own.
            g_source_unref(h.timer);
            break;
        }
    }
    d->changed.notify_all();
    return G_SOURCE_REMOVE;
}

// Called with the mutex held. It answers the write as if all its bytes were taken (kReportLen when
// the client has no argument) and drops onWrite's reference.
void HidrawBed::Impl::completeHeld(UMockdevIoctlClient *client)
{
    UMockdevIoctlData *arg = umockdev_ioctl_client_get_arg(client);
    umockdev_ioctl_client_complete(client, arg ? arg->data_len : kReportLen, 0);
    g_object_unref(client);
}

// Timers are destroyed before their writes are completed, so onHoldOver never runs for a client
// already answered. A hold requested but not yet taken is cancelled too.
void HidrawBed::Impl::releaseAll()
{
    std::lock_guard<std::mutex> lock(mutex);
    for (const Held &h : qAsConst(held)) {
        if (h.timer) {
            g_source_destroy(h.timer);
            g_source_unref(h.timer);
        }
        completeHeld(h.client);
    }
    held.clear();
    holdNext = -1;
    changed.notify_all();
}

// Forwards what the program writes to the node to the simulated device, one 65-byte report at a
// time. A partial report waits in pending for the rest of its bytes.
void HidrawBed::Impl::runToDevice()
{
    QByteArray pending;
    for (;;) {
        pollfd fds[2] = { { master, POLLIN, 0 }, { stopFd, POLLIN, 0 } };
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // A write to stopFd by StopBridge ends the thread even while no bytes come.
        if (fds[1].revents)
            return;
        char buf[4096];
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0)
            return;
        pending.append(buf, int(n));
        while (pending.size() >= kReportLen) {
            if (sim->WriteReport(reinterpret_cast<const uint8_t *>(pending.constData()), 1000) != HidIo::Ok)
                return;
            pending.remove(0, kReportLen);
        }
    }
}

// Forwards each report of the simulated device to the program. A timeout only loops again; any
// other failure ends the thread.
void HidrawBed::Impl::runToHost()
{
    uint8_t report[kReportLen];
    for (;;) {
        const HidIo io = sim->ReadReport(report, 1000);
        if (io == HidIo::Timeout)
            continue;
        if (io != HidIo::Ok)
            return;
        // hidraw hands out a report without the report id 0.
        if (!writeAll(master, reinterpret_cast<const char *>(report + 1), kDataLen, 5000))
            return;
    }
}

// The handler is connected once and attached per node in plugAt, so every VX-9 node shares these
// callbacks. A failure to add the other device is only warned about.
HidrawBed::HidrawBed() : d(new Impl)
{
    d->bed = umockdev_testbed_new();
    d->handler = umockdev_ioctl_base_new();
    g_signal_connect(d->handler, "handle-read", G_CALLBACK(&Impl::onRead), d.get());
    g_signal_connect(d->handler, "handle-write", G_CALLBACK(&Impl::onWrite), d.get());
    GError *error = nullptr;
    if (!umockdev_testbed_add_from_string(
            d->bed, describe(QStringLiteral("1-2"), kOtherIds, kOtherNodeNumber, kOtherNodeNumber).constData(), &error)) {
        qWarning("umockdev: %s", error->message);
        g_error_free(error);
    }
}

// The bridge threads stop before the held writes are completed. The handlers are disconnected so
// the worker cannot call into an Impl that is about to be freed.
HidrawBed::~HidrawBed()
{
    StopBridge();
    d->releaseAll();
    g_signal_handlers_disconnect_by_data(d->handler, d.get());
    g_object_unref(d->bed);
    g_object_unref(d->handler);
}

QString HidrawBed::OtherNode()
{
    return QStringLiteral("/dev/hidraw%1").arg(kOtherNodeNumber);
}

QString HidrawBed::Node() const
{
    return d->node;
}

// Each call takes a node number never used before, so its node is made afresh with its own PTY.
QString HidrawBed::Plug(uint16_t release)
{
    return plugAt(d->plugs + 1, release);
}

// Plugs a new device at the node of the last one, reusing that node's PTY and handler.
QString HidrawBed::PlugAtLastNode()
{
    return plugAt(d->nodeNumber, 0x0200);
}

QString HidrawBed::plugAt(int nodeNumber, uint16_t release)
{
    if (!d->node.isEmpty())
        Unplug();
    // For example, after a first Plug (plugs 1, /dev/hidraw1), PlugAtLastNode gives nodeNumber 1
    // <= 1: reused, with instance 2. The HID path then ends in .0002 while the node stays hidraw1.
    const bool reused = nodeNumber <= d->plugs;
    const int instance = ++d->plugs;
    d->nodeNumber = nodeNumber;
    const UsbIds ids { 0x0483, 0x5750, release };
    const QString node = QStringLiteral("/dev/hidraw%1").arg(nodeNumber);
    const QByteArray nodeName = node.toUtf8();
    const QString port = QStringLiteral("1-1");
    GError *error = nullptr;
    // A node given out before still has the handler of its first device,
    // and its PTY: the node comes back as a link to that PTY.
    if (reused) {
        // The handler is detached here and attached again below, so it is not attached twice.
        umockdev_testbed_detach_ioctl(d->bed, nodeName.constData(), nullptr);
        char pts[64];
        const int master = umockdev_testbed_get_dev_fd(d->bed, nodeName.constData());
        gchar *root = umockdev_testbed_get_root_dir(d->bed);
        const QByteArray link = QByteArray(root) + nodeName;
        g_free(root);
        if (master < 0 || ptsname_r(master, pts, sizeof pts) != 0 || symlink(pts, link.constData()) != 0) {
            qWarning("umockdev: no PTY for %s", nodeName.constData());
            return QString();
        }
        tcflush(master, TCIOFLUSH);   // what the last device left unread
    }
    // The handler first: the arrival may be acted on at once.
    if (!umockdev_testbed_attach_ioctl(d->bed, nodeName.constData(), d->handler, &error)
        || !umockdev_testbed_add_from_string(d->bed, describe(port, ids, instance, nodeNumber, !reused).constData(),
                                             &error)) {
        qWarning("umockdev: %s", error->message);
        g_error_free(error);
        return QString();
    }
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->gone.remove(node);
        d->current = node;
        d->emptyReads = false;
    }
    d->node = node;
    const QString sys = QStringLiteral("/sys");
    const QString usb = sys + usbPath(port);
    d->syspaths = QStringList { sys + hidrawPath(port, ids, instance, nodeNumber), sys + hidPath(port, ids, instance),
                                usb + QStringLiteral("/%1:1.0").arg(port), usb };
    // For a reused node this is the same master as before, which Unplug left open.
    d->master = umockdev_testbed_get_dev_fd(d->bed, nodeName.constData());
    d->output.clear();
    // hidraw hands out whole reports: readers wake only once a report is in.
    termios tio;
    // VMIN set to kDataLen is what makes the program's reads wait for a whole report.
    if (tcgetattr(d->master, &tio) == 0) {
        tio.c_cc[VMIN] = kDataLen;
        tio.c_cc[VTIME] = 0;
        tcsetattr(d->master, TCSANOW, &tio);
    }
    // Non-blocking, so TakeOutput and the bridge can poll it against their deadlines.
    fcntl(d->master, F_SETFL, fcntl(d->master, F_GETFL) | O_NONBLOCK);
    char pts[64];
    // A failure to open the slave is not reported; the node is returned all the same.
    if (ptsname_r(d->master, pts, sizeof pts) == 0)
        d->slave = ::open(pts, O_RDWR | O_NOCTTY | O_CLOEXEC);
    return node;
}

// The bridge stops first, so its threads no longer use the master that this method writes to and
// gives up.
void HidrawBed::Unplug()
{
    if (d->node.isEmpty())
        return;
    StopBridge();
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        // Marked gone before the last report is written, so the read that report wakes is followed
        // by one that fails.
        d->gone.insert(d->node);
        d->current.clear();
    }
    // The kernel wakes its readers; here one last report does, and the read
    // that follows fails.
    writeAll(d->master, QByteArray(kDataLen, '\0').constData(), kDataLen, 1000);
    for (const QString &path : qAsConst(d->syspaths))
        umockdev_testbed_uevent(d->bed, path.toUtf8().constData(), "remove");
    // Children first: each removal takes its own class and bus links along.
    for (const QString &path : qAsConst(d->syspaths))
        umockdev_testbed_remove_device(d->bed, path.toUtf8().constData());
    d->node.clear();
    // The master is dropped here but not closed, since a later PlugAtLastNode fetches it again
    // from the testbed.
    d->master = -1;
    if (d->slave >= 0)
        ::close(d->slave);
    d->slave = -1;
}

// Collects what the program wrote to the node until one whole report is in; extra bytes stay in
// output for the next call. It reads the same master as runToDevice, so the two would split the
// bytes between them. With nothing plugged, the read on master -1 fails and this returns false.
bool HidrawBed::TakeOutput(QByteArray *report, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (d->output.size() < kReportLen) {
        char buf[4096];
        const ssize_t n = ::read(d->master, buf, sizeof buf);
        if (n > 0) {
            d->output.append(buf, int(n));
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EINTR))
            return false;
        if (!waitFd(d->master, POLLIN, int(deadline.remainingTime())))
            return false;
    }
    *report = d->output.left(kReportLen);
    d->output.remove(0, kReportLen);
    return true;
}

// Only exactly 64 data bytes, without a report id, as hidraw hands them to a reader; any other
// size is refused.
bool HidrawBed::PutInput(const QByteArray &data)
{
    return data.size() == kDataLen && writeAll(d->master, data.constData(), kDataLen, 1000);
}

void HidrawBed::HoldNextWrite(int holdMs)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    // A negative or zero time holds the write until ReleaseWrites; a positive one ends the hold
    // after that many milliseconds.
    d->holdNext = qMax(0, holdMs);
}

bool HidrawBed::WaitWriteHeld(int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(d->mutex);
    // True once onWrite has taken the request (holdNext back to -1) and a write is held. A hold
    // left from before does not count while a new request is pending.
    return d->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [this] { return d->holdNext < 0 && !d->held.isEmpty(); });
}

int HidrawBed::HeldWrites() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->held.size();
}

// Milliseconds since the latest hold began, or -1 if no write has ever been held.
qint64 HidrawBed::MsSinceHeld() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->heldAt.isValid() ? d->heldAt.elapsed() : -1;
}

void HidrawBed::ReleaseWrites()
{
    d->releaseAll();
}

// In force until the next plug-in, which clears it.
void HidrawBed::SetEmptyReads(bool on)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->emptyReads = on;
}

// Connects the plugged node to a simulated device, one thread for each direction. Any earlier
// bridge is stopped first.
bool HidrawBed::Bridge(const QString &simPath)
{
    StopBridge();
    QString error;
    d->sim = HidOpenExclusive(simPath, &error);
    d->stopFd = eventfd(0, EFD_CLOEXEC);
    // There is no master before a device is plugged. StopBridge then undoes whatever part of the
    // setup was made.
    if (!d->sim || d->stopFd < 0 || d->master < 0) {
        qWarning("bridge: %s", qPrintable(error));
        StopBridge();
        return false;
    }
    d->toDevice = std::thread([this] { d->runToDevice(); });
    d->toHost = std::thread([this] { d->runToHost(); });
    return true;
}

// Can be called any number of times: each step checks what is still there, and stopFd ends at -1.
void HidrawBed::StopBridge()
{
    if (d->stopFd >= 0) {
        const uint64_t one = 1;
        (void)!::write(d->stopFd, &one, sizeof one);
    }
    // Closing the handle is all there is to reach runToHost, which waits in ReadReport and not on
    // stopFd.
    if (d->sim)
        d->sim->Close();
    if (d->toDevice.joinable())
        d->toDevice.join();
    if (d->toHost.joinable())
        d->toHost.join();
    d->sim.reset();
    if (d->stopFd >= 0)
        ::close(d->stopFd);
    d->stopFd = -1;
}
