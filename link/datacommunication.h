#pragma once

// The communication thread: one object per link. Its thread sends the head of
// the send queue as HID reports, waits for the device's answer, stores it in
// the device image and removes the frame; with an empty queue it runs the
// change scanner, whose requests come back to the slots below in the UI
// thread and become frames there. A scan that finds nothing queues the
// meter poll itself.

#include <QElapsedTimer>
#include <QString>
#include <QThread>

#include <atomic>
#include <cstdint>

#include "hiddevice.h"
#include "linkstate.h"

class BufDataProce;
struct RxHeader;

class DataCommunication : public QThread
{
    Q_OBJECT

public:
    // Time limits of the normal cycle; the answer's, per read and per cycle,
    // are CurrentTimings().readLimitMs and cycleLimitMs.
    static constexpr int WriteWaitMs = 20;
    static constexpr int CyclePauseMs = 5;

    explicit DataCommunication(QObject *parent = nullptr);
    ~DataCommunication() override;

    // UI thread. Empties the queue and queues the version read, so the
    // thread's first cycle sends it before anything is scanned.
    void StartReadVersion();
    // UI thread. Ends the run, waits for the thread to finish, so the device
    // can be closed safely right after, and then empties the queue.
    void StopComm();
    int GetFrameCount() const;

    // Call after g_USBLinked or g_HidOpen changed, so a waiting thread looks
    // at them again at once.
    static void NotifyLinkChanged();

    // Firmware link. UI thread: the re-open that ReOpenUSB asked for has
    // been done (or refused); the waiting thread goes on. A stop also ends
    // the wait. The pause before it asks: CurrentTimings().loaderRestartWaitMs.
    void ReopenFinished();

    // The frame object, whose ReadReport feeds input reports through the
    // answer handling of this link; for tests that run no thread.
    BufDataProce *FrameObject() const { return m_pBufData; }

signals:
    // A failed write or read, a time-out or a refused version; emitted once,
    // after which the thread idles until StopComm.
    void USB_Closed();
    void showProcessBar();
    void submitPersent(int);
    void readSysDataOver();
    void readOutDataOver();
    void readOutAllData();
    // A meter answer was stored whose source, master volumes or sound-on
    // differ from the image; answers that only carry levels emit nothing.
    void reLampDataOver();
    void reDataOver();
    void sendDownPresetFile(bool);
    void showHexProcess(QString);
    void ReOpenUSB();
    void closeUpDateHex();
    void updateEffName();
    // The device acknowledged the factory reset; the version read that
    // starts the read-all is queued.
    void factoryResetAcked();

public slots:
    void SendSYSID(int mID);
    void SendOutDataID(int nChannelID, int nDataID);
    void SendMusicDataID(int nChannelID, int nDataID);
    void DelPGGroupID(int mPGID);
    void DownPresetFile();
    void GetAllUserProgroms();
    void SetCHType_Config(int type);
    void DownMCUPreset();
    void DownMCUPreset(bool nFlag);
    void UpMCUPreset();

protected:
    void run() override;

private:
    void NormalCycle();
    void UpgradeCycle();
    bool WriteHeadFrame(const HidHandle &device, const QByteArray &frame);
    void ReadAnswer(const HidHandle &device);
    bool CycleOverLimit() const;
    bool HandleAnswer(const RxHeader &header, const uint8_t *payload, int length);
    void StoreOutput(int slot, int ch, int dataId, const uint8_t *payload, int n);
    void StoreMusic(int slot, int ch, int dataId, const uint8_t *payload, int n);
    void StoreSystem(int slot, int id, const uint8_t *payload, int n);
    void CheckVersion(const uint8_t *payload, int n);
    void QueueReadAll();
    void QueueBulkBracket(int soundOn);
    void WaitForQueued(int timeoutMs);
    void LinkFailed();
    bool ShouldRun() const;
    bool HeadIs(uint8_t type, int id) const;

    // Firmware link (link thread).
    void QueueConnectCmd();
    void SendPanelImage();
    void SendDSPImage();
    void SendMCUImage();
    bool UpgradeWrite(const HidHandle &device);
    void UpgradeRead(const HidHandle &device);
    bool HandleUpgradeAnswer(const RxHeader &header);
    // An answer that neither takes the head frame nor refuses it; true ends
    // the read (the frame goes out once more).
    bool OddAnswer();
    // Whether frame, about to be written, is the repeat an odd answer asked
    // for; any other frame starts the answer time limit afresh.
    bool StartFrameTimer(const QByteArray &frame);
    // PopFrame, and the head frame's repeat, if any, is over.
    void PopHead();
    void RestartIntoLoader();
    // Waits ms or until the link is stopped; false when stopped.
    bool PauseUnlessStopped(int ms);

    // Held by every slot a scanner request reaches: the request counts as
    // handled when the slot is done, its frames queued and the name applied,
    // so the next scan cannot overtake it.
    class RequestScope;

    BufDataProce *m_pBufData = nullptr;
    std::atomic<bool> m_bStop { false };
    std::atomic<bool> m_bFailed { false };
    std::atomic<int> m_nFrameCount { 0 };
    // Scanner requests emitted and not yet turned into frames; no new scan
    // runs while one is on its way, so a scan never overtakes a request and
    // polls never pile up behind a busy UI.
    std::atomic<int> m_nRequestsPosted { 0 };
    std::atomic<int> m_nRequestsHandled { 0 };
    // Since the first write of the head frame: a repeat after an odd answer
    // keeps the time its first write started.
    QElapsedTimer m_cycleTimer;
    // The head frame that an odd answer asked for again, until its repeat
    // is answered or it leaves the queue.
    QByteArray m_repeatFrame;
    bool m_bRepeating = false;
    // Firmware link: the command being sent, its answer time limit, whether
    // its answer was taken, and the re-open hand-shake.
    int m_nUpgradeCmd = 0;
    int m_nUpgradeLimitSec = 5;
    bool m_bUpgradeAnswered = false;
    std::atomic<bool> m_bReopenDone { false };
    // Own report buffers: the transport clears g_InReport/g_OutReport on close.
    uint8_t m_inReport[65] = {};
    uint8_t m_outReport[65] = {};
};
