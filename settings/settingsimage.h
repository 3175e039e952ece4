#pragma once

// The settings screens' way into the shared state: every read is a copy and
// every write one step, each under the SharedStateLock, because the
// communication thread rewrites the same data. Screen code in this folder
// names none of the shared records itself.

#include <QString>

#include <cstdint>

namespace SettingsImage {

// The source the device selects at power-up (system id 8, byte 1).
uint8_t BootSource();
// Returns false, changing nothing, when code is already stored.
bool SetBootSource(uint8_t code);

// The device's lock state (system id 5, byte 7); 0 = unlocked.
uint8_t LockState();
void ClearLockState();

// The version the device reported, while a device is linked; empty
// otherwise, so nothing of a device that has gone is shown.
QString DeviceVersion();

} // namespace SettingsImage
