#pragma once

// When a link to the device exists: the connect at start-up and on the link
// button, the unlink, the arrival and removal of devices, and the firmware
// update's own link (its start, the re-open after the loader restart, its
// end). It owns the LinkSession and needs no widgets: the main window and
// the update's progress dialog follow its signals, and the window shows the
// messages they ask for. Everything here runs in the UI thread.
//
// A screen that shows the link connects to the signals below; the relayed
// ones are the current link's, as LinkSession describes them.

#include "linksession.h"

#include <QObject>
#include <QString>

class DeviceLink : public QObject
{
    Q_OBJECT
public:
    // What the user is to be told once a link has ended.
    enum class Notice { None, Disconnected, UpdateFailed };
    Q_ENUM(Notice)

    // Arrival and removal notices of HID interfaces reach it from here on.
    explicit DeviceLink(QObject *parent = nullptr);

    // Opens a device and starts the normal link, unless one is linked; with
    // no device, noDeviceFound() unless quiet.
    void Connect(bool quiet);
    // The normal link on the device just opened.
    void StartLink();
    void StopThread();
    // Ends the link, when there is one; showDlg asks for the disconnect
    // notice (a running update reports its failure instead).
    void Unlink(bool showDlg);
    // An arrival (true) or removal of a HID interface.
    void DeviceChanged(const QString &path, bool arrived);

    // The update, once the firmware dialog has parsed the file and chosen
    // the device: arrivals are ignored from now on, and the upgrade link
    // opens 1000 ms later.
    void BeginUpdate();
    // The upgrade link on the chosen device; one that cannot open ends the
    // update.
    void OpenUpdate();
    // The device is back from its loader restart (the worker waits for it).
    void ReopenForUpdate();
    // The device answered the finishing command.
    void EndUpdate();
    // The upgrade link's progress, to whoever shows it.
    void SetHexPersent(int step);
    void SetHexProcess(const QString &text);

    // Every way out of the program: the thread stopped and joined, the
    // device closed, the stored path forgotten.
    void Shutdown();

    LinkSession *Session() { return &m_session; }
    int FrameCount() const { return m_session.FrameCount(); }

signals:
    // The normal link is about to run on an opened device.
    void linkStarting();
    // A link has ended: its thread has stopped and the device is closed (a
    // removal forgets the device path just after); notice() follows with
    // what to tell, unless there is nothing.
    void linkEnded();
    void notice(DeviceLink::Notice notice);
    void noDeviceFound();

    // The update is over, whether it succeeded or failed: its progress can
    // close.
    void updateEnded();
    // After updateEnded and a quiet unlink; once the receivers have returned
    // the normal link starts again.
    void updateSucceeded();
    // The chosen device did not open; no update ran.
    void updateNotStarted();
    void hexPersent(int step);
    void hexProcess(const QString &text);

    // The current normal link's, relayed.
    void aboutToRun(int frameCount);
    void reDataOver();
    void reLampDataOver();
    void readOutAllData();
    void updateEffName();
    void showProcessBar();
    void submitPersent(int);
    void sendDownPresetFile(bool);

private:
    // The unlink itself; what the user is to be told.
    Notice EndLink(bool showDlg);

    LinkSession m_session;
};
