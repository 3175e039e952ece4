#include "linksession.h"

#include "globals.h"
#include "hidtransport.h"
#include "sendqueue.h"
#include "sharedstate.h"

DeviceChangeAction DecideDeviceChange(const DeviceChange &c)
{
    if (c.arrived)
        return !c.linked && !c.updateRunning ? DeviceChangeAction::OpenArrived : DeviceChangeAction::Nothing;
    // Paths compare exactly, letter case counting. A device that came back
    // at the path (the loader) and is open now was not the one removed.
    if (c.path != c.pathInUse || !c.hidOpen || !c.linked || c.inUseStillThere)
        return DeviceChangeAction::Nothing;
    if (c.upgradeMode) {
        if (c.upgradeCmd == kUpgradeCmdEnterLoader)
            return DeviceChangeAction::MarkClosed;
        if (c.upgradeCmd == kUpgradeCmdConnectBurst)
            return DeviceChangeAction::Nothing;
    }
    return DeviceChangeAction::Unlink;
}

DeviceChange CurrentDeviceChange(const QString &path, bool arrived)
{
    DeviceChange c;
    c.linked = g_USBLinked != 0;
    c.updateRunning = g_UpgradeRunning != 0;
    c.upgradeMode = g_UpgradeMode != 0;
    c.upgradeCmd = g_CurUpgradeCmd;
    c.hidOpen = g_HidOpen != 0;
    {
        SharedStateLock lock;
        c.pathInUse = g_DevicePath;
    }
    c.path = path;
    c.arrived = arrived;
    if (!arrived && path == c.pathInUse) {
        const HidHandle open = HidCurrentHandle();
        c.inUseStillThere = open && open->Path() == path && open->StillPresent();
    }
    return c;
}

LinkSession::LinkSession(QObject *parent) : QObject(parent) {}

LinkSession::~LinkSession()
{
    if (m_live)
        End();
    // Joined already; their queued deleteLater may never run once the
    // event loop has ended.
    for (const QPointer<DataCommunication> &t : qAsConst(m_threads))
        delete t.data();
}

bool LinkSession::OpenAny()
{
    return AutoConnectUSB();
}

bool LinkSession::OpenArrived(const QString &path)
{
    return OpenArrivedDevice(path);
}

DataCommunication *LinkSession::NewThread()
{
    // Forget threads that have deleted themselves.
    m_threads.removeAll(QPointer<DataCommunication>());
    auto *comm = new DataCommunication;
    m_threads.append(comm);
    m_comm = comm;
    m_live = ++m_links;
    return comm;
}

void LinkSession::ConnectNormal(DataCommunication *comm, quint64 link)
{
    using DC = DataCommunication;
    connect(comm, &QThread::finished, comm, &QObject::deleteLater);
    connect(comm, &DC::USB_Closed, this, [this, link] { if (Current(link)) emit USB_Closed(); });
    connect(comm, &DC::reDataOver, this, [this, link] { if (Current(link)) emit reDataOver(); });
    connect(comm, &DC::reLampDataOver, this, [this, link] { if (Current(link)) emit reLampDataOver(); });
    connect(comm, &DC::readOutAllData, this, [this, link] { if (Current(link)) emit readOutAllData(); });
    connect(comm, &DC::updateEffName, this, [this, link] { if (Current(link)) emit updateEffName(); });
    connect(comm, &DC::factoryResetAcked, this, [this, link] { if (Current(link)) emit factoryResetAcked(); });
    // Queued even when the thread object emits them from its slots in the
    // UI thread: their receivers run nested modal loops.
    connect(comm, &DC::showProcessBar, this, [this, link] { if (Current(link)) emit showProcessBar(); },
            Qt::QueuedConnection);
    connect(comm, &DC::submitPersent, this, [this, link](int v) { if (Current(link)) emit submitPersent(v); },
            Qt::QueuedConnection);
    connect(comm, &DC::sendDownPresetFile, this,
            [this, link](bool v) { if (Current(link)) emit sendDownPresetFile(v); }, Qt::QueuedConnection);
}

void LinkSession::ConnectUpgrade(DataCommunication *comm, quint64 link)
{
    using DC = DataCommunication;
    connect(comm, &QThread::finished, comm, &QObject::deleteLater);
    connect(comm, &DC::USB_Closed, this, [this, link] { if (Current(link)) emit USB_Closed(); });
    connect(comm, &DC::submitPersent, this, [this, link](int v) { if (Current(link)) emit submitHexPersent(v); });
    connect(comm, &DC::showHexProcess, this,
            [this, link](const QString &s) { if (Current(link)) emit showHexProcess(s); });
    // Queued, and the worker waits for ReopenFinished: a blocking call could
    // not be broken while the UI thread joins the worker in StopComm.
    QPointer<DataCommunication> thread(comm);
    connect(comm, &DC::ReOpenUSB, this, [this, link, thread] {
        if (Current(link))
            emit ReOpenUSB();
        if (thread)
            thread->ReopenFinished();
    }, Qt::QueuedConnection);
    connect(comm, &DC::closeUpDateHex, this, [this, link] { if (Current(link)) emit closeUpDateHex(); });
}

void LinkSession::StartNormal()
{
    g_USBLinked = 1;
    g_AutoLinked = 1;
    DataCommunication *comm = NewThread();
    ConnectNormal(comm, m_live);
    // Queued before the thread runs, so its first cycle sends the version
    // read and never scans an image the device has not filled yet.
    comm->StartReadVersion();
    emit aboutToRun(comm->GetFrameCount());
    DataCommunication::NotifyLinkChanged();
    comm->start(QThread::InheritPriority);
}

bool LinkSession::StartUpgrade()
{
    QString path;
    {
        SharedStateLock lock;
        if (g_UpDeviceIndex < 0 || g_UpDeviceIndex >= g_ReopenPathList.size())
            return false;
        path = g_ReopenPathList.at(g_UpDeviceIndex);
    }
    if (!CheckSavedPath(path))
        return false;
    {
        SharedStateLock lock;
        g_DevicePath = path;
    }
    if (!OpenHidDevice())
        return false;
    g_UpgradeMode = 1;
    g_UpgradeRunning = 1;
    g_USBLinked = 1;
    // Only the firmware steps fill the queue of this link.
    ClearSendQueue();
    DataCommunication *comm = NewThread();
    ConnectUpgrade(comm, m_live);
    DataCommunication::NotifyLinkChanged();
    comm->start(QThread::InheritPriority);
    return true;
}

void LinkSession::StopThread()
{
    m_live = 0;
    if (m_comm && m_comm->isRunning())
        m_comm->StopComm();
}

void LinkSession::End()
{
    StopThread();
    CloseHidDevice();
    DataCommunication::NotifyLinkChanged();
}
