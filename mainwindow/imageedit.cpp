/*
 * Gives the screens their only path into the shared device image. Each function takes a
 * SharedStateLock for its own step. It then either returns values copied from g_CurGroup or
 * g_SysData, or writes them directly or through a caller's edit functor. Output edits fan out over
 * the EQ link group that LinkedOutputs finds, master volume goes through a per-source byte picked
 * by MasterVolumeByte, and SyncFromLamp copies device lamp bytes back into g_SysData.
 */
#include "imageedit.h"

#include "conversions.h"
#include "protocol.h"
#include "valueranges.h"

#include <algorithm>
#include <iterator>

namespace ImageEdit {

namespace {
constexpr int kVolumeFirst = LAMP_VOLUME_FIRST;
}

OutputData Output(int ch)
{
    SharedStateLock lock;
    if (!IsOutputChannel(ch))
        return OutputData {};
    return g_CurGroup.output[ch];
}

SysData System()
{
    SharedStateLock lock;
    return g_SysData;
}

QVector<int> LinkedOutputs(int ch)
{
    QVector<int> outputs;
    if (!IsOutputChannel(ch))
        return outputs;
    outputs.append(ch);
    // Each output whose g_EQLinkGroup entry equals ch's is added after ch, in index order; e.g. ch
    // 2, with outputs 0, 2 and 5 sharing a group, gives 2, 0, 5.
    for (int i = 0; i < OUTPUT_COUNT; ++i) {
        if (i != ch && g_EQLinkGroup[i] == g_EQLinkGroup[ch])
            outputs.append(i);
    }
    return outputs;
}

void EditLinkedOutputs(int ch, const std::function<void(OutputData &)> &edit, bool unmute)
{
    // The list is built before the lock is taken; every listed output gets the edit and, with
    // unmute, has its mute field set to 1.
    const QVector<int> outputs = LinkedOutputs(ch);
    SharedStateLock lock;
    for (int i : outputs) {
        edit(g_CurGroup.output[i]);
        if (unmute)
            g_CurGroup.output[i].mute = 1;
    }
}

void EditOutput(int ch, const std::function<void(OutputData &)> &edit)
{
    if (!IsOutputChannel(ch))
        return;
    SharedStateLock lock;
    edit(g_CurGroup.output[ch]);
}

uint8_t Source()
{
    SharedStateLock lock;
    return g_SysData.source;
}

void SetSource(uint8_t code)
{
    SharedStateLock lock;
    g_SysData.source = code;
}

int MasterVolumeByte(int source)
{
    switch (source) {
    case 1: return 3;
    case 2: return 4;
    case 3: return 5;
    case 5: return 7;
    default: return -1;
    }
}

namespace {
// Caller holds the lock.
uint8_t *volumeSlotLocked()
{
    // Maps the current source to its volume byte and shifts it by kVolumeFirst to index
    // master_volume; e.g. source 2 gives byte 4, which is master_volume[4 - kVolumeFirst]. A
    // source without a byte gives nullptr.
    const int byte = MasterVolumeByte(g_SysData.source);
    return byte < 0 ? nullptr : &g_SysData.master_volume[byte - kVolumeFirst];
}
}

int MasterVolume()
{
    SharedStateLock lock;
    const uint8_t *slot = volumeSlotLocked();
    return slot ? *slot : 0;
}

bool SetMasterVolume(int value)
{
    SharedStateLock lock;
    uint8_t *slot = volumeSlotLocked();
    // A source with no slot compares against 0: value 0 returns false, while any other value skips
    // the store but still sets sound_on and returns true.
    if (value == (slot ? *slot : 0))
        return false;
    if (slot)
        *slot = static_cast<uint8_t>(value);
    g_SysData.sound_on = 1;
    return true;
}

bool SoundOn()
{
    SharedStateLock lock;
    return g_SysData.sound_on != 0;
}

void SetSoundOn(bool on)
{
    SharedStateLock lock;
    g_SysData.sound_on = on ? 1 : 0;
}

LampSync SyncFromLamp()
{
    LampSync result;
    SharedStateLock lock;
    const auto lampByte = [](int i) { return static_cast<uint8_t>(g_LampData[i]); };
    // DiffLampLive decides which parts are written; each part is copied only when it differs, and
    // the flags tell the caller what to refresh.
    const LampLiveDiff differs = DiffLampLive();
    if (differs.source) {
        g_SysData.source = lampByte(LAMP_SOURCE);
        result.sourceChanged = true;
    }
    if (differs.volume) {
        for (int b = LAMP_VOLUME_FIRST; b <= LAMP_VOLUME_LAST; ++b)
            g_SysData.master_volume[b - kVolumeFirst] = lampByte(b);
        g_SysData.sound_on = lampByte(LAMP_SOUND_ON);
        result.volumeChanged = true;
    }
    return result;
}

QString CurrentName()
{
    SharedStateLock lock;
    return BufToQString(g_CurGroup.group_name, NAME_SIZE);
}

void ImageReplaced()
{
    // 600 is 0 dB: a backup of flat gains is "nothing saved".
    for (OutputData &out : g_EQSaveGroup.output)
        for (EQBand &band : out.bands)
            band.gain = 600;
    for (EQBand &band : g_EQSaveGroup.music.bands)
        band.gain = 600;
}

bool OutputEQNotFlat(int ch)
{
    SharedStateLock lock;
    return IsEQNotFlat(ch, GROUP_OUTPUT) != 0;
}

int EQMode(int ch)
{
    if (!IsOutputChannel(ch))
        return 0;
    SharedStateLock lock;
    return g_CurGroup.output[ch].eq_mode;
}

void SetEQMode(int ch, int mode)
{
    EditOutput(ch, [mode](OutputData &out) { out.eq_mode = uint8_t(mode); });
}

void CopyBandGainsToLinked(int ch)
{
    const QVector<int> outputs = LinkedOutputs(ch);
    SharedStateLock lock;
    for (int i : outputs) {
        if (i == ch)
            continue;
        for (int b = 0; b < OUT_BAND_COUNT; ++b)
            g_CurGroup.output[i].bands[b].gain = g_CurGroup.output[ch].bands[b].gain;
    }
}

// ---- Output strips, speaker types, left/right link, mixer -----------------

int SpeakerType(int ch)
{
    if (!IsOutputChannel(ch))
        return -1;
    SharedStateLock lock;
    return g_SysData.speaker_type[ch];
}

void ApplySpeakerType(int ch, int type)
{
    if (!IsOutputChannel(ch) || type < 0 || type > 255)
        return;
    SharedStateLock lock;
    g_SysData.speaker_type[ch] = static_cast<uint8_t>(type);
    // The type is stored before the default setters run, and all four writes share one lock.
    SetTypeDefaultXover(ch);
    SetTypeDefaultMix(ch);
    g_CurGroup.output[ch].phase_type = 20;
}

void ResetSpeakerMap(bool toDefaults)
{
    SharedStateLock lock;
    if (toDefaults)
        ResetSpeakerTypes();
    else
        std::fill(std::begin(g_SysData.speaker_type), std::end(g_SysData.speaker_type), uint8_t(0));
    // Mixer and crossover defaults are redone for every output, including outputs whose type did
    // not change.
    for (int i = 0; i < OUTPUT_COUNT; ++i) {
        SetTypeDefaultMix(i);
        SetTypeDefaultXover(i);
    }
}

bool CopyLRPairs(int direction)
{
    bool copied = false;
    SharedStateLock lock;
    for (const LRPair &pair : g_LRPair) {
        if (!pair.used)
            continue;
        // direction 0 copies left to right; any other value copies right to left.
        const int source = direction == 0 ? pair.left : pair.right;
        const int target = direction == 0 ? pair.right : pair.left;
        if (!IsOutputChannel(source) || !IsOutputChannel(target))
            continue;
        g_EQLinkGroup[target] = source;
        CopyOutChannel(source, target);
        copied = true;
    }
    return copied;
}

int MixLevel(int ch, int slot)
{
    if (!IsOutputChannel(ch) || slot < 0 || slot >= MIX_COUNT)
        return 0;
    SharedStateLock lock;
    return g_CurGroup.output[ch].mix[slot];
}

bool SetMixLevel(int ch, int slot, int level)
{
    if (!IsOutputChannel(ch) || slot < 0 || slot >= MIX_COUNT)
        return false;
    SharedStateLock lock;
    uint8_t &stored = g_CurGroup.output[ch].mix[slot];
    // stored is a byte: the comparison uses its 0..255 value, and a level above 255 keeps only its
    // low 8 bits when stored.
    if (stored == level)
        return false;
    stored = static_cast<uint8_t>(level);
    return true;
}

// ---- Time alignment -------------------------------------------------------

QVector<int> ShiftDelayGroup(int ch, int change)
{
    QVector<int> shifted;
    // Group 0 means unlinked and a zero change moves nothing, so both return an empty list without
    // taking the lock.
    if (!IsOutputChannel(ch) || g_DelayLinkGroup[ch] == 0 || change == 0)
        return shifted;
    const int group = g_DelayLinkGroup[ch];
    SharedStateLock lock;
    for (int i = 0; i < OUTPUT_COUNT; ++i) {
        if (i == ch || g_DelayLinkGroup[i] != group)
            continue;
        OutputData &out = g_CurGroup.output[i];
        // ch itself is not moved; each other member is clamped, e.g. delay 10 with change -25
        // becomes 0, and a delay near DELAY_RANGE.max stops there.
        out.delay = static_cast<uint16_t>(qBound(0, out.delay + change, DELAY_RANGE.max));
        shifted.append(i);
    }
    return shifted;
}

} // namespace ImageEdit
