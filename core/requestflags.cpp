/*
 * Defines the request flags that dialogs raise and the change scanner takes, together with the
 * preset slot numbers that go with them. ClearRequestFlags resets every one of them at once.
 */
#include "requestflags.h"

#include <initializer_list>

std::atomic<uint8_t> g_ReqBulk{ 0 };
std::atomic<uint8_t> g_ReqDownSingleFile{ 0 };
std::atomic<uint8_t> g_ReqDownCompleteFile{ 0 };
std::atomic<uint8_t> g_ReqConfigMusic{ 0 };
std::atomic<uint8_t> g_ReqConfigOut{ 0 };
std::atomic<uint8_t> g_ReqSaveMCUPreset{ 0 };
std::atomic<uint8_t> g_ReqLoadMCUPreset{ 0 };
std::atomic<int> g_MCUPresetIndex{ 0 };
std::atomic<uint8_t> g_ReqReadAllPresets{ 0 };
std::atomic<uint8_t> g_ReqFactoryReset{ 0 };
std::atomic<uint8_t> g_ReqUnlock{ 0 };
std::atomic<int> g_DelMCUPresetNo{ 0 };
std::atomic<uint8_t> g_ReqSendEffName{ 0 };
std::atomic<uint8_t> g_ParamChanged{ 0 };

void ClearRequestFlags()
{
    // Lists the twelve uint8_t flags, since one initializer list needs one pointer type. A new
    // flag must be added here, or it survives a fresh link.
    for (auto *f : { &g_ReqBulk, &g_ReqDownSingleFile, &g_ReqDownCompleteFile, &g_ReqConfigMusic,
                     &g_ReqConfigOut, &g_ReqSaveMCUPreset, &g_ReqLoadMCUPreset, &g_ReqReadAllPresets,
                     &g_ReqFactoryReset, &g_ReqUnlock, &g_ReqSendEffName, &g_ParamChanged })
        f->store(0);
    // The two int slot numbers are cleared separately for the same reason.
    g_MCUPresetIndex.store(0);
    g_DelMCUPresetNo.store(0);
}
