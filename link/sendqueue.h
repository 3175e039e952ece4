#pragma once

// The send queue: three parallel lists whose entries belong together by
// position. Only the head entry is ever sent; it stays until its answer
// removes it. Every access holds the SharedStateLock (sharedstate.h).

#include <QByteArray>
#include <QList>
#include <QtGlobal>

extern QList<QByteArray> g_SendList;   // frames built by BuildFrame
extern QList<int> g_ProgressList;      // progress value of each frame; 0 = none
extern QList<int> g_CmdList;           // firmware command of each frame (firmware mode)

// Far above any real sequence (the longest queues 69 frames): a queue this
// long was grown by a device, and the link fails.
constexpr int SEND_QUEUE_CAP = 4096;

// Build a write (type 0xA1) or read (type 0xA2) frame and append it with its
// progress value, as one locked step. A full queue takes nothing more and
// marks itself overflowed (false).
bool QueueWriteFrame(int group, int chOrId, int dataId, int slot, bool whole, int progress);
bool QueueReadFrame(int group, int chOrId, int dataId, int slot, int progress);
// A frame was refused since the queue was last cleared.
bool SendQueueOverflowed();

// Remove the head entry of each list that is not empty.
void PopFrame();
void ClearSendQueue();
int SendQueueSize();

// Copies the head frame and its progress value; false when the queue is empty.
bool PeekHeadFrame(QByteArray *frame, int *progress = nullptr);

// Wake-up of a link thread that waits for work: every queued frame from the
// UI thread, and every link start or stop, calls WakeLinkThread (the link
// thread's own firmware commands need none). A waiter notes LinkWakeCount()
// before it checks its condition and then waits with that number, so a wake
// between the check and the wait is not lost.
void WakeLinkThread();
quint64 LinkWakeCount();
void WaitLinkWake(quint64 seen, int timeoutMs);
