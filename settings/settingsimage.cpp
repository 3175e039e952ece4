/*
 * Each function takes the shared-state lock for one read or one write. SetBootSource returns true
 * only when the stored code actually changed, and DeviceVersion checks the link before it takes
 * the lock.
 */
#include "settingsimage.h"

#include "deviceimage.h"
#include "globals.h"
#include "linkstate.h"
#include "sharedstate.h"

namespace SettingsImage {

uint8_t BootSource()
{
    SharedStateLock lock;
    return g_SysData.boot_source;
}

bool SetBootSource(uint8_t code)
{
    SharedStateLock lock;
    if (g_SysData.boot_source == code)
        return false;
    g_SysData.boot_source = code;
    return true;
}

uint8_t LockState()
{
    SharedStateLock lock;
    return g_SysData.lock_state;
}

void ClearLockState()
{
    SharedStateLock lock;
    g_SysData.lock_state = 0;
}

QString DeviceVersion()
{
    if (!g_USBLinked)
        return QString();
    SharedStateLock lock;
    return g_DevVersion;
}

} // namespace SettingsImage
