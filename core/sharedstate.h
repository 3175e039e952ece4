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
//   - the timings (timings.h), read through CurrentTimings().
//
// Every read or write of a shared item happens while a SharedStateLock is
// alive. The lock is recursive, so a helper that takes it may be called from
// code that already holds it. Keep each hold short and never hold it across
// device I/O, a sleep, a wait or a blocking-queued signal: the other thread
// must always be able to get in within microseconds.
//
// Items that only the UI thread touches (the EQ copies, selection, link
// groups, unit, lock) need no lock.

#include <mutex>

// A standard mutex rather than Qt's, so ThreadSanitizer sees every hand-over.
std::recursive_mutex &SharedStateMutex();

class SharedStateLock
{
public:
    SharedStateLock() : m_locker(SharedStateMutex()) {}
    SharedStateLock(const SharedStateLock &) = delete;
    SharedStateLock &operator=(const SharedStateLock &) = delete;

private:
    std::lock_guard<std::recursive_mutex> m_locker;
};
