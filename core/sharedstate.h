#pragma once

// The one rule for state shared by the UI thread and the communication thread.
//
// Shared items:
//   - the device image: g_CurGroup, g_DevGroup, g_MCUPreset, g_SysData,
//     g_SysSent, g_LampData (deviceimage.h);
//   - the request flags (requestflags.h): atomics, raised with store and
//     taken with exchange; no lock needed for a flag on its own;
//   - the send queue: g_SendList, g_ProgressList, g_CmdList (link/);
//   - the frame header template g_FrameHeader and every frame build;
//   - g_DevVersion, the device-path values and the firmware images.
//
// Every read or write of a shared item happens while a SharedStateLock is
// alive. The lock is recursive, so a helper that takes it may be called from
// code that already holds it. Keep each hold short and never hold it across
// device I/O, a sleep, a wait or a blocking-queued signal: the other thread
// must always be able to get in within microseconds.
//
// Items that only the UI thread touches (the EQ copies, selection, link
// groups, unit, lock) need no lock.

#include <QMutexLocker>
#include <QRecursiveMutex>

QRecursiveMutex *SharedStateMutex();

// Qt's mutex waits on a futex that ThreadSanitizer cannot see; in a TSan
// build the lock tells it about the ordering it gives.
#if defined(__SANITIZE_THREAD__)
#define VX9_TSAN_LOCK_ANNOTATIONS 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VX9_TSAN_LOCK_ANNOTATIONS 1
#endif
#endif
#ifdef VX9_TSAN_LOCK_ANNOTATIONS
extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
#endif

class SharedStateLock
{
public:
#ifdef VX9_TSAN_LOCK_ANNOTATIONS
    SharedStateLock() : m_locker(SharedStateMutex()) { __tsan_acquire(SharedStateMutex()); }
    ~SharedStateLock() { __tsan_release(SharedStateMutex()); }
#else
    SharedStateLock() : m_locker(SharedStateMutex()) {}
#endif
    SharedStateLock(const SharedStateLock &) = delete;
    SharedStateLock &operator=(const SharedStateLock &) = delete;

private:
    QMutexLocker m_locker;
};
