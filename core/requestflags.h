#pragma once

// Flags that dialogs raise for whole operations and the change scanner polls.
// Each is an atomic so a raise is never lost against a clear: raise with
// store(1) (or the slot number), take with exchange(0). A flag read together
// with image data still needs the SharedStateLock (sharedstate.h).

#include <atomic>
#include <cstdint>

extern std::atomic<uint8_t> g_ReqBulk;
extern std::atomic<uint8_t> g_ReqDownSingleFile;
extern std::atomic<uint8_t> g_ReqDownCompleteFile;
extern std::atomic<uint8_t> g_ReqConfigMusic;
extern std::atomic<uint8_t> g_ReqConfigOut;
extern std::atomic<uint8_t> g_ReqSaveMCUPreset;
extern std::atomic<uint8_t> g_ReqLoadMCUPreset;
extern std::atomic<int> g_MCUPresetIndex;
extern std::atomic<uint8_t> g_ReqReadAllPresets;
extern std::atomic<uint8_t> g_ReqFactoryReset;
extern std::atomic<uint8_t> g_ReqUnlock;
extern std::atomic<int> g_DelMCUPresetNo;
extern std::atomic<uint8_t> g_ReqSendEffName;
extern std::atomic<uint8_t> g_ParamChanged;

// All flags back to zero (tests, and a fresh link).
void ClearRequestFlags();
