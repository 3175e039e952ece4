// bench_link: how fast the link runs against the simulated device at its
// default 1 ms per report, beside the floor the protocol allows.
// One line per figure on stdout: name, value, unit, floor (and target), so
// runs can be compared with diff; the transport's debug lines go to stderr.
//
// Phases: connect and idle figures against the device program in its own
// process (so this process's processor use is the tool's alone), then the
// edit latency against an in-process device, whose received-frame log shows
// when each frame arrived.

#include "datacommunication.h"
#include "deviceimage.h"
#include "globals.h"
#include "hidtransport.h"
#include "linksession.h"
#include "requestflags.h"
#include "sendqueue.h"
#include "sharedstate.h"
#include "simbus.h"
#include "simdevice.h"
#include "simhelpers.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "benchfigures.h"

namespace {

using bench::CpuPercentOver;
using bench::Figure;
using bench::Percentile;
using bench::Spin;

constexpr int kPauseMs = DataCommunication::CyclePauseMs;
constexpr int kReportMs = 1;

void ResetProcessState()
{
    InitDefaultData();
    ClearRequestFlags();
    ClearSendQueue();
    g_DevicePath.clear();
    g_DevicePathList.clear();
}

// Links to whatever device the bus holds and waits for reDataOver().
struct Link {
    LinkSession session;
    int reData = 0;
    bool closed = false;

    Link()
    {
        QObject::connect(&session, &LinkSession::reDataOver, &session, [this] { ++reData; });
        QObject::connect(&session, &LinkSession::USB_Closed, &session, [this] { closed = true; });
    }
    bool Open()
    {
        if (!LinkSession::OpenAny())
            return false;
        session.StartNormal();
        return true;
    }
    bool WaitRead(int ms)
    {
        QDeadlineTimer d(ms);
        while (!reData && !closed && !d.hasExpired())
            Spin(1);
        return reData > 0;
    }
    void Close() { session.End(); }
};

bool WaitForDevice(int ms)
{
    QDeadlineTimer d(ms);
    while (!d.hasExpired()) {
        if (EnumHidDevices())
            return true;
        Spin(20);
    }
    return false;
}

int RunDeviceProgramPhase(const QString &bus)
{
    QProcess device;
    device.setProgram(QStringLiteral(VX9_SIMDEVICE_PROGRAM));
    device.setArguments({ QStringLiteral("--bus"), bus, QStringLiteral("--name"), QStringLiteral("bench"),
                          QStringLiteral("--latency"), QString::number(kReportMs), QStringLiteral("--parent"),
                          QString::number(QCoreApplication::applicationPid()) });
    device.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    device.start();
    if (!device.waitForStarted(5000) || !WaitForDevice(5000)) {
        std::fprintf(stderr, "bench_link: the simulated device did not start\n");
        return 1;
    }

    // Connect: open to reDataOver. Floor: 22 cycles (the version read and
    // the 21 reads), each with the 5 ms pause and a one-report answer, and
    // four more answer reports for each of the 8 whole output records.
    const double floorS = (22 * (kPauseMs + kReportMs) + 8 * 4 * kReportMs) / 1000.0;
    std::vector<double> connects;
    for (int i = 0; i < 5; ++i) {
        ResetProcessState();
        Link link;
        QElapsedTimer t;
        t.start();
        if (!link.Open() || !link.WaitRead(10000)) {
            std::fprintf(stderr, "bench_link: connect failed\n");
            link.Close();
            return 1;
        }
        connects.push_back(t.nsecsElapsed() / 1e9);
        link.Close();
    }
    Figure("connect_s_median", Percentile(connects, 50), "s",
           QStringLiteral("floor %1 target <= %2").arg(floorS, 0, 'f', 3).arg(1.5 * floorS, 0, 'f', 3));
    Figure("connect_s_min", *std::min_element(connects.begin(), connects.end()), "s",
           QStringLiteral("floor %1").arg(floorS, 0, 'f', 3));

    // Idle: processor use while linked (the poll rate is counted against
    // the in-process device below).
    ResetProcessState();
    Link link;
    if (!link.Open() || !link.WaitRead(10000)) {
        link.Close();
        return 1;
    }
    Spin(200);
    const double cpuLinked = CpuPercentOver(3000);
    Figure("cpu_linked_idle_pct", cpuLinked, "%", QStringLiteral("of one core, target < 2"));
    link.Close();

    // Unlinked: a link thread that exists while no link does.
    g_USBLinked = 0;
    auto *idle = new DataCommunication;
    idle->start();
    Spin(200);
    const double cpuUnlinked = CpuPercentOver(3000);
    idle->StopComm();
    delete idle;
    Figure("cpu_unlinked_pct", cpuUnlinked, "%", QStringLiteral("target near 0"));

    device.terminate();
    device.waitForFinished(3000);
    return 0;
}

int RunEditPhase(const QString &bus)
{
    ResetProcessState();
    SimDevice dev;
    QString error;
    if (!dev.Start(bus, &error)) {
        std::fprintf(stderr, "bench_link: in-process device: %s\n", qPrintable(error));
        return 1;
    }
    dev.SetState(DistinctDeviceState());
    Link harness;
    if (!harness.Open() || !harness.WaitRead(10000)) {
        std::fprintf(stderr, "bench_link: in-process device link failed\n");
        return 1;
    }
    // The device counts every frame it ever received; everything it logged
    // is taken here, so the frames taken are that count.
    int taken = 0;
    const auto take = [&] {
        const QVector<SimFrameRecord> frames = dev.TakeReceivedFrames();
        taken += frames.size();
        return frames;
    };

    // Idle polls, counted by the device: a meter answer signals nothing
    // unless the device's own values changed.
    Spin(200);
    take();
    QElapsedTimer idle;
    idle.start();
    Spin(2000);
    const double polls = take().size() / (idle.nsecsElapsed() / 1e9);
    // A poll: the read with its one-report answer, then the 5 ms pause that
    // the device gets after every answer.
    Figure("meter_polls_per_s", polls, "1/s", QStringLiteral("ceiling %1").arg(1000.0 / (kPauseMs + kReportMs), 0, 'f', 1));

    constexpr int kEdits = 1000;
    std::vector<double> latencies;
    latencies.reserve(kEdits);
    std::atomic<bool> done { false };
    bool failed = false;

    // The edits come from their own thread, so this thread's event loop
    // keeps turning requests into frames, as the UI thread does.
    std::thread editor([&] {
        for (int i = 0; i < kEdits && !failed; ++i) {
            const int ch = i % OUTPUT_COUNT;
            take();
            const QString want = QStringLiteral("W 4:%1.31@0").arg(ch);
            QElapsedTimer t;
            {
                SharedStateLock lock;
                g_CurGroup.output[ch].gain = uint16_t(g_CurGroup.output[ch].gain == 400 ? 401 : 400);
                t.start();
            }
            // Sleeps until the device has a frame not yet taken: a wait on
            // a count that is already reached would spin a core against the
            // device and the link.
            for (bool found = false; !found;) {
                if (!dev.WaitForFrames(taken + 1, 2000)) {
                    failed = true;
                    break;
                }
                for (const SimFrameRecord &f : take())
                    found = found || DescribeFrame(f.frame) == want;
            }
            latencies.push_back(t.nsecsElapsed() / 1e6);
            // Edits arrive at no fixed phase of the poll cycle.
            std::this_thread::sleep_for(std::chrono::microseconds(2000 + (i * 7919) % 9000));
        }
        done = true;
    });
    while (!done)
        Spin(5);
    editor.join();
    if (failed || harness.closed) {
        std::fprintf(stderr, "bench_link: an edit did not reach the device\n");
        return 1;
    }
    // Floor: an edit waits for the next scan, which comes after the poll in
    // progress (one answer report) and the 5 ms pause; then one report goes
    // out. At worst that is the whole poll cycle, on average half of it.
    const double worstMs = kPauseMs + 2 * kReportMs;
    const double meanMs = (kPauseMs + kReportMs) / 2.0 + kReportMs;
    Figure("edit_to_device_ms_p50", Percentile(latencies, 50), "ms",
           QStringLiteral("floor ~%1").arg(meanMs, 0, 'f', 1));
    Figure("edit_to_device_ms_p99", Percentile(latencies, 99), "ms",
           QStringLiteral("floor ~%1 target < 15").arg(worstMs, 0, 'f', 1));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Keep the user's settings and device bus out of it.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    QTemporaryDir bus;
    qputenv(SimBus::kBusEnv, QFile::encodeName(bus.path()));
    QCoreApplication app(argc, argv);

    if (const int rc = RunDeviceProgramPhase(bus.path()))
        return rc;
    return RunEditPhase(bus.path());
}
