#pragma once

// The USB HID transport: finding, choosing, opening, closing and re-opening
// the device, and the device-change notifications. The operations run in the
// UI thread; the communication thread only takes the current handle
// (HidCurrentHandle) and reads and writes reports through it.
//
// Communication thread, per cycle:
//     HidHandle h = HidCurrentHandle();          // null when closed
//     if (!h || !g_HidOpen) ...nothing to do
//     io = h->WriteReport(report65, 1000);
//     while (io == HidIo::Timeout && ...)        // still on its way
//         io = h->FinishWrite(50);
//     h->ReadReport(report65, 5000);             // Ok, Timeout, Closed, Error
// Holding h keeps the descriptor alive; CloseHidDevice and ReopenHidDevice
// may run meanwhile: they wake a blocked read or write (Closed) and never
// hand the old descriptor to a new open.

#include "hiddevice.h"
#include "hidnotifier.h"
#include "linkstate.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>

// Present in the main window and the firmware dialog; the operations are the
// free functions below.
class HID_UsbTool : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
};

extern const int g_HidVID;        // 0x0483
extern const int g_HidPID;        // 0x5750
extern const int g_HidVersion;    // 0x0200
extern const int g_ReportLen;     // 65: report id 0 and 64 data bytes
constexpr int HID_REPORT_LEN = 65;

// The open device; both are the same handle after an open. Guarded by the
// SharedStateLock; take a copy with HidCurrentHandle().
extern HidHandle g_hHidRead;
extern HidHandle g_hHidWrite;
// Report buffers of the communication thread. Closing clears them under the
// SharedStateLock, so a thread that uses them while a link may close takes
// the lock too (or works on its own buffers).
extern uint8_t g_InReport[HID_REPORT_LEN];
extern uint8_t g_OutReport[HID_REPORT_LEN];

// The read handle as it is now (null when closed), safe from any thread.
HidHandle HidCurrentHandle();

// Starts the device-change notifications (once); true when they run.
bool RegisterHidNotify();
// The process-wide notifier, created in the calling thread on first use
// (the UI thread). Connect its deviceChanged(path, arrived) queued.
HidDeviceNotifier *HidNotifier();

// The paths of the matching devices present now, in enumeration order; unlike
// EnumHidDevices it leaves an open device and the settings alone.
QStringList ListHidDevices();
bool EnumHidDevices();
bool CheckSavedPath(const QString &path);
bool SelectFreePath();
bool OpenHidDevice();
bool OpenArrivedDevice(const QString &path);
bool AutoConnectUSB();
void SavePath();
void RemoveSavedPath();
void ClearUSBSettings();
void CloseHidDevice();
bool ReopenHidDevice();
