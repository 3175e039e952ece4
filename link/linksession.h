#pragma once

// The set-up around one communication thread: starting a link on an opened
// device (flags, a new thread and its connections, the version read queued
// before the thread runs), ending it (stop and join the thread, close the
// device, clear the flags) and the decision a device arrival or removal asks
// for. DeviceLink (the program's link), the end-to-end harness and the link
// benchmark all drive links through it.
//
// The thread's signals are relayed as this object's signals of the same
// names. A relay belongs to one link: anything the thread of an ended link
// still had on its way is dropped, so a late USB_Closed or answer of the old
// link never reaches the next one. Everything here runs in the UI thread.

#include "datacommunication.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

// What an arrival or removal notice of a HID interface asks for.
enum class DeviceChangeAction {
    Nothing,
    OpenArrived,   // open the arrived device and start the normal link
    MarkClosed,    // the device restarts into its loader: only the handle counts as closed
    Unlink,        // the device in use left: unlink with the message
};

// The link state a device notice is judged against, plus the notice.
struct DeviceChange {
    bool linked = false;          // g_USBLinked
    bool updateRunning = false;   // g_UpgradeRunning
    bool upgradeMode = false;     // g_UpgradeMode
    int upgradeCmd = 0;           // g_CurUpgradeCmd
    bool hidOpen = false;         // g_HidOpen
    QString pathInUse;            // g_DevicePath
    bool inUseStillThere = false; // the open device is still at pathInUse
    QString path;                 // the notice's interface path
    bool arrived = false;         // arrival (true) or removal
};

// The upgrade command that makes the device restart into its loader.
constexpr int kUpgradeCmdEnterLoader = 0x36;
// The connect burst of the firmware link, during which the device may vanish.
constexpr int kUpgradeCmdConnectBurst = 0xFF;

// Pure decision. An arrival opens only with no link and no update; a removal
// counts only for the open device in use, and the upgrade command is looked
// at only while the firmware link runs, so an unplug after a failed update
// still unlinks.
DeviceChangeAction DecideDeviceChange(const DeviceChange &change);
// The same notice judged against the process-wide link state.
DeviceChange CurrentDeviceChange(const QString &path, bool arrived);

class LinkSession : public QObject
{
    Q_OBJECT
public:
    explicit LinkSession(QObject *parent = nullptr);
    // Ends a link still running and deletes threads not yet gone.
    ~LinkSession() override;

    // Device opening through the transport; true when a device is open.
    static bool OpenAny();                          // AutoConnectUSB
    static bool OpenArrived(const QString &path);   // OpenArrivedDevice

    // The normal link on the device just opened: g_USBLinked and
    // g_AutoLinked set, a new thread with the normal connections, the
    // version read queued (aboutToRun reports the frame count), then run.
    void StartNormal();
    // The firmware link on entry g_UpDeviceIndex of g_ReopenPathList. False,
    // changing nothing, when there is no such entry or its path is taken;
    // false with g_DevicePath already set to it when it does not open. A
    // link that starts empties the send queue: the upgrade cycle queues its
    // own commands.
    bool StartUpgrade();

    // Stops the link thread and waits for it to end (also from a slot of
    // ReOpenUSB: the worker's wait for the re-open ends with the stop).
    void StopThread();
    // The whole unlink: StopThread, close the device, clear the link flags.
    void End();

    // The current link's thread; null once it is gone.
    DataCommunication *Thread() const { return m_comm; }
    bool ThreadRunning() const { return m_comm && m_comm->isRunning(); }
    int FrameCount() const { return m_comm ? m_comm->GetFrameCount() : 0; }

signals:
    // The version read is queued, the thread not yet started.
    void aboutToRun(int frameCount);

    // Normal link, relayed in the order they are connected.
    void USB_Closed();
    void reDataOver();
    void reLampDataOver();
    void readOutAllData();
    void updateEffName();
    void factoryResetAcked();
    void showProcessBar();          // queued
    void submitPersent(int);        // queued
    void sendDownPresetFile(bool);  // queued

    // Firmware link.
    void submitHexPersent(int);
    void showHexProcess(QString);
    void ReOpenUSB();               // the worker waits until the receivers have returned
    void closeUpDateHex();

private:
    DataCommunication *NewThread();
    void ConnectNormal(DataCommunication *comm, quint64 link);
    void ConnectUpgrade(DataCommunication *comm, quint64 link);
    bool Current(quint64 link) const { return m_live != 0 && m_live == link; }

    QPointer<DataCommunication> m_comm;
    // Stopped threads whose own deleteLater has not run yet.
    QList<QPointer<DataCommunication>> m_threads;
    quint64 m_links = 0;   // links started so far
    quint64 m_live = 0;    // number of the running link; 0 when none
};
