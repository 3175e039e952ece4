/*
 * Implements the HID transport on process-wide state: the device path and path list guarded by
 * SharedStateLock, the read and write handles, and the report buffers. EnumHidDevices fills the
 * list with matching devices. SelectFreePath and AutoConnectUSB choose a path that CheckSavedPath
 * finds free. OpenHidDevice opens it exclusively, installs the handle and stores the path with
 * SavePath, which marks the device as taken. CloseHidDevice drops the handle and removes the
 * stored path. ReopenHidDevice opens the last opened path again.
 */
#include "hidtransport.h"

#include "globals.h"
#include "settingsstore.h"
#include "sharedstate.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QPointer>

#include <cstring>

const int g_HidVID = 0x0483;
const int g_HidPID = 0x5750;
const int g_HidVersion = 0x0200;
const int g_ReportLen = HID_REPORT_LEN;

HidHandle g_hHidRead;
HidHandle g_hHidWrite;
uint8_t g_InReport[HID_REPORT_LEN];
uint8_t g_OutReport[HID_REPORT_LEN];

namespace {

// The path the last successful open took: the firmware link's device, which
// the re-open after the loader start must take again.
QString s_openedPath;

// Vendor, product and version must all match; another version of the same device is not listed.
bool isWanted(const HidDeviceInfo &info)
{
    return info.vendorId == g_HidVID && info.productId == g_HidPID && info.version == g_HidVersion;
}

// Takes the handle out of the shared state; closing it wakes a reader that
// still holds it. Caller holds the SharedStateLock.
bool dropHandleLocked()
{
    HidHandle old = g_hHidRead;
    // Reports whether either handle existed before the drop.
    const bool had = bool(old) || bool(g_hHidWrite);
    if (old)
        old->Close();
    // After an open both globals hold the same handle, so it is closed only once.
    if (g_hHidWrite && g_hHidWrite != old)
        g_hHidWrite->Close();
    g_hHidRead.reset();
    g_hHidWrite.reset();
    // Zeroed so no report from the closed device survives into the next link.
    std::memset(g_InReport, 0, sizeof g_InReport);
    std::memset(g_OutReport, 0, sizeof g_OutReport);
    return had;
}

void setDevicePath(const QString &path)
{
    SharedStateLock lock;
    g_DevicePath = path;
}

QString devicePath()
{
    SharedStateLock lock;
    return g_DevicePath;
}

QStringList devicePathList()
{
    SharedStateLock lock;
    return g_DevicePathList;
}

} // namespace

HidHandle HidCurrentHandle()
{
    SharedStateLock lock;
    return g_hHidRead;
}

HidDeviceNotifier *HidNotifier()
{
    // A QPointer, so a notifier destroyed with the application object is created anew on the next
    // call rather than used dangling.
    static QPointer<HidDeviceNotifier> notifier;
    if (!notifier)
        notifier = new HidDeviceNotifier(QCoreApplication::instance());
    return notifier;
}

bool RegisterHidNotify()
{
    return HidNotifier()->Start();
}

QStringList ListHidDevices()
{
    QStringList found;
    for (const HidDeviceInfo &info : HidEnumerate())
        if (isWanted(info))
            found.append(info.path);
    return found;
}

bool EnumHidDevices()
{
    const QStringList found = ListHidDevices();
    {
        SharedStateLock lock;
        // Replaced even when empty, so a device gone since the last enumeration drops out.
        g_DevicePathList = found;
        // Enumeration happens only with no link; a handle left here would
        // keep the device held, so it is closed rather than forgotten.
        dropHandleLocked();
    }
    // With no device, every USB setting is cleared (only the product name is written back) and the
    // open flag is reset.
    if (found.isEmpty()) {
        ClearUSBSettings();
        g_HidOpen = 0;
        return false;
    }
    return true;
}

bool CheckSavedPath(const QString &path)
{
    SettingsStore settings(g_AppUSB);
    // When the store reports an error, the path is written and counted as free without comparing.
    if (settings.status() != QSettings::NoError) {
        settings.setValue(g_KeyPath, path);
        return true;
    }
    // Free when the stored path differs: stored "/dev/hidraw3" against "/dev/hidraw3" gives false.
    // The comparison is exact, letter case counting.
    return settings.value(g_KeyPath).toString() != path;
}

bool SelectFreePath()
{
    // The current path is kept if still free; otherwise enumeration, which closes any open handle,
    // supplies the first free path in enumeration order.
    const QString chosen = devicePath();
    if (!chosen.isEmpty() && CheckSavedPath(chosen))
        return true;
    if (EnumHidDevices()) {
        for (const QString &path : devicePathList()) {
            if (CheckSavedPath(path)) {
                setDevicePath(path);
                return true;
            }
        }
    }
    // Cleared on failure so a later open cannot reuse a stale path.
    setDevicePath(QString());
    return false;
}

bool OpenHidDevice()
{
    const QString path = devicePath();
    QString error;
    // Opened before the old handle is dropped, so a failed open leaves the current handle in
    // place.
    HidHandle handle = HidOpenExclusive(path, &error);
    if (!handle) {
        qDebug().noquote() << "OpenHidDevice" << path << error;
        return false;
    }
    {
        SharedStateLock lock;
        dropHandleLocked();
        g_hHidRead = handle;
        g_hHidWrite = handle;
    }
    // Input that came before the open is complete answers nothing; dropped
    // as the last step before the link may use the handle (g_HidOpen).
    handle->Purge();
    s_openedPath = path;
    g_HidOpen = 1;
    // Storing the path marks the device as taken for CheckSavedPath.
    SavePath();
    return true;
}

bool AutoConnectUSB()
{
    if (SelectFreePath() && OpenHidDevice()) {
        g_AutoLinked = 1;
        return true;
    }
    // SelectFreePath tries only one free path; this loop tries each remaining free path in turn.
    const QStringList paths = devicePathList();
    for (const QString &path : paths) {
        if (!CheckSavedPath(path))
            continue;
        setDevicePath(path);
        if (OpenHidDevice()) {
            g_AutoLinked = 1;
            return true;
        }
    }
    setDevicePath(QString());
    return false;
}

bool OpenArrivedDevice(const QString &path)
{
    HidDeviceInfo info;
    // An arrival must carry the wanted IDs and a path that is not stored.
    if (!HidQueryAttributes(path, &info) || !isWanted(info))
        return false;
    if (!CheckSavedPath(path))
        return false;
    setDevicePath(path);
    if (!OpenHidDevice())
        return false;
    SharedStateLock lock;
    std::memset(g_InReport, 0, sizeof g_InReport);
    return true;
}

void SavePath()
{
    SettingsStore settings(g_AppUSB);
    // On a store error nothing is written.
    if (settings.status() != QSettings::NoError)
        return;
    settings.setValue(g_KeyPath, devicePath());
    settings.sync();
}

void RemoveSavedPath()
{
    SettingsStore settings(g_AppUSB);
    const QString stored = settings.value(g_KeyPath).toString();
    if (stored.isEmpty())
        return;
    settings.remove(g_KeyPath);
    settings.sync();
    // The store has said why; what it costs is that no instance opens the
    // device while its path stays stored.
    if (settings.value(g_KeyPath).toString() == stored)
        qWarning("device path %s stored in %s could not be removed; that device is not opened while it stays there",
                 qPrintable(stored), qPrintable(QDir::toNativeSeparators(SettingsStore::FilesOf(g_AppUSB).first())));
}

void ClearUSBSettings()
{
    SettingsStore settings(g_AppUSB);
    // Clear removes every key, so the product name is written back afterwards.
    settings.clear();
    settings.setValue(g_KeyName, g_ProductName);
    settings.sync();
}

void CloseHidDevice()
{
    {
        SharedStateLock lock;
        if (g_hHidRead || g_hHidWrite) {
            qDebug("CloseUSB");
            dropHandleLocked();
        }
    }
    // The flags and the stored path are cleared even when no handle was open.
    g_USBLinked = 0;
    g_HidOpen = 0;
    RemoveSavedPath();
    g_AutoLinked = 0;
}

bool ReopenHidDevice()
{
    // The stored path is removed first; OpenHidDevice stores it again only when the open succeeds.
    RemoveSavedPath();
    {
        SharedStateLock lock;
        dropHandleLocked();
    }
    // With no earlier open, the current g_DevicePath is used.
    if (!s_openedPath.isEmpty())
        setDevicePath(s_openedPath);
    return OpenHidDevice();
}
