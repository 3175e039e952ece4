/*
 * Watches two sources of HID interface arrival and removal and reports both through
 * deviceChanged(path, arrived). The first is a udev netlink monitor filtered to the hidraw
 * subsystem; the second is an inotify watch on the simulated bus folder. Start sets up each
 * source, wrapping its descriptor in a QSocketNotifier whose activation drains events through
 * readUdev or readBus. The destructor deletes the notifiers before releasing the udev objects and
 * the inotify descriptor they watch.
 */
#include "hidnotifier.h"
#include "simbus.h"

#include <QFile>
#include <QSocketNotifier>

#include <libudev.h>

#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

HidDeviceNotifier::HidDeviceNotifier(QObject *parent) : QObject(parent)
{
}

HidDeviceNotifier::~HidDeviceNotifier()
{
    delete m_udevNotifier;
    delete m_busNotifier;
    if (m_monitor)
        udev_monitor_unref(m_monitor);
    if (m_udev)
        udev_unref(m_udev);
    if (m_inotifyFd >= 0)
        ::close(m_inotifyFd);
}

bool HidDeviceNotifier::Start()
{
    // Once udev_new has succeeded this block never runs again, so a monitor that failed to filter
    // or enable stays absent for later Start calls. The inotify side instead resets its descriptor
    // to -1 and is tried again.
    if (!m_udev) {
        m_udev = udev_new();
        if (m_udev)
            m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
        if (m_monitor && udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "hidraw", nullptr) == 0
            && udev_monitor_enable_receiving(m_monitor) == 0) {
            m_udevNotifier = new QSocketNotifier(udev_monitor_get_fd(m_monitor), QSocketNotifier::Read, this);
            connect(m_udevNotifier, &QSocketNotifier::activated, this, &HidDeviceNotifier::readUdev);
        } else if (m_monitor) {
            udev_monitor_unref(m_monitor);
            m_monitor = nullptr;
        }
    }
    if (m_inotifyFd < 0) {
        // The folder is read again each time the inotify side is tried. EnsureBusDir creates it
        // when missing so the watch can be added; its result is not looked at here.
        m_busDir = SimBus::BusDir();
        SimBus::EnsureBusDir(m_busDir);
        // Non-blocking, so readBus can read until the queue is empty without stalling the event
        // loop.
        m_inotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_inotifyFd >= 0
            && inotify_add_watch(m_inotifyFd, QFile::encodeName(m_busDir).constData(),
                                 IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM) >= 0) {
            m_busNotifier = new QSocketNotifier(m_inotifyFd, QSocketNotifier::Read, this);
            connect(m_busNotifier, &QSocketNotifier::activated, this, &HidDeviceNotifier::readBus);
        } else if (m_inotifyFd >= 0) {
            ::close(m_inotifyFd);
            m_inotifyFd = -1;
        }
    }
    // Also true when a notifier was created by an earlier call.
    return m_udevNotifier || m_busNotifier;
}

void HidDeviceNotifier::readUdev()
{
    // Receives until no queued device is left, so one activation handles every pending event; each
    // device is unreferenced after use.
    while (udev_device *dev = udev_monitor_receive_device(m_monitor)) {
        const char *action = udev_device_get_action(dev);
        const char *node = udev_device_get_devnode(dev);
        // Events without an action or device node are skipped, and actions other than "add" and
        // "remove" emit nothing.
        if (action && node) {
            const QString path = QString::fromLocal8Bit(node);
            if (std::strcmp(action, "add") == 0)
                emit deviceChanged(path, true);
            else if (std::strcmp(action, "remove") == 0)
                emit deviceChanged(path, false);
        }
        udev_device_unref(dev);
    }
}

void HidDeviceNotifier::readBus()
{
    // Aligned because each record is read in place as an inotify_event.
    alignas(inotify_event) char buf[4096];
    for (;;) {
        const ssize_t n = ::read(m_inotifyFd, buf, sizeof buf);
        // With a non-blocking descriptor, an empty queue or an error ends the drain.
        if (n <= 0)
            return;
        for (ssize_t off = 0; off < n;) {
            const auto *ev = reinterpret_cast<const inotify_event *>(buf + off);
            // A record is the fixed header plus len name bytes; with len 16 the next record starts
            // sizeof(inotify_event) + 16 bytes further on.
            off += ssize_t(sizeof(inotify_event) + ev->len);
            // Events without a name concern the watched folder itself.
            if (!ev->len)
                continue;
            const QString name = QFile::decodeName(ev->name);
            // Only names that parse as socket names are reported, so the hidden names a device
            // uses while it sets up never appear.
            if (!SimBus::ParseSocketName(name, nullptr))
                continue;
            const QString path = m_busDir + QLatin1Char('/') + name;
            // Create and moved-to count as arrival; delete and moved-from count as removal.
            emit deviceChanged(path, (ev->mask & (IN_CREATE | IN_MOVED_TO)) != 0);
        }
    }
}
