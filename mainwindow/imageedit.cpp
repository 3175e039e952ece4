#include "imageedit.h"

#include "conversions.h"
#include "protocol.h"

namespace ImageEdit {

namespace {
bool validChannel(int ch) { return ch >= 0 && ch < OUTPUT_COUNT; }
constexpr int kLampSoundOn = 14;
constexpr int kVolumeFirst = 2;
constexpr int kVolumeLast = 7;
}

OutputData Output(int ch)
{
    SharedStateLock lock;
    if (!validChannel(ch))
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
    if (!validChannel(ch))
        return outputs;
    outputs.append(ch);
    for (int i = 0; i < OUTPUT_COUNT; ++i) {
        if (i != ch && g_EQLinkGroup[i] == g_EQLinkGroup[ch])
            outputs.append(i);
    }
    return outputs;
}

void EditLinkedOutputs(int ch, const std::function<void(OutputData &)> &edit, bool unmute)
{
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
    if (!validChannel(ch))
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
    if (g_SysData.source != lampByte(0)) {
        g_SysData.source = lampByte(0);
        result.sourceChanged = true;
    }
    bool differs = g_SysData.sound_on != lampByte(kLampSoundOn);
    for (int b = kVolumeFirst; b <= kVolumeLast; ++b)
        differs = differs || g_SysData.master_volume[b - kVolumeFirst] != lampByte(b);
    if (differs) {
        for (int b = kVolumeFirst; b <= kVolumeLast; ++b)
            g_SysData.master_volume[b - kVolumeFirst] = lampByte(b);
        g_SysData.sound_on = lampByte(kLampSoundOn);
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

void ClearSpeakerTypes()
{
    SharedStateLock lock;
    for (uint8_t &t : g_SysData.speaker_type)
        t = 0;
}

int EQMode(int ch)
{
    if (!validChannel(ch))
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

} // namespace ImageEdit
