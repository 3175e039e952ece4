// bench_window: the real main window (offscreen) against the simulated
// device at 1 ms per report. One line per figure on stdout: name, value,
// unit, and the floor or target beside it.
//
// Phases:
//  - processor use of the whole program, linked and idle and then unlinked,
//    with the device program in its own process, so only the tool counts;
//  - against an in-process device (its received-frame log shows when a
//    frame arrived): 20 connects from the device's socket appearing on the
//    bus to every panel filled, the meter poll rate while idle, and a drag
//    of the master-volume slider to the device's frame, quiet and with four
//    other cores kept busy; then ten complete-file loads through the menu,
//    each beside one judged against the image without reading the machine
//    presets (as the entry did before it read them); VX9_BENCH_SKIP_LOADS=1
//    leaves them out.

#define QTEST_QPA_MOUSE_HANDLING   // mouse events through the window, as a user's are

#include "datacommunication.h"
#include "deviceimage.h"
#include "filechooser.h"
#include "globals.h"
#include "imageedit.h"
#include "linksession.h"
#include "loaddisplaydlg.h"
#include "maingain_dlg.h"
#include "msgpresenter.h"
#include "mypushbutton.h"
#include "nvq370.h"
#include "pixmapslider.h"
#include "presetfilebtn.h"
#include "requestflags.h"
#include "resources.h"
#include "sendqueue.h"
#include "simbus.h"
#include "simdevice.h"
#include "simhelpers.h"
#include "theme.h"
#include "ui_nvq370.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "benchfigures.h"

namespace {

using bench::CpuPercentOver;
using bench::Figure;
using bench::Percentile;
using bench::Spin;

constexpr int kReportMs = 1;
constexpr int kPauseMs = DataCommunication::CyclePauseMs;
constexpr int kConnects = 20;
constexpr int kLoads = 10;
constexpr int kEdits = 500;
constexpr int kBusyCores = 4;
constexpr int kFrameHeader = 14;   // sync bytes to the length field

using Clock = std::chrono::steady_clock;

// Checks every 10 ms: times are taken where things happen, and the UI
// thread is left asleep in between, as in the program.
template <class Pred>
bool SpinUntil(int ms, Pred done)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        Spin(10);
    }
    return true;
}

// The window as main builds it, without the auto-connect: the device's
// arrival links it. Counts the refreshes that follow a read-all, and notes
// when the last one happened; connected after the window's own slot, so a
// count means the panels are filled. The time is taken here, as the
// refresh runs inside the overlay's modal loop, which the benchmark's own
// waiting only leaves when the overlay closes.
struct Window {
    NVQ370 window;
    int filled = 0;
    Clock::time_point filledAt;

    Window()
    {
        qApp->installEventFilter(&window);
        window.show();
        QApplication::setActiveWindow(&window);
        QObject::connect(window.Link(), &LinkSession::reDataOver, &window, [this] {
            filledAt = Clock::now();
            ++filled;
        });
    }
    bool Linked() const { return g_USBLinked && window.Link()->ThreadRunning(); }
    bool Unlinked() const { return !g_USBLinked && !window.Link()->ThreadRunning(); }
};

// ---------------------------------------------------------------------------
// Processor use, device in its own process

int RunCpuPhase(const QString &bus)
{
    Window w;
    QProcess device;
    device.setProgram(QStringLiteral(VX9_SIMDEVICE_PROGRAM));
    device.setArguments({ QStringLiteral("--bus"), bus, QStringLiteral("--name"), QStringLiteral("bench"),
                          QStringLiteral("--latency"), QString::number(kReportMs), QStringLiteral("--state"),
                          QStringLiteral("distinct"), QStringLiteral("--parent"),
                          QString::number(QCoreApplication::applicationPid()) });
    device.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    device.start();
    if (!device.waitForStarted(5000) || !SpinUntil(10000, [&] { return w.filled > 0; })) {
        std::fprintf(stderr, "bench_window: the device program did not link\n");
        return 1;
    }
    // Past the overlay's fade and the read-all's last frames.
    Spin(1000);
    const double linked = CpuPercentOver(5000);
    Figure("cpu_linked_idle_pct", linked, "%", QStringLiteral("target < 2 (of one core)"));

    w.window.Form()->QBtn_LinkUSB->click();
    if (!SpinUntil(5000, [&] { return w.Unlinked(); })) {
        std::fprintf(stderr, "bench_window: the link button did not unlink\n");
        return 1;
    }
    Spin(500);
    const double unlinked = CpuPercentOver(5000);
    Figure("cpu_unlinked_pct", unlinked, "%", QStringLiteral("target near 0"));

    device.terminate();
    device.waitForFinished(3000);
    SpinUntil(2000, [&] { return w.Unlinked(); });
    return 0;
}

// ---------------------------------------------------------------------------
// In-process device: connects, poll rate, slider drags

// Takes the device's received frames in a thread of its own and times the
// arrival of the master-volume write an edit is waiting for.
class FrameWatch
{
public:
    explicit FrameWatch(SimDevice &dev) : m_dev(dev), m_thread([this] { Run(); }) {}
    ~FrameWatch()
    {
        m_stop = true;
        m_thread.join();
    }

    // The UI thread is about to make the edit: from now on the write of
    // block 2 with value at payload byte is what it waits for; its arrival
    // ends loop (until Forget).
    void Expect(int byte, int value, QEventLoop *loop)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_byte = byte;
        m_value = value;
        m_arrivedMs = -1;
        m_loop = loop;
        m_t0 = Clock::now();
    }
    void Forget()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_loop = nullptr;
    }
    // Milliseconds from Expect to the frame, or -1 while it has not come.
    double ArrivedMs()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_arrivedMs;
    }
    // Frames the device received since the last call.
    int TakeCount() { return m_count.exchange(0); }

private:
    void Run()
    {
        // This thread is the only one that takes the log, so the frames it
        // has taken are all the device received.
        int seen = m_dev.TakeReceivedFrames().size();
        while (!m_stop) {
            if (!m_dev.WaitForFrames(seen + 1, 20))
                continue;
            const Clock::time_point now = Clock::now();
            const QVector<SimFrameRecord> frames = m_dev.TakeReceivedFrames();
            seen += frames.size();
            m_count += frames.size();
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_byte < 0 || m_arrivedMs >= 0)
                continue;
            for (const SimFrameRecord &f : frames) {
                if (DescribeFrame(f.frame) == QLatin1String("W 9:2.0@0") && f.frame.size() > kFrameHeader + m_byte
                    && uint8_t(f.frame.at(kFrameHeader + m_byte)) == m_value) {
                    m_arrivedMs = std::chrono::duration<double, std::milli>(now - m_t0).count();
                    if (m_loop)
                        QMetaObject::invokeMethod(m_loop, &QEventLoop::quit, Qt::QueuedConnection);
                    break;
                }
            }
        }
    }

    SimDevice &m_dev;
    std::mutex m_mutex;
    int m_byte = -1;
    int m_value = 0;
    double m_arrivedMs = -1;
    QEventLoop *m_loop = nullptr;
    Clock::time_point m_t0;
    std::atomic<int> m_count { 0 };
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

// Threads spinning on other cores for as long as the object lives.
class BusyCores
{
public:
    explicit BusyCores(int n)
    {
        for (int i = 0; i < n; ++i)
            m_threads.emplace_back([this] {
                volatile quint64 x = 0;
                while (!m_stop.load(std::memory_order_relaxed))
                    x = x + 1;
            });
    }
    ~BusyCores()
    {
        m_stop = true;
        for (std::thread &t : m_threads)
            t.join();
    }

private:
    std::atomic<bool> m_stop { false };
    std::vector<std::thread> m_threads;
};

// Drags the master-volume slider in steps of one value, each step timed
// to the device's frame; edits come at no fixed phase of the poll cycle.
bool DragLatencies(Window &w, FrameWatch &watch, std::vector<double> *out)
{
    auto *slider = w.window.MainGainPanel()->findChild<PixmapSlider *>(QStringLiteral("QSlider_Gain"));
    if (!slider)
        return false;
    slider->repaint();
    const int y = slider->height() / 2;
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, QPoint(slider->handleRect().center().x(), y));
    int direction = 1;
    for (int i = 0; i < kEdits; ++i) {
        int target = slider->value() + direction;
        if (target > 60 || target < 10) {
            direction = -direction;
            target = slider->value() + direction;
        }
        const int byte = ImageEdit::MasterVolumeByte(ImageEdit::Source());
        if (byte < 0)
            return false;
        // The UI thread sleeps in its event loop until the frame is there,
        // as it does between a user's events: no polling keeps it awake.
        QEventLoop wait;
        QTimer::singleShot(2000, &wait, &QEventLoop::quit);
        watch.Expect(byte, target, &wait);
        QTest::mouseMove(slider, QPoint(slider->handleCentre(target), y));
        if (slider->value() != target || ImageEdit::MasterVolume() != target) {
            watch.Forget();
            std::fprintf(stderr, "bench_window: the drag did not reach %d (at %d)\n", target, slider->value());
            return false;
        }
        if (watch.ArrivedMs() < 0)
            wait.exec();
        watch.Forget();
        if (watch.ArrivedMs() < 0) {
            std::fprintf(stderr, "bench_window: the edit to %d did not reach the device\n", target);
            return false;
        }
        out->push_back(watch.ArrivedMs());
        Spin(2 + (i * 7919) % 10);
    }
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(slider->handleCentre(slider->value()), y));
    return true;
}

// ---------------------------------------------------------------------------
// Complete-file loads

// Milliseconds from start() to the device's receiving the closing bracket of
// a complete download (its third block-5 write: the opening bracket and the
// file's block come before it), taken in a thread of its own: the UI
// thread is in the overlay's modal loop meanwhile. -1 when it did not come.
double LoadAllMs(Window &w, SimDevice &dev, const std::function<void()> &start)
{
    dev.TakeReceivedFrames();
    std::atomic<bool> done { false };
    Clock::time_point t1;
    std::thread watch([&] {
        int blockFive = 0;
        while (!done) {
            for (const SimFrameRecord &f : dev.TakeReceivedFrames()) {
                if (DescribeFrame(f.frame) == QLatin1String("W 9:5.0@0") && ++blockFive == 3) {
                    t1 = Clock::now();
                    done = true;
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    const Clock::time_point t0 = Clock::now();
    start();
    const bool arrived = SpinUntil(20000, [&] { return done.load(); });
    done = true;
    watch.join();
    // The link idle again before the next load.
    SpinUntil(5000, [&] { return !w.window.LoadDisplay()->isVisible() && !g_ReqSendEffName; });
    Spin(200);
    return arrived ? std::chrono::duration<double, std::milli>(t1 - t0).count() : -1;
}

// A complete file of the device, loaded back through the menu entry (the
// six machine presets read, then judged and sent) and, for comparison, as
// the entry did before it read them: judged against the image and sent.
bool LoadAllTimes(Window &w, SimDevice &dev)
{
    PresetFileBtn *menu = w.window.Form()->QB_File_Menu;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.tqda"));
    const ScopedFileChooser chooser([&](const FileChoice &) { return path; });
    menu->Menu()->actions().value(3)->trigger();
    if (!SpinUntil(10000, [&] { return QFile::exists(path) && !w.window.LoadDisplay()->isVisible(); })) {
        std::fprintf(stderr, "bench_window: the complete save did not write its file\n");
        return false;
    }
    Spin(200);
    std::vector<double> withRead, judgedOnly;
    for (int i = 0; i < kLoads; ++i) {
        const double a = LoadAllMs(w, dev, [&] { menu->Menu()->actions().value(2)->trigger(); });
        const double b = LoadAllMs(w, dev, [&] {
            if (!menu->FileInfo().LoadPresetFile(path, false))
                return;
            emit menu->holdLampSync();
            g_ReqDownCompleteFile.store(1);
            g_ReqBulk.store(1);
            menu->SetEffNameFromFile(path, true);
            emit menu->updateAllPanels(false);
        });
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "bench_window: load %d did not reach the device\n", i + 1);
            return false;
        }
        withRead.push_back(a);
        judgedOnly.push_back(b);
    }
    // What the read adds at least: 48 reads, each after the pause, each
    // answered by a whole record in five reports.
    const double readFloor = 48 * (kPauseMs + 5 * kReportMs);
    Figure("load_all_ms_median", Percentile(withRead, 50), "ms",
           QStringLiteral("reads the machine presets first (floor of the reads ~%1)").arg(readFloor, 0, 'f', 0));
    Figure("load_all_unread_ms_median", Percentile(judgedOnly, 50), "ms", QStringLiteral("judged against the image only"));
    return true;
}

int RunDragPhase(Window &w, SimDevice &dev);

int RunInProcessPhase(const QString &bus)
{
    InitDefaultData();
    ClearRequestFlags();
    ClearSendQueue();
    Window w;
    SimDeviceConfig config;
    config.name = QStringLiteral("benchwin");
    config.latencyMs = kReportMs;
    SimDevice dev(config);
    QString error;
    if (!dev.Start(bus, &error)) {
        std::fprintf(stderr, "bench_window: in-process device: %s\n", qPrintable(error));
        return 1;
    }
    dev.SetState(DistinctDeviceState());
    if (!SpinUntil(10000, [&] { return w.filled > 0; })) {
        std::fprintf(stderr, "bench_window: the in-process device did not link\n");
        return 1;
    }

    // Connects: off the bus, wait until the window has unlinked, then the
    // socket appears and the arrival links.
    std::vector<double> connects;
    for (int i = 0; i < kConnects; ++i) {
        dev.LeaveBus();
        if (!SpinUntil(8000, [&] { return w.Unlinked(); })) {
            std::fprintf(stderr, "bench_window: leaving the bus did not unlink\n");
            return 1;
        }
        Spin(100);
        const int before = w.filled;
        const Clock::time_point t0 = Clock::now();
        dev.JoinBus();
        if (!SpinUntil(10000, [&] { return w.filled > before; })) {
            std::fprintf(stderr, "bench_window: connect %d did not fill the panels\n", i + 1);
            return 1;
        }
        connects.push_back(std::chrono::duration<double>(w.filledAt - t0).count());
    }
    // The version read and the 21 reads, each with the 5 ms pause and a
    // one-report answer, plus four more reports for each whole output record.
    const double floorS = (22 * (kPauseMs + kReportMs) + 8 * 4 * kReportMs) / 1000.0;
    Figure("connect_to_panels_s_median", Percentile(connects, 50), "s", QStringLiteral("floor %1").arg(floorS, 0, 'f', 3));
    Figure("connect_to_panels_s_p99", Percentile(connects, 99), "s", QStringLiteral("floor %1").arg(floorS, 0, 'f', 3));

    if (const int rc = RunDragPhase(w, dev))
        return rc;
    // Last: the drags' frame watch takes the device's log on the assumption
    // that nothing took it before.
    if (!qEnvironmentVariableIsSet("VX9_BENCH_SKIP_LOADS") && !LoadAllTimes(w, dev))
        return 1;
    return 0;
}

// The meter poll rate and the drags.
int RunDragPhase(Window &w, SimDevice &dev)
{
    FrameWatch watch(dev);
    Spin(1000);
    watch.TakeCount();
    QElapsedTimer idle;
    idle.start();
    Spin(2000);
    const double polls = watch.TakeCount() / (idle.nsecsElapsed() / 1e9);
    // A poll: the read with its one-report answer, then the 5 ms pause.
    Figure("meter_polls_per_s", polls, "1/s",
           QStringLiteral("ceiling %1 (a poll after every pause)").arg(1000.0 / (kPauseMs + kReportMs), 0, 'f', 1));

    std::vector<double> quiet;
    if (!DragLatencies(w, watch, &quiet))
        return 1;
    // At worst an edit waits for the poll in flight and the pause, then its
    // one report goes out.
    const double worstMs = kPauseMs + 2 * kReportMs;
    Figure("drag_to_device_ms_p50", Percentile(quiet, 50), "ms", QStringLiteral("floor ~%1").arg((kPauseMs + kReportMs) / 2.0 + kReportMs, 0, 'f', 1));
    Figure("drag_to_device_ms_p99", Percentile(quiet, 99), "ms", QStringLiteral("floor ~%1 target < 12").arg(worstMs, 0, 'f', 1));

    std::vector<double> busy;
    {
        const BusyCores load(kBusyCores);
        if (!DragLatencies(w, watch, &busy))
            return 1;
    }
    Figure("drag_busy_to_device_ms_p50", Percentile(busy, 50), "ms", QStringLiteral("%1 cores busy").arg(kBusyCores));
    Figure("drag_busy_to_device_ms_p99", Percentile(busy, 99), "ms",
           QStringLiteral("floor ~%1 target < 15, %2 cores busy").arg(worstMs, 0, 'f', 1).arg(kBusyCores));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Keep the user's settings and device bus out of it; no display needed.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    QTemporaryDir bus;
    qputenv(SimBus::kBusEnv, QFile::encodeName(bus.path()));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    InitDefaultData();
    QApplication app(argc, argv);
    InitVx9Resources();
    LoadTheme(g_ThemeIndex);
    g_Language = 2;
    // Every message (the unlink's among them) is answered at once.
    const ScopedMsgPresenter answer([](QDialog &) { return int(QDialog::Accepted); });

    // VX9_BENCH_SKIP_CPU=1 leaves out the processor phase (for profiling the rest).
    if (!qEnvironmentVariableIsSet("VX9_BENCH_SKIP_CPU"))
        if (const int rc = RunCpuPhase(bus.path()))
            return rc;
    return RunInProcessPhase(bus.path());
}
