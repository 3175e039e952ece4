/*
 * Holds the outgoing frame queue that the UI thread and the link thread share, plus a counted
 * wake-up signal. QueueWriteFrame and QueueReadFrame set the frame header, build the frame and
 * append it with its progress value under one SharedStateLock. They then release that lock and
 * wake the link thread. The link thread reads the head with PeekHeadFrame and drops it with
 * PopFrame, and ClearSendQueue empties the three lists and resets the overflow flag. Waking uses
 * its own mutex and a counter that only grows, so a waiter that read LinkWakeCount() before
 * checking for work cannot miss a wake that comes before its wait.
 */
#include "sendqueue.h"

#include "dataframe.h"
#include "deviceimage.h"
#include "protocol.h"
#include "sharedstate.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

// Entries of the three lists pair up by index, but append adds only to the first two, and PopFrame
// removes from each non-empty list on its own.
QList<QByteArray> g_SendList;
QList<int> g_ProgressList;
QList<int> g_CmdList;

namespace {
// Standard primitives: thread sanitizers see them, which they do not for
// the uninstrumented toolkit's waits.
std::mutex s_wakeMutex;
std::condition_variable s_wake;
// Counts wakes instead of flagging them: a waiter compares it with the value it read, so any
// number of wakes after that read ends the wait, and nothing resets it.
quint64 s_wakeCount = 0;
bool s_overflowed = false;   // under the SharedStateLock

// Caller holds the SharedStateLock.
bool append(const QByteArray &frame, int progress)
{
    // At SEND_QUEUE_CAP (4096) entries the new frame is dropped rather than an old one, so the
    // head being sent is never touched.
    if (g_SendList.size() >= SEND_QUEUE_CAP) {
        // The flag stays set once it is set; only ClearSendQueue clears it.
        s_overflowed = true;
        return false;
    }
    g_SendList.append(frame);
    g_ProgressList.append(progress);
    return true;
}
} // namespace

bool QueueWriteFrame(int group, int chOrId, int dataId, int slot, bool whole, int progress)
{
    bool queued;
    {
        SharedStateLock lock;
        // BuildFrame takes no arguments and builds from the header just set, so the header, the
        // build and the append share one lock; another thread could otherwise set its header
        // between them.
        SetFrameHeader(FRAME_WRITE, uint8_t(slot), uint8_t(group), uint8_t(chOrId), uint8_t(dataId),
                       uint16_t(FramePayloadLength(uint8_t(group), uint8_t(chOrId), whole)));
        queued = append(BuildFrame(), progress);
    }
    // Wakes outside the queue lock, and also when the frame was refused, so the link thread looks
    // at the queue again in either case.
    WakeLinkThread();
    return queued;
}

bool QueueReadFrame(int group, int chOrId, int dataId, int slot, int progress)
{
    bool queued;
    {
        SharedStateLock lock;
        SetFrameHeader(FRAME_READ, uint8_t(slot), uint8_t(group), uint8_t(chOrId), uint8_t(dataId),
                       FRAME_READ_LENGTH);
        queued = append(BuildFrame(), progress);
    }
    WakeLinkThread();
    return queued;
}

bool SendQueueOverflowed()
{
    SharedStateLock lock;
    return s_overflowed;
}

void PopFrame()
{
    SharedStateLock lock;
    if (!g_SendList.isEmpty())
        g_SendList.removeFirst();
    if (!g_ProgressList.isEmpty())
        g_ProgressList.removeFirst();
    if (!g_CmdList.isEmpty())
        g_CmdList.removeFirst();
}

void ClearSendQueue()
{
    SharedStateLock lock;
    g_SendList.clear();
    g_ProgressList.clear();
    g_CmdList.clear();
    s_overflowed = false;
}

int SendQueueSize()
{
    SharedStateLock lock;
    return g_SendList.size();
}

bool PeekHeadFrame(QByteArray *frame, int *progress)
{
    SharedStateLock lock;
    if (g_SendList.isEmpty())
        return false;
    if (frame)
        *frame = g_SendList.first();
    if (progress)
        *progress = g_ProgressList.isEmpty() ? 0 : g_ProgressList.first();
    return true;
}

void WakeLinkThread()
{
    {
        std::lock_guard<std::mutex> locker(s_wakeMutex);
        ++s_wakeCount;
    }
    // Notified after the mutex is released; the count was already changed under it, and that count
    // is what the waiter's predicate reads.
    s_wake.notify_all();
}

quint64 LinkWakeCount()
{
    std::lock_guard<std::mutex> locker(s_wakeMutex);
    return s_wakeCount;
}

void WaitLinkWake(quint64 seen, int timeoutMs)
{
    std::unique_lock<std::mutex> locker(s_wakeMutex);
    // The predicate ignores spurious wakes and returns at once if a wake already came, e.g. seen 5
    // and count 6 means no wait; on timeout it returns anyway and the caller checks again.
    s_wake.wait_for(locker, std::chrono::milliseconds(timeoutMs), [seen] { return s_wakeCount != seen; });
}
