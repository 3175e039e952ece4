/*
 * Plays the main window's part of a USB link against a simulated device so end-to-end tests can
 * count what the window would see. The constructor points the process-wide bus variable at a
 * temporary folder. StartDevice runs the device there and loads a state. Link opens the device
 * through AutoConnectUSB, creates the DataCommunication thread and wires its signals into the
 * public counters and lists. Unlink stops that thread, closes the HID handle and pumps deferred
 * deletes until the thread object is gone. The frame helpers name what the device received, and
 * the wait helpers poll it while short event loops deliver queued signals.
 */
#include "linkharness.h"

#include "datacommunication.h"
#include "deviceimage.h"
#include "hidtransport.h"
#include "protocol.h"
#include "sendqueue.h"
#include "simbus.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <cstring>

namespace {
// Lets queued signals arrive for about ms milliseconds without spinning.
void Spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
} // namespace

// Tests compare this string against DescribeFrame output, so any change to that format must be
// made here too.
const QString kMeterPoll = QStringLiteral("R 9:3.0@0");

QString DescribeFrame(const QByteArray &frame)
{
    // A frame under 16 bytes gives "?" before any of its bytes is read.
    if (frame.size() < 16)
        return QStringLiteral("?");
    // Reads a byte as unsigned, 0 to 255, so values above 127 never print as negative numbers.
    const auto b = [&](int i) { return int(uint8_t(frame.at(i))); };
    // Byte 4 is the frame type; any value other than FRAME_WRITE or FRAME_READ gives '?'.
    const QChar type = b(4) == FRAME_WRITE ? QLatin1Char('W') : b(4) == FRAME_READ ? QLatin1Char('R') : QLatin1Char('?');
    // Byte 7 is the group, byte 8 the id, byte 9 the data id and byte 6 the slot. For example, a
    // FRAME_READ frame with bytes 7, 8, 9 and 6 set to 9, 3, 0 and 0 gives "R 9:3.0@0", which is
    // kMeterPoll.
    return QStringLiteral("%1 %2:%3.%4@%5").arg(type).arg(b(7)).arg(b(8)).arg(b(9)).arg(b(6));
}

SimDeviceState DistinctDeviceState()
{
    SimDeviceState s;
    SimFactoryDefaults(&s);
    auto name = [](uint8_t *dst, const char *text) {
        // The name is zero-filled to NAME_SIZE and the text is copied without its terminator, so
        // the text must fit in NAME_SIZE bytes.
        std::memset(dst, 0, NAME_SIZE);
        std::memcpy(dst, text, std::strlen(text));
    };
    for (int ch = 0; ch < OUTPUT_COUNT; ++ch) {
        OutputData &o = s.current.output[ch];
        // Each value depends on the channel. Channel 2 gets gain 360, delay 20, band 2 gain 612
        // and hp_freq 42, and the mix slot (2+3) % MIX_COUNT is set to 52. Indexing bands by ch
        // requires at least OUTPUT_COUNT bands.
        o.gain = uint16_t(300 + 30 * ch);
        o.delay = uint16_t(10 * ch);
        o.bands[ch].gain = uint16_t(610 + ch);
        o.crossover.hp_freq = uint16_t(40 + ch);
        o.mix[(ch + 3) % MIX_COUNT] = uint8_t(50 + ch);
    }
    name(s.current.group_name, "Rock");
    for (int p = 0; p < MCU_PRESET_COUNT; ++p) {
        // Each preset starts as a copy of the current settings and then gets its own name and
        // gains. Preset p=0 is named "Preset1" and its channel 3 gain is 103; p=3 gives channel 0
        // a gain of 130.
        s.presets[p] = s.current;
        const QByteArray n = "Preset" + QByteArray::number(p + 1);
        name(s.presets[p].group_name, n.constData());
        for (int ch = 0; ch < OUTPUT_COUNT; ++ch)
            s.presets[p].output[ch].gain = uint16_t(100 + 10 * p + ch);
    }
    s.sys.source = 3;
    s.sys.master_volume[2] = 44;
    s.sys.noise_gate = 40;
    s.sys.speaker_type[0] = 1;
    s.sys.block7_b0_3[1] = 9;
    s.sys.cur_preset = 3;
    s.sys.preset_b1_7[0] = 5;
    s.sys.boot_source = 5;
    return s;
}

// The environment variable is set for the whole process, so a later harness redirects every later
// bus lookup to its own folder.
LinkHarness::LinkHarness(const SimDeviceConfig &config, QObject *parent)
    : QObject(parent), m_device(std::make_unique<SimDevice>(config))
{
    // Short bus paths: a socket address holds at most 107 bytes.
    qputenv(SimBus::kBusEnv, QFile::encodeName(m_busDir.path()));
}

LinkHarness::~LinkHarness()
{
    // Unlink runs before the device stops, so the link thread and the HID handle are gone while
    // the device still runs.
    Unlink();
    m_device->Stop();
}

bool LinkHarness::StartDevice(const SimDeviceState &state)
{
    QString error;
    // If Start fails, the state is never applied and false is returned.
    if (!m_device->Start(m_busDir.path(), &error)) {
        qWarning("simulated device: %s", qPrintable(error));
        return false;
    }
    m_device->SetState(state);
    return true;
}

bool LinkHarness::Link()
{
    // If no device is found, no thread is created and g_USBLinked is left untouched.
    if (!AutoConnectUSB())
        return false;
    g_USBLinked = 1;
    m_comm = new DataCommunication;
    DataCommunication *comm = m_comm;
    // The thread deletes itself once it finishes. m_comm is a QPointer, so it then becomes null,
    // which Unlink waits for and Linked() reports.
    connect(comm, &QThread::finished, comm, &QObject::deleteLater);
    connect(comm, &DataCommunication::USB_Closed, this, &LinkHarness::OnClosed);
    connect(comm, &DataCommunication::reDataOver, this, [this] { ++reDataOverCount; });
    connect(comm, &DataCommunication::reLampDataOver, this, [this] { ++lampCount; });
    connect(comm, &DataCommunication::readOutAllData, this, [this] { ++readOutAllCount; });
    connect(comm, &DataCommunication::updateEffName, this, [this] { ++effNameCount; });
    // Because the connection is queued, GetFrameCount is read when the harness thread handles the
    // signal, not when the signal is emitted.
    connect(comm, &DataCommunication::showProcessBar, this, [this, comm] {
        processBarRanges.append(comm->GetFrameCount());
    }, Qt::QueuedConnection);
    connect(comm, &DataCommunication::submitPersent, this, [this](int v) { progress.append(v); },
            Qt::QueuedConnection);
    connect(comm, &DataCommunication::sendDownPresetFile, this, [this](bool v) { presetFileSignals.append(v); },
            Qt::QueuedConnection);
    comm->StartReadVersion();
    // Started right before the thread runs, so closedAtMs is measured from the start of the link.
    sinceLink.start();
    comm->start(QThread::InheritPriority);
    return true;
}

void LinkHarness::Unlink()
{
    if (m_comm) {
        m_comm->StopComm();
        // The thread has ended; its finished() deletes it.
    }
    // This runs even when there is no thread, so a second Unlink still closes the device.
    CloseHidDevice();
    QDeadlineTimer deadline(5000);
    // deleteLater needs posted DeferredDelete events to be processed. The loop pumps them until
    // the QPointer clears or 5 s pass.
    while (m_comm && !deadline.hasExpired()) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Spin(2);
    }
}

void LinkHarness::OnClosed()
{
    ++closedCount;
    // Only the first close is timed; later closes only raise closedCount.
    if (closedAtMs < 0)
        closedAtMs = sinceLink.elapsed();
    Unlink();
}

bool LinkHarness::LinkAndRead(int timeoutMs)
{
    if (!Link())
        return false;
    QDeadlineTimer deadline(timeoutMs);
    // A close ends the wait early, so a failed link returns false without using up the whole
    // timeout.
    while (reDataOverCount == 0 && closedCount == 0 && !deadline.hasExpired())
        Spin(5);
    return reDataOverCount > 0;
}

QStringList LinkHarness::Frames() const
{
    QStringList out;
    for (const SimFrameRecord &r : m_device->ReceivedFrames())
        out.append(DescribeFrame(r.frame));
    return out;
}

QStringList LinkHarness::FramesWithoutPolls() const
{
    QStringList out = Frames();
    // removeAll drops every meter poll, wherever it appears in the list.
    out.removeAll(kMeterPoll);
    return out;
}

bool LinkHarness::WaitForNonPollFrames(int n, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (FramesWithoutPolls().size() < n) {
        if (deadline.hasExpired())
            return false;
        Spin(2);
    }
    return true;
}

bool LinkHarness::WaitForMoreFrames(int more, int timeoutMs)
{
    // The target counts from the frames already received at call time, and meter polls count
    // towards `more`.
    const int target = m_device->ReceivedFrames().size() + more;
    QDeadlineTimer deadline(timeoutMs);
    while (m_device->ReceivedFrames().size() < target) {
        if (deadline.hasExpired())
            return false;
        Spin(2);
    }
    return true;
}
