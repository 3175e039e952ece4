/*
 * Polls every PollMs while a reset is pending, moving from Idle to Raised, Taken and Queued. In
 * Raised it only waits for the link to clear g_ReqFactoryReset. From then on each tick reads the
 * send queue under the shared lock. A queued system version read, or a lost link, ends the watch
 * quietly. A queue that has dropped the reset after holding it, or that holds any other frame,
 * counts as the device's answer: the version read is queued and acknowledged() is emitted.
 * GiveUpMs, counted from the moment the flag is taken, ends a wait that sees neither.
 */
#include "factoryresetwatch.h"

#include "deviceimage.h"
#include "linkstate.h"
#include "protocol.h"
#include "requestflags.h"
#include "sendqueue.h"
#include "sharedstate.h"

namespace {

struct QueueLook {
    bool empty = true;
    bool reset = false;        // W sys 96
    bool versionRead = false;  // R sys 4: a connect has started
};

QueueLook lookAtQueue()
{
    // Frame header: sync x3, start, type, address, slot, group, id, data id.
    constexpr int kType = 4, kGroup = 7, kId = 8;
    QueueLook look;
    SharedStateLock lock;
    look.empty = g_SendList.isEmpty();
    for (const QByteArray &frame : qAsConst(g_SendList)) {
        // Frames shorter than FRAME_OVERHEAD are skipped, so the fixed header offsets below never
        // read past the end.
        if (frame.size() < FRAME_OVERHEAD)
            continue;
        const auto at = [&](int i) { return uint8_t(frame.at(i)); };
        if (at(kGroup) != GROUP_SYS)
            continue;
        if (at(kType) == FRAME_WRITE && at(kId) == SYS_ID_FACTORY)
            look.reset = true;
        else if (at(kType) == FRAME_READ && at(kId) == SYS_ID_VERSION)
            look.versionRead = true;
    }
    return look;
}

} // namespace

FactoryResetWatch *FactoryResetWatch::instance()
{
    static FactoryResetWatch *const self = new FactoryResetWatch;
    return self;
}

FactoryResetWatch::FactoryResetWatch()
{
    m_timer.setInterval(PollMs);
    connect(&m_timer, &QTimer::timeout, this, &FactoryResetWatch::Check);
}

void FactoryResetWatch::Raise()
{
    g_ReqFactoryReset.store(1);
    m_stage = Stage::Raised;
    m_since.start();
    m_timer.start();
}

void FactoryResetWatch::Stop()
{
    m_stage = Stage::Idle;
    m_timer.stop();
}

void FactoryResetWatch::Check()
{
    if (!g_USBLinked) {
        Stop();
        return;
    }
    if (m_stage == Stage::Raised) {
        if (g_ReqFactoryReset.load() != 0) {
            // Not taken yet (a held bulk transfer may delay it); the lost
            // link above ends the wait if it never is.
            return;
        }
        m_stage = Stage::Taken;
        m_since.start();
    }
    const QueueLook look = lookAtQueue();
    if (look.versionRead) {
        Stop();
        return;
    }
    if (look.reset) {
        m_stage = Stage::Queued;
    } else if (m_stage == Stage::Queued || !look.empty) {
        Stop();
        QueueReadFrame(GROUP_SYS, SYS_ID_VERSION, 0, 0, 0);
        emit acknowledged();
        return;
    }
    if (m_since.elapsed() > GiveUpMs)
        Stop();
}
