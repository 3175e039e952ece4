#pragma once

// After a factory reset the device holds its defaults while the working
// image and the last-sent copies still hold the old settings: later edits
// would go out as differences against values the device no longer has.
// FactoryResetWatch raises the reset request and, once the device has
// acknowledged it, queues the version read, whose answer starts the
// connect's read-all: the loading overlay and the refresh of every panel
// follow through the link's usual signals (showProcessBar, reDataOver).
//
// How the answer is seen, without a signal of its own from the link: the
// change scanner runs only while the send queue is empty and no request of
// its last scan is still on its way, so once the flag has been taken, the
// reset write is the only frame the queue can hold until the device has
// answered it. The first queue that holds another frame, or that no longer
// holds the reset after having held it, means the answer has arrived. A
// version read in the queue means a new link started (which reads
// everything anyway); a lost link ends the watch without a report.
//
// The version read goes in behind the frame the link may be sending at that
// moment, never in its place: clearing the queue (StartReadVersion) while an
// answer is awaited would let that answer remove the version read.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class FactoryResetWatch : public QObject
{
    Q_OBJECT
public:
    static FactoryResetWatch *instance();

    // Raises g_ReqFactoryReset and watches for the device's answer. The
    // caller has checked that a device is linked.
    void Raise();
    bool isWatching() const { return m_stage != Stage::Idle; }

    static constexpr int PollMs = 10;
    // Well beyond the link's own 5 s answer limit.
    static constexpr int GiveUpMs = 15000;

signals:
    // The device acknowledged the reset and the version read is queued.
    void acknowledged();

private:
    FactoryResetWatch();
    void Check();
    void Stop();

    enum class Stage { Idle, Raised, Taken, Queued };
    Stage m_stage = Stage::Idle;
    QTimer m_timer;
    QElapsedTimer m_since;
};
