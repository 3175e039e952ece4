#include "datacommunication.h"

#include "bufdataproce.h"
#include "deviceimage.h"
#include "globals.h"
#include "hidtransport.h"
#include "changescanner.h"
#include "firmwarestate.h"
#include "protocol.h"
#include "requestflags.h"
#include "sendqueue.h"
#include "sharedstate.h"
#include "timings.h"

#include <cstring>

namespace {
constexpr int kUnlinkedWaitMs = 1000;   // a safety net only: link changes wake the thread
constexpr int kRequestWaitMs = 50;      // a scanner request is on its way to the UI thread
constexpr int kVersionCompareLen = 9;
constexpr int kSlotMax = MCU_PRESET_COUNT;
// A blocked read or write looks at the stop flag this often, so stopping
// joins the thread promptly without closing the device under it.
constexpr int kIoSliceMs = 50;
} // namespace

DataCommunication::DataCommunication(QObject *parent)
    : QThread(parent), m_pBufData(new BufDataProce)
{
    m_pBufData->SetFrameHandler([this](const RxHeader &header, const uint8_t *payload, int length) {
        return HandleAnswer(header, payload, length);
    });
    // The scanner runs in this thread while this object lives in the UI
    // thread: every request is delivered queued and its slot runs there.
    connect(m_pBufData, &BufDataProce::sendSYSData, this, &DataCommunication::SendSYSID);
    connect(m_pBufData, &BufDataProce::sendOutputData, this, &DataCommunication::SendOutDataID);
    connect(m_pBufData, &BufDataProce::sendMusicData, this, &DataCommunication::SendMusicDataID);
    connect(m_pBufData, &BufDataProce::delPGGroup, this, &DataCommunication::DelPGGroupID);
    connect(m_pBufData, &BufDataProce::sendPresetFile, this, &DataCommunication::DownPresetFile);
    connect(m_pBufData, &BufDataProce::getAllUserProgrom, this, &DataCommunication::GetAllUserProgroms);
    connect(m_pBufData, &BufDataProce::setConfigFlg, this, &DataCommunication::SetCHType_Config);
    connect(m_pBufData, &BufDataProce::setDownMCUPreset, this,
            static_cast<void (DataCommunication::*)()>(&DataCommunication::DownMCUPreset));
    connect(m_pBufData, &BufDataProce::setUpMCUPreset, this, &DataCommunication::UpMCUPreset);

}

DataCommunication::~DataCommunication()
{
    m_bStop = true;
    requestInterruption();
    NotifyLinkChanged();
    quit();
    wait();
    delete m_pBufData;
}

// ---------------------------------------------------------------------------
// UI-thread operations

void DataCommunication::StartReadVersion()
{
    SharedStateLock lock;
    ClearSendQueue();
    QueueReadFrame(GROUP_SYS, SYS_ID_VERSION, 0, 0, 0);
}

void DataCommunication::StopComm()
{
    m_bStop = true;
    requestInterruption();
    NotifyLinkChanged();
    if (QThread::currentThread() != this)
        wait();
    // After the join, so no answer of this link removes a later entry.
    ClearSendQueue();
}

int DataCommunication::GetFrameCount() const
{
    return m_nFrameCount.load();
}

void DataCommunication::NotifyLinkChanged()
{
    WakeLinkThread();
}

class DataCommunication::RequestScope
{
public:
    explicit RequestScope(DataCommunication *comm)
        : m_comm(comm), m_fromScanner(comm->sender() == comm->m_pBufData)
    {
    }
    ~RequestScope()
    {
        if (m_fromScanner) {
            m_comm->m_nRequestsHandled.fetch_add(1);
            WakeLinkThread();
        }
    }
    RequestScope(const RequestScope &) = delete;
    RequestScope &operator=(const RequestScope &) = delete;

    // A request that was on its way when the link stopped queues nothing:
    // the queue belongs to the next link by then.
    bool Live() const { return !m_comm->m_bStop; }

private:
    DataCommunication *m_comm;
    const bool m_fromScanner;
};

// ---------------------------------------------------------------------------
// Single requests of the scanner (UI thread)

void DataCommunication::SendSYSID(int mID)
{
    const RequestScope request(this);
    if (!request.Live())
        return;
    if (mID == SYS_ID_LAMP)
        QueueReadFrame(GROUP_SYS, SYS_ID_LAMP, 0, 0, 0);
    else
        QueueWriteFrame(GROUP_SYS, mID, 0, 0, false, 0);
}

void DataCommunication::SendOutDataID(int nChannelID, int nDataID)
{
    const RequestScope request(this);
    if (!request.Live())
        return;
    QueueWriteFrame(GROUP_OUTPUT, nChannelID, nDataID, 0, false, 0);
    if (ApplyCustomName())
        emit updateEffName();
}

void DataCommunication::SendMusicDataID(int nChannelID, int nDataID)
{
    const RequestScope request(this);
    if (!request.Live())
        return;
    QueueWriteFrame(GROUP_MUSIC, nChannelID, nDataID, 0, false, 0);
    if (ApplyCustomName())
        emit updateEffName();
}

// ---------------------------------------------------------------------------
// Sequences (UI thread). Each is queued under one lock, so the link thread
// never sees half a sequence.

void DataCommunication::QueueBulkBracket(int soundOn)
{
    SharedStateLock lock;
    const int n = ++m_nFrameCount;
    g_SysSent.sound_on = uint8_t(soundOn);
    QueueWriteFrame(GROUP_SYS, SYS_ID_MASTER, 0, 0, false, n);
}

void DataCommunication::DelPGGroupID(int mPGID)
{
    const RequestScope request(this);
    if (!request.Live())
        return;
    QueueWriteFrame(GROUP_SYS, SYS_ID_NAME, 0, mPGID, false, 0);
}

void DataCommunication::DownPresetFile()
{
    const RequestScope request(this);
    if (!request.Live())
        return;
    {
        SharedStateLock lock;
        m_nFrameCount = 0;
        QueueBulkBracket(0);
        if (g_ReqDownSingleFile.exchange(0)) {
            for (int ch = 0; ch < OUTPUT_COUNT; ++ch)
                QueueWriteFrame(GROUP_OUTPUT, ch, 0, 0, true, ++m_nFrameCount);
        }
        if (g_ReqDownCompleteFile.exchange(0)) {
            for (int id : { SYS_ID_SOURCE, SYS_ID_MASTER, SYS_ID_SPKTYPE, SYS_ID_CURPRESET, SYS_ID_BOOT })
                QueueWriteFrame(GROUP_SYS, id, 0, 0, false, ++m_nFrameCount);
            for (int ch = 0; ch < OUTPUT_COUNT; ++ch)
                QueueWriteFrame(GROUP_OUTPUT, ch, 0, 0, true, ++m_nFrameCount);
            for (int slot = 1; slot <= kSlotMax; ++slot) {
                QueueWriteFrame(GROUP_SYS, SYS_ID_NAME, 0, slot, false, ++m_nFrameCount);
                for (int ch = 0; ch < OUTPUT_COUNT; ++ch)
                    QueueWriteFrame(GROUP_OUTPUT, ch, 0, slot, true, ++m_nFrameCount);
            }
        }
        QueueBulkBracket(1);
    }
    emit sendDownPresetFile(true);
}

void DataCommunication::DownMCUPreset()
{
    DownMCUPreset(false);
}

void DataCommunication::DownMCUPreset(bool nFlag)
{
    const RequestScope request(this);
    if (!request.Live())
        return;
    const int slot = g_MCUPresetIndex.load();
    // A slot outside 1..6 would address the current settings or nothing.
    if (slot < 1 || slot > kSlotMax)
        return;
    {
        SharedStateLock lock;
        m_nFrameCount = 0;
        if (nFlag) {
            QueueWriteFrame(GROUP_SYS, SYS_ID_NAME, 0, slot, false, ++m_nFrameCount);
            QueueWriteFrame(GROUP_SYS, SYS_ID_NAME, 0, 0, false, ++m_nFrameCount);
            for (int ch = 0; ch < OUTPUT_COUNT; ++ch)
                QueueWriteFrame(GROUP_OUTPUT, ch, 0, slot, true, ++m_nFrameCount);
        } else {
            QueueBulkBracket(0);
            QueueWriteFrame(GROUP_SYS, SYS_ID_NAME, 0, slot, false, ++m_nFrameCount);
            for (int ch = 0; ch < OUTPUT_COUNT; ++ch)
                QueueWriteFrame(GROUP_OUTPUT, ch, 0, slot, true, ++m_nFrameCount);
            QueueBulkBracket(1);
        }
    }
    emit showProcessBar();
    emit updateEffName();
}

void DataCommunication::UpMCUPreset()
{
    const RequestScope request(this);
    if (!request.Live())
        return;
    const int slot = g_MCUPresetIndex.load();
    if (slot < 0 || slot > kSlotMax)
        return;
    {
        SharedStateLock lock;
        m_nFrameCount = 0;
        if (slot != 0)
            QueueBulkBracket(0);
        // Data id 0 rather than the whole-record id: the device answers into
        // the current settings.
        for (int ch = 0; ch < OUTPUT_COUNT; ++ch)
            QueueReadFrame(GROUP_OUTPUT, ch, 0, slot, ++m_nFrameCount);
        if (slot != 0) {
            QueueWriteFrame(GROUP_SYS, SYS_ID_NAME, 0, 0, false, ++m_nFrameCount);
            QueueBulkBracket(1);
        }
    }
    emit showProcessBar();
    emit updateEffName();
}

void DataCommunication::GetAllUserProgroms()
{
    const RequestScope request(this);
    if (!request.Live())
        return;
    {
        SharedStateLock lock;
        m_nFrameCount = 0;
        for (int slot = 1; slot <= kSlotMax; ++slot)
            for (int ch = 0; ch < OUTPUT_COUNT; ++ch)
                QueueReadFrame(GROUP_OUTPUT, ch, DATA_ID_WHOLE, slot, ++m_nFrameCount);
    }
    emit sendDownPresetFile(false);
}

void DataCommunication::SetCHType_Config(int type)
{
    const RequestScope request(this);
    if (!request.Live())
        return;
    {
        SharedStateLock lock;
        m_nFrameCount = 0;
        QueueBulkBracket(0);
        QueueWriteFrame(GROUP_SYS, SYS_ID_SOURCE, 0, 0, false, ++m_nFrameCount);
        QueueWriteFrame(GROUP_SYS, SYS_ID_SPKTYPE, 0, 0, false, ++m_nFrameCount);
        if (type == GROUP_MUSIC) {
            QueueWriteFrame(GROUP_MUSIC, 0, 0, 0, true, ++m_nFrameCount);
            for (int ch = 0; ch < OUTPUT_COUNT; ++ch)
                for (int id : { OUT_ID_MIX_LO, OUT_ID_MIX_HI, OUT_ID_PHASE })
                    QueueWriteFrame(GROUP_OUTPUT, ch, id, 0, false, ++m_nFrameCount);
        } else {
            for (int ch = 0; ch < OUTPUT_COUNT; ++ch)
                QueueWriteFrame(GROUP_OUTPUT, ch, 0, 0, true, ++m_nFrameCount);
        }
        QueueBulkBracket(1);
    }
    emit showProcessBar();
}

// ---------------------------------------------------------------------------
// The link thread

bool DataCommunication::ShouldRun() const
{
    return g_USBLinked && !m_bStop && !m_bFailed && !isInterruptionRequested();
}

void DataCommunication::run()
{
    while (!isInterruptionRequested()) {
        const quint64 seen = LinkWakeCount();
        if (!ShouldRun()) {
            WaitLinkWake(seen, kUnlinkedWaitMs);
            continue;
        }
        if (g_UpgradeMode)
            UpgradeCycle();
        else
            NormalCycle();
    }
}

void DataCommunication::WaitForQueued(int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const quint64 seen = LinkWakeCount();
        const int left = timeoutMs - int(waited.elapsed());
        if (left <= 0 || SendQueueSize() > 0 || m_bStop)
            return;
        WaitLinkWake(seen, left);
    }
}

void DataCommunication::LinkFailed()
{
    // One report per link: the thread then idles until the link is stopped.
    if (!m_bFailed.exchange(true))
        emit USB_Closed();
}

// ---------------------------------------------------------------------------
// The firmware link (link thread)

namespace {

enum UpgradeCmd : int {
    CMD_ENTER_LOADER = '6',
    CMD_ERASE = ':',
    CMD_PANEL_START = '1',
    CMD_PANEL_CHUNK = '2',
    CMD_PANEL_SUM = '3',
    CMD_MCU_START = '7',
    CMD_MCU_CHUNK = '8',
    CMD_FINISH = '9',
    CMD_DSP_CHUNK = ';',
    CMD_DSP_OTHER = '<',
    CMD_CONNECT_BURST = 0xFF,
};

constexpr int kUpgradeIdleMs = 50;
// A full-speed interrupt endpoint takes one report a millisecond.
constexpr int kBurstGapMs = 1;
constexpr int kZeroCmdLen = 16;
constexpr int kChunkLen = FW_CHUNK_SIZE;
constexpr int kDspChunkData = FW_DSP_CHUNK_DATA;
constexpr int kStartBlockLen = FW_START_BLOCK_SIZE;
// Step states after which a machine has nothing more to send.
constexpr int kPanelDone = 6;
constexpr int kDspDone = 3;
constexpr int kMcuDone = 4;

// Answer time limit of a command in seconds; others keep the previous one.
int upgradeLimitSec(int cmd, int previous)
{
    switch (cmd) {
    case CMD_ENTER_LOADER: return 8;
    case CMD_ERASE: return 40;
    case CMD_PANEL_START: case CMD_MCU_START: return 12;
    case CMD_PANEL_CHUNK: case CMD_MCU_CHUNK: return 5;
    case CMD_PANEL_SUM: case CMD_FINISH: return 3;
    case CMD_DSP_CHUNK: return 10;
    case CMD_DSP_OTHER: return 20;
    default: return previous;
    }
}

// Caller holds the SharedStateLock. A firmware command: a write of group 9,
// slot 0, data id 0 with the command code as the id.
void queueCommand(int cmd, const QByteArray &payload)
{
    SetFrameHeader(FRAME_WRITE, 0, GROUP_SYS, uint8_t(cmd), 0, uint16_t(payload.size()));
    g_SendList.append(BuildFrame(payload));
    g_ProgressList.append(0);
    g_CmdList.append(cmd);
}

// The first n bytes of image, taken off it.
QByteArray takeFront(QByteArray &image, int n)
{
    const QByteArray front = image.left(n);
    image.remove(0, front.size());
    return front;
}

// A panel or MCU chunk: 48 image bytes, the last one padded with 0xFF.
QByteArray takeChunk(QByteArray &image)
{
    QByteArray chunk = takeFront(image, kChunkLen);
    if (chunk.size() < kChunkLen)
        chunk.append(QByteArray(kChunkLen - chunk.size(), char(0xFF)));
    return chunk;
}

QByteArray addressBytes(int addr)
{
    QByteArray b(kChunkLen, '\0');
    for (int i = 0; i < FW_DSP_ADDRESS_SIZE; ++i)
        b[i] = char((uint32_t(addr) >> (8 * i)) & 0xFF);
    return b;
}

} // namespace

void DataCommunication::ReopenFinished()
{
    m_bReopenDone = true;
    WakeLinkThread();
}

bool DataCommunication::PauseUnlessStopped(int ms)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const quint64 seen = LinkWakeCount();
        if (m_bStop || isInterruptionRequested())
            return false;
        const qint64 left = ms - waited.elapsed();
        if (left <= 0)
            return true;
        WaitLinkWake(seen, int(left));
    }
}

void DataCommunication::QueueConnectCmd()
{
    SharedStateLock lock;
    // Never written as a frame: the burst fills its own reports.
    g_SendList.append(QByteArray());
    g_ProgressList.append(0);
    g_CmdList.append(CMD_CONNECT_BURST);
}

void DataCommunication::SendPanelImage()
{
    SharedStateLock lock;
    switch (g_PanelUpState) {
    case 0:
        queueCommand(CMD_ENTER_LOADER, QByteArray(kZeroCmdLen, '\0'));
        g_PanelUpState = 1;
        Q_FALLTHROUGH();
    case 1:
        queueCommand(CMD_ENTER_LOADER, QByteArray(kZeroCmdLen, '\0'));
        g_PanelUpState = 2;
        Q_FALLTHROUGH();
    case 2:
        queueCommand(CMD_PANEL_START, takeFront(g_PanelImage, kStartBlockLen));
        g_PanelUpState = 3;
        Q_FALLTHROUGH();
    case 3: {
        const bool last = g_PanelImage.size() <= kChunkLen;
        queueCommand(CMD_PANEL_CHUNK, takeChunk(g_PanelImage));
        if (last)
            g_PanelUpState = 4;
        return;
    }
    case 4:
        queueCommand(CMD_PANEL_SUM, QByteArray(1, char(g_PanelChecksum & 0xFF)));
        if (!g_McuImage.isEmpty() || !g_DspImage.isEmpty()) {
            g_PanelUpState = kPanelDone;
            return;
        }
        g_PanelUpState = 5;
        Q_FALLTHROUGH();
    case 5:
        queueCommand(CMD_FINISH, QByteArray(1, char(g_McuChecksum & 0xFF)));
        g_PanelUpState = kPanelDone;
        return;
    default:
        return;
    }
}

void DataCommunication::SendDSPImage()
{
    SharedStateLock lock;
    switch (g_DspUpState) {
    case 0:
        queueCommand(CMD_ENTER_LOADER, QByteArray(kZeroCmdLen, '\0'));
        queueCommand(CMD_ERASE, QByteArray(kZeroCmdLen, '\0'));
        g_DspUpState = 1;
        return;
    case 1: {
        const int left = g_DspImage.size();
        if (left > kDspChunkData) {
            QByteArray payload = addressBytes(g_DspUpAddr);
            payload.replace(FW_DSP_ADDRESS_SIZE, kDspChunkData, takeFront(g_DspImage, kDspChunkData));
            queueCommand(CMD_DSP_CHUNK, payload);
            g_DspUpAddr += kDspChunkData;
            return;
        }
        if (left > 0) {
            // Written from byte 0 over the address; the address stays.
            QByteArray payload = addressBytes(g_DspUpAddr);
            payload.replace(0, left, takeFront(g_DspImage, left));
            queueCommand(CMD_DSP_CHUNK, payload);
        }
        // Nothing left counts as the end too: a machine that stopped here
        // would leave the transfer waiting for ever.
        if (!g_McuImage.isEmpty()) {
            g_DspUpState = kDspDone;
            return;
        }
        g_DspUpState = 2;
        if (left > 0)
            return;
    }
        Q_FALLTHROUGH();
    case 2:
        queueCommand(CMD_FINISH, QByteArray(1, char(g_McuChecksum & 0xFF)));
        g_DspUpState = 4;
        return;
    default:
        return;
    }
}

void DataCommunication::SendMCUImage()
{
    SharedStateLock lock;
    switch (g_McuUpState) {
    case 0:
        queueCommand(CMD_ENTER_LOADER, QByteArray(kZeroCmdLen, '\0'));
        g_McuUpState = 1;
        Q_FALLTHROUGH();
    case 1:
        queueCommand(CMD_MCU_START, takeFront(g_McuImage, kStartBlockLen));
        g_McuUpState = 2;
        Q_FALLTHROUGH();
    case 2: {
        const bool last = g_McuImage.size() <= kChunkLen;
        queueCommand(CMD_MCU_CHUNK, takeChunk(g_McuImage));
        if (!last)
            return;
        g_McuUpState = 3;
    }
        Q_FALLTHROUGH();
    case 3:
        queueCommand(CMD_FINISH, QByteArray(1, char(g_McuChecksum & 0xFF)));
        g_McuUpState = kMcuDone;
        return;
    default:
        return;
    }
}

void DataCommunication::UpgradeCycle()
{
    const quint64 seen = LinkWakeCount();
    HidHandle device = HidCurrentHandle();
    if (!device || !g_HidOpen) {
        WaitLinkWake(seen, kUpgradeIdleMs);
        return;
    }
    if (UpgradeWrite(device))
        UpgradeRead(device);
}

bool DataCommunication::UpgradeWrite(const HidHandle &device)
{
    const quint64 seen = LinkWakeCount();
    if (SendQueueSize() == 0) {
        bool burst;
        {
            SharedStateLock lock;
            burst = g_UpConnectFirst != 0;
            g_UpConnectFirst = 0;
        }
        // Only the machines of the images the file holds run, each to its
        // end; the one that sends the finishing '9' is the last.
        if (burst) {
            QueueConnectCmd();
        } else {
            int which = 0;
            {
                SharedStateLock lock;
                if (g_HasPanelImage && g_PanelUpState < kPanelDone)
                    which = 1;
                else if (g_HasDspImage && g_DspUpState < kDspDone)
                    which = 2;
                else if (g_HasMcuImage && g_McuUpState < kMcuDone)
                    which = 3;
            }
            if (which == 1)
                SendPanelImage();
            else if (which == 2)
                SendDSPImage();
            else if (which == 3)
                SendMCUImage();
        }
    }
    QByteArray frame;
    int cmd = 0;
    {
        SharedStateLock lock;
        if (!g_SendList.isEmpty()) {
            frame = g_SendList.first();
            cmd = g_CmdList.isEmpty() ? 0 : g_CmdList.first();
        }
    }
    if (cmd == 0) {
        WaitLinkWake(seen, kUpgradeIdleMs);
        return false;
    }
    const bool repeat = StartFrameTimer(frame);
    m_nUpgradeCmd = cmd;
    m_nUpgradeLimitSec = upgradeLimitSec(cmd, m_nUpgradeLimitSec);
    g_CurUpgradeCmd = uint8_t(cmd);
    const qint64 limitMs = qint64(m_nUpgradeLimitSec) * 10 * CurrentTimings().firmwareAnswerLimitPercent;
    if (repeat && m_cycleTimer.elapsed() >= limitMs) {
        LinkFailed();
        return false;
    }

    if (cmd == CMD_CONNECT_BURST) {
        m_outReport[0] = 0;
        for (int i = 1; i < HID_REPORT_LEN; i += 2) {
            m_outReport[i] = 'C';
            m_outReport[i + 1] = 0x11;
        }
        emit showHexProcess(tr("连接Usb"));
        while (m_cycleTimer.elapsed() <= CurrentTimings().connectBurstMs && g_HidOpen && !m_bStop) {
            // Whatever the device makes of the burst, it does not answer it.
            device->WriteReport(m_outReport, WriteWaitMs);
            QThread::msleep(kBurstGapMs);
        }
        PopHead();
        return false;
    }

    if (!m_pBufData->LoadFrame(frame) || !m_pBufData->FillNextReport(m_outReport)) {
        PopHead();
        return false;
    }
    HidIo io = device->WriteReport(m_outReport, WriteWaitMs);
    while (io == HidIo::Timeout && !m_bStop && m_cycleTimer.elapsed() < limitMs)
        io = device->FinishWrite(kIoSliceMs);
    // A failed write is not reported here: the read that follows finds out.
    return g_HidOpen && !m_bStop;
}

void DataCommunication::UpgradeRead(const HidHandle &device)
{
    const int cmd = m_nUpgradeCmd;
    if (cmd == CMD_ERASE)
        emit showHexProcess(tr("擦除中..."));
    const qint64 limitMs = qint64(m_nUpgradeLimitSec) * 10 * CurrentTimings().firmwareAnswerLimitPercent;
    m_bUpgradeAnswered = false;
    std::memset(m_inReport, 0, sizeof m_inReport);
    for (;;) {
        if (m_bStop)
            return;
        if (!g_HidOpen) {
            // The device left before its answer to the loader command came
            // through: it restarts into its loader all the same.
            if (cmd == CMD_ENTER_LOADER && !m_bFailed) {
                PopHead();
                RestartIntoLoader();
            }
            return;
        }
        const qint64 left = limitMs - m_cycleTimer.elapsed();
        if (left <= 0) {
            LinkFailed();
            return;
        }
        const HidIo io = device->ReadReport(m_inReport, int(qMin<qint64>(left, kIoSliceMs)));
        if (io == HidIo::Timeout)
            continue;
        if (io != HidIo::Ok) {
            if (cmd == CMD_ENTER_LOADER && !m_bStop) {
                PopHead();
                RestartIntoLoader();
            } else if (!m_bStop) {
                LinkFailed();
            }
            return;
        }
        if (m_pBufData->ReadReport(m_inReport)) {
            if (m_bUpgradeAnswered && cmd == CMD_ENTER_LOADER)
                RestartIntoLoader();
            return;
        }
    }
}

// A checked answer on the firmware link; true ends the read.
bool DataCommunication::HandleUpgradeAnswer(const RxHeader &header)
{
    // The device echoes the command it answers.
    if (header.id != m_nUpgradeCmd) {
        LinkFailed();
        return true;
    }
    switch (header.reply) {
    case REPLY_ACK:
    case REPLY_DATA: {
        bool finished;
        {
            SharedStateLock lock;
            finished = !g_CmdList.isEmpty() && g_CmdList.first() == CMD_FINISH;
        }
        PopHead();
        m_bUpgradeAnswered = true;
        emit submitPersent(++m_nFrameCount);
        if (finished) {
            int steps;
            {
                SharedStateLock lock;
                steps = g_UpgradeSteps;
            }
            emit submitPersent(steps);
            emit closeUpDateHex();
        }
        return true;
    }
    case REPLY_REJECT:
        // A refused checksum or command: waiting on would only run into the
        // time limit.
        LinkFailed();
        return true;
    default:
        return OddAnswer();
    }
}

bool DataCommunication::OddAnswer()
{
    // The frame goes out once more. An odd answer to that repeat is passed
    // over: the read goes on until the frame's time limit, counted from its
    // first write, ends the link as a silent device's would; a device that
    // answers every frame so would otherwise be sent the same one for ever.
    if (m_bRepeating)
        return false;
    PeekHeadFrame(&m_repeatFrame);
    return true;
}

void DataCommunication::PopHead()
{
    PopFrame();
    m_repeatFrame.clear();
}

bool DataCommunication::StartFrameTimer(const QByteArray &frame)
{
    m_bRepeating = !m_repeatFrame.isEmpty() && frame == m_repeatFrame;
    if (!m_bRepeating) {
        m_repeatFrame.clear();
        m_cycleTimer.start();
    }
    return m_bRepeating;
}

void DataCommunication::RestartIntoLoader()
{
    if (!PauseUnlessStopped(CurrentTimings().loaderRestartWaitMs))
        return;
    m_bReopenDone = false;
    // Not a blocking call: the UI thread may be joining this thread
    // (StopComm) at the same moment, and a stop must end the wait.
    emit ReOpenUSB();
    for (;;) {
        const quint64 seen = LinkWakeCount();
        if (m_bReopenDone || m_bStop || isInterruptionRequested())
            return;
        WaitLinkWake(seen, kUnlinkedWaitMs);
    }
}

void DataCommunication::NormalCycle()
{
    const quint64 seen = LinkWakeCount();
    HidHandle device = HidCurrentHandle();
    if (!device || !g_HidOpen) {
        WaitLinkWake(seen, kUnlinkedWaitMs);
        return;
    }
    if (SendQueueOverflowed()) {
        // Only a device can grow the queue this far (real sequences are
        // short): treated as a bad answer.
        LinkFailed();
        return;
    }
    QByteArray frame;
    if (!PeekHeadFrame(&frame)) {
        if (m_nRequestsPosted.load() > m_nRequestsHandled.load()) {
            // The last scan's request has not been queued yet.
            WaitLinkWake(seen, kRequestWaitMs);
            return;
        }
        const ScanResult scan = FindNextChange();
        if (IsMeterPollOnly(scan)) {
            // Nothing changed: the poll is queued here, the very frame
            // SendSYSID would queue, without two thread switches through the
            // UI thread for every poll.
            QueueReadFrame(GROUP_SYS, SYS_ID_LAMP, 0, 0, 0);
            return;
        }
        // A slot may count its request as handled before this adds it; only
        // this thread compares the two counts, and only after the add.
        m_nRequestsPosted.fetch_add(m_pBufData->EmitRequests(scan));
        // The pause gives the UI thread time to turn the request into a
        // frame; it ends as soon as the frame is queued. The device still
        // gets the full pause after every frame it answers.
        WaitForQueued(CyclePauseMs);
        return;
    }
    if (StartFrameTimer(frame) && CycleOverLimit()) {
        LinkFailed();
        return;
    }
    if (WriteHeadFrame(device, frame))
        ReadAnswer(device);
    QThread::msleep(CyclePauseMs);
}

// ---------------------------------------------------------------------------
// Answers (link thread)

// A checked answer; payload holds length bytes. True when it ends the read.
bool DataCommunication::HandleAnswer(const RxHeader &header, const uint8_t *payload, int length)
{
    const int slot = header.slot;
    const int group = header.group;
    const int chOrId = header.id;
    const int dataId = header.dataId;
    const int n = qMax(0, length);
    if (g_UpgradeMode)
        return HandleUpgradeAnswer(header);

    int progress = 0;
    {
        SharedStateLock lock;
        if (!g_ProgressList.isEmpty())
            progress = g_ProgressList.first();
    }
    if (progress > 0)
        emit submitPersent(progress);

    switch (header.reply) {
    case REPLY_ACK: {
        const bool factoryReset = HeadIs(FRAME_WRITE, SYS_ID_FACTORY);
        PopHead();
        if (factoryReset) {
            // The device now holds its defaults: read it all again, as the
            // connect does, so the image and the shadows follow it and later
            // edits are not compared against settings it no longer has.
            QueueReadFrame(GROUP_SYS, SYS_ID_VERSION, 0, 0, 0);
            emit factoryResetAcked();
        }
        return true;
    }
    case REPLY_DATA:
        if (group == GROUP_OUTPUT)
            StoreOutput(slot, chOrId, dataId, payload, n);
        else if (group == GROUP_MUSIC)
            StoreMusic(slot, chOrId, dataId, payload, n);
        else if (group == GROUP_SYS)
            StoreSystem(slot, chOrId, payload, n);
        else
            return OddAnswer();
        PopHead();
        return true;
    case REPLY_REJECT:
        // Not handled: the read goes on and the cycle runs into its limit.
        return false;
    default:
        return OddAnswer();
    }
}

void DataCommunication::StoreOutput(int slot, int ch, int dataId, const uint8_t *payload, int n)
{
    if (ch < 0 || ch >= OUTPUT_COUNT || slot > kSlotMax)
        return;
    bool dataOver = false;
    bool allPresetsOver = false;
    {
        SharedStateLock lock;
        if (dataId == DATA_ID_WHOLE && slot >= 1) {
            // A machine preset's record; the working image and its shadow
            // are untouched, so edits not yet sent are not lost.
            StoreBounded(&g_MCUPreset[slot - 1].output[ch], int(sizeof(OutputData)), payload, n);
            allPresetsOver = ch == OUTPUT_COUNT - 1 && slot == kSlotMax;
        } else {
            // The record read is now what the device holds, in the working
            // image and in the shadow alike; the rest of the shadow keeps
            // what was sent, so edits made meanwhile elsewhere still go out.
            StoreBounded(&g_CurGroup.output[ch], int(sizeof(OutputData)), payload, n);
            StoreBounded(&g_DevGroup.output[ch], int(sizeof(OutputData)), payload, n);
            dataOver = ch == OUTPUT_COUNT - 1;
        }
    }
    if (allPresetsOver)
        emit readOutAllData();
    if (dataOver)
        emit reDataOver();
}

void DataCommunication::StoreMusic(int slot, int ch, int dataId, const uint8_t *payload, int n)
{
    if (ch != 0 || slot > kSlotMax)
        return;
    SharedStateLock lock;
    if (dataId == DATA_ID_WHOLE && slot >= 1)
        StoreBounded(&g_MCUPreset[slot - 1].music, int(sizeof(MusicData)), payload, n);
    else
        StoreBounded(&g_CurGroup.music, int(sizeof(MusicData)), payload, n);
}

void DataCommunication::StoreSystem(int slot, int id, const uint8_t *payload, int n)
{
    // The version is checked whatever the slot, as the connect depends on
    // it, but only as the answer to the version read: any other frame
    // answered with a version would queue the read-all again.
    if (id == SYS_ID_VERSION) {
        if (HeadIs(FRAME_READ, SYS_ID_VERSION))
            CheckVersion(payload, n);
        return;
    }
    // No slot above 6 exists; such an answer stores nothing.
    if (slot > kSlotMax)
        return;
    switch (id) {
    case SYS_ID_NAME: {
        SharedStateLock lock;
        StoreDeviceName(slot == 0 ? g_CurGroup.group_name : g_MCUPreset[slot - 1].group_name, payload, n);
        return;
    }
    case SYS_ID_LAMP: {
        bool live;
        {
            SharedStateLock lock;
            const int count = qMin(n, LAMP_COUNT);
            for (int i = 0; i < count; ++i)
                g_LampData[i] = payload[i];
            const LampLiveDiff differs = DiffLampLive();
            live = differs.source || differs.volume;
        }
        // The window takes only the device's source, volumes and sound-on
        // from the answer, and does nothing while they equal the image (a
        // hold that ends with them still different is seen at the next
        // answer). Most answers change nothing: not waking the UI thread
        // for them halves the processor use of an idle link.
        if (live)
            emit reLampDataOver();
        return;
    }
    default:
        break;
    }
    // The block goes into the image and its last-sent copy alike; an edit of
    // another block made while the read-all runs stays pending and is sent.
    SharedStateLock lock;
    uint8_t *block = SysBlock(g_SysData, id);
    if (!block)
        return;
    StoreBounded(block, SYS_BLOCK_SIZE, payload, n);
    StoreBounded(SysBlock(g_SysSent, id), SYS_BLOCK_SIZE, payload, n);
    // The bytes that no block covers follow the last block read.
    if (id == SYS_ID_BOOT)
        std::memcpy(g_SysSent.tail, g_SysData.tail, sizeof g_SysSent.tail);
}

// The head frame is a read or write (type) of system block id.
bool DataCommunication::HeadIs(uint8_t type, int id) const
{
    QByteArray head;
    if (!PeekHeadFrame(&head) || head.size() < FRAME_HEADER_SIZE)
        return false;
    return uint8_t(head.at(4)) == type && uint8_t(head.at(7)) == GROUP_SYS && uint8_t(head.at(8)) == id;
}

void DataCommunication::CheckVersion(const uint8_t *payload, int n)
{
    const int len = int(qstrnlen(reinterpret_cast<const char *>(payload), uint(qMin(n, VERSION_MAX_LEN))));
    const QString version = QString::fromLatin1(reinterpret_cast<const char *>(payload), len);
    const bool accepted = version.size() >= kVersionCompareLen
        && version.left(kVersionCompareLen) == g_McuVersion.left(kVersionCompareLen);
    {
        SharedStateLock lock;
        g_DevVersion = accepted ? version.left(VERSION_MAX_LEN) : QString();
    }
    if (!accepted) {
        LinkFailed();
        return;
    }
    QueueReadAll();
    emit showProcessBar();
}

void DataCommunication::QueueReadAll()
{
    SharedStateLock lock;
    int n = 0;
    for (int id : { SYS_ID_SOURCE, SYS_ID_MASTER, SYS_ID_SPKTYPE, SYS_ID_RESERVED7, SYS_ID_CURPRESET, SYS_ID_BOOT })
        QueueReadFrame(GROUP_SYS, id, 0, 0, ++n);
    for (int slot = 0; slot <= kSlotMax; ++slot)
        QueueReadFrame(GROUP_SYS, SYS_ID_NAME, 0, slot, ++n);
    for (int ch = 0; ch < OUTPUT_COUNT; ++ch)
        QueueReadFrame(GROUP_OUTPUT, ch, DATA_ID_WHOLE, 0, ++n);
    m_nFrameCount = n;
}

// ---------------------------------------------------------------------------
// Write and read halves (link thread)

bool DataCommunication::CycleOverLimit() const
{
    return m_cycleTimer.elapsed() > CurrentTimings().cycleLimitMs;
}

bool DataCommunication::WriteHeadFrame(const HidHandle &device, const QByteArray &frame)
{
    if (!m_pBufData->LoadFrame(frame)) {
        // Cannot happen for frames this program builds; never block the queue on one.
        PopHead();
        return false;
    }
    while (m_pBufData->FillNextReport(m_outReport)) {
        // A write still pending after its 20 ms wait is waited for to its end
        // (bounded by the cycle limit), never sent a second time.
        HidIo io = device->WriteReport(m_outReport, WriteWaitMs);
        while (io == HidIo::Timeout && !m_bStop && !CycleOverLimit())
            io = device->FinishWrite(kIoSliceMs);
        if (m_bStop)
            return false;
        if (io != HidIo::Ok || !g_HidOpen) {
            LinkFailed();
            return false;
        }
    }
    return true;
}

void DataCommunication::ReadAnswer(const HidHandle &device)
{
    std::memset(m_inReport, 0, sizeof m_inReport);
    const Timings timings = CurrentTimings();
    const qint64 cycleLimitMs = timings.cycleLimitMs;
    for (;;) {
        if (!g_HidOpen || m_bStop)
            return;
        // No read waits past the cycle's limit: reports without an answer
        // must not stretch the cycle.
        const qint64 limitMs = qMin<qint64>(timings.readLimitMs, cycleLimitMs - m_cycleTimer.elapsed());
        QElapsedTimer readTimer;
        readTimer.start();
        HidIo io = HidIo::Timeout;
        for (qint64 left = limitMs; left > 0 && !m_bStop; left = limitMs - readTimer.elapsed()) {
            io = device->ReadReport(m_inReport, int(qMin<qint64>(left, kIoSliceMs)));
            if (io != HidIo::Timeout)
                break;
        }
        if (m_bStop)
            return;
        if (io != HidIo::Ok) {
            LinkFailed();
            return;
        }
        if (m_pBufData->ReadReport(m_inReport))
            return;
        if (CycleOverLimit()) {
            LinkFailed();
            return;
        }
    }
}
