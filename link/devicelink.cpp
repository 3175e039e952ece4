#include "devicelink.h"

#include "datacommunication.h"
#include "globals.h"
#include "hidtransport.h"
#include "linkstate.h"
#include "sharedstate.h"
#include "timings.h"

#include <QPointer>
#include <QTimer>

DeviceLink::DeviceLink(QObject *parent) : QObject(parent)
{
    // Arrival and removal reach the link from the event loop, as posted
    // messages would.
    RegisterHidNotify();
    connect(HidNotifier(), &HidDeviceNotifier::deviceChanged, this, &DeviceLink::DeviceChanged,
            Qt::QueuedConnection);

    LinkSession *s = &m_session;
    connect(s, &LinkSession::aboutToRun, this, &DeviceLink::aboutToRun);
    connect(s, &LinkSession::USB_Closed, this, [this] { Unlink(true); });
    connect(s, &LinkSession::reDataOver, this, &DeviceLink::reDataOver);
    connect(s, &LinkSession::reLampDataOver, this, &DeviceLink::reLampDataOver);
    connect(s, &LinkSession::readOutAllData, this, &DeviceLink::readOutAllData);
    connect(s, &LinkSession::updateEffName, this, &DeviceLink::updateEffName);
    connect(s, &LinkSession::showProcessBar, this, &DeviceLink::showProcessBar);
    connect(s, &LinkSession::submitPersent, this, &DeviceLink::submitPersent);
    connect(s, &LinkSession::sendDownPresetFile, this, &DeviceLink::sendDownPresetFile);
    connect(s, &LinkSession::submitHexPersent, this, &DeviceLink::SetHexPersent);
    connect(s, &LinkSession::showHexProcess, this, &DeviceLink::SetHexProcess);
    connect(s, &LinkSession::ReOpenUSB, this, &DeviceLink::ReopenForUpdate);
    connect(s, &LinkSession::closeUpDateHex, this, &DeviceLink::EndUpdate);
}

void DeviceLink::Connect(bool quiet)
{
    if (g_USBLinked)
        return;
    if (LinkSession::OpenAny())
        StartLink();
    else if (!quiet)
        emit noDeviceFound();
}

void DeviceLink::StartLink()
{
    emit linkStarting();
    m_session.StartNormal();
}

void DeviceLink::StopThread()
{
    m_session.StopThread();
}

DeviceLink::Notice DeviceLink::EndLink(bool showDlg)
{
    if (!g_USBLinked)
        return Notice::None;
    StopThread();
    bool updateFailed = false;
    if (g_UpgradeMode) {
        g_UpgradeMode = 0;
        g_UpgradeRunning = 0;
        updateFailed = true;
    }
    m_session.End();
    {
        // About must not show the version of a device that has gone.
        SharedStateLock lock;
        g_DevVersion.clear();
    }
    if (updateFailed)
        emit updateEnded();
    emit linkEnded();
    if (updateFailed)
        return Notice::UpdateFailed;
    return showDlg ? Notice::Disconnected : Notice::None;
}

void DeviceLink::Unlink(bool showDlg)
{
    // The whole state changes before the notice; what arrives while its
    // message is open finds the link already gone.
    const Notice n = EndLink(showDlg);
    if (n != Notice::None)
        emit notice(n);
}

void DeviceLink::DeviceChanged(const QString &path, bool arrived)
{
    switch (DecideDeviceChange(CurrentDeviceChange(path, arrived))) {
    case DeviceChangeAction::Nothing:
        break;
    case DeviceChangeAction::OpenArrived:
        if (LinkSession::OpenArrived(path))
            StartLink();
        break;
    case DeviceChangeAction::MarkClosed:
        g_HidOpen = 0;
        DataCommunication::NotifyLinkChanged();
        break;
    case DeviceChangeAction::Unlink: {
        const Notice n = EndLink(true);
        g_UpgradeMode = 0;
        {
            SharedStateLock lock;
            g_DevicePath.clear();
        }
        if (n != Notice::None)
            emit notice(n);
        break;
    }
    }
}

void DeviceLink::BeginUpdate()
{
    // Until the upgrade link runs, an arrival must not link the device again.
    g_UpgradeRunning = 1;
    QTimer::singleShot(CurrentTimings().upgradeOpenDelayMs, this, &DeviceLink::OpenUpdate);
}

void DeviceLink::OpenUpdate()
{
    // A normal link that began after the firmware dialog dropped the last
    // one would hold the device.
    if (g_USBLinked && !g_UpgradeMode)
        Unlink(false);
    if (m_session.StartUpgrade())
        return;
    g_UpgradeRunning = 0;
    // The path is taken or does not open: no update runs, so nothing else
    // would ever end its progress.
    emit updateEnded();
    emit updateNotStarted();
}

void DeviceLink::ReopenForUpdate()
{
    const bool reopened = ReopenHidDevice();
    DataCommunication::NotifyLinkChanged();
    if (reopened)
        return;
    // Left to the event loop, so the relay that called this has released
    // the worker before the unlink joins it.
    QMetaObject::invokeMethod(this, [this] { Unlink(true); }, Qt::QueuedConnection);
}

void DeviceLink::EndUpdate()
{
    g_UpgradeMode = 0;
    g_UpgradeRunning = 0;
    Unlink(false);
    emit updateEnded();
    QPointer<DeviceLink> self(this);
    emit updateSucceeded();
    // The device runs its new firmware; unless its arrival has linked it
    // already, the normal link starts again.
    if (self)
        Connect(true);
}

void DeviceLink::SetHexPersent(int step)
{
    emit hexPersent(step);
}

void DeviceLink::SetHexProcess(const QString &text)
{
    emit hexProcess(text);
}

void DeviceLink::Shutdown()
{
    m_session.End();
    RemoveSavedPath();
}
