#pragma once

// The change scanner's decision: which one thing the link does next.
//
// FindNextChange polls the request flags, then compares the working image
// (g_CurGroup, g_SysData) with the last-sent copies (g_DevGroup, g_SysSent)
// in the fixed order the device expects, copies what it found into the
// last-sent copy and returns the requests to emit for it; with nothing to do
// the one request is the meter poll. It takes the SharedStateLock for the
// image and releases it before returning, so the caller emits unlocked.
// BufDataProce::ScanChangedData turns the result into its signals.

#include <cstdint>

enum class ScanSignal : uint8_t {
    SysData,            // sendSYSData(id)
    OutputData,         // sendOutputData(channel, dataId)
    MusicData,          // sendMusicData(channel, dataId)
    DelPGGroup,         // delPGGroup(slot)
    PresetFile,         // sendPresetFile()
    AllUserPrograms,    // getAllUserProgrom()
    ConfigFlg,          // setConfigFlg(group)
    DownMCUPreset,      // setDownMCUPreset()
    UpMCUPreset,        // setUpMCUPreset()
};

struct ScanRequest {
    ScanSignal signal;
    int a;
    int b;
};

// At most the three held sub-requests and the meter poll come out of one scan.
struct ScanResult {
    static constexpr int Capacity = 4;
    ScanRequest requests[Capacity];
    int count = 0;

    void add(ScanSignal signal, int a = 0, int b = 0)
    {
        if (count < Capacity)
            requests[count++] = { signal, a, b };
    }
};

ScanResult FindNextChange();

// True when the scan found nothing to do: its one request is the meter poll.
bool IsMeterPollOnly(const ScanResult &result);

// The "Custom" renaming after a single item write has been queued (UI thread):
// when g_ParamChanged was set, takes it, clears the current machine preset,
// names the working image g_CustomName and raises g_ReqSendEffName. Returns
// true when it renamed; the caller then tells the window (updateEffName).
bool ApplyCustomName();
