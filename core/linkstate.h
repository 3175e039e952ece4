#pragma once

// The state of the link to the device, in one place with its rule.
//
// Written by the UI thread (link start, unlink, device arrival and removal,
// the firmware dialog) and read by the communication thread in every cycle:
//   - g_USBLinked, g_HidOpen, g_UpgradeMode, g_UpgradeRunning: atomics.
//     A plain load or store is enough; nothing reads two of them as one
//     decision across threads. After changing g_USBLinked or g_HidOpen call
//     DataCommunication::NotifyLinkChanged() so a waiting thread looks again.
//   - g_CurUpgradeCmd: written by the communication thread as it sends each
//     firmware frame, read by the UI thread when the device leaves: atomic.
// UI thread only (no guard): g_AutoLinked, g_LampHold, g_UpDeviceIndex.
// g_DevicePath and the path lists are guarded by the SharedStateLock
// (sharedstate.h) because the transport reads them while opening.

#include <atomic>
#include <cstdint>

extern std::atomic<uint8_t> g_USBLinked;      // a link exists (normal or firmware)
extern std::atomic<uint8_t> g_HidOpen;        // the device handle is open
extern std::atomic<uint8_t> g_UpgradeMode;    // the current link is the firmware link
extern std::atomic<uint8_t> g_UpgradeRunning; // an update runs; arrivals are ignored
// Command code of the firmware frame sent last; 0xFF during the connect burst.
extern std::atomic<uint8_t> g_CurUpgradeCmd;

extern int g_AutoLinked;      // set by the normal link start; nothing reads it
extern uint8_t g_LampHold;    // meter answers leave the image alone while set
extern int g_UpDeviceIndex;   // device chosen in the firmware dialog
