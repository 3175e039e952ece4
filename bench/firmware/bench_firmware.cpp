// bench_firmware: firmware throughput against the in-process simulated
// device at its default 1 ms per report, beside the protocol's floor.
// One line per figure on stdout (name, value, unit, floor and target);
// the transport's debug lines go to stderr.
//
// Each image kind is timed from the answer to its start block to the answer
// to its last chunk, so the loader restarts and the erase are left out.

#include "datacommunication.h"
#include "firmwarefile.h"
#include "firmwarestate.h"
#include "globals.h"
#include "hidtransport.h"
#include "linksession.h"
#include "linkstate.h"
#include "sendqueue.h"
#include "sharedstate.h"
#include "simbus.h"
#include "simdevice.h"
#include "timings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// 48 image bytes a round trip: with a round trip of the normal link (1 ms a
// report, the 5 ms pause and the write) about 6.9 KB/s; at 1 ms a round trip
// and nothing else, 48 KB/s.
constexpr double kFloorKBs = 6.9;
constexpr double kCeilingKBs = 48.0;
constexpr double kTargetKBs = 5.5;

QByteArray pattern(int n)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char((i * 131 + 7) % 251 == 'P' ? 'Q' : (i * 131 + 7) % 251);
    return b;
}

void figure(const char *name, double value, const char *unit, const char *rest)
{
    std::printf("%-26s %10.3f %-6s %s\n", name, value, unit, rest);
    std::fflush(stdout);
}

struct Phase {
    qint64 startNs = -1, endNs = -1;
    int bytes = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir bus;
    qputenv(SimBus::kBusEnv, QFile::encodeName(bus.path()));
    SimDeviceConfig config;   // 1 ms per report
    config.loaderLeaveMs = 50;
    config.loaderRestartMs = 200;
    SimDevice device(config);
    if (!device.Start(bus.path()))
        return 1;
    Timings timings;
    timings.loaderRestartWaitMs = 600;
    SetTimings(timings);

    // A long file with every image: DSP 262139 bytes, MCU 96 KiB, panel 32 KiB.
    QByteArray file = "WDSP" + pattern(0x3FFFF - 4);
    file += pattern(1) + "WMCU" + pattern(4) + pattern(96 * 1024) + "WPAN" + pattern(32 * 1024);
    int family = FirmwareFile::FamilyW;
    FirmwareImages images;
    if (FirmwareFile::Parse(file, &family, &images) != FirmwareFile::Result::Ok)
        return 1;
    FirmwareFile::Commit(images);

    {
        SharedStateLock lock;
        g_ReopenPathList = QStringList { device.Path() };
    }
    g_UpDeviceIndex = 0;
    LinkSession session;
    QObject::connect(&session, &LinkSession::ReOpenUSB, [] {
        ReopenHidDevice();
        DataCommunication::NotifyLinkChanged();
    });
    bool done = false, failed = false;
    QObject::connect(&session, &LinkSession::closeUpDateHex, [&] { done = true; });
    QObject::connect(&session, &LinkSession::USB_Closed, [&] { failed = true; });

    // Phases by the command the answer was for.
    Phase panel, dsp, mcu;
    QElapsedTimer clock;
    clock.start();
    // Each phase starts when its first chunk goes out and ends with the
    // command after its last; a phase lasts seconds, a look takes microseconds.
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    int lastSeen = 0;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const int cmd = g_CurUpgradeCmd;
        if (cmd == lastSeen)
            return;
        const qint64 now = clock.nsecsElapsed();
        if (cmd == '2' && panel.startNs < 0) panel.startNs = now;
        if (cmd == '3' && panel.endNs < 0) panel.endNs = now;
        if (cmd == ';' && dsp.startNs < 0) dsp.startNs = now;
        if (cmd == '7' && dsp.endNs < 0) dsp.endNs = now;
        if (cmd == '8' && mcu.startNs < 0) mcu.startNs = now;
        if (cmd == '9' && mcu.endNs < 0) mcu.endNs = now;
        lastSeen = cmd;
    });
    probe.start(0);
    panel.bytes = images.panel.size() - 4;
    dsp.bytes = images.dsp.size();
    mcu.bytes = images.mcu.size() - 4;

    if (!session.StartUpgrade())
        return 1;
    QDeadlineTimer deadline(600000);
    while (!done && !failed && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    probe.stop();
    session.End();
    if (!done) {
        std::fprintf(stderr, "the update did not end\n");
        return 1;
    }
    const SimDeviceState s = device.State();
    if (s.dspImage != images.dsp || s.mcuImage != images.mcu || s.panelImage != images.panel) {
        std::fprintf(stderr, "the device holds other images\n");
        return 1;
    }
    char rest[160];
    std::snprintf(rest, sizeof rest, "floor %.1f KB/s (48 B a round trip), ceiling %.0f at 1 ms, target >= %.1f",
                  kFloorKBs, kCeilingKBs, kTargetKBs);
    auto rate = [](const Phase &p) { return p.bytes / ((p.endNs - p.startNs) / 1e9) / 1000.0; };
    figure("firmware panel", rate(panel), "KB/s", rest);
    figure("firmware DSP (44 B chunks)", rate(dsp), "KB/s", rest);
    figure("firmware MCU", rate(mcu), "KB/s", rest);
    figure("firmware whole update", clock.elapsed() / 1000.0, "s", "3 loader restarts of 0.6 s and 1 s burst included");
    return 0;
}
