#pragma once

// The values the screens let a user set, in one place: the screens' spin
// boxes, sliders and selectors, the EQ graph's axes and clamps and the
// conversions behind them take their bounds, code lists and 0 dB points
// from here, and a preset file is checked against the same rules before
// anything of it is stored: a value that a file changes must be one that a
// screen could set (one exception below). The factory defaults (deviceimage.cpp) and the flat gain
// that the main window and the image edits write when bypassing bands keep
// their own 600 and 60: they are values, not bounds. The firmware chunk
// sizes are in firmwarestate.h.
//
// A file is judged by what it would change: a field equal to what the image
// holds at the judgement passes whatever its value; a field that the file
// changes must land within its rule. While linked, what the image's
// current settings and system blocks hold was read from the device or set
// by a screen, and a complete file is judged only after the six machine
// presets have been read from the device: a field that passes unjudged
// holds a value that the device holds or a screen could set. The exception:
// a machine-preset output that the file leaves all zero (a slot never
// stored, as far as the file says) is not judged and loads whole.
//
// Fields that no screen edits (the input block, the carried bytes, output
// item 36, the phase items, the noise gate) have no rule and are kept as
// they come.

#include "conversions.h"
#include "deviceimage.h"

#include <QString>
#include <QVector>
#include <QtGlobal>
#include <cstdint>

struct ValueRange {
    int min;
    int max;
    constexpr bool Holds(int v) const { return v >= min && v <= max; }
};

// What a stored value means on the screens: (raw - zero) / steps of unit.
struct ValueUnit {
    int zero;
    int steps;
    const char *name;   // "Hz", "dB", "ms", or "" for a plain number
    int off = -1;       // the raw value the screens show as "关闭" ("OFF"); -1 for none
    constexpr bool Converts() const { return zero != 0 || steps != 1; }
};

constexpr ValueUnit PLAIN_UNIT { 0, 1, "" };
constexpr ValueUnit HZ_UNIT { 0, 1, "Hz" };

// Output records.
constexpr ValueRange EQ_FREQ_RANGE { 20, 20000 };        // Hz; also the EQ graph's frequency axis
constexpr int EQ_GAIN_FLAT = 600;                        // 0 dB
constexpr int GAIN_STEPS_PER_DB = 10;
constexpr ValueRange EQ_GAIN_RANGE { 480, 720 };         // -12.0 .. +12.0 dB
constexpr int EQ_GAIN_DB_MIN = (EQ_GAIN_RANGE.min - EQ_GAIN_FLAT) / GAIN_STEPS_PER_DB;   // the graph's bottom
constexpr int EQ_GAIN_DB_MAX = (EQ_GAIN_RANGE.max - EQ_GAIN_FLAT) / GAIN_STEPS_PER_DB;   // and top
constexpr ValueUnit EQ_GAIN_UNIT { EQ_GAIN_FLAT, GAIN_STEPS_PER_DB, "dB" };
constexpr ValueRange EQ_BW_RANGE { 0, Q_TABLE_SIZE - 1 };  // the indexes of g_QTable
constexpr int CH_GAIN_FLAT = 600;                        // 0 dB, the top
constexpr ValueRange CH_GAIN_RANGE { 0, CH_GAIN_FLAT };  // off .. 0 dB
constexpr ValueUnit CH_GAIN_UNIT { CH_GAIN_FLAT, GAIN_STEPS_PER_DB, "dB", CH_GAIN_RANGE.min };
constexpr int DELAY_STEPS_PER_MS = 48;
constexpr ValueRange DELAY_RANGE { 0, 20 * DELAY_STEPS_PER_MS };   // 0 .. 20 ms in 1/48 ms
constexpr ValueUnit DELAY_UNIT { 0, DELAY_STEPS_PER_MS, "ms" };
constexpr ValueRange XOVER_FREQ_RANGE { 20, 20000 };     // Hz; a half at its edge is off
constexpr int XOVER_SLOPE_OFF = 8;                       // 0..7 = 6..48 dB/oct
constexpr ValueRange XOVER_SLOPE_RANGE { 0, XOVER_SLOPE_OFF };
constexpr int XOVER_TYPE_COUNT = 3;                      // Linkwitz-Riley, Butterworth, Bessel
constexpr ValueRange XOVER_TYPE_RANGE { 0, XOVER_TYPE_COUNT - 1 };
constexpr ValueRange MIX_LEVEL_RANGE { 0, 100 };
constexpr ValueRange SWITCH_RANGE { 0, 1 };              // mute, phase, eq_mode, sound_on
// Besides its own range, a crossover keeps its high-pass frequency at or
// below its low-pass frequency, as the crossover editor and the graph do.

// System blocks. Speaker types 25..29 are named and have defaults, though
// the menu offers only 0..24; they pass.
constexpr ValueRange SPEAKER_TYPE_RANGE { 0, SPK_NAMED_COUNT - 1 };
constexpr int SPEAKER_MENU_TYPE_COUNT = SPK_SUB + 1;     // the types the menu offers
constexpr int MASTER_VOLUME_FLAT = 60;                   // 0 dB
constexpr ValueRange MASTER_VOLUME_RANGE { 0, 66 };      // off, -59 .. +6 dB
constexpr ValueUnit MASTER_VOLUME_UNIT { MASTER_VOLUME_FLAT, 1, "dB", MASTER_VOLUME_RANGE.min };
constexpr ValueRange CUR_PRESET_RANGE { 0, MCU_PRESET_COUNT };   // 0 = none
// Source codes in the order of the input-source selector. The device's
// boot source is one of them too, though its selector offers only three.
constexpr int INPUT_SOURCE_COUNT = 4;
constexpr uint8_t INPUT_SOURCE_CODES[INPUT_SOURCE_COUNT] = { 1, 3, 2, 5 };
constexpr int BOOT_SOURCE_COUNT = 3;
constexpr uint8_t BOOT_SOURCE_CODES[BOOT_SOURCE_COUNT] = { 1, 3, 5 };
// The name the input-source selector gives a source code, translated as the
// selector's own items are; empty for a code it does not offer.
QString InputSourceName(int code);
// What the screens show for the raw value "关闭" ("OFF") stands for.
QString OffText();

// One checked field of a record: its bytes, and the values it may hold, a
// range or, when codes is not empty, a list.
struct FieldRule {
    const char *name;   // a key for tests and logs
    const char *label;  // Chinese, translated in the context "ValueRanges"; %1 = number
    int index;          // band, mixer slot, output or volume byte; -1 for a field of its own
    int number;         // index as the screens count it (bands from 1, volumes by source code)
    int offset;         // in the record
    int width;          // 1 or 2 bytes, little-endian
    ValueRange range;
    QVector<int> codes;
    ValueUnit unit;
    // number and codes are input-source codes, shown by their names.
    bool sources = false;

    int Value(const void *record) const;
    void SetValue(void *record, int value) const;
    bool Allows(int value) const;
};

// The rules of an OutputData and of a SysData, in record order.
const QVector<FieldRule> &OutputFieldRules();
const QVector<FieldRule> &SysFieldRules();
// The rules of the two crossover frequencies of an OutputData.
const FieldRule &HighPassFreqRule();
const FieldRule &LowPassFreqRule();

// A field that a load would change to a value it may not hold.
struct RangeFault {
    const FieldRule *rule = nullptr;   // none: no fault
    int value = 0;
    ValueRange allowed { 0, 0 };       // the rule's range, or narrowed by the crossover order
    // The crossover order narrowed allowed: the other frequency bounds it.
    bool crossoverOrder = false;
    explicit operator bool() const { return rule != nullptr; }
    // The other frequency, held outside its own range, bounds allowed to
    // nothing: no value meets the order.
    bool OrderUnmet() const { return crossoverOrder && allowed.min > allowed.max; }
};

// The first field that after changes from before to a value outside its
// rule; for an output record then a crossover whose high-pass the change
// puts above its low-pass. Fields equal in both pass.
RangeFault FirstOutputChangeFault(const OutputData &before, const OutputData &after);
RangeFault FirstSysChangeFault(const SysData &before, const SysData &after);

// An output record that holds nothing yet: all zero, as the machine presets
// are from start-up until a read fills them.
bool IsBlankOutput(const OutputData &output);
