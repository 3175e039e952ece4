/*
 * Copies the five shared globals (both groups, the machine presets and the two system records)
 * into one value while holding SharedStateLock, writes them back the same way, and compares two
 * copies byte for byte, so a test can take a copy before an action and check it afterwards.
 */
#pragma once

// Everything a preset load may touch, to show that a refused file touched
// nothing.

#include "deviceimage.h"
#include "sharedstate.h"

#include <cstring>

struct WholeImage {
    GroupData cur;
    GroupData dev;
    MachinePreset mcu[MCU_PRESET_COUNT];
    SysData sys;
    SysData sent;

    static WholeImage Take()
    {
        SharedStateLock lock;
        WholeImage w;
        w.cur = g_CurGroup;
        w.dev = g_DevGroup;
        std::memcpy(w.mcu, g_MCUPreset, sizeof w.mcu);
        w.sys = g_SysData;
        w.sent = g_SysSent;
        return w;
    }
    void Restore() const
    {
        SharedStateLock lock;
        g_CurGroup = cur;
        g_DevGroup = dev;
        std::memcpy(g_MCUPreset, mcu, sizeof mcu);
        g_SysData = sys;
        g_SysSent = sent;
    }
    bool operator==(const WholeImage &o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};
