/*
 * Plays the main window's part against a simulated device on a bus kept in a temporary folder. The
 * constructor points the bus environment variable at that folder and turns each session signal the
 * window would handle into a counter or list entry. Link() or LinkOnArrival() opens the device and
 * starts the session, and USB_Closed() records when the close came and then unlinks. The frame
 * queries read what the device logged. The destructor unlinks before it stops the device, so the
 * session thread is gone before its peer goes away.
 */
#include "linkharness.h"

#include "datacommunication.h"
#include "hidtransport.h"
#include "simbus.h"

#include <QtTest>

// The variable is set here, before StartDevice or Link can look for a bus.
LinkHarness::LinkHarness(const SimDeviceConfig &config, QObject *parent)
    : QObject(parent), m_device(std::make_unique<SimDevice>(config))
{
    // Short bus paths: a socket address holds at most 107 bytes.
    qputenv(SimBus::kBusEnv, QFile::encodeName(m_busDir.path()));
    // The window's receivers, as counters.
    LinkSession *s = &m_session;
    connect(s, &LinkSession::USB_Closed, this, &LinkHarness::OnClosed);
    connect(s, &LinkSession::reDataOver, this, [this] { ++reDataOverCount; });
    connect(s, &LinkSession::reLampDataOver, this, [this] { ++lampCount; });
    connect(s, &LinkSession::readOutAllData, this, [this] { ++readOutAllCount; });
    connect(s, &LinkSession::updateEffName, this, [this] { ++effNameCount; });
    // Records the frame count at the moment each progress bar is shown.
    connect(s, &LinkSession::showProcessBar, this, [this] { processBarRanges.append(m_session.FrameCount()); });
    connect(s, &LinkSession::submitPersent, this, [this](int v) { progress.append(v); });
    connect(s, &LinkSession::sendDownPresetFile, this, [this](bool v) { presetFileSignals.append(v); });
}

LinkHarness::~LinkHarness()
{
    Unlink();
    m_device->Stop();
}

bool LinkHarness::StartDevice(const SimDeviceState &state, const QString &busDir)
{
    QString error;
    // An empty busDir means the harness's own folder.
    if (!m_device->Start(busDir.isEmpty() ? m_busDir.path() : busDir, &error)) {
        qWarning("simulated device: %s", qPrintable(error));
        return false;
    }
    m_device->SetState(state);
    return true;
}

bool LinkHarness::Link()
{
    if (!LinkSession::OpenAny())
        return false;
    // Restarted on each link, so closedAtMs counts from the latest one.
    sinceLink.start();
    m_session.StartNormal();
    return true;
}

void LinkHarness::LinkOnArrival()
{
    RegisterHidNotify();
    connect(HidNotifier(), &HidDeviceNotifier::deviceChanged, this, [this](const QString &path, bool arrived) {
        // Acts only when the decision is OpenArrived and the open succeeds; any other change is
        // left alone. Because the connection is queued, this runs later from the event loop.
        if (DecideDeviceChange(CurrentDeviceChange(path, arrived)) != DeviceChangeAction::OpenArrived
            || !LinkSession::OpenArrived(path))
            return;
        sinceLink.start();
        m_session.StartNormal();
    }, Qt::QueuedConnection);
}

void LinkHarness::Unlink()
{
    m_session.End();
    // The thread has ended; its finished() deletes it.
    (void)QTest::qWaitFor([this] { return !m_session.Thread(); }, 5000);
}

void LinkHarness::OnClosed()
{
    ++closedCount;
    // Only the first close sets the time; later closes only raise the count.
    if (closedAtMs < 0)
        closedAtMs = sinceLink.elapsed();
    Unlink();
}

bool LinkHarness::LinkAndRead(int timeoutMs)
{
    if (!Link())
        return false;
    // Stops waiting at a close as well as at a finished read, so a close gives false at once
    // instead of after the full timeout.
    return QTest::qWaitFor([this] { return reDataOverCount > 0 || closedCount > 0; }, timeoutMs)
        && reDataOverCount > 0;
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
    out.removeAll(kMeterPoll);
    return out;
}

bool LinkHarness::WaitForNonPollFrames(int n, int timeoutMs)
{
    return QTest::qWaitFor([this, n] { return FramesWithoutPolls().size() >= n; }, timeoutMs);
}

bool LinkHarness::WaitForMoreAnswers(int more, int timeoutMs)
{
    // Each check reads the device's current FramesSeen.
    return AnswerWait::HandledMore([this] { return m_device->FramesSeen(); }, more, timeoutMs);
}
