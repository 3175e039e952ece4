#pragma once

// Test side of a conversation with a simulated device over the transport:
// a frame builder and a reader that waits for one whole answer frame. The
// frames are built by hand (testframe.h), apart from both codecs, so they
// check them; reports are cut by the device codec, the one cutting rule
// besides the program's own.

#include "devicecodec.h"
#include "hiddevice.h"
#include "testframe.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <cstring>

namespace HostTalk {

inline QByteArray Hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

inline QByteArray Frame(uint8_t type, uint8_t slot, uint8_t group, uint8_t id, uint8_t dataId,
                        const QByteArray &payload)
{
    return TestFrame(type, slot, group, id, dataId, payload);
}

inline bool Send(HidDevice &h, const QByteArray &frame)
{
    for (const QByteArray &rep : DeviceCodec::ToReports(frame)) {
        if (h.WriteReport(reinterpret_cast<const uint8_t *>(rep.constData()), 1000) != HidIo::Ok)
            return false;
    }
    return true;
}

inline bool SendReport(HidDevice &h, const QByteArray &data64)
{
    uint8_t rep[65] = {};
    std::memcpy(rep + 1, data64.constData(), size_t(qMin(64, data64.size())));
    return h.WriteReport(rep, 1000) == HidIo::Ok;
}

// Reads reports until one frame (sync to tail, by its length field) is in;
// returns it, or an empty array with *last telling why.
inline QByteArray Receive(HidDevice &h, int timeoutMs, HidIo *last = nullptr, int *reports = nullptr)
{
    QByteArray data;
    QElapsedTimer t;
    t.start();
    HidIo io = HidIo::Timeout;
    int count = 0;
    while (t.elapsed() < timeoutMs) {
        uint8_t rep[65];
        io = h.ReadReport(rep, int(timeoutMs - t.elapsed()));
        if (io != HidIo::Ok)
            break;
        ++count;
        data += QByteArray(reinterpret_cast<const char *>(rep + 1), 64);
        const int start = data.indexOf(Hex("939393EE"));
        if (start < 0 || data.size() < start + 14)
            continue;
        const int n = uint8_t(data.at(start + 12)) | uint8_t(data.at(start + 13)) << 8;
        if (data.size() >= start + n + 16) {
            if (last)
                *last = HidIo::Ok;
            if (reports)
                *reports = count;
            return data.mid(start, n + 16);
        }
    }
    if (last)
        *last = io;
    return QByteArray();
}

inline QByteArray Talk(HidDevice &h, const QByteArray &frame, int timeoutMs = 3000, HidIo *last = nullptr)
{
    if (!Send(h, frame)) {
        if (last)
            *last = HidIo::Error;
        return QByteArray();
    }
    return Receive(h, timeoutMs, last);
}

} // namespace HostTalk
