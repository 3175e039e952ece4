#pragma once

// Plays the main window's side of a link against a simulated device: opens
// the device through the real transport, runs the link through the same
// LinkSession the window uses and unlinks on USB_Closed().

#include "answerwait.h"
#include "linksession.h"
#include "simdevice.h"
#include "simhelpers.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#include "datacommunication.h"

class LinkHarness : public QObject
{
    Q_OBJECT
public:
    // Runs a fresh simulated bus in a temporary folder for this process.
    explicit LinkHarness(const SimDeviceConfig &config = SimDeviceConfig(), QObject *parent = nullptr);
    ~LinkHarness() override;

    // The device joins the harness's bus, or the folder given: off the
    // program's bus, for a device that reaches it another way.
    bool StartDevice(const SimDeviceState &state, const QString &busDir = QString());
    // AutoConnectUSB, then the window's link start (version read queued
    // before the thread runs).
    bool Link();
    // From now on an arrival links as the window's does (removals are left
    // to USB_Closed()).
    void LinkOnArrival();
    // The window's unlink: stop the thread, then close the device.
    void Unlink();
    // Link() and wait for reDataOver().
    bool LinkAndRead(int timeoutMs = 10000);

    SimDevice &Device() { return *m_device; }
    QString BusDir() const { return m_busDir.path(); }
    DataCommunication *Comm() const { return m_session.Thread(); }
    bool Linked() const { return m_session.Thread() != nullptr; }
    LinkSession &Session() { return m_session; }

    // Frames the device received, as DescribeFrame names them.
    QStringList Frames() const;
    // The same without the meter polls.
    QStringList FramesWithoutPolls() const;
    // Waits until the device has received n frames other than meter polls.
    bool WaitForNonPollFrames(int n, int timeoutMs);
    // Waits until the device has received `more` frames beyond those it had
    // and the link has handled their answers, this thread had their signals
    // (AnswerWait).
    bool WaitForMoreAnswers(int more, int timeoutMs = 5000);

    // What the window saw.
    int closedCount = 0;
    qint64 closedAtMs = -1;      // since Link()
    int reDataOverCount = 0;
    int lampCount = 0;
    int readOutAllCount = 0;
    int effNameCount = 0;
    QList<int> progress;
    QList<int> processBarRanges; // GetFrameCount at each showProcessBar()
    QList<bool> presetFileSignals;
    QElapsedTimer sinceLink;

private:
    void OnClosed();

    QTemporaryDir m_busDir;
    std::unique_ptr<SimDevice> m_device;
    LinkSession m_session;
};
