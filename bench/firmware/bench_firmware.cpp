// bench_firmware: firmware throughput against the in-process simulated
// device at its default 1 ms per report, beside the protocol's floor.
// One line per figure on stdout (name, value, unit, floor and target);
// the transport's debug lines go to stderr.
//
// Each image kind is timed from its first chunk to the command after its
// last, as the device received them, so the loader restarts and the erase
// are left out. A phase the device's log does not show is named as such in
// place of a figure.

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
    const char *name;
    char chunk;   // the command of its chunks; the first other command ends it
    int bytes;
    qint64 startMs = -1, endMs = -1;
};

// The figure, or why there is none.
void phaseFigure(const Phase &p, const char *rest)
{
    if (p.startMs < 0 || p.endMs < 0 || p.endMs <= p.startMs) {
        std::printf("%-26s %10s %-6s %s\n", p.name, "not seen", "",
                    p.startMs < 0 ? "no first chunk in the device's log"
                    : p.endMs < 0 ? "no command after the last chunk in the device's log"
                                  : "took no measurable time");
        std::fflush(stdout);
        return;
    }
    figure(p.name, p.bytes / ((p.endMs - p.startMs) / 1e3) / 1000.0, "KB/s", rest);
}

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

    Phase phases[] = {
        { "firmware panel", '2', int(images.panel.size()) - 4 },
        { "firmware DSP (44 B chunks)", ';', int(images.dsp.size()) },
        { "firmware MCU", '8', int(images.mcu.size()) - 4 },
    };
    QElapsedTimer clock;
    clock.start();
    device.ClearLog();

    if (!session.StartUpgrade())
        return 1;
    QDeadlineTimer deadline(600000);
    while (!done && !failed && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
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
    // Each frame as the device received it: the command is frame byte 8.
    for (const SimFrameRecord &r : device.ReceivedFrames()) {
        if (!r.valid || r.frame.size() <= 8)
            continue;
        const char cmd = r.frame.at(8);
        for (Phase &p : phases) {
            if (cmd == p.chunk && p.startMs < 0)
                p.startMs = r.atMs;
            else if (cmd != p.chunk && p.startMs >= 0 && p.endMs < 0)
                p.endMs = r.atMs;
        }
    }
    for (const Phase &p : phases)
        phaseFigure(p, rest);
    figure("firmware whole update", clock.elapsed() / 1000.0, "s", "3 loader restarts of 0.6 s and 1 s burst included");
    return 0;
}
