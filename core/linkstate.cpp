/*
 * Defines the link state, with every atomic and UI-thread value starting at zero, meaning no link.
 */
#include "linkstate.h"

std::atomic<uint8_t> g_USBLinked { 0 };
std::atomic<uint8_t> g_HidOpen { 0 };
std::atomic<uint8_t> g_UpgradeMode { 0 };
std::atomic<uint8_t> g_UpgradeRunning { 0 };
std::atomic<uint8_t> g_CurUpgradeCmd { 0 };

int g_AutoLinked = 0;
uint8_t g_LampHold = 0;
int g_UpDeviceIndex = 0;
