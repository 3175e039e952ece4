#pragma once

#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QTimer>

#include "devicelink.h"
#include "dialogdrag.h"
#include "hidtransport.h"
#include "presetfilebtn.h"

class AdvDlg;
class CH_OutRoute;
class Channel_LineDlg;
class DelayDlg;
class HLP_Dlg;
class InputSourceDlg;
class LinkSession;
class LoadDisplayDlg;
class MainGain_Dlg;
class MCUPresetDlg;
class MixInputDlg;
class NewDelayDlg;
class NumSpin;
class OutEQControls;
class PixmapSlider;
class UpgradeProcessDlg;
class QKeyEvent;
class QWheelEvent;
namespace Ui {
class NVQ370;
}

// The program's one top-level window: a frameless 1280x730 surface that hosts
// every panel, owns the loading overlay, shows the link to the device (its
// DeviceLink decides when one exists), keeps the panels in step with the
// device image and drives the numeric fields of the whole program from the
// keyboard and the wheel.
//
// The panels report up by signals, which InitMainForm connects; the window
// calls down into them.
class NVQ370 : public QDialog
{
    Q_OBJECT
public:
    explicit NVQ370(QWidget *parent = nullptr);
    ~NVQ370() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Construction steps.
    void InitMainForm();
    void LoadHexSettings();
    void InitEQButtonPics();

    // The link; the work is the DeviceLink's.
    void ConnectUSB(bool quiet);
    void StartLink();
    void StopDataThread();
    // Meter answers leave source, volumes and sound-on alone until 800 ms
    // after the last call.
    void Hold_LampSync();
    // The firmware update once its dialog has chosen file and device: the
    // upgrade link opens 1000 ms later while the progress dialog runs
    // modally; returns when the update has ended.
    void Show_UpgradeProcessDlg();
    // The progress dialog while it runs, else null.
    UpgradeProcessDlg *UpgradeProcess() const;

    // Panels and commands.
    void UpdateAllPanels(bool skipStrips);
    void SelectOutChannel(int channel);
    void RetranslateUi();
    void SetOutputLocked(bool locked);
    void UnlinkAll();
    void HighlightLinkGroup(int channel);
    void ClearLinkHighlight(int channel);
    bool CopyLRPairs(int direction);
    void ShowInputSourceIndex(int source);
    void Show_AdvDlg();

    // Keyboard and wheel. receiver is the widget the event is delivered to.
    bool KeyFilter(QKeyEvent *event, QWidget *receiver = nullptr);
    bool WheelFilter(QWheelEvent *event);
    bool WheelStepSpin(const QList<NumSpin *> &spins, QWheelEvent *event);
    bool WheelStepSlider(const QList<PixmapSlider *> &sliders, QWheelEvent *event);
    // The spin boxes the key walk visits, in walk order: enabled, shown
    // with their panels, inside every enclosing panel's visible area and
    // not under the mixer view.
    QList<NumSpin *> WalkSpins() const;
    // The sliders that keys and the wheel step when focused: all but those
    // under the mixer view.
    QList<PixmapSlider *> StepSliders() const;

    MainGain_Dlg *MainGainPanel() const { return m_pMainGain; }
    MainGain_Dlg *m_pMainGain = nullptr;
    InputSourceDlg *InputSourcePanel() const { return m_pInputSource; }
    CH_OutRoute *Strip(int i) const { return i >= 0 && i < 8 ? m_pRoutes[i] : nullptr; }
    MixInputDlg *Mixer() const { return m_pMixer; }
    MCUPresetDlg *MachinePresetPanel() const { return m_pMCUPresetDlg; }
    OutEQControls *BandControl(int j) const { return j >= 0 && j < 31 ? m_pBands[j] : nullptr; }
    HLP_Dlg *CrossoverPanel() const { return m_pHLP; }
    // The advanced settings dialog while it runs, else null.
    AdvDlg *OpenAdvDialog() const;
    DelayDlg *DelayPanel() const { return m_pDelayDlg; }
    // The delay adjustment dialog while it runs, else null.
    NewDelayDlg *OpenDelayDialog() const;
    LoadDisplayDlg *LoadDisplay() const;
    DeviceLink *Device() const { return m_pDevice; }
    // The device link's session, for tests and tools that watch one link.
    LinkSession *Link() const { return m_pDevice->Session(); }
    Ui::NVQ370 *Form() const { return ui; }

    // What the top-bar panels report, answered by this window: InitMainForm
    // wires its own panels with it.
    void ConnectTopBarPanels(MainGain_Dlg *gain, InputSourceDlg *source);

public slots:
    void SLOT_AutoConnectUSB();
    void SLOT_LinkUSB_Func(bool mFlag);
    void on_QBtn_LinkUSB_clicked();
    void SLOT_USB_UnLink(bool mShowDlg = true);
    void SLOT_showProcessBar();
    void SLOT_PresetFile_Func(bool mFlag);
    void SLOT_ReDataOver();
    void SLOT_ReLampDataOver();
    void SLOT_Show_CurEffName();
    void OpenUpdateHex_Usb_Connect();
    void SLOT_UpData_ReOpenUSB();
    void SLOT_Close_UpdateHex_Func();
    void SLOT_SetHexPersent(int mPos);
    void SLOT_SetHexProcess(QString str);
    // Arrival (true) or removal of a HID interface, handed to the DeviceLink;
    // the transport's notifier reaches the link itself.
    void SLOT_DeviceChanged(const QString &path, bool arrived);

    void on_btnMenu_Min_clicked();
    void on_btnMenu_Close_clicked();
    void SLOT_CloseWindows();

    void SLOT_UpdateEQData(int mEQ_Num, bool updateEQMap = true);
    void SLOT_UpdateLink_CHGain(int mRouteID);
    void SLOT_Update_EQMap(int mEQ_Num = -1);
    void SLOT_CheckEQByPass();
    void SLOT_RefreshBands();
    void on_QB_Reset_map_clicked();
    void on_QBtn_EQ_Reset_clicked();
    void on_QBtn_EQ_Bypass_clicked();
    void on_QBtn_PEQ_GEQ_clicked();
    void on_QBtn_RL_Link_clicked();
    void on_QBtn_CHLock_clicked();
    void on_QBtn_Mixer_clicked();
    void SLOT_Show_NewDelayDlg();
    void on_QCom_InputSource_currentIndexChanged(int index);
    void on_QCombo_Uint_currentIndexChanged(int index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Tab passes over what the mixer view covers.
    bool focusNextPrevChild(bool next) override;

private:
    void ConnectDeviceLink();
    // The link has ended: the screen shows no device.
    void ShowUnlinked();
    void ShowUnlinkNotice(DeviceLink::Notice notice);
    void ShowNoDevice();
    void ShowUpdateDone();
    void ShowUpdateNotStarted();
    void StripTypeChanged(int route);
    // Every way out of the program ends here: the link ends first.
    void EndForExit();
    bool Reachable(const QWidget *w) const;
    // The part of w, a field of this window, inside every enclosing panel's
    // visible area, in the window's coordinates (empty when none); panel
    // gets the window's child that holds it.
    QRect ShownArea(const QWidget *w, const QWidget **panel = nullptr) const;
    // While the mixer view shows: w lies wholly under it.
    bool UnderMixer(const QWidget *w) const;
    void SetUpButtons();

    Ui::NVQ370 *ui;
    HID_UsbTool m_UsbTool;
    DeviceLink *m_pDevice = nullptr;
    QPointer<LoadDisplayDlg> m_pLoadDisplay;
    QPointer<UpgradeProcessDlg> m_pUpgradeProcess;
    InputSourceDlg *m_pInputSource = nullptr;
    MCUPresetDlg *m_pMCUPresetDlg = nullptr;
    CH_OutRoute *m_pRoutes[8] = {};
    MixInputDlg *m_pMixer = nullptr;
    DelayDlg *m_pDelayDlg = nullptr;
    QPointer<NewDelayDlg> m_pNewDelayDlg;
    OutEQControls *m_pBands[31] = {};
    HLP_Dlg *m_pHLP = nullptr;
    Channel_LineDlg *m_pCurves = nullptr;
    QPointer<AdvDlg> m_pAdvDlg;
    QTimer m_LampHoldTimer;
    QPixmap m_Face;
    QString m_FacePath;
    DialogDrag m_drag { 29 };   // the top 30 rows
    bool m_bEQByPass = false;
    bool m_bGEQ = false;
    // An unlink's message is open: a further lost link or removal of the
    // same link must not start a second one.
    bool m_bUnlinkNotice = false;
    // The overlay's modal run is on the stack; an unlink's message waits
    // in m_PendingNotice until it has returned.
    bool m_bOverlayRun = false;
    DeviceLink::Notice m_PendingNotice = DeviceLink::Notice::None;
    // What the file menu had under way when the link last ended.
    PresetFileBtn::Unfinished m_LostWork = PresetFileBtn::Unfinished::None;
    bool m_bClosing = false;
};

extern NVQ370 *g_MainWnd;
