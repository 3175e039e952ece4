// vx9-simdevice: joins the simulated HID bus as one VX-9 (or several) and
// answers the program until it is stopped (Ctrl+C or SIGTERM). For tests in
// another process: SIGUSR1 writes the first device's state to --state-out
// and prints "state N"; SIGUSR2 takes the devices off the bus or puts them
// back and prints "left" or "joined"; SIGRTMIN makes them answer every frame
// from the next one on with an odd reply code and prints "odd". Frame log
// lines are "<name> <hex>".
// With --parent, it also stops when the process that started it ends, even
// by SIGKILL (a test suite stopped by its runner's time limit).

#include "simbus.h"
#include "simdevice.h"
#include "simhelpers.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSaveFile>
#include <QTextStream>

#include <csignal>
#include <memory>
#include <vector>

#include <sys/prctl.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
    // Block the stop signals before any device thread starts, then wait for them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    sigset_t waited = stopSignals;
    sigaddset(&waited, SIGUSR1);
    sigaddset(&waited, SIGUSR2);
    sigaddset(&waited, SIGRTMIN);
    pthread_sigmask(SIG_BLOCK, &waited, nullptr);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vx9-simdevice"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A simulated VX-9 on the simulated HID bus."));
    parser.addHelpOption();
    const QCommandLineOption bus(QStringLiteral("bus"), QStringLiteral("Bus folder (default: $%1, else $XDG_RUNTIME_DIR/vx9-simbus).")
                                                          .arg(QLatin1String(SimBus::kBusEnv)), QStringLiteral("dir"));
    const QCommandLineOption name(QStringLiteral("name"), QStringLiteral("Device name; with --count, the first of name0, name1, ..."), QStringLiteral("name"), QStringLiteral("sim"));
    const QCommandLineOption count(QStringLiteral("count"), QStringLiteral("Number of devices."), QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption vid(QStringLiteral("vid"), QStringLiteral("Vendor id, hex."), QStringLiteral("hex"), QStringLiteral("0483"));
    const QCommandLineOption pid(QStringLiteral("pid"), QStringLiteral("Product id, hex."), QStringLiteral("hex"), QStringLiteral("5750"));
    const QCommandLineOption rel(QStringLiteral("release"), QStringLiteral("Version number (bcdDevice), hex."), QStringLiteral("hex"), QStringLiteral("0200"));
    const QCommandLineOption ver(QStringLiteral("version-text"), QStringLiteral("Version text answered to the version read."), QStringLiteral("text"), QStringLiteral("MPTQ-DV1.00"));
    const QCommandLineOption lat(QStringLiteral("latency"), QStringLiteral("Delay per answer report, ms."), QStringLiteral("ms"), QStringLiteral("1"));
    const QCommandLineOption fault(QStringLiteral("fault"), QStringLiteral("none, no-answer, bad-xor, bad-tail, reject, late or odd-reply."), QStringLiteral("kind"), QStringLiteral("none"));
    const QCommandLineOption from(QStringLiteral("fault-from"), QStringLiteral("First frame (1-based) the fault hits."), QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption late(QStringLiteral("late-ms"), QStringLiteral("Extra delay of a late answer, ms."), QStringLiteral("ms"), QStringLiteral("6000"));
    const QCommandLineOption leave(QStringLiteral("leave-after"), QStringLiteral("Leave the bus after answering frame n."), QStringLiteral("n"), QStringLiteral("0"));
    const SimDeviceConfig defaults;
    const QCommandLineOption loaderLeave(QStringLiteral("loader-leave"), QStringLiteral("After answering the loader command: time until the device leaves the bus, ms."), QStringLiteral("ms"), QString::number(defaults.loaderLeaveMs));
    const QCommandLineOption loaderRestart(QStringLiteral("loader-restart"), QStringLiteral("Then time off the bus until the loader is back, ms."), QStringLiteral("ms"), QString::number(defaults.loaderRestartMs));
    const QCommandLineOption verbose(QStringLiteral("log"), QStringLiteral("Print every received frame."));
    const QCommandLineOption state(QStringLiteral("state"), QStringLiteral("Settings to start with: factory, distinct (differs from the program's defaults) or wide (distinct, with a machine preset value no screen sets)."), QStringLiteral("kind"), QStringLiteral("factory"));
    const QCommandLineOption stateOut(QStringLiteral("state-out"), QStringLiteral("File the first device's state is written to on SIGUSR1."), QStringLiteral("file"));
    const QCommandLineOption parent(QStringLiteral("parent"), QStringLiteral("Stop when this process, the one that started this program, ends."), QStringLiteral("pid"));
    parser.addOptions({ bus, name, count, vid, pid, rel, ver, lat, fault, from, late, leave, loaderLeave, loaderRestart,
                        verbose, state, stateOut, parent });
    parser.process(app);

    QTextStream err(stderr);
    SimDeviceConfig cfg;
    bool ok = true, okAll = true;
    cfg.vendorId = uint16_t(parser.value(vid).toUInt(&ok, 16)); okAll &= ok;
    cfg.productId = uint16_t(parser.value(pid).toUInt(&ok, 16)); okAll &= ok;
    cfg.release = uint16_t(parser.value(rel).toUInt(&ok, 16)); okAll &= ok;
    cfg.versionText = parser.value(ver).toLatin1();
    cfg.latencyMs = parser.value(lat).toInt(&ok); okAll &= ok;
    cfg.faultFromFrame = parser.value(from).toInt(&ok); okAll &= ok;
    cfg.lateMs = parser.value(late).toInt(&ok); okAll &= ok;
    cfg.leaveAfterFrames = parser.value(leave).toInt(&ok); okAll &= ok;
    cfg.loaderLeaveMs = parser.value(loaderLeave).toInt(&ok); okAll &= ok;
    cfg.loaderRestartMs = parser.value(loaderRestart).toInt(&ok); okAll &= ok;
    const int n = parser.value(count).toInt(&ok); okAll &= ok && n >= 1 && n <= 16;
    okAll &= SimFaultFromName(parser.value(fault), &cfg.fault);
    const QString startState = parser.value(state);
    okAll &= startState == QLatin1String("factory") || startState == QLatin1String("distinct")
        || startState == QLatin1String("wide");
    const pid_t parentPid = parser.isSet(parent) ? pid_t(parser.value(parent).toInt(&ok)) : 0;
    okAll &= !parser.isSet(parent) || (ok && parentPid > 1);
    if (!okAll) {
        err << "vx9-simdevice: bad option value (see --help)\n";
        return 2;
    }
    if (parentPid) {
        // The kernel sends SIGTERM, taken below like any stop, when the
        // thread that started this program ends. A parent already gone
        // before this call would send nothing: then this process is no
        // longer its child.
        if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parentPid) {
            err << "vx9-simdevice: process " << parentPid << " is not this program's parent (any more)\n";
            return 1;
        }
    }

    std::vector<std::unique_ptr<SimDevice>> devices;
    for (int i = 0; i < n; ++i) {
        SimDeviceConfig c = cfg;
        c.name = parser.value(name) + QString::number(i);
        auto dev = std::make_unique<SimDevice>(c);
        QString why;
        if (!dev->Start(parser.value(bus), &why)) {
            err << "vx9-simdevice: " << why << '\n';
            return 1;
        }
        if (startState == QLatin1String("distinct"))
            dev->SetState(DistinctDeviceState());
        else if (startState == QLatin1String("wide"))
            dev->SetState(WideDeviceState());
        err << "vx9-simdevice: " << dev->Path() << '\n';
        err.flush();
        devices.push_back(std::move(dev));
    }

    // The devices log every frame, and the meters are polled all the time:
    // take the log as it grows so a long run does not.
    const bool print = parser.isSet(verbose);
    const QString dumpFile = parser.value(stateOut);
    int dumps = 0;
    timespec tick { 0, 100 * 1000 * 1000 };
    QTextStream out(stdout);
    for (;;) {
        const int sig = sigtimedwait(&waited, nullptr, &tick);
        for (const auto &dev : devices) {
            const auto frames = dev->TakeReceivedFrames();
            if (!print)
                continue;
            for (const SimFrameRecord &f : frames)
                out << dev->Path().section(QLatin1Char('/'), -1) << (f.valid ? " " : " BAD ")
                    << f.frame.toHex(' ') << '\n';
        }
        if (sig == SIGUSR1 && !dumpFile.isEmpty()) {
            // Whole or not at all: the reader may look at any moment.
            QSaveFile file(dumpFile);
            if (file.open(QIODevice::WriteOnly) && file.write(SimStateToBytes(devices.front()->State())) >= 0
                && file.commit())
                out << "state " << ++dumps << '\n';
            else
                err << "vx9-simdevice: cannot write " << dumpFile << '\n';
        } else if (sig == SIGUSR2) {
            const bool leave = devices.front()->State().onBus;
            for (auto &dev : devices) {
                if (leave)
                    dev->LeaveBus();
                else
                    dev->JoinBus();
            }
            out << (leave ? "left" : "joined") << '\n';
        } else if (sig == SIGRTMIN) {
            for (auto &dev : devices)
                dev->SetFault(SimFault::OddReply, dev->FramesSeen() + 1);
            out << "odd\n";
        } else if (sig > 0 && sig != SIGUSR1) {
            break;
        }
        out.flush();
        err.flush();
    }
    for (auto &dev : devices)
        dev->Stop();
    return 0;
}
