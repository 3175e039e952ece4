#pragma once

// Plays the main window's side of a link against a simulated device: opens
// the device through the real transport, creates the communication thread,
// wires its signals as the window does and unlinks on USB_Closed().

#include "simdevice.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#include "datacommunication.h"

// One frame as the tests name it: "W 4:3.31@0" is a write to group 4,
// channel or id 3, data id 31, slot 0; "R" a read.
QString DescribeFrame(const QByteArray &frame);
extern const QString kMeterPoll;   // "R 9:3.0@0"

// A varied device state, so a read that fills the image is visible.
SimDeviceState DistinctDeviceState();

class LinkHarness : public QObject
{
    Q_OBJECT
public:
    // Runs a fresh simulated bus in a temporary folder for this process.
    explicit LinkHarness(const SimDeviceConfig &config = SimDeviceConfig(), QObject *parent = nullptr);
    ~LinkHarness() override;

    bool StartDevice(const SimDeviceState &state);
    // AutoConnectUSB, then the window's link start (version read queued
    // before the thread runs).
    bool Link();
    // The window's unlink: stop the thread, then close the device.
    void Unlink();
    // Link() and wait for reDataOver().
    bool LinkAndRead(int timeoutMs = 10000);

    SimDevice &Device() { return *m_device; }
    QString BusDir() const { return m_busDir.path(); }
    DataCommunication *Comm() const { return m_comm; }
    bool Linked() const { return m_comm != nullptr; }

    // Frames the device received, as DescribeFrame names them.
    QStringList Frames() const;
    // The same without the meter polls.
    QStringList FramesWithoutPolls() const;
    // Waits until the device has received n frames other than meter polls.
    bool WaitForNonPollFrames(int n, int timeoutMs);
    // Waits until the device has received `more` frames beyond those it had.
    bool WaitForMoreFrames(int more, int timeoutMs);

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
    QPointer<DataCommunication> m_comm;
};
