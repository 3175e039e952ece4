#include "valueranges.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace {

template <class T>
FieldRule rule(const char *name, int index, size_t offset, ValueRange range)
{
    return { name, index, int(offset), int(sizeof(T)), range, {} };
}

FieldRule codeRule(const char *name, size_t offset, const uint8_t *codes, int count)
{
    return { name, -1, int(offset), 1, { 0, 0 }, QVector<int>(codes, codes + count) };
}

QVector<FieldRule> outputRules()
{
    QVector<FieldRule> rules;
    for (int b = 0; b < OUT_BAND_COUNT; ++b) {
        const size_t band = offsetof(OutputData, bands) + size_t(b) * sizeof(EQBand);
        rules << rule<uint16_t>("band freq", b, band + offsetof(EQBand, freq), EQ_FREQ_RANGE)
              << rule<uint16_t>("band gain", b, band + offsetof(EQBand, gain), EQ_GAIN_RANGE)
              << rule<uint16_t>("band bw", b, band + offsetof(EQBand, bw), EQ_BW_RANGE);
    }
    rules << rule<uint8_t>("mute", -1, offsetof(OutputData, mute), SWITCH_RANGE)
          << rule<uint8_t>("phase", -1, offsetof(OutputData, phase), SWITCH_RANGE)
          << rule<uint16_t>("gain", -1, offsetof(OutputData, gain), CH_GAIN_RANGE)
          << rule<uint16_t>("delay", -1, offsetof(OutputData, delay), DELAY_RANGE)
          << rule<uint8_t>("eq_mode", -1, offsetof(OutputData, eq_mode), SWITCH_RANGE);
    const size_t x = offsetof(OutputData, crossover);
    rules << rule<uint16_t>("hpf_freq", -1, x + offsetof(XoverData, hpf_freq), XOVER_FREQ_RANGE)
          << rule<uint8_t>("hpf_type", -1, x + offsetof(XoverData, hpf_type), XOVER_TYPE_RANGE)
          << rule<uint8_t>("hpf_slope", -1, x + offsetof(XoverData, hpf_slope), XOVER_SLOPE_RANGE)
          << rule<uint16_t>("lpf_freq", -1, x + offsetof(XoverData, lpf_freq), XOVER_FREQ_RANGE)
          << rule<uint8_t>("lpf_type", -1, x + offsetof(XoverData, lpf_type), XOVER_TYPE_RANGE)
          << rule<uint8_t>("lpf_slope", -1, x + offsetof(XoverData, lpf_slope), XOVER_SLOPE_RANGE);
    for (int m = 0; m < MIX_COUNT; ++m)
        rules << rule<uint8_t>("mix", m, offsetof(OutputData, mix) + size_t(m), MIX_LEVEL_RANGE);
    return rules;
}

QVector<FieldRule> sysRules()
{
    QVector<FieldRule> rules;
    rules << codeRule("source", offsetof(SysData, source), INPUT_SOURCE_CODES, INPUT_SOURCE_COUNT);
    for (int v = 0; v < int(sizeof SysData::master_volume); ++v)
        rules << rule<uint8_t>("master_volume", v, offsetof(SysData, master_volume) + size_t(v), MASTER_VOLUME_RANGE);
    for (int ch = 0; ch < OUTPUT_COUNT; ++ch)
        rules << rule<uint8_t>("speaker_type", ch, offsetof(SysData, speaker_type) + size_t(ch), SPEAKER_TYPE_RANGE);
    rules << rule<uint8_t>("cur_preset", -1, offsetof(SysData, cur_preset), CUR_PRESET_RANGE)
          << codeRule("boot_source", offsetof(SysData, boot_source), BOOT_SOURCE_CODES, BOOT_SOURCE_COUNT);
    return rules;
}

} // namespace

int FieldRule::Value(const void *record) const
{
    const uint8_t *p = Bytes(record) + offset;
    return width == 2 ? p[0] | (p[1] << 8) : p[0];
}

void FieldRule::SetValue(void *record, int value) const
{
    uint8_t *p = Bytes(record) + offset;
    p[0] = uint8_t(value);
    if (width == 2)
        p[1] = uint8_t(value >> 8);
}

bool FieldRule::Allows(int value) const
{
    return codes.isEmpty() ? range.Holds(value) : codes.contains(value);
}

const QVector<FieldRule> &OutputFieldRules()
{
    static const QVector<FieldRule> rules = outputRules();
    return rules;
}

const QVector<FieldRule> &SysFieldRules()
{
    static const QVector<FieldRule> rules = sysRules();
    return rules;
}

const FieldRule *FirstBrokenRule(const void *record, const QVector<FieldRule> &rules)
{
    const auto broken = std::find_if(rules.begin(), rules.end(),
                                     [record](const FieldRule &r) { return !r.Allows(r.Value(record)); });
    return broken == rules.end() ? nullptr : &*broken;
}

bool IsBlankOutput(const OutputData &output)
{
    const uint8_t *b = Bytes(&output);
    return std::all_of(b, b + sizeof output, [](uint8_t v) { return v == 0; });
}

bool CheckGroupRanges(const GroupData &group, bool blankOutputs)
{
    return std::all_of(std::begin(group.output), std::end(group.output), [&](const OutputData &o) {
        return (blankOutputs && IsBlankOutput(o)) || !FirstBrokenRule(&o, OutputFieldRules());
    });
}

bool CheckSysRanges(const SysData &sys)
{
    return !FirstBrokenRule(&sys, SysFieldRules());
}
