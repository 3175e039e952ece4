#pragma once

// The values the screens let a user set, in one place: the screens take
// their bounds and code lists from here, and a preset file is checked
// against the same rules before anything of it is stored, so a damaged file
// cannot send the device what no screen could.
//
// Fields that no screen edits (the input block, the carried bytes, output
// item 36, the phase items, the noise gate) have no rule and are kept as
// they come.

#include "conversions.h"
#include "deviceimage.h"

#include <QVector>
#include <cstdint>

struct ValueRange {
    int min;
    int max;
    constexpr bool Holds(int v) const { return v >= min && v <= max; }
};

// Output records.
constexpr ValueRange EQ_FREQ_RANGE { 20, 20000 };        // Hz
constexpr ValueRange EQ_GAIN_RANGE { 480, 720 };         // -12.0 .. +12.0 dB
constexpr ValueRange EQ_BW_RANGE { 0, Q_TABLE_SIZE - 1 };  // the indexes of g_QTable
constexpr ValueRange CH_GAIN_RANGE { 0, 600 };           // off .. 0 dB
constexpr ValueRange DELAY_RANGE { 0, 960 };             // 0 .. 20 ms in 1/48 ms
constexpr ValueRange XOVER_FREQ_RANGE { 20, 20000 };     // Hz
constexpr int XOVER_SLOPE_OFF = 8;                       // 0..7 = 6..48 dB/oct
constexpr ValueRange XOVER_SLOPE_RANGE { 0, XOVER_SLOPE_OFF };
constexpr int XOVER_TYPE_COUNT = 3;                      // Linkwitz-Riley, Butterworth, Bessel
constexpr ValueRange XOVER_TYPE_RANGE { 0, XOVER_TYPE_COUNT - 1 };
constexpr ValueRange MIX_LEVEL_RANGE { 0, 100 };
constexpr ValueRange SWITCH_RANGE { 0, 1 };              // mute, phase, eq_mode

// System blocks. Speaker types 25..29 are named and have defaults, though
// the menu offers only 0..24; they pass.
constexpr ValueRange SPEAKER_TYPE_RANGE { 0, SPK_NAMED_COUNT - 1 };
constexpr ValueRange MASTER_VOLUME_RANGE { 0, 66 };      // off, -59 .. +6 dB
constexpr ValueRange CUR_PRESET_RANGE { 0, MCU_PRESET_COUNT };   // 0 = none
// Source codes in the order of the input-source selector, and of the boot
// source selector.
constexpr int INPUT_SOURCE_COUNT = 4;
constexpr uint8_t INPUT_SOURCE_CODES[INPUT_SOURCE_COUNT] = { 1, 3, 2, 5 };
constexpr int BOOT_SOURCE_COUNT = 3;
constexpr uint8_t BOOT_SOURCE_CODES[BOOT_SOURCE_COUNT] = { 1, 3, 5 };

// One checked field of a record: its bytes, and the values it may hold, a
// range or, when codes is not empty, a list.
struct FieldRule {
    const char *name;
    int index;          // band, mixer slot, output or volume byte; -1 for a field of its own
    int offset;         // in the record
    int width;          // 1 or 2 bytes, little-endian
    ValueRange range;
    QVector<int> codes;

    int Value(const void *record) const;
    void SetValue(void *record, int value) const;
    bool Allows(int value) const;
};

// The rules of an OutputData and of a SysData.
const QVector<FieldRule> &OutputFieldRules();
const QVector<FieldRule> &SysFieldRules();

// The first rule that the record breaks, or nullptr.
const FieldRule *FirstBrokenRule(const void *record, const QVector<FieldRule> &rules);

// An output record that holds nothing yet: all zero, as the machine presets
// are from start-up until a read fills them.
bool IsBlankOutput(const OutputData &output);

// Every output of a group within the rules. With blankOutputs, an all-zero
// output passes (machine presets the program has not read).
bool CheckGroupRanges(const GroupData &group, bool blankOutputs);
bool CheckSysRanges(const SysData &sys);
