#include "changescanner.h"

#include "conversions.h"
#include "deviceimage.h"
#include "globals.h"
#include "requestflags.h"
#include "sharedstate.h"

#include <cstring>

namespace {

// Flags are taken with exchange so that a raise after the take survives.

// While g_ReqBulk holds the scanner, only its sub-requests and the meter poll
// go out: a dialog is still filling the image for a bulk transfer.
bool scanHold(ScanResult &r)
{
    if (!g_ReqBulk.load())
        return false;
    if (g_ReqDownSingleFile.load() || g_ReqDownCompleteFile.load()) {
        // The file flags stay set: the download sequence takes them.
        g_ReqBulk.store(0);
        r.add(ScanSignal::PresetFile);
        return true;
    }
    if (g_ReqConfigMusic.exchange(0)) {
        g_ReqBulk.store(0);
        r.add(ScanSignal::ConfigFlg, 3);
        return true;
    }
    if (g_ReqConfigOut.exchange(0)) {
        g_ReqBulk.store(0);
        r.add(ScanSignal::ConfigFlg, 4);
    }
    if (g_ReqSaveMCUPreset.exchange(0)) {
        g_ReqBulk.store(0);
        r.add(ScanSignal::DownMCUPreset);
    }
    if (g_ReqLoadMCUPreset.exchange(0)) {
        g_ReqBulk.store(0);
        r.add(ScanSignal::UpMCUPreset);
    }
    r.add(ScanSignal::SysData, SYS_ID_LAMP);
    return true;
}

bool scanSingleRequests(ScanResult &r)
{
    if (g_ReqReadAllPresets.exchange(0))
        r.add(ScanSignal::AllUserPrograms);
    else if (g_ReqFactoryReset.exchange(0))
        r.add(ScanSignal::SysData, SYS_ID_FACTORY);
    else if (g_ReqUnlock.exchange(0))
        r.add(ScanSignal::SysData, SYS_ID_UNLOCK);
    else if (const int slot = g_DelMCUPresetNo.exchange(0))
        r.add(ScanSignal::DelPGGroup, slot);
    else if (g_ReqSendEffName.exchange(0))
        r.add(ScanSignal::SysData, SYS_ID_NAME);
    return r.count > 0;
}

// Copies a whole item when it differs.
bool syncItem(uint8_t *sent, const uint8_t *cur, int size = ITEM_SIZE)
{
    if (std::memcmp(sent, cur, size_t(size)) == 0)
        return false;
    std::memcpy(sent, cur, size_t(size));
    return true;
}

// Copies only the first differing byte: these items go out a byte per scan.
bool syncFirstByte(uint8_t *sent, const uint8_t *cur, int size = ITEM_SIZE)
{
    for (int i = 0; i < size; ++i) {
        if (sent[i] != cur[i]) {
            sent[i] = cur[i];
            return true;
        }
    }
    return false;
}

bool scanSystem(ScanResult &r)
{
    // Block 7 comes before 52, so a new current preset number (52's first
    // byte, 7's fifth) goes out as block 7.
    for (const int id : { SYS_ID_SOURCE, SYS_ID_MASTER, SYS_ID_SPKTYPE, SYS_ID_RESERVED7, SYS_ID_CURPRESET, SYS_ID_BOOT }) {
        uint8_t *sent = SysBlock(g_SysSent, id);
        const uint8_t *cur = SysBlock(g_SysData, id);
        if (id == SYS_ID_CURPRESET ? syncFirstByte(sent, cur) : syncItem(sent, cur)) {
            r.add(ScanSignal::SysData, id);
            return true;
        }
    }
    return false;
}

bool scanMusic(ScanResult &r)
{
    uint8_t *sent = Bytes(&g_DevGroup.music);
    const uint8_t *cur = Bytes(&g_CurGroup.music);
    auto found = [&](int item, bool paramChanged) {
        if (paramChanged)
            g_ParamChanged.store(1);
        r.add(ScanSignal::MusicData, 0, item);
        return true;
    };
    for (int band = 0; band < MUSIC_BAND_COUNT; ++band) {
        if (syncItem(sent + band * ITEM_SIZE, cur + band * ITEM_SIZE))
            return found(band, true);
    }
    if (syncItem(sent + 10 * ITEM_SIZE, cur + 10 * ITEM_SIZE))
        return found(10, false);
    if (syncItem(sent + 11 * ITEM_SIZE, cur + 11 * ITEM_SIZE))
        return found(11, true);
    if (syncItem(sent + 12 * ITEM_SIZE, cur + 12 * ITEM_SIZE))
        return found(12, true);
    if (syncFirstByte(sent + 13 * ITEM_SIZE, cur + 13 * ITEM_SIZE))
        return found(13, false);
    return false;
}

// Every band of every output comes before any other output field.
bool scanOutputBands(ScanResult &r)
{
    for (int ch = 0; ch < OUTPUT_COUNT; ++ch) {
        uint8_t *sent = Bytes(&g_DevGroup.output[ch]);
        const uint8_t *cur = Bytes(&g_CurGroup.output[ch]);
        for (int band = 0; band < OUT_BAND_COUNT; ++band) {
            if (syncItem(sent + band * ITEM_SIZE, cur + band * ITEM_SIZE)) {
                g_ParamChanged.store(1);
                r.add(ScanSignal::OutputData, ch, band);
                return true;
            }
        }
    }
    return false;
}

bool scanOutputFields(ScanResult &r)
{
    for (int ch = 0; ch < OUTPUT_COUNT; ++ch) {
        uint8_t *sent = Bytes(&g_DevGroup.output[ch]);
        const uint8_t *cur = Bytes(&g_CurGroup.output[ch]);
        auto item = [](int id) { return id * ITEM_SIZE; };
        auto found = [&](int id, bool paramChanged) {
            if (paramChanged)
                g_ParamChanged.store(1);
            r.add(ScanSignal::OutputData, ch, id);
            return true;
        };
        // Mute, phase, gain, delay and the EQ mode: no renaming.
        if (syncItem(sent + item(OUT_ID_CTRL), cur + item(OUT_ID_CTRL)))
            return found(OUT_ID_CTRL, false);
        if (syncItem(sent + item(OUT_ID_XOVER), cur + item(OUT_ID_XOVER)))
            return found(OUT_ID_XOVER, true);
        // The mixer and the carried item, one byte per scan, interleaved by
        // byte position.
        for (int k = 0; k < ITEM_SIZE; ++k) {
            for (const int id : { OUT_ID_MIX_LO, OUT_ID_MIX_HI, OUT_ID_CARRY }) {
                uint8_t &s = sent[item(id) + k];
                const uint8_t c = cur[item(id) + k];
                if (s != c) {
                    s = c;
                    return found(id, id != OUT_ID_CARRY);
                }
            }
        }
        if (syncItem(sent + item(OUT_ID_PHASE), cur + item(OUT_ID_PHASE)))
            return found(OUT_ID_PHASE, true);
    }
    return false;
}

} // namespace

ScanResult FindNextChange()
{
    ScanResult r;
    if (scanHold(r) || scanSingleRequests(r))
        return r;
    SharedStateLock lock;
    if (scanSystem(r) || scanMusic(r) || scanOutputBands(r) || scanOutputFields(r))
        return r;
    r.add(ScanSignal::SysData, SYS_ID_LAMP);
    return r;
}

bool IsMeterPollOnly(const ScanResult &result)
{
    return result.count == 1 && result.requests[0].signal == ScanSignal::SysData
        && result.requests[0].a == SYS_ID_LAMP;
}

bool ApplyCustomName()
{
    if (!g_ParamChanged.exchange(0))
        return false;
    // The device keeps 13 name bytes; the name goes into the first 14 with
    // zero padding, bytes 14 and 15 stay as they are.
    uint8_t name[NAME_DEVICE_KEEPS + 1];
    const bool fits = QStringToGBKBuf(name, sizeof name, g_CustomName);
    {
        SharedStateLock lock;
        g_SysData.cur_preset = 0;
        if (fits)
            std::memcpy(g_CurGroup.group_name, name, sizeof name);
    }
    g_ReqSendEffName.store(1);
    return true;
}
