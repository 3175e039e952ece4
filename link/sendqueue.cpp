#include "sendqueue.h"

#include "bufdataproce.h"
#include "protocol.h"
#include "sharedstate.h"

#include <QMutex>
#include <QWaitCondition>

QList<QByteArray> g_SendList;
QList<int> g_ProgressList;
QList<int> g_CmdList;

namespace {
QMutex s_wakeMutex;
QWaitCondition s_wake;
quint64 s_wakeCount = 0;

void setHeader(uint8_t type, int group, int chOrId, int dataId, int slot, int length)
{
    g_FrameHeader[4] = type;
    g_FrameHeader[5] = g_DevAddr;
    g_FrameHeader[6] = uint8_t(slot);
    g_FrameHeader[7] = uint8_t(group);
    g_FrameHeader[8] = uint8_t(chOrId);
    g_FrameHeader[9] = uint8_t(dataId);
    g_FrameHeader[10] = 0;
    g_FrameHeader[11] = 0;
    g_FrameHeader[12] = uint8_t(length & 0xFF);
    g_FrameHeader[13] = uint8_t((length >> 8) & 0xFF);
}

void append(const QByteArray &frame, int progress)
{
    g_SendList.append(frame);
    g_ProgressList.append(progress);
}
} // namespace

int WritePayloadLength(int group, int chOrId, bool whole)
{
    switch (group) {
    case GROUP_MUSIC: return whole ? int(sizeof(MusicData)) : ITEM_SIZE;
    case GROUP_OUTPUT: return whole ? int(sizeof(OutputData)) : ITEM_SIZE;
    case GROUP_SYS: return chOrId == SYS_ID_NAME ? NAME_SIZE : ITEM_SIZE;
    case 10: return 16;
    default: return ITEM_SIZE;
    }
}

void QueueWriteFrame(int group, int chOrId, int dataId, int slot, bool whole, int progress)
{
    {
        SharedStateLock lock;
        setHeader(FRAME_WRITE, group, chOrId, dataId, slot, WritePayloadLength(group, chOrId, whole));
        append(BuildFrame(), progress);
    }
    WakeLinkThread();
}

void QueueReadFrame(int group, int chOrId, int dataId, int slot, int progress)
{
    {
        SharedStateLock lock;
        setHeader(FRAME_READ, group, chOrId, dataId, slot, ITEM_SIZE);
        append(BuildFrame(), progress);
    }
    WakeLinkThread();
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
    QMutexLocker locker(&s_wakeMutex);
    ++s_wakeCount;
    s_wake.wakeAll();
}

quint64 LinkWakeCount()
{
    QMutexLocker locker(&s_wakeMutex);
    return s_wakeCount;
}

void WaitLinkWake(quint64 seen, int timeoutMs)
{
    QMutexLocker locker(&s_wakeMutex);
    if (s_wakeCount != seen)
        return;
    s_wake.wait(&s_wakeMutex, timeoutMs);
}
