#include "bufdataproce.h"

#include <algorithm>
#include <cstring>

RxHeader g_RxHeader{};

namespace {

// Positions in the assembly buffer, which starts at frame byte 3 (0xEE).
enum : int { A_TYPE = 1, A_SLOT = 3, A_GROUP = 4, A_ID = 5, A_DATA_ID = 6, A_LEN = 9, A_PAYLOAD = 11 };
constexpr int A_MIN_HEADER = 12;         // the length is known from 13 bytes on
constexpr int A_OVERHEAD = A_PAYLOAD + 2; // start, ten header bytes, XOR, tail
constexpr int SYNC_RUN = 3;

} // namespace

BufDataProce::BufDataProce(QObject *parent)
    : QObject(parent), m_txFrame(FRAME_MAX_SIZE), m_assembly(RX_BUFFER_SIZE), m_chunk(FRAME_REPORT_DATA)
{
}

bool BufDataProce::LoadFrame(const uint8_t *frame, int length)
{
    m_txSent = 0;
    if (!frame || length < 0 || length > FRAME_MAX_SIZE) {
        m_txLength = 0;
        return false;
    }
    std::memcpy(m_txFrame.data(), frame, size_t(length));
    m_txLength = length;
    return true;
}

bool BufDataProce::LoadFrame(const QByteArray &frame)
{
    return LoadFrame(reinterpret_cast<const uint8_t *>(frame.constData()), int(frame.size()));
}

bool BufDataProce::FillNextReport(uint8_t *report)
{
    if (m_txSent >= m_txLength)
        return false;
    std::memset(report, 0, FRAME_REPORT_SIZE);
    const int count = std::min(FRAME_REPORT_DATA, m_txLength - m_txSent);
    std::memcpy(report + 1, m_txFrame.data() + m_txSent, size_t(count));
    m_txSent += count;
    return true;
}

void BufDataProce::SetFrameHandler(FrameHandler handler)
{
    m_handler = std::move(handler);
}

bool BufDataProce::ReadReport(uint8_t *report)
{
    std::memcpy(m_chunk.data(), report + 1, FRAME_REPORT_DATA);
    std::memset(report + 1, 0, FRAME_REPORT_DATA);
    return ReceiveBytes(FRAME_REPORT_DATA);
}

bool BufDataProce::ReceiveBytes(int count)
{
    count = std::clamp(count, 0, FRAME_REPORT_DATA);
    const uint8_t *chunk = m_chunk.data();
    if (!m_started) {
        // The sync count carries over between reports: 93 93 | 93 EE starts a frame.
        for (int i = 0; i < count; ++i) {
            const uint8_t b = chunk[i];
            if (b == g_SyncByte) {
                // Any run longer than three is as wrong as four; no need to count on.
                m_syncCount = std::min(m_syncCount + 1, SYNC_RUN + 1);
            } else if (b == FRAME_HEAD && m_syncCount == SYNC_RUN) {
                m_syncCount = 0;
                m_started = true;
                m_assembled = count - i;
                std::memcpy(m_assembly.data(), chunk + i, size_t(m_assembled));
                break;
            } else {
                m_syncCount = 0;
            }
        }
        if (!m_started)
            return false;
    } else {
        // Whatever would run past the buffer is dropped; the length check
        // below then decides.
        const int take = std::min(count, RX_BUFFER_SIZE - m_assembled);
        std::memcpy(m_assembly.data() + m_assembled, chunk, size_t(take));
        m_assembled += take;
    }

    if (m_assembled <= A_MIN_HEADER)
        return false;
    m_expected = (m_assembly[A_LEN] | (m_assembly[A_LEN + 1] << 8)) + A_OVERHEAD;
    if (m_expected > RX_BUFFER_SIZE) {
        restartAssembly();
        return false;
    }
    if (m_assembled < m_expected)
        return false;
    return CheckFrame();
}

bool BufDataProce::CheckFrame()
{
    const int expected = m_expected;
    if (!m_started || expected < A_OVERHEAD || expected > m_assembled) {
        restartAssembly();
        return false;
    }
    const uint8_t *a = m_assembly.data();
    const bool good = a[expected - 1] == FRAME_TAIL && FrameXor(a, A_TYPE, expected - 3) == a[expected - 2];
    // Whatever the answer, the next one is assembled afresh; bytes after the
    // frame's end in this report are discarded.
    restartAssembly();
    if (!good)
        return false;

    g_RxHeader.reply = a[A_TYPE];
    g_RxHeader.slot = a[A_SLOT];
    g_RxHeader.group = a[A_GROUP];
    g_RxHeader.id = a[A_ID];
    g_RxHeader.dataId = a[A_DATA_ID];
    g_RxHeader.length = uint16_t(expected - A_OVERHEAD);
    if (!m_handler)
        return true;
    // The buffer is not touched again until the next report, so the payload
    // stays valid through the handler.
    return m_handler(g_RxHeader, a + A_PAYLOAD, g_RxHeader.length);
}

void BufDataProce::restartAssembly()
{
    m_assembled = 0;
    m_expected = 0;
    m_started = false;
}

int BufDataProce::ScanChangedData()
{
    return EmitRequests(FindNextChange());
}

int BufDataProce::EmitRequests(const ScanResult &result)
{
    for (int i = 0; i < result.count; ++i) {
        const ScanRequest &q = result.requests[i];
        switch (q.signal) {
        case ScanSignal::SysData: emit sendSYSData(q.a); break;
        case ScanSignal::OutputData: emit sendOutputData(q.a, q.b); break;
        case ScanSignal::MusicData: emit sendMusicData(q.a, q.b); break;
        case ScanSignal::DelPGGroup: emit delPGGroup(q.a); break;
        case ScanSignal::PresetFile: emit sendPresetFile(); break;
        case ScanSignal::AllUserPrograms: emit getAllUserProgrom(); break;
        case ScanSignal::ConfigFlg: emit setConfigFlg(q.a); break;
        case ScanSignal::DownMCUPreset: emit setDownMCUPreset(); break;
        case ScanSignal::UpMCUPreset: emit setUpMCUPreset(); break;
        }
    }
    return result.count;
}
