#pragma once

// A simulated VX-9 on the simulated HID bus (docs/simulated-bus.md): it keeps
// a full device state, answers the protocol as the device does, runs the
// firmware loader, and can misbehave on purpose. Each device runs its own
// thread; tests use it in-process, tools/simdevice/main.cpp as a program.

#include "deviceimage.h"
#include "devicecodec.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <memory>

enum class SimFault {
    None,
    NoAnswer,   // frames are taken but not answered
    BadXor,     // the answer's XOR byte is wrong
    BadTail,    // the answer's tail is 0xAB
    Reject,     // 'R' instead of 'Q' or 'S'
    Late,       // the answer comes lateMs late
    OddReply,   // 'Z' instead of 'Q' or 'S', XOR and tail correct
};

struct SimDeviceConfig {
    QString name = QStringLiteral("sim0");
    uint16_t vendorId = 0x0483;
    uint16_t productId = 0x5750;
    uint16_t release = 0x0200;
    QByteArray versionText = "MPTQ-DV1.00";
    int latencyMs = 1;            // per answer report (a full-speed interrupt endpoint)
    SimFault fault = SimFault::None;
    int faultFromFrame = 1;       // the first received frame (1-based) the fault hits
    int faultCount = 0;           // frames hit; 0 = every one from faultFromFrame on
    int lateMs = 6000;
    int leaveAfterFrames = 0;     // leave the bus for good after answering frame N; 0 = never
    int loaderLeaveMs = 300;      // after answering '6': time until it leaves the bus
    int loaderRestartMs = 2000;   // then time off the bus before the loader is back
    int eraseMs = 200;            // ':' answer delay
    int dspImageSize = 0x3FFFF - 4;   // the DSP image a firmware file carries
};

struct SimFrameRecord {
    QByteArray frame;   // as received, sync bytes to tail
    bool valid = false;
    bool inLoader = false;
    qint64 atMs = 0;    // when it was whole: QElapsedTimer::msecsSinceReference, comparable across threads
};

// What tests look at after a run.
struct SimDeviceState {
    GroupData current;
    MachinePreset presets[MCU_PRESET_COUNT];
    SysData sys;
    bool inLoader = false;
    bool onBus = false;
    int unlocks = 0;
    int factoryResets = 0;
    int connectBursts = 0;       // burst reports received
    QByteArray panelImage, dspImage, mcuImage;   // received images (padding dropped)
    bool panelChecksumOk = false, mcuChecksumOk = false;
    QStringList loaderErrors;    // what the loader found wrong
};

// The device's factory settings.
void SimFactoryDefaults(SimDeviceState *s);

class SimDevice
{
public:
    explicit SimDevice(const SimDeviceConfig &config = SimDeviceConfig());
    ~SimDevice();
    SimDevice(const SimDevice &) = delete;
    SimDevice &operator=(const SimDevice &) = delete;

    // Joins the bus (busDir empty: the default, SimBus::BusDir()).
    bool Start(const QString &busDir = QString(), QString *error = nullptr);
    void Stop();

    // The socket path, which is the device path the program sees.
    QString Path() const;
    // Unplug and plug in again, for tests.
    void LeaveBus();
    bool JoinBus(QString *error = nullptr);

    void SetLatency(int ms);
    void SetFault(SimFault fault, int fromFrame = 1, int count = 0);
    // Leaves the bus for good once frame n (counted since the start) is
    // answered; 0 never. JoinBus brings it back; clear this first.
    void LeaveAfterFrame(int n);
    // Frames received since the start, for a fault at a frame to come.
    int FramesSeen() const;

    SimDeviceState State() const;
    void SetState(const SimDeviceState &state);   // the settings part only
    QVector<SimFrameRecord> ReceivedFrames() const;
    // The log so far, emptied in the same step: a long run keeps no history.
    QVector<SimFrameRecord> TakeReceivedFrames();
    void ClearLog();
    // Waits until at least n frames have been received in all.
    bool WaitForFrames(int n, int timeoutMs) const;
    // Waits until the device is on (or off) the bus.
    bool WaitForBus(bool on, int timeoutMs) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

const char *SimFaultName(SimFault f);
bool SimFaultFromName(const QString &name, SimFault *f);
