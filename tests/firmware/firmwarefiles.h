#pragma once

// Firmware files built by the tests: the two layouts with any mix of
// sections, filled with bytes that can never form a tag.

#include <QByteArray>
#include <cstdint>

namespace FwFiles {

constexpr int kDspAt = 4;
constexpr int kDspEnd = 0x3FFFF;
constexpr int kMcuTagAt = 0x40000;
constexpr int kMcuAt = 0x40008;
constexpr int kDspImageSize = kDspEnd - kDspAt;

// n bytes of a seeded pattern without 'P', so no "WPAN"/"DPAN" appears.
inline QByteArray Pattern(int n, uint32_t seed)
{
    QByteArray b(n, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (int i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        char c = char(x >> 23);
        if (c == 'P')
            c = 'Q';
        b[i] = c;
    }
    return b;
}

struct Long {
    QByteArray dspTag = "WDSP";   // empty: no tag (filler)
    QByteArray dsp = Pattern(kDspImageSize, 1);
    QByteArray mcuTag = "WMCU";
    QByteArray mcu = Pattern(3000, 2);
    QByteArray panelTag = "WPAN";
    QByteArray panel = Pattern(1500, 3);

    QByteArray Build() const
    {
        QByteArray f = dspTag.isEmpty() ? Pattern(4, 9) : dspTag;
        f += dsp.left(kDspImageSize);
        f += Pattern(kDspEnd - f.size() + 1, 10);   // up to 0x3FFFF included
        f += mcuTag.isEmpty() ? Pattern(4, 11) : mcuTag;
        f += Pattern(4, 12);
        f += mcu;
        if (!panelTag.isEmpty())
            f.append(panelTag).append(panel);
        return f;
    }
};

struct Short {
    QByteArray mcuTag = "WMCU";
    QByteArray mcu = Pattern(2000, 4);
    QByteArray panelTag = "WPAN";
    QByteArray panel = Pattern(700, 5);

    QByteArray Build() const
    {
        QByteArray f = mcuTag;
        f.append(mcu);
        if (!panelTag.isEmpty())
            f.append(panelTag).append(panel);
        return f;
    }
};

// The commands that the transfer of a long file with all three images sends,
// each answered: '6' '6' '1', the panel image's chunks of 48 bytes after its
// start block, '3'; '6' ':', the DSP image's chunks of 44 bytes; '7', the
// MCU image's chunks after its start block, '9'.
inline int CommandsOf(const Long &l)
{
    const auto chunks = [](int bytes, int size) { return (bytes + size - 1) / size; };
    return 4 + chunks(l.panel.size() - 4, 48) + 2 + chunks(kDspImageSize, 44) + 2 + chunks(l.mcu.size() - 4, 48);
}

// A long file with all three images whose size S puts S - 5 - 0x3FFFF, the
// part of the file that the step total counts in chunks of 48 bytes, on a
// whole chunk; shortBy bytes fewer in the MCU image leave it short of one.
inline Long OnChunkBoundary(int shortBy = 0)
{
    Long l;
    l.panel = Pattern(4 + 48 * 20, 3);
    l.mcu = Pattern(4 + 48 * 30 + 32 - shortBy, 2);
    return l;
}

inline uint8_t RefChecksum(const QByteArray &image)
{
    uint8_t x = 0x12;
    for (int i = 4; i < image.size(); ++i)
        x = uint8_t(x ^ uint8_t(image[i]));
    return x;
}

} // namespace FwFiles
