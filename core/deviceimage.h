#pragma once

// The device image: the process-wide model of the device's parameters.
// Record layouts are binding byte for byte: they are frame payloads and
// preset-file rows. All multi-byte fields are little-endian.
// Which items both threads share, and how they are guarded: sharedstate.h.

#include <QVector>
#include <cstddef>
#include <cstdint>

#if Q_BYTE_ORDER != Q_LITTLE_ENDIAN
#error "The device image is stored in host order and must be little-endian"
#endif

#pragma pack(push, 1)

struct EQBand {
    uint16_t freq;       // Hz
    uint16_t gain;       // 600 = 0 dB, step 0.1 dB
    uint16_t bw;         // index 0..295 into g_QTable
    uint8_t carry6;
    uint8_t carry7;
};

struct XoverData {
    uint16_t hpf_freq;
    uint8_t hpf_type;    // XoverType
    uint8_t hpf_slope;   // XoverSlope
    uint16_t lpf_freq;
    uint8_t lpf_type;
    uint8_t lpf_slope;
};

constexpr int OUT_BAND_COUNT = 31;
constexpr int MUSIC_BAND_COUNT = 10;
constexpr int OUTPUT_COUNT = 8;
constexpr int MIX_COUNT = 16;
constexpr int MCU_PRESET_COUNT = 6;
constexpr int LAMP_COUNT = 30;
constexpr int ITEM_SIZE = 8;

// Data ids of the output items.
constexpr int OUT_ID_CTRL = 31;      // mute, phase, gain, delay, eq_mode
constexpr int OUT_ID_XOVER = 32;
constexpr int OUT_ID_MIX_LO = 33;
constexpr int OUT_ID_MIX_HI = 34;
constexpr int OUT_ID_PHASE = 35;
constexpr int OUT_ID_CARRY = 36;
constexpr int OUT_ITEM_COUNT = 37;
constexpr int MUSIC_ITEM_COUNT = 14;

struct OutputData {
    EQBand bands[OUT_BAND_COUNT];   // ids 0-30
    uint8_t mute;                   // id 31: 1 sounding, 0 muted
    uint8_t phase;                  // 0 normal, 1 inverted
    uint16_t gain;                  // 0..600, 600 = 0 dB
    uint16_t delay;                 // 0..960 in 1/48 ms
    uint8_t eq_mode;                // 0 parametric, 1 graphic
    uint8_t byte255;
    XoverData crossover;            // id 32
    uint8_t mix[MIX_COUNT];         // ids 33-34, levels 0..100
    uint16_t phase_type;            // id 35
    uint8_t bass_phase;             // shown as (value - 20) * 2 degrees
    uint8_t carry283;
    uint8_t carry284;
    uint8_t carry285[3];
    uint8_t carry36[8];             // id 36, never edited
};

struct MusicData {
    EQBand bands[MUSIC_BAND_COUNT]; // ids 0-9
    uint8_t ctrl_b0;                // id 10
    uint8_t ctrl_b1;
    uint16_t ctrl_w2;
    uint16_t ctrl_w4;
    uint8_t ctrl_b6;
    uint8_t ctrl_b7;
    XoverData crossover;            // id 11
    uint8_t item12_b0;              // id 12
    uint8_t item12_b1;
    uint16_t item12_w2;
    uint16_t item12_w4;
    uint16_t item12_w6;
    uint8_t carry13[8];             // id 13
};

constexpr int NAME_SIZE = 16;
constexpr int NAME_DEVICE_KEEPS = 13;
constexpr int GROUP_RESERVED_SIZE = 280;

struct GroupData {
    uint8_t group_name[NAME_SIZE];  // GBK, NUL-padded
    uint8_t reserved[GROUP_RESERVED_SIZE];
    MusicData music;
    OutputData output[OUTPUT_COUNT];
};

using MachinePreset = GroupData;

// The system blocks as one array; block 52 overlaps the last four bytes of 7.
struct SysData {
    // id 2 (bytes 0-7)
    uint8_t source;
    uint8_t src_b1;
    uint8_t master_volume[6];       // 0..66, 60 = 0 dB, per input source
    // id 5 (bytes 8-15)
    uint16_t master_w0;
    uint8_t master_b2;
    uint8_t noise_gate;
    uint8_t master_b4;
    uint8_t master_b5;
    uint8_t sound_on;
    uint8_t lock_state;
    // id 6 (bytes 16-23)
    uint8_t speaker_type[OUTPUT_COUNT];
    // id 7 (bytes 24-31): bytes 0-3 here, bytes 4-7 are block 52's first four
    uint8_t block7_b0_3[4];
    // id 52 (bytes 28-35)
    uint8_t cur_preset;             // 1..6, 0 = none ("Custom")
    uint8_t preset_b1_7[7];
    // id 8 (bytes 36-43)
    uint8_t boot_b0;
    uint8_t boot_source;            // 1, 3 or 5
    uint8_t boot_b2_7[6];
    // bytes 44-47: in no block; only complete preset files carry them
    uint8_t tail[4];
};

#pragma pack(pop)

static_assert(sizeof(EQBand) == 8, "EQBand");
static_assert(sizeof(XoverData) == 8, "XoverData");
static_assert(sizeof(OutputData) == 296, "OutputData");
static_assert(offsetof(OutputData, mute) == 248, "OutputData.mute");
static_assert(offsetof(OutputData, gain) == 250, "OutputData.gain");
static_assert(offsetof(OutputData, delay) == 252, "OutputData.delay");
static_assert(offsetof(OutputData, eq_mode) == 254, "OutputData.eq_mode");
static_assert(offsetof(OutputData, crossover) == 256, "OutputData.crossover");
static_assert(offsetof(OutputData, mix) == 264, "OutputData.mix");
static_assert(offsetof(OutputData, phase_type) == 280, "OutputData.phase_type");
static_assert(offsetof(OutputData, bass_phase) == 282, "OutputData.bass_phase");
static_assert(offsetof(OutputData, carry36) == 288, "OutputData.carry36");
static_assert(sizeof(MusicData) == 112, "MusicData");
static_assert(offsetof(MusicData, ctrl_b0) == 80, "MusicData.ctrl");
static_assert(offsetof(MusicData, crossover) == 88, "MusicData.crossover");
static_assert(offsetof(MusicData, item12_b0) == 96, "MusicData.item12");
static_assert(offsetof(MusicData, carry13) == 104, "MusicData.carry13");
static_assert(sizeof(GroupData) == 2776, "GroupData");
static_assert(offsetof(GroupData, music) == 296, "GroupData.music");
static_assert(offsetof(GroupData, output) == 408, "GroupData.output");
static_assert(sizeof(SysData) == 48, "SysData");
static_assert(offsetof(SysData, master_w0) == 8, "SysData block 5");
static_assert(offsetof(SysData, noise_gate) == 11, "SysData.noise_gate");
static_assert(offsetof(SysData, sound_on) == 14, "SysData.sound_on");
static_assert(offsetof(SysData, speaker_type) == 16, "SysData block 6");
static_assert(offsetof(SysData, block7_b0_3) == 24, "SysData block 7");
static_assert(offsetof(SysData, cur_preset) == 28, "SysData block 52");
static_assert(offsetof(SysData, boot_source) == 37, "SysData block 8");
static_assert(offsetof(SysData, tail) == 44, "SysData tail");

// System ids.
enum SysId {
    SYS_ID_NAME = 0,
    SYS_ID_SOURCE = 2,
    SYS_ID_LAMP = 3,
    SYS_ID_VERSION = 4,
    SYS_ID_MASTER = 5,
    SYS_ID_SPKTYPE = 6,
    SYS_ID_RESERVED7 = 7,
    SYS_ID_BOOT = 8,
    SYS_ID_UNLOCK = 28,
    SYS_ID_CURPRESET = 52,
    SYS_ID_FACTORY = 96,
};

constexpr int SYS_BLOCK_SIZE = 8;
constexpr int SYS_HELD_SIZE = 44;    // the bytes that system blocks cover
constexpr int SYS_ARRAY_SIZE = 48;
constexpr int VERSION_MAX_LEN = 11;

// Byte offset of a held block in SysData, or -1 for ids the array does not hold.
int SysBlockOffset(int sysId);
// Pointer to a held block's 8 bytes, or nullptr.
uint8_t *SysBlock(SysData &sys, int sysId);
const uint8_t *SysBlock(const SysData &sys, int sysId);

inline bool IsOutputChannel(int ch) { return ch >= 0 && ch < OUTPUT_COUNT; }

// Raw views of records.
inline uint8_t *Bytes(void *p) { return static_cast<uint8_t *>(p); }
inline const uint8_t *Bytes(const void *p) { return static_cast<const uint8_t *>(p); }

// Speaker types (block 6).
enum SpeakerType {
    SPK_NULL = 0,
    SPK_FL_TWEETER = 1, SPK_FL_MID = 2, SPK_FL_WOOFER = 3, SPK_FL_MT = 4, SPK_FL_MWF = 5, SPK_FL_FULL = 6,
    SPK_FR_TWEETER = 7, SPK_FR_MID = 8, SPK_FR_WOOFER = 9, SPK_FR_MT = 10, SPK_FR_MWF = 11, SPK_FR_FULL = 12,
    SPK_RL_TWEETER = 13, SPK_RL_WOOFER = 14, SPK_RL_FULL = 15,
    SPK_RR_TWEETER = 16, SPK_RR_WOOFER = 17, SPK_RR_FULL = 18,
    SPK_C_TWEETER = 19, SPK_C_WOOFER = 20, SPK_C_FULL = 21,
    SPK_L_SUB = 22, SPK_R_SUB = 23, SPK_SUB = 24,
    SPK_RL_MID = 25, SPK_RR_MID = 26, SPK_L_SURROUND = 27, SPK_R_SURROUND = 28, SPK_REAR_CENTER = 29,
};
constexpr int SPK_NAMED_COUNT = 30;

// Chinese source names of the speaker types (translated by the caller's context).
extern const char *const g_SpeakerTypeNames[SPK_NAMED_COUNT];

extern const QVector<QVector<int>> g_TypeGroupTable;  // conflicting types
extern const QVector<QVector<int>> g_LRTypePair;      // {left, right}
extern const QVector<QVector<int>> g_DelayPicTable;   // types per delay picture

struct LRPair {
    int left;
    int right;
    int used;
};

// Shared with the communication thread (sharedstate.h).
extern GroupData g_CurGroup;
extern GroupData g_DevGroup;
extern MachinePreset g_MCUPreset[MCU_PRESET_COUNT];
extern SysData g_SysData;
extern SysData g_SysSent;
extern int g_LampData[LAMP_COUNT];

// The device's own values in its meter answer: the input source (entry 0),
// the master volumes (entries 2..7, block 2 bytes 2..7) and sound-on
// (entry 14). Which of them differ from the working image; the caller holds
// the SharedStateLock.
constexpr int LAMP_SOURCE = 0;
constexpr int LAMP_VOLUME_FIRST = 2;
constexpr int LAMP_VOLUME_LAST = 7;
constexpr int LAMP_SOUND_ON = 14;
struct LampLiveDiff {
    bool source = false;
    bool volume = false;   // a master volume or sound-on
};
LampLiveDiff DiffLampLive();

// UI thread only.
extern GroupData g_EQByPassGroup;
extern GroupData g_EQSaveGroup;
extern GroupData g_EQEditGroup;
extern int g_CurChannel;
extern int g_CurEQBand;
extern int g_EQLinkOn;
extern int g_EQLinkGroup[OUTPUT_COUNT];
extern int g_DelayLinkGroup[OUTPUT_COUNT];
extern uint8_t g_CurveShown[OUTPUT_COUNT];
extern uint8_t g_OutputLock;
extern LRPair g_LRPair[4];
extern int g_DelayUnit;
extern int g_TempValue;
extern uint8_t g_KeyStatus;
extern double g_SampleTime;

enum DelayUnit { DELAY_UNIT_MS = 4, DELAY_UNIT_CM = 5, DELAY_UNIT_INCH = 6 };

// The helpers below that touch shared items take the SharedStateLock
// themselves, as do those of conversions.h.
void InitDefaultData();
void SetTypeDefaultXover(int ch);
void SetTypeDefaultMix(int ch);
void ResetSpeakerTypes();
void ResetLinkGroups();                    // groups only
void ResetLinkGroups(bool clearEQLinkOn);  // groups, and g_EQLinkOn when asked
void ResetEQLinkOn();                      // g_EQLinkOn only
int IsEQNotFlat(int ch, int group);
int IsSavedEQNotFlat(int ch, int group);
int HasSpeakerType();

// A name received from the device: bytes 0-12 kept, 13 and 14 zeroed,
// byte 15 untouched. n is the payload length; at most 15 bytes are read.
void StoreDeviceName(uint8_t name[NAME_SIZE], const uint8_t *payload, int n);

// Copies at most dstSize bytes of an answer into a record; the rest of a
// longer payload is dropped. Returns the bytes copied.
int StoreBounded(void *dst, int dstSize, const uint8_t *payload, int n);
