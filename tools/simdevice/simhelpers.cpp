/*
 * Names frames as tests write them, builds a device state that differs from the factory settings,
 * and turns a device state into bytes and back for a device in another process. DescribeFrame
 * reads fixed byte offsets of a received frame. WideDeviceState starts from DistinctDeviceState,
 * which starts from SimFactoryDefaults. SimStateToBytes and SimStateFromBytes must keep the same
 * field order and stream version, or the bytes are refused.
 */
#include "simhelpers.h"

#include "protocol.h"

#include <QDataStream>

#include <cstring>

const QString kMeterPoll = QStringLiteral("R 9:3.0@0");

QString DescribeFrame(const QByteArray &frame)
{
    // A frame under 16 bytes is named "?" before any byte is read.
    if (frame.size() < 16)
        return QStringLiteral("?");
    const auto b = [&](int i) { return int(uint8_t(frame.at(i))); };
    // Byte 4 gives W, R or '?'; group, id and data id come from bytes 7 to 9 and the slot from
    // byte 6, so bytes 7, 8, 9 of 4, 3, 31 and byte 6 of 0 give "W 4:3.31@0".
    const QChar type = b(4) == FRAME_WRITE ? QLatin1Char('W') : b(4) == FRAME_READ ? QLatin1Char('R') : QLatin1Char('?');
    return QStringLiteral("%1 %2:%3.%4@%5").arg(type).arg(b(7)).arg(b(8)).arg(b(9)).arg(b(6));
}

QStringList ReadAllFrames()
{
    // Six fixed reads, then seven for slots 0 to 6, then eight for channels 0 to 7: 21 in all.
    QStringList out { "R 9:2.0@0", "R 9:5.0@0", "R 9:6.0@0", "R 9:7.0@0", "R 9:52.0@0", "R 9:8.0@0" };
    for (int slot = 0; slot <= 6; ++slot)
        out << QStringLiteral("R 9:0.0@%1").arg(slot);
    for (int ch = 0; ch < 8; ++ch)
        out << QStringLiteral("R 4:%1.119@0").arg(ch);
    return out;
}

SimDeviceState DistinctDeviceState()
{
    SimDeviceState s;
    SimFactoryDefaults(&s);
    auto name = [](uint8_t *dst, const char *text) {
        std::memset(dst, 0, NAME_SIZE);
        std::memcpy(dst, text, std::strlen(text));
    };
    for (int ch = 0; ch < OUTPUT_COUNT; ++ch) {
        OutputData &o = s.current.output[ch];
        o.gain = uint16_t(300 + 30 * ch);
        o.delay = uint16_t(10 * ch);
        // The band index follows the channel, so each output differs in another band.
        o.bands[ch].gain = uint16_t(610 + ch);
        o.crossover.hpf_freq = uint16_t(40 + ch);
        o.mix[(ch + 3) % MIX_COUNT] = uint8_t(50 + ch);
    }
    name(s.current.group_name, "Rock");
    for (int p = 0; p < MCU_PRESET_COUNT; ++p) {
        // Each preset copies the current group, then gets its own name and gains: preset index 1,
        // output 2 has 100 + 10 + 2 = 112.
        s.presets[p] = s.current;
        const QByteArray n = "Preset" + QByteArray::number(p + 1);
        name(s.presets[p].group_name, n.constData());
        for (int ch = 0; ch < OUTPUT_COUNT; ++ch)
            s.presets[p].output[ch].gain = uint16_t(100 + 10 * p + ch);
    }
    s.sys.source = 3;
    s.sys.master_volume[2] = 44;
    s.sys.noise_gate = 40;
    s.sys.speaker_type[0] = 1;
    s.sys.block7_b0_3[1] = 9;
    s.sys.cur_preset = 3;
    s.sys.preset_b1_7[0] = 5;
    s.sys.boot_source = 5;
    return s;
}

SimDeviceState WideDeviceState()
{
    SimDeviceState s = DistinctDeviceState();
    // Preset index 1, output 0 would otherwise hold 110.
    s.presets[1].output[0].gain = 700;
    return s;
}

void PutOutOfRange(OutputData *o)
{
    for (EQBand &b : o->bands) {
        b.freq = 30000;
        b.gain = 800;
        b.bw = 400;
    }
    o->crossover.hpf_freq = 25000;
    o->crossover.lpf_freq = 30000;
    o->gain = 700;
    o->delay = 1000;
    o->bass_phase = 0;
    for (uint8_t &m : o->mix)
        m = 200;
}

namespace {
constexpr quint32 kStateMagic = 0x56585331;   // "VXS1"

template <typename T>
void putRaw(QDataStream &out, const T &v)
{
    // Written as a length-prefixed byte array, so the reader can check the size.
    out << QByteArray(reinterpret_cast<const char *>(&v), int(sizeof v));
}

template <typename T>
bool getRaw(QDataStream &in, T *v)
{
    QByteArray b;
    in >> b;
    // Bytes from a struct of another size are refused, not partly copied.
    if (b.size() != int(sizeof *v))
        return false;
    std::memcpy(v, b.constData(), sizeof *v);
    return true;
}
} // namespace

QByteArray SimStateToBytes(const SimDeviceState &s)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Both sides must use the same stream version for the encodings to match.
    out.setVersion(QDataStream::Qt_5_15);
    out << kStateMagic;
    putRaw(out, s.current);
    putRaw(out, s.presets);
    putRaw(out, s.sys);
    out << s.inLoader << s.onBus << qint32(s.unlocks) << qint32(s.factoryResets) << qint32(s.connectBursts)
        << s.panelImage << s.dspImage << s.mcuImage << s.panelChecksumOk << s.mcuChecksumOk << s.loaderErrors;
    return bytes;
}

bool SimStateFromBytes(const QByteArray &bytes, SimDeviceState *s)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_5_15);
    quint32 magic = 0;
    in >> magic;
    if (magic != kStateMagic || !getRaw(in, &s->current) || !getRaw(in, &s->presets) || !getRaw(in, &s->sys))
        return false;
    qint32 unlocks = 0, resets = 0, bursts = 0;
    in >> s->inLoader >> s->onBus >> unlocks >> resets >> bursts >> s->panelImage >> s->dspImage >> s->mcuImage
        >> s->panelChecksumOk >> s->mcuChecksumOk >> s->loaderErrors;
    s->unlocks = unlocks;
    s->factoryResets = resets;
    s->connectBursts = bursts;
    // Trailing or missing bytes give false; fields read before the failure stay overwritten in s.
    return in.status() == QDataStream::Ok && in.atEnd();
}
