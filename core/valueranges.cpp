/*
 * Builds, on first use, tables of FieldRule entries for OutputData and SysData. Each entry locates
 * a field by byte offset and width and gives its allowed range or code list, unit and translatable
 * label. FieldRule reads and writes these fields in a raw record as little-endian bytes and tests
 * values against the rule. The change checks compare a record before and after an edit and report
 * the first changed field, in table order, whose new value is not allowed. For an output they also
 * report a high-pass frequency that ends above the low-pass one.
 */
#include "valueranges.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace {

// The width comes from sizeof(T), so a uint16_t field takes two bytes. The code list is left
// empty, so Allows tests the range.
template <class T>
FieldRule rule(const char *name, const char *label, int index, int number, size_t offset, ValueRange range,
               ValueUnit unit = PLAIN_UNIT)
{
    return { name, label, index, number, int(offset), int(sizeof(T)), range, {}, unit };
}

template <class T>
FieldRule field(const char *name, const char *label, size_t offset, ValueRange range, ValueUnit unit = PLAIN_UNIT)
{
    return rule<T>(name, label, -1, -1, offset, range, unit);
}

// A one-byte field whose allowed values are exactly the INPUT_SOURCE_CODES; its range {0, 0} is
// never used, since a non-empty code list takes its place in Allows.
FieldRule sourceRule(const char *name, const char *label, size_t offset)
{
    return { name, label, -1, -1, int(offset), 1, { 0, 0 },
             QVector<int>(INPUT_SOURCE_CODES, INPUT_SOURCE_CODES + INPUT_SOURCE_COUNT), PLAIN_UNIT, true };
}

// The selector's items (forms/inputsourcedlg.ui), in INPUT_SOURCE_CODES order.
const char *const kSourceNames[INPUT_SOURCE_COUNT] = {
    QT_TRANSLATE_NOOP("InputSourceDlg", "高电平"),
    QT_TRANSLATE_NOOP("InputSourceDlg", "低电平"),
    QT_TRANSLATE_NOOP("InputSourceDlg", "蓝牙"),
    QT_TRANSLATE_NOOP("InputSourceDlg", "播放器"),
};

// Table order is report order, as firstChangeFault returns the first failing rule. Band b starts
// at offsetof(bands) + b * sizeof(EQBand), so for b = 2 the fields sit two EQBand sizes past the
// first band's.
QVector<FieldRule> outputRules()
{
    QVector<FieldRule> rules;
    for (int b = 0; b < OUT_BAND_COUNT; ++b) {
        const size_t band = offsetof(OutputData, bands) + size_t(b) * sizeof(EQBand);
        rules << rule<uint16_t>("band freq", QT_TRANSLATE_NOOP("ValueRanges", "EQ 第%1段 频率"), b, b + 1,
                                band + offsetof(EQBand, freq), EQ_FREQ_RANGE, HZ_UNIT)
              << rule<uint16_t>("band gain", QT_TRANSLATE_NOOP("ValueRanges", "EQ 第%1段 增益"), b, b + 1,
                                band + offsetof(EQBand, gain), EQ_GAIN_RANGE, EQ_GAIN_UNIT)
              << rule<uint16_t>("band bw", QT_TRANSLATE_NOOP("ValueRanges", "EQ 第%1段 带宽"), b, b + 1,
                                band + offsetof(EQBand, bw), EQ_BW_RANGE);
    }
    rules << field<uint8_t>("mute", QT_TRANSLATE_NOOP("ValueRanges", "静音"), offsetof(OutputData, mute), SWITCH_RANGE)
          << field<uint8_t>("phase", QT_TRANSLATE_NOOP("ValueRanges", "相位"), offsetof(OutputData, phase), SWITCH_RANGE)
          << field<uint16_t>("gain", QT_TRANSLATE_NOOP("ValueRanges", "增益"), offsetof(OutputData, gain), CH_GAIN_RANGE,
                             CH_GAIN_UNIT)
          << field<uint16_t>("delay", QT_TRANSLATE_NOOP("ValueRanges", "延时"), offsetof(OutputData, delay), DELAY_RANGE,
                             DELAY_UNIT)
          << field<uint8_t>("eq_mode", QT_TRANSLATE_NOOP("ValueRanges", "EQ 模式"), offsetof(OutputData, eq_mode),
                            SWITCH_RANGE);
    // Crossover members are addressed from the start of OutputData by adding this base to their
    // offsets inside XoverData.
    const size_t x = offsetof(OutputData, crossover);
    rules << field<uint16_t>("hpf_freq", QT_TRANSLATE_NOOP("ValueRanges", "高通频率"), x + offsetof(XoverData, hpf_freq),
                             XOVER_FREQ_RANGE, HZ_UNIT)
          << field<uint8_t>("hpf_type", QT_TRANSLATE_NOOP("ValueRanges", "高通类型"), x + offsetof(XoverData, hpf_type),
                            XOVER_TYPE_RANGE)
          << field<uint8_t>("hpf_slope", QT_TRANSLATE_NOOP("ValueRanges", "高通斜率"), x + offsetof(XoverData, hpf_slope),
                            XOVER_SLOPE_RANGE)
          << field<uint16_t>("lpf_freq", QT_TRANSLATE_NOOP("ValueRanges", "低通频率"), x + offsetof(XoverData, lpf_freq),
                             XOVER_FREQ_RANGE, HZ_UNIT)
          << field<uint8_t>("lpf_type", QT_TRANSLATE_NOOP("ValueRanges", "低通类型"), x + offsetof(XoverData, lpf_type),
                            XOVER_TYPE_RANGE)
          << field<uint8_t>("lpf_slope", QT_TRANSLATE_NOOP("ValueRanges", "低通斜率"), x + offsetof(XoverData, lpf_slope),
                            XOVER_SLOPE_RANGE);
    // One byte per mix input, consecutive from the start of mix.
    for (int m = 0; m < MIX_COUNT; ++m)
        rules << rule<uint8_t>("mix", QT_TRANSLATE_NOOP("ValueRanges", "混音 输入%1"), m, m + 1,
                               offsetof(OutputData, mix) + size_t(m), MIX_LEVEL_RANGE);
    return rules;
}

QVector<FieldRule> sysRules()
{
    QVector<FieldRule> rules;
    rules << sourceRule("source", QT_TRANSLATE_NOOP("ValueRanges", "音源"), offsetof(SysData, source));
    // The volume byte v belongs to the source of code v; bytes 0 and 4 to none.
    for (int v = 0; v < int(sizeof SysData::master_volume); ++v) {
        // A code with no selector item gets the second label; sources keeps which case applied.
        const bool source = !InputSourceName(v).isEmpty();
        FieldRule r = rule<uint8_t>("master_volume",
                                    source ? QT_TRANSLATE_NOOP("ValueRanges", "%1 主音量")
                                           : QT_TRANSLATE_NOOP("ValueRanges", "主音量 字节%1（不属于任何音源）"),
                                    v, v, offsetof(SysData, master_volume) + size_t(v), MASTER_VOLUME_RANGE,
                                    MASTER_VOLUME_UNIT);
        r.sources = source;
        rules << r;
    }
    rules << field<uint8_t>("sound_on", QT_TRANSLATE_NOOP("ValueRanges", "声音开关"), offsetof(SysData, sound_on),
                            SWITCH_RANGE);
    for (int ch = 0; ch < OUTPUT_COUNT; ++ch)
        rules << rule<uint8_t>("speaker_type", QT_TRANSLATE_NOOP("ValueRanges", "CH%1 扬声器类型"), ch, ch + 1,
                               offsetof(SysData, speaker_type) + size_t(ch), SPEAKER_TYPE_RANGE);
    rules << field<uint8_t>("cur_preset", QT_TRANSLATE_NOOP("ValueRanges", "当前机器预置"), offsetof(SysData, cur_preset),
                            CUR_PRESET_RANGE)
          << sourceRule("boot_source", QT_TRANSLATE_NOOP("ValueRanges", "开机默认音源"), offsetof(SysData, boot_source));
    return rules;
}

// Precondition: the offset is that of a rule in the static output table. The returned reference
// points into that table and lives for the process.
const FieldRule &outputRuleAt(size_t offset)
{
    const QVector<FieldRule> &rules = OutputFieldRules();
    return *std::find_if(rules.begin(), rules.end(), [offset](const FieldRule &r) { return r.offset == int(offset); });
}

// Only fields whose value differs are tested, so a value already out of range before the change is
// not reported. The fault carries the rule, the new value and the rule's own range, with the flag
// false; a default RangeFault means none.
RangeFault firstChangeFault(const void *before, const void *after, const QVector<FieldRule> &rules)
{
    for (const FieldRule &r : rules) {
        const int value = r.Value(after);
        if (value != r.Value(before) && !r.Allows(value))
            return { &r, value, r.range, false };
    }
    return {};
}

} // namespace

// The code's position in INPUT_SOURCE_CODES picks the label. A code not listed gives an empty
// string, which sysRules relies on.
QString InputSourceName(int code)
{
    const auto *end = INPUT_SOURCE_CODES + INPUT_SOURCE_COUNT;
    const auto *at = std::find(INPUT_SOURCE_CODES, end, code);
    return at == end ? QString() : QCoreApplication::translate("InputSourceDlg", kSourceNames[at - INPUT_SOURCE_CODES]);
}

QString OffText()
{
    return QCoreApplication::translate("ValueRanges", "关闭");
}

// Little-endian and unsigned: the bytes 0x34 then 0x12 of a two-byte field give 0x1234, which is
// 4660.
int FieldRule::Value(const void *record) const
{
    const uint8_t *p = Bytes(record) + offset;
    return width == 2 ? p[0] | (p[1] << 8) : p[0];
}

// Only the low byte or two are kept: 0x1234 stored into a one-byte field leaves 0x34.
void FieldRule::SetValue(void *record, int value) const
{
    uint8_t *p = Bytes(record) + offset;
    p[0] = uint8_t(value);
    if (width == 2)
        p[1] = uint8_t(value >> 8);
}

// A code list, when present, replaces the range check.
bool FieldRule::Allows(int value) const
{
    return codes.isEmpty() ? range.Holds(value) : codes.contains(value);
}

// Built on the first call; the language runs that initialisation once even when threads reach it
// together.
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

// Looked up once and kept as a reference into the output table.
const FieldRule &HighPassFreqRule()
{
    static const FieldRule &r = outputRuleAt(offsetof(OutputData, crossover) + offsetof(XoverData, hpf_freq));
    return r;
}

const FieldRule &LowPassFreqRule()
{
    static const FieldRule &r = outputRuleAt(offsetof(OutputData, crossover) + offsetof(XoverData, lpf_freq));
    return r;
}

// Per-field faults come first. A crossover fault follows only when the high-pass frequency ends
// above the low-pass one and at least one of them moved; equal frequencies pass. Example: 100/2000
// becomes 2500/2000, so the high-pass rule is named with 2500, the bound {min, 2000} and the flag
// true.
RangeFault FirstOutputChangeFault(const OutputData &before, const OutputData &after)
{
    if (const RangeFault fault = firstChangeFault(&before, &after, OutputFieldRules()))
        return fault;
    const XoverData &was = before.crossover;
    const XoverData &x = after.crossover;
    if (x.hpf_freq <= x.lpf_freq || (x.hpf_freq == was.hpf_freq && x.lpf_freq == was.lpf_freq))
        return {};
    // The half the file moved is named, bounded by the other.
    if (x.hpf_freq != was.hpf_freq)
        return { &HighPassFreqRule(), x.hpf_freq, { XOVER_FREQ_RANGE.min, x.lpf_freq }, true };
    return { &LowPassFreqRule(), x.lpf_freq, { x.hpf_freq, XOVER_FREQ_RANGE.max }, true };
}

RangeFault FirstSysChangeFault(const SysData &before, const SysData &after)
{
    return firstChangeFault(&before, &after, SysFieldRules());
}

// Every byte of the struct is compared, so the record is blank only if all of them are zero.
bool IsBlankOutput(const OutputData &output)
{
    const uint8_t *b = Bytes(&output);
    return std::all_of(b, b + sizeof output, [](uint8_t v) { return v == 0; });
}
