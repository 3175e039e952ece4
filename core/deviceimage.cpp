/*
 * Holds the program's global image of the device: the current group and the device's group,
 * presets, system data and the last system data sent, lamp readings, EQ working copies, link
 * groups and the speaker-type tables. InitDefaultData fills these under the shared-state lock,
 * derives each output's crossover and mix from its speaker type, and then copies the finished
 * current group into the device, edit, save and bypass copies. The other functions compare system
 * data with the lamp readings, find system blocks by id, reset types and link groups, test whether
 * EQ bands are flat, and copy name payloads with bounds.
 */
#include "deviceimage.h"
#include "protocol.h"
#include "sharedstate.h"

#include <algorithm>
#include <cstring>

GroupData g_CurGroup;
GroupData g_DevGroup;
MachinePreset g_MCUPreset[MCU_PRESET_COUNT];
SysData g_SysData;
SysData g_SysSent;
int g_LampData[LAMP_COUNT];

// Reports which live values differ from the lamp readings. Only each lamp value's low byte is
// compared, so a reading of 300 compares as 44.
LampLiveDiff DiffLampLive()
{
    const auto lampByte = [](int i) { return static_cast<uint8_t>(g_LampData[i]); };
    LampLiveDiff d;
    d.source = g_SysData.source != lampByte(LAMP_SOURCE);
    d.volume = g_SysData.sound_on != lampByte(LAMP_SOUND_ON);
    // The loop stops at the first difference; slot b maps to master_volume position b -
    // LAMP_VOLUME_FIRST.
    for (int b = LAMP_VOLUME_FIRST; b <= LAMP_VOLUME_LAST && !d.volume; ++b)
        d.volume = g_SysData.master_volume[b - LAMP_VOLUME_FIRST] != lampByte(b);
    return d;
}

GroupData g_EQByPassGroup;
GroupData g_EQSaveGroup;
GroupData g_EQEditGroup;
int g_CurChannel = 0;
int g_CurEQBand = 0;
int g_EQLinkOn = 0;
int g_EQLinkGroup[OUTPUT_COUNT];
int g_DelayLinkGroup[OUTPUT_COUNT];
uint8_t g_CurveShown[OUTPUT_COUNT];
uint8_t g_OutputLock = 0;
// FindLRPairs fills the first unused entry for each pair it finds, so at most four pairs are
// recorded and any further pair is dropped.
LRPair g_LRPair[4];
int g_DelayUnit = DELAY_UNIT_MS;
// Read by the delay conversions as a temperature: the speed of sound is 3310 + 6 * (75 - 50) =
// 3460 tenths, or 346.0 m/s.
int g_TempValue = 75;
uint8_t g_KeyStatus = 1;
// Milliseconds per sample; the delay conversions round 1 / g_SampleTime to 48 samples per ms.
double g_SampleTime = 1.0 / 48.0;

uint8_t g_FrameHeader[FRAME_HEADER_SIZE];

const char *const g_SpeakerTypeNames[SPK_NAMED_COUNT] = {
    "空",
    "前左高频", "前左中频", "前左低频", "前左中高", "前左中低", "前左全频",
    "前右高频", "前右中频", "前右低频", "前右中高", "前右中低", "前右全频",
    "后左高频", "后左低频", "后左全频",
    "后右高频", "后右低频", "后右全频",
    "中置高频", "中置低频", "中置全频",
    "左超低", "右超低", "超低",
    "后左中频", "后右中频", "左环绕", "右环绕", "后中置",
};

const QVector<QVector<int>> g_TypeGroupTable = {
    { 0 }, { 1, 4, 6 }, { 2, 4, 5, 6 }, { 3, 5, 6 }, { 4, 1, 2, 5, 6 }, { 5, 2, 3, 4, 6 },
    { 6, 1, 2, 3, 4, 5 }, { 7, 10, 12 }, { 8, 10, 11, 12 }, { 9, 11, 12 }, { 10, 7, 8, 11, 12 },
    { 11, 8, 9, 10, 12 }, { 12, 7, 8, 9, 10, 11 }, { 13, 15 }, { 14, 15 }, { 15, 13, 14 },
    { 16, 18 }, { 17, 18 }, { 18, 16, 17 }, { 19, 21 }, { 20, 21 }, { 21, 19, 20 },
    { 22, 24 }, { 23, 24 }, { 24, 22, 23 },
};

// Each row holds a left type and then its right type. FindLRPairs relies on this order to put the
// right type in right, and types not listed here never pair.
const QVector<QVector<int>> g_LRTypePair = {
    { 1, 7 }, { 2, 8 }, { 3, 9 }, { 4, 10 }, { 5, 11 }, { 6, 12 },
    { 13, 16 }, { 14, 17 }, { 15, 18 }, { 22, 23 },
};

const QVector<QVector<int>> g_DelayPicTable = {
    { 1, 4, 13 }, { 2, 3, 5, 6, 14, 15 }, { 7, 10, 16 }, { 8, 9, 11, 12, 17, 18 },
    { 19 }, { 20, 21 }, { 22 }, { 23 }, { 24 },
};

// One type per output; InitDefaultData and ResetSpeakerTypes both copy it.
static const uint8_t kDefaultSpeakerTypes[OUTPUT_COUNT] = { 6, 12, 15, 18, 22, 23, 19, 20 };
static const uint16_t kOutBandFreqs[OUT_BAND_COUNT] = {
    20, 25, 32, 40, 50, 63, 80, 100, 125, 160, 200, 250, 315, 400, 500, 630,
    800, 1000, 1250, 1600, 2000, 2500, 3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000,
};
static const uint16_t kMusicBandFreqs[MUSIC_BAND_COUNT] = {
    31, 65, 125, 250, 500, 1000, 2000, 4000, 8000, 16000,
};
constexpr uint16_t kDefaultBandWidth = 52;

// Byte offset of each block within SysData. An unknown id gives -1, which makes SysBlock return
// nullptr.
int SysBlockOffset(int sysId)
{
    switch (sysId) {
    case SYS_ID_SOURCE: return 0;
    case SYS_ID_MASTER: return 8;
    case SYS_ID_SPKTYPE: return 16;
    case SYS_ID_RESERVED7: return 24;
    case SYS_ID_CURPRESET: return 28;
    case SYS_ID_BOOT: return 36;
    default: return -1;
    }
}

uint8_t *SysBlock(SysData &sys, int sysId)
{
    const int off = SysBlockOffset(sysId);
    return off < 0 ? nullptr : Bytes(&sys) + off;
}

const uint8_t *SysBlock(const SysData &sys, int sysId)
{
    const int off = SysBlockOffset(sysId);
    return off < 0 ? nullptr : Bytes(&sys) + off;
}

static void setBand(EQBand &b, uint16_t freq)
{
    // A gain of 600 is what notFlat counts as flat.
    b.freq = freq;
    b.gain = 600;
    b.bw = kDefaultBandWidth;
    b.carry6 = 0;
    b.carry7 = 0;
}

static void setDefaultOutput(OutputData &o)
{
    for (int i = 0; i < OUT_BAND_COUNT; ++i)
        setBand(o.bands[i], kOutBandFreqs[i]);
    o.mute = 1;
    o.phase = 0;
    o.gain = 600;
    o.delay = 0;
    o.eq_mode = 0;
    o.byte255 = 1;
    // Full-range crossover. For any type it knows, SetTypeDefaultXover overwrites this during
    // InitDefaultData.
    o.crossover = { 20, 2, 1, 20000, 2, 1 };
    std::memset(o.mix, 0, sizeof o.mix);
    o.phase_type = 420;
    o.bass_phase = 20;
    o.carry283 = 0;
    o.carry284 = 20;
    std::memset(o.carry285, 0, sizeof o.carry285);
    static const uint8_t item36[8] = { 0x20, 0x00, 0x20, 0x20, 0x20, 0x20, 0x20, 0x00 };
    std::memcpy(o.carry36, item36, sizeof item36);
}

static void setDefaultMusic(MusicData &m)
{
    for (int i = 0; i < MUSIC_BAND_COUNT; ++i)
        setBand(m.bands[i], kMusicBandFreqs[i]);
    m.ctrl_b0 = 1;
    m.ctrl_b1 = 0;
    m.ctrl_w2 = 400;
    m.ctrl_w4 = 0;
    m.ctrl_b6 = 0;
    m.ctrl_b7 = 0;
    m.crossover = { 20, 0, 0, 20000, 0, 0 };
    m.item12_b0 = m.item12_b1 = 0;
    m.item12_w2 = m.item12_w4 = m.item12_w6 = 0;
    std::memset(m.carry13, 0x20, 7);
    m.carry13[7] = 0;
}

static void setDefaultReserved(GroupData &g)
{
    // Nothing reads these bytes; band-like filler keeps them recognisable.
    for (int off = 0; off + 8 <= GROUP_RESERVED_SIZE; off += 8) {
        EQBand b;
        setBand(b, 1000);
        std::memcpy(g.reserved + off, &b, sizeof b);
    }
}

void InitDefaultData()
{
    const SharedStateLock lock;
    for (auto &p : g_MCUPreset) {
        std::memset(p.group_name, ' ', 15);
        p.group_name[15] = 0;
    }
    std::fill(std::begin(g_LampData), std::end(g_LampData), 0);
    g_CurChannel = 0;
    g_OutputLock = 0;
    g_EQLinkOn = 0;
    g_CurEQBand = 0;
    for (int i = 0; i < OUTPUT_COUNT; ++i) {
        g_EQLinkGroup[i] = i;
        g_DelayLinkGroup[i] = 0;
    }

    g_SysData.source = 1;
    std::fill(std::begin(g_SysData.master_volume), std::end(g_SysData.master_volume), 60);
    g_SysData.master_w0 = 60;
    g_SysData.master_b2 = 0;
    g_SysData.noise_gate = 55;
    g_SysData.master_b4 = 0;
    g_SysData.master_b5 = 0;
    g_SysData.sound_on = 1;
    g_SysData.lock_state = 1;
    g_SysData.cur_preset = 0;
    g_SysData.boot_source = 1;
    // Speaker types must be set before the channel loop below, because SetTypeDefaultXover and
    // SetTypeDefaultMix read them.
    std::memcpy(g_SysData.speaker_type, kDefaultSpeakerTypes, OUTPUT_COUNT);
    std::memset(g_SysData.block7_b0_3, 0, 4);

    g_FrameHeader[0] = g_FrameHeader[1] = g_FrameHeader[2] = g_SyncByte;
    g_FrameHeader[3] = FRAME_HEAD;

    setDefaultReserved(g_CurGroup);
    setDefaultMusic(g_CurGroup.music);
    for (int ch = 0; ch < OUTPUT_COUNT; ++ch) {
        setDefaultOutput(g_CurGroup.output[ch]);
        SetTypeDefaultXover(ch);
        SetTypeDefaultMix(ch);
        g_CurveShown[ch] = 0;
    }
    // The four copies are taken only after every channel is filled, so they all start equal to the
    // defaults.
    g_EQEditGroup = g_CurGroup;
    g_DevGroup = g_CurGroup;
    g_EQSaveGroup = g_CurGroup;
    g_EQByPassGroup = g_CurGroup;
}

static bool inList(int v, std::initializer_list<int> list)
{
    return std::find(list.begin(), list.end(), v) != list.end();
}

void SetTypeDefaultXover(int ch)
{
    if (ch < 0 || ch >= OUTPUT_COUNT)
        return;
    const SharedStateLock lock;
    const int t = g_SysData.speaker_type[ch];
    int hp, lp;
    // Type 0 gets the full 20 to 20000 Hz range. Type 22, for example, gets a 27 Hz high-pass and
    // a 55 Hz low-pass, and a type in no list returns with the crossover unchanged.
    if (t == 0) { hp = 20; lp = 20000; }
    else if (inList(t, { 1, 7, 13, 16, 19 })) { hp = 3400; lp = 20000; }
    else if (inList(t, { 2, 8, 25, 26 })) { hp = 600; lp = 1900; }
    else if (inList(t, { 3, 9, 14, 17, 20 })) { hp = 70; lp = 320; }
    else if (inList(t, { 4, 10 })) { hp = 600; lp = 20000; }
    else if (inList(t, { 5, 11 })) { hp = 70; lp = 1900; }
    else if (inList(t, { 6, 12, 15, 18, 21, 27, 28, 29 })) { hp = 70; lp = 20000; }
    else if (inList(t, { 22, 23, 24 })) { hp = 27; lp = 55; }
    else return;
    g_CurGroup.output[ch].crossover = { uint16_t(hp), 2, 1, uint16_t(lp), 2, 1 };
}

void SetTypeDefaultMix(int ch)
{
    if (ch < 0 || ch >= OUTPUT_COUNT)
        return;
    struct MixRow { int from, to; int level; int inputs[6]; int count; };
    static const MixRow rows[] = {
        { 0, 0, 0, {}, 0 },
        { 1, 6, 100, { 0, 2, 14 }, 3 },
        { 22, 22, 100, { 0, 2, 14 }, 3 },
        { 7, 12, 100, { 1, 3, 15 }, 3 },
        { 23, 23, 100, { 1, 3, 15 }, 3 },
        { 13, 15, 100, { 0, 4, 14 }, 3 },
        { 16, 18, 100, { 1, 5, 15 }, 3 },
        { 19, 21, 50, { 0, 1, 2, 3, 14, 15 }, 6 },
        { 24, 24, 100, { 0, 1, 2, 3, 14, 15 }, 6 },
    };
    const SharedStateLock lock;
    const int t = g_SysData.speaker_type[ch];
    // Rows are tried in order and the first range holding the type wins. The mix is cleared, and
    // then the listed inputs get the row's level: type 20 falls in 19..21, so inputs 0, 1, 2, 3,
    // 14 and 15 get 50. Type 0 clears the mix, and types 25 to 29 match no row and keep their
    // previous mix.
    for (const MixRow &row : rows) {
        if (t < row.from || t > row.to)
            continue;
        uint8_t *mix = g_CurGroup.output[ch].mix;
        std::memset(mix, 0, MIX_COUNT);
        for (int k = 0; k < row.count; ++k)
            mix[row.inputs[k]] = uint8_t(row.level);
        return;
    }
}

void ResetSpeakerTypes()
{
    const SharedStateLock lock;
    std::memcpy(g_SysData.speaker_type, kDefaultSpeakerTypes, OUTPUT_COUNT);
    std::memset(g_SysData.block7_b0_3, 0, 4);
}

void ResetLinkGroups()
{
    for (int i = 0; i < OUTPUT_COUNT; ++i) {
        g_EQLinkGroup[i] = i;
        g_DelayLinkGroup[i] = 0;
    }
}

void ResetLinkGroups(bool clearEQLinkOn)
{
    ResetLinkGroups();
    if (clearEQLinkOn)
        g_EQLinkOn = 0;
}

void ResetEQLinkOn()
{
    g_EQLinkOn = 0;
}

static int notFlat(const GroupData &g, int ch, int group)
{
    // Group 4 checks one output's bands; any other group value checks the music bands and ignores
    // ch. The result is 1 at the first band whose gain is not 600.
    if (group == 4) {
        if (ch < 0 || ch >= OUTPUT_COUNT)
            return 0;
        for (const EQBand &b : g.output[ch].bands)
            if (b.gain != 600)
                return 1;
        return 0;
    }
    for (const EQBand &b : g.music.bands)
        if (b.gain != 600)
            return 1;
    return 0;
}

int IsEQNotFlat(int ch, int group)
{
    const SharedStateLock lock;
    return notFlat(g_CurGroup, ch, group);
}

// The EQ copies are the UI thread's own.
int IsSavedEQNotFlat(int ch, int group)
{
    return notFlat(g_EQSaveGroup, ch, group);
}

int HasSpeakerType()
{
    const SharedStateLock lock;
    // Gives 1 when any output has a non-zero speaker type.
    for (uint8_t t : g_SysData.speaker_type)
        if (t != 0)
            return 1;
    return 0;
}

void StoreDeviceName(uint8_t name[NAME_SIZE], const uint8_t *payload, int n)
{
    // A negative n copies nothing, and at most NAME_DEVICE_KEEPS bytes are copied. Bytes 13 and 14
    // always end as zero even when the copy reached them, and the other bytes past keep hold their
    // old content.
    const int keep = std::max(0, std::min(n, NAME_DEVICE_KEEPS));
    std::memcpy(name, payload, size_t(keep));
    name[13] = 0;
    name[14] = 0;
}

int StoreBounded(void *dst, int dstSize, const uint8_t *payload, int n)
{
    // The count is clamped to 0..dstSize; the return value is the number of bytes copied, and
    // payload is not read when it is 0.
    const int count = std::max(0, std::min(n, dstSize));
    if (count > 0)
        std::memcpy(dst, payload, size_t(count));
    return count;
}
