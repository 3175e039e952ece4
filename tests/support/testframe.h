#pragma once

// A protocol frame built by hand, byte by byte, for tests: kept apart from
// the program's codec and the simulated device's, so it checks both instead
// of sharing their faults.

#include <QByteArray>
#include <cstdint>

inline QByteArray TestFrame(uint8_t type, uint8_t slot, uint8_t group, uint8_t id, uint8_t dataId,
                            const QByteArray &payload)
{
    QByteArray f = QByteArray::fromHex("939393EE");
    f += char(type);
    f += char(1);   // device address
    f += char(slot);
    f += char(group);
    f += char(id);
    f += char(dataId);
    f += QByteArray(2, '\0');
    f += char(payload.size() & 0xFF);
    f += char(payload.size() >> 8);
    f += payload;
    uint8_t x = 0;
    for (int i = 4; i < f.size(); ++i)
        x ^= uint8_t(f.at(i));
    f += char(x);
    f += char(0xAA);
    return f;
}
