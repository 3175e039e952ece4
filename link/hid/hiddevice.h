#pragma once

// Our platform layer for HID devices: enumeration, attributes and an
// exclusive open on two backends side by side, Linux hidraw (through libudev)
// and the simulated bus (simbus.h). Paths are what the backends use: a hidraw
// device node ("/dev/hidraw3") or a simulated device's socket file.

#include <QList>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

struct HidDeviceInfo {
    QString path;
    int vendorId = 0;
    int productId = 0;
    int version = 0;    // the USB device's bcdDevice
};

// Every present HID interface of both backends, hidraw first, each in a
// stable order (by node number, by socket name).
QList<HidDeviceInfo> HidEnumerate();
// Attributes of one interface without opening it; false when it is not present.
bool HidQueryAttributes(const QString &path, HidDeviceInfo *info);

enum class HidIo {
    Ok,
    Timeout,    // nothing within the time limit; nothing stays pending
    Closed,     // Close() was called on this handle (by any thread)
    Error,      // the device failed or left
};

struct HidChannel;

// One open device. Handles are shared: whoever does I/O holds a HidHandle,
// so the descriptor stays this handle's own until the last holder lets go;
// Close() never frees it under a reader. Reads and writes (one thread each
// at a time) may run while another thread calls Close().
class HidDevice
{
public:
    enum class Kind { Hidraw, SimBus };

    ~HidDevice();
    HidDevice(const HidDevice &) = delete;
    HidDevice &operator=(const HidDevice &) = delete;

    // Sends one 65-byte report: report[0] is the report id 0, 1..64 the data.
    // Timeout: the report is not out within the limit but still on its way
    // (a hidraw write can stay in the kernel for seconds, whatever
    // O_NONBLOCK says); FinishWrite waits on for it. A new write while a
    // hidraw report is still in the kernel returns Timeout at once; on the
    // simulated bus it takes the place of the unsent report.
    HidIo WriteReport(const uint8_t *report, int timeoutMs);
    // Waits up to timeoutMs more for the report that WriteReport left on its
    // way: Ok once it is out, Error when it failed, Timeout while it is still
    // on its way, Closed after Close(). With none on its way, the result of
    // the last write.
    HidIo FinishWrite(int timeoutMs);
    // Waits up to timeoutMs for one input report: report[0] := 0, the 64 data
    // bytes into report[1..64] (a shorter report is zero-filled). Nothing is
    // written to report unless the result is Ok.
    HidIo ReadReport(uint8_t *report, int timeoutMs);
    // Drops input that arrived before now.
    void Purge();
    // Wakes every blocked call and makes all later calls return Closed.
    // Releases the device at once (a new open may take it), while the
    // descriptor itself lives until the last holder lets go.
    void Close();
    bool IsClosed() const { return m_closed.load(); }

    const QString &Path() const { return m_path; }
    Kind BackendKind() const { return m_kind; }
    // The device this handle opened is still the one at its path. A device
    // that leaves and comes back (a restart into its loader) takes the same
    // path, so a late removal notice of the path may be of the earlier one.
    bool StillPresent() const;

    // Takes over an open descriptor of the given backend (closed on failure).
    static std::shared_ptr<HidDevice> Adopt(Kind kind, int fd, const QString &path, QString *error);

private:
    HidDevice(Kind kind, std::shared_ptr<HidChannel> channel, const QString &path);
    // 0: ready, 1: timeout, -1: closed or failed (result in *io)
    int waitFor(short events, int timeoutMs, HidIo *io);
    // The simulated device has closed its end (or the socket failed).
    bool peerHungUp() const;
    HidIo awaitWriter(int timeoutMs);   // hidraw
    HidIo sendPending(int timeoutMs);   // simulated bus

    const Kind m_kind;
    // The descriptors, shared with the hidraw writer thread.
    const std::shared_ptr<HidChannel> m_channel;
    const int m_fd;
    const int m_wakeFd;   // eventfd: Close() makes it readable
    const QString m_path;
    // Which appearance of a device at the path was opened: the socket file
    // (device and inode numbers) or the hidraw node's sysfs device, whose
    // HID instance number is new with each enumeration.
    const QString m_appearance;
    std::atomic<bool> m_closed { false };
    // Simulated bus: the report not sent yet, and the last write's result.
    uint8_t m_pending[65] = {};
    bool m_hasPending = false;
    HidIo m_lastWrite = HidIo::Ok;
};

using HidHandle = std::shared_ptr<HidDevice>;

// Opens path for reading and writing without sharing: an interface that this
// or another process holds open fails, as does one that is not present.
// error (optional) gets a short reason.
HidHandle HidOpenExclusive(const QString &path, QString *error = nullptr);
