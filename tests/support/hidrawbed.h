#pragma once

// Emulated hidraw nodes for suites run through umockdev-wrapper. The bed
// holds an unrelated HID device from the start and plugs VX-9s in and out:
// a usb device, its interface, its hid device and its hidraw node each, with
// the udev events the program's monitor receives. The kernel's side of a
// VX-9's node is played on the master end of the PTY that umockdev puts
// behind it: the program's reads and writes pass through that PTY, so poll()
// sees them, unless the bed fails them, empties them or holds a write.
//
// One bed per process, made before anything watches udev: the program's
// monitor binds to the bed it finds when it starts.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

class HidrawBed
{
public:
    HidrawBed();
    ~HidrawBed();
    HidrawBed(const HidrawBed &) = delete;
    HidrawBed &operator=(const HidrawBed &) = delete;

    // Plugs a VX-9 in under the next node number; its node, "/dev/hidrawN".
    QString Plug(uint16_t release = 0x0200);
    // Plugs a VX-9 in at the node the last one had, as the kernel gives a
    // freed node to the next device; the HID device above it is a new one.
    QString PlugAtLastNode();
    // Unplugs it as the kernel does: reads and writes still made on the node
    // fail and a blocked poll wakes; then the "remove" events come, then its
    // sysfs entries go.
    void Unplug();
    // The VX-9's node; empty while none is plugged in.
    QString Node() const;
    // The unrelated device (046d:c52b, version 0x1211).
    static QString OtherNode();

    // The kernel's side without a bridge: one report the program wrote
    // (65 bytes, report id first), and one input report of 64 data bytes.
    bool TakeOutput(QByteArray *report, int timeoutMs);
    bool PutInput(const QByteArray &data);

    // The next write on the node stays in the kernel for holdMs (0: until
    // ReleaseWrites), then completes as written; its report never reaches
    // the device.
    void HoldNextWrite(int holdMs = 0);
    bool WaitWriteHeld(int timeoutMs) const;
    int HeldWrites() const;
    // Milliseconds since the last held write came in; -1 before any.
    qint64 MsSinceHeld() const;
    void ReleaseWrites();
    // Reads on the node return 0 bytes, until the next plug.
    void SetEmptyReads(bool on);

    // Carries reports between the node and the simulated device whose
    // socket is simPath, until Unplug or StopBridge; not together with
    // TakeOutput and PutInput.
    bool Bridge(const QString &simPath);
    void StopBridge();

private:
    QString plugAt(int nodeNumber, uint16_t release);

    struct Impl;
    std::unique_ptr<Impl> d;
};
