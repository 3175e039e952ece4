#pragma once

// The frame object of one link: cuts the frame being sent into output
// reports, assembles input reports into answer frames and checks them, and
// runs the change scanner.
//
// The communication object creates it in the UI thread, so it belongs to
// the UI thread, but only the communication thread uses it: it emits the
// scanner's requests from there, and since their receiver lives in the UI
// thread the automatic connection type delivers them queued. Called from a
// test's own thread they are delivered directly, so the scanner and the
// assembly need no thread to be tested.

#include "changescanner.h"
#include "dataframe.h"

#include <QObject>
#include <cstdint>
#include <functional>
#include <vector>

// The header of the last answer that passed the checks (communication thread).
struct RxHeader {
    uint8_t reply;      // 'Q', 'S', 'R' or whatever the device sent
    uint8_t slot;
    uint8_t group;
    uint8_t id;         // channel or system id
    uint8_t dataId;
    uint16_t length;    // payload bytes, as declared and verified
};
extern RxHeader g_RxHeader;

constexpr int RX_BUFFER_SIZE = 400;   // from the start byte 0xEE on

class BufDataProce : public QObject
{
    Q_OBJECT
public:
    // Receives each checked answer: its header and its payload, which lies
    // wholly inside the assembly buffer and is valid only during the call.
    // Returns true when the answer was handled (the read is over). Every
    // checked answer restarts the assembly, handled or not, so a reject that
    // keeps the read waiting leaves room for the next answer.
    using FrameHandler = std::function<bool(const RxHeader &header, const uint8_t *payload, int length)>;

    explicit BufDataProce(QObject *parent = nullptr);

    // Sending. A frame longer than FRAME_MAX_SIZE is refused (false) and
    // nothing is left to send.
    bool LoadFrame(const uint8_t *frame, int length);
    bool LoadFrame(const QByteArray &frame);
    // Fills the FRAME_REPORT_SIZE bytes of report with report id 0 and the
    // next 64 frame bytes, zero-padded; false once every byte has been sent.
    bool FillNextReport(uint8_t *report);

    // Receiving. Without a handler every checked answer counts as handled.
    void SetFrameHandler(FrameHandler handler);
    // Takes the 64 data bytes of a FRAME_REPORT_SIZE report, clears them in
    // report and assembles them; true when a checked answer was handled.
    bool ReadReport(uint8_t *report);
    // Assembles the first count bytes of the chunk taken by ReadReport.
    bool ReceiveBytes(int count);
    // Checks the assembled frame (tail, XOR) and hands it to the handler.
    bool CheckFrame();
    int AssembledBytes() const { return m_assembled; }

    // One scan of the request flags and the image; emits its requests and
    // returns how many it emitted.
    int ScanChangedData();
    // Emits the requests of a scan already made, in order; returns how many.
    int EmitRequests(const ScanResult &result);

signals:
    void sendSYSData(int id);
    void sendOutputData(int channel, int dataId);
    void sendMusicData(int channel, int dataId);
    void delPGGroup(int slot);
    void sendPresetFile();
    void getAllUserProgrom();
    void setConfigFlg(int group);
    void setDownMCUPreset();
    void setUpMCUPreset();

private:
    void restartAssembly();

    // Send state.
    std::vector<uint8_t> m_txFrame;
    int m_txLength = 0;
    int m_txSent = 0;

    // Receive state; the buffers are exactly their protocol sizes so that a
    // sanitizer sees any write past them.
    std::vector<uint8_t> m_assembly;
    std::vector<uint8_t> m_chunk;
    int m_assembled = 0;
    int m_expected = 0;
    bool m_started = false;
    int m_syncCount = 0;
    FrameHandler m_handler;
};
