/*
 * The main editing window of the device program. It builds a fixed-size frameless window and
 * places its panels: top-bar gain, source and preset panels, the delay panel, one route strip per
 * output, 31 EQ band columns, the crossover panel, the curve bar and a mixer overlay. It wires all
 * of them, and the DeviceLink that owns the USB connection, to its slots. Edits go through
 * ImageEdit. The slots here copy them to linked outputs and redraw the graph, and the link's
 * signals (data read, lamp data, unlink) refresh the panels or raise boxes. The panels share state
 * through globals such as g_CurChannel, g_CurEQBand, g_LampHold and g_OutputLock. A key and wheel
 * filter steps whichever spin or slider has the focus and skips widgets the mixer covers.
 */
#include "nvq370.h"
#include "upgradedlg.h"
#include "ui_nvq370.h"

#include "advdlg.h"
#include "ccfstatic.h"
#include "eqfilter.h"
#include "ch_outroute.h"
#include "channel_linedlg.h"
#include "conversions.h"
#include "delaydlg.h"
#include "deviceimage.h"
#include "globals.h"
#include "hlp_dlg.h"
#include "imageedit.h"
#include "inputsourcedlg.h"
#include "language.h"
#include "linkstate.h"
#include "loaddisplaydlg.h"
#include "maingain_dlg.h"
#include "mcupresetdlg.h"
#include "mixinputdlg.h"
#include "msg_linkch_dlg.h"
#include "msgpresenter.h"
#include "newdelaydlg.h"
#include "numspin.h"
#include "outeqcontrols.h"
#include "pixmapslider.h"
#include "presetfilebtn.h"
#include "protocol.h"
#include "qmsgbox.h"
#include "settingsstore.h"
#include "themepicture.h"
#include "timings.h"
#include "upgradeprocessdlg.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QErrorMessage>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QProgressDialog>
#include <QPropertyAnimation>
#include <QSignalBlocker>
#include <QWheelEvent>
#include <QWizard>

#include <utility>

// Points at the live main window. InitMainForm sets it, and the destructor resets it only if it
// still points at that window.
NVQ370 *g_MainWnd = nullptr;

namespace {

// The window's fixed size, which is also the size of the background picture drawn in paintEvent.
constexpr int kWidth = 1280;
constexpr int kHeight = 730;
// Length of the progress overlay's fade-in, in milliseconds.
constexpr int kOverlayFadeMs = 300;
// One OutEQControls column per band. A graph index at or above this count means a crossover
// handle, not a band.
constexpr int kBandCount = 31;
// Gain written into every bypass-store band of the switched outputs when the PEQ/GEQ mode changes.
constexpr int kGainFlat = 600;

// Input source code of each entry of the window's hidden source combo.
int sourceForIndex(int index)
{
    // The inverse of ShowInputSourceIndex: index 1 gives code 5, and ShowInputSourceIndex(5)
    // selects index 1 again. Any other index gives 0.
    switch (index) {
    case 0: return 1;
    case 1: return 5;
    case 2: return 2;
    default: return 0;
    }
}

// The toolkit's own windows keep their keys: pop-ups (menus, combo lists,
// completers) and the standard dialogs.
bool isOwnWindow(const QWidget *receiver)
{
    // A null receiver counts as not this program's window, so KeyFilter lets its keys pass.
    if (!receiver)
        return false;
    const QWidget *win = receiver->window();
    const Qt::WindowType type = win->windowType();
    // Pop-ups and tooltips return false, so KeyFilter leaves Return, Enter and Escape to them.
    if (type == Qt::Popup || type == Qt::ToolTip)
        return false;
    // True only when the top-level window is none of the listed standard dialogs. qobject_cast
    // yields null for any other class.
    return !(qobject_cast<const QFileDialog *>(win) || qobject_cast<const QColorDialog *>(win)
             || qobject_cast<const QFontDialog *>(win) || qobject_cast<const QInputDialog *>(win)
             || qobject_cast<const QMessageBox *>(win) || qobject_cast<const QProgressDialog *>(win)
             || qobject_cast<const QErrorMessage *>(win) || qobject_cast<const QWizard *>(win));
}

} // namespace

NVQ370::NVQ370(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::NVQ370)
{
    // Must come first, because InitMainForm reaches the ui widgets.
    ui->setupUi(this);
    InitMainForm();
    // Strip 0 shows as selected from the start; the time-alignment panel
    // shows the same output instead of waiting for a first selection.
    m_pDelayDlg->SelectChannel(g_CurChannel);
    // A full refresh: strips, top bar, bands and the whole curve, for the channel selected at
    // start.
    UpdateAllPanels(false);
}

NVQ370::~NVQ370()
{
    // A box with the focus commits its text when it loses it, and its panel
    // then calls into this window: that must happen while it is whole, not
    // when the dialog base hides the children.
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    // Shuts the link down before any child goes away. The same call also runs from closeEvent,
    // aboutToQuit and SLOT_CloseWindows, so one exit can reach it several times.
    EndForExit();
    // These dialogs are made without a parent, so the widget tree does not delete them. A guarded
    // pointer that is already cleared yields null, and deleting null does nothing.
    delete m_pLoadDisplay.data();
    delete m_pNewDelayDlg.data();
    delete m_pAdvDlg.data();
    delete ui;
    // Clears the global only when no later window has taken it over.
    if (g_MainWnd == this)
        g_MainWnd = nullptr;
}

AdvDlg *NVQ370::OpenAdvDialog() const
{
    // Null while the dialog is not open: the guarded pointer clears when the dialog is deleted.
    return m_pAdvDlg;
}

NewDelayDlg *NVQ370::OpenDelayDialog() const
{
    return m_pNewDelayDlg;
}

LoadDisplayDlg *NVQ370::LoadDisplay() const
{
    return m_pLoadDisplay;
}

// ---------------------------------------------------------------------------
// Construction

void NVQ370::InitMainForm()
{
    RemoveSavedPath();
    // Loads the firmware file paths before any panel or dialog can ask for them.
    LoadHexSettings();
    connect(SetLanguage::instance(), &SetLanguage::LanguageChaned, this, &NVQ370::RetranslateUi);

    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint);
    setWindowTitle(g_ProductName);
    setFixedSize(kWidth, kHeight);
    m_bEQByPass = m_bGEQ = false;

    // Forces the native window handle to exist now; the returned id is not used.
    winId();
    g_MainWnd = this;

    // Device arrival and removal reach the link from here on.
    m_pDevice = new DeviceLink(this);

    // Disabled until linkStarting enables them again; ShowUnlinked disables them once more.
    ui->QB_File_Menu->SetDeviceActionsEnabled(false);
    connect(ui->QB_Option_Menu, &OptionsMenuBtn::showUpgradeProcess, this, &NVQ370::Show_UpgradeProcessDlg);
    connect(ui->QB_Option_Menu, &OptionsMenuBtn::openAdvancedDlg, this, &NVQ370::Show_AdvDlg);
    // Each request builds a fresh UpgradeDlg bound to the same link.
    ui->QB_Option_Menu->SetUpgradeDlgFactory([this] { return new UpgradeDlg(m_pDevice); });
    // These three stay hidden. RetranslateUi and the index-change slots still keep them in step
    // with the image.
    ui->QCombo_Uint->hide();
    ui->QBtn_CHLock->hide();
    ui->QCom_InputSource->hide();

    InitEQButtonPics();
    SetUpButtons();

    m_pMainGain = new MainGain_Dlg(this);
    m_pMainGain->setGeometry(777, 33, 383, 38);
    m_pMainGain->show();

    m_pInputSource = new InputSourceDlg(this);
    m_pInputSource->setGeometry(230, 32, 160, 33);
    m_pInputSource->show();
    // The source lambda reads m_pMixer only when a source is chosen, so the mixer may be made
    // further down.
    ConnectTopBarPanels(m_pMainGain, m_pInputSource);

    m_pMCUPresetDlg = new MCUPresetDlg(this);
    m_pMCUPresetDlg->setGeometry(390, 29, 122, 32);
    m_pMCUPresetDlg->show();

    m_pDelayDlg = new DelayDlg(this);
    m_pDelayDlg->setGeometry(0, 148, 221, 400);
    m_pDelayDlg->show();
    connect(m_pDelayDlg, &DelayDlg::openDelayDlg, this, &NVQ370::SLOT_Show_NewDelayDlg);
    // A click on a speaker position selects the output just as a click on its strip does.
    connect(m_pDelayDlg, &DelayDlg::positionClicked, this, &NVQ370::SelectOutChannel);
    connect(m_pDelayDlg, &DelayDlg::outputsEdited, this, [this] {
        for (CH_OutRoute *strip : m_pRoutes)
            strip->ShowOutputValues();
    });

    const QString pub = g_ThemeSubPaths[THEME_PUBLIC];
    ui->QCom_InputSource->setPixmaps(pub + QStringLiteral("InputSource_Normal"), pub + QStringLiteral("InputSource_Focus"));
    ui->QCombo_Uint->setPixmaps(pub + QStringLiteral("InputSource_Normal"), pub + QStringLiteral("InputSource_Focus"));

    CCFStatic *graph = ui->QOutputEQ_Map;
    // Binds the graph to the selected output; SelectOutChannel binds it again on every change.
    graph->SetupGraph(graph->geometry(), EQFilter::KindOutput, g_CurChannel);
    // Graph edits arrive with the flag the graph passes. QOverload picks the two-argument form of
    // the slot.
    connect(graph, &CCFStatic::eqChanged, this, QOverload<int, bool>::of(&NVQ370::SLOT_UpdateEQData));

    for (int i = 0; i < OUTPUT_COUNT; ++i) {
        auto *strip = new CH_OutRoute(this);
        strip->SetRouteID(i);
        // Strips sit 162 px apart: strip i starts at x = 16 + 162*i, so strip 3 starts at 502.
        strip->setGeometry(16 + 162 * i, 55, 162, 61);
        strip->show();
        connect(strip, &CH_OutRoute::update_LinkCHGain, this, &NVQ370::SLOT_UpdateLink_CHGain);
        connect(strip, &CH_OutRoute::channelClicked, this, &NVQ370::SelectOutChannel);
        connect(strip, &CH_OutRoute::typeChanged, this, &NVQ370::StripTypeChanged);
        m_pRoutes[i] = strip;
    }

    for (int j = 0; j < kBandCount; ++j) {
        auto *band = new OutEQControls(this);
        band->SetEQIndex(j);
        // The fractional pitch is truncated per band: band 0 lands at x 259, band 30 at
        // int(1233.7) = 1233.
        band->setGeometry(int(259 + 32.49 * j), 458, 31, 256);
        band->show();
        // Edits from a column pass true, so only the graph's curve for that band is redrawn.
        connect(band, &OutEQControls::eqChanged, this, [this](int b) { SLOT_UpdateEQData(b, true); });
        m_pBands[j] = band;
    }

    m_pHLP = new HLP_Dlg(this);
    m_pHLP->setGeometry(10, 576, 210, 137);
    m_pHLP->show();
    connect(m_pHLP, &HLP_Dlg::hlpChanged, this, &NVQ370::SLOT_Update_EQMap);

    m_pCurves = new Channel_LineDlg(this);
    m_pCurves->setGeometry(230, 130, 770, 30);
    m_pCurves->show();
    // Passes -1, as UpdateAllPanels does after a full refresh.
    connect(m_pCurves, &Channel_LineDlg::updateEQMap, this, [this] { SLOT_Update_EQMap(-1); });

    m_pMixer = new MixInputDlg(this);
    // The mixer spans the full width from y 123 down and is raised above the panels made before
    // it. It stays hidden until the mixer button is pressed. UnderMixer relies on this stacking.
    m_pMixer->setGeometry(0, 123, width(), 607);
    m_pMixer->raise();
    m_pMixer->hide();

    // A top-level overlay without a parent, so it can cover the window during transfers. The
    // destructor deletes it.
    m_pLoadDisplay = new LoadDisplayDlg(nullptr);
    m_pLoadDisplay->hide();

    // While g_LampHold is set, SLOT_ReLampDataOver ignores the device's lamp data. This
    // single-shot timer clears the hold once lampHoldMs has passed.
    m_LampHoldTimer.setSingleShot(true);
    m_LampHoldTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_LampHoldTimer, &QTimer::timeout, this, [] { g_LampHold = 0; });

    // Must follow the creation of m_pLoadDisplay, because the link's progress signals connect to
    // it.
    ConnectDeviceLink();

    // A loaded file replaced the image as a whole.
    connect(ui->QB_File_Menu, &PresetFileBtn::holdLampSync, this, &NVQ370::Hold_LampSync);
    // A loaded or saved file renames the settings; the label shows it at once.
    connect(ui->QB_File_Menu, &PresetFileBtn::updateEffName, this, &NVQ370::SLOT_Show_CurEffName);
    // The image is marked replaced before the panels read it again; skipStrips is passed on
    // unchanged.
    connect(ui->QB_File_Menu, &PresetFileBtn::updateAllPanels, this, [this](bool skipStrips) {
        ImageEdit::ImageReplaced();
        UpdateAllPanels(skipStrips);
    });

    // However the program ends, the link ends first.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &NVQ370::EndForExit);
}

void NVQ370::ConnectDeviceLink()
{
    DeviceLink *link = m_pDevice;
    connect(link, &DeviceLink::linkStarting, this, [this] {
        ui->QB_File_Menu->SetDeviceActionsEnabled(true);
        ui->QBtn_LinkUSB->setSelected(true, false);
    });
    connect(link, &DeviceLink::linkEnded, this, &NVQ370::ShowUnlinked);
    connect(link, &DeviceLink::notice, this, &NVQ370::ShowUnlinkNotice);
    connect(link, &DeviceLink::noDeviceFound, this, &NVQ370::ShowNoDevice);
    connect(link, &DeviceLink::updateSucceeded, this, &NVQ370::ShowUpdateDone);
    connect(link, &DeviceLink::updateNotStarted, this, &NVQ370::ShowUpdateNotStarted);

    // Each transfer sets the overlay's range first, then reports frame by frame through
    // submitPersent.
    connect(link, &DeviceLink::aboutToRun, m_pLoadDisplay, &LoadDisplayDlg::setMaxRange);
    connect(link, &DeviceLink::reDataOver, this, &NVQ370::SLOT_ReDataOver);
    connect(link, &DeviceLink::reLampDataOver, this, &NVQ370::SLOT_ReLampDataOver);
    connect(link, &DeviceLink::updateEffName, this, &NVQ370::SLOT_Show_CurEffName);
    connect(link, &DeviceLink::showProcessBar, this, &NVQ370::SLOT_showProcessBar);
    connect(link, &DeviceLink::submitPersent, m_pLoadDisplay, &LoadDisplayDlg::setPersent);
    // The last frame of a transfer answered: a loaded file's download, if
    // one runs, is whole on the device.
    connect(link, &DeviceLink::submitPersent, this, [this](int frame) {
        // With FrameCount 40, frame 40 ends the download. The >= test also catches a count that
        // overshoots.
        if (frame >= m_pDevice->FrameCount())
            ui->QB_File_Menu->DownloadDone();
    });
    connect(link, &DeviceLink::sendDownPresetFile, this, &NVQ370::SLOT_PresetFile_Func);
    connect(link, &DeviceLink::readOutAllData, ui->QB_File_Menu, &PresetFileBtn::AllPresetsRead);
}

void NVQ370::ConnectTopBarPanels(MainGain_Dlg *gain, InputSourceDlg *source)
{
    // Edits in these panels start a lamp hold, so lamp data arriving for lampHoldMs is ignored.
    connect(gain, &MainGain_Dlg::holdLampSync, this, &NVQ370::Hold_LampSync);
    connect(source, &InputSourceDlg::holdLampSync, this, &NVQ370::Hold_LampSync);
    connect(source, &InputSourceDlg::sourceChosen, this, [this] {
        // A new source changes what the gain panel shows and which mixer rows are enabled.
        m_pMainGain->RefreshFromData();
        m_pMixer->UpdateRowsEnabled();
    });
}

void NVQ370::SetUpButtons()
{
    const QString btn = g_ThemeSubPaths[THEME_BUTTON];
    const QColor white(QStringLiteral("#fff"));
    const QColor black(QStringLiteral("#000"));

    ui->QBtn_LinkUSB->setPixmaps(btn + QStringLiteral("LinkUSB_Normal"), btn + QStringLiteral("LinkUSB_Focus"),
                                 btn + QStringLiteral("LinkUSB_Sel"), btn + QStringLiteral("LinkUSB_SelFocus"));
    // The unselected and selected texts; RetranslateUi sets them again on a language change.
    ui->QBtn_LinkUSB->setTexts(tr("未连接"), tr("已连接"));
    ui->QBtn_LinkUSB->setTextColors(white, white, white, white);
    ui->QBtn_LinkUSB->setTextTop(-1);

    const QString normal = btn + QStringLiteral("EQ_ALLBY_Normal");
    const QString focus = btn + QStringLiteral("EQ_ALLBY_Focus");
    const QString sel = btn + QStringLiteral("EQ_ALLBY_Sel");
    ui->QBtn_Mixer->setPixmaps(normal, focus, sel);
    ui->QBtn_Mixer->setTextColors(white, white, black, black);
    ui->QBtn_Mixer->setTexts(tr("混音"), QStringLiteral("EQ"));
    ui->QBtn_Mixer->setTextTop(-1);

    // QBtn_RL_Link gets its texts only in RetranslateUi, not here.
    ui->QBtn_RL_Link->setPixmaps(normal, focus, sel);
    ui->QBtn_RL_Link->setTextColors(white, white, black, black);
    ui->QBtn_RL_Link->setTextTop(-2);

    ui->QBtn_CHLock->setPixmaps(normal, focus, sel);
    ui->QBtn_CHLock->setTextColors(white, white, black, black);
    ui->QBtn_CHLock->setTexts(tr("锁定输出"), tr("已锁定输出"));
}

void NVQ370::LoadHexSettings()
{
    SettingsStore settings(g_AppPCFile);
    g_HexFilePath = settings.value(g_KeyHexName).toString();
    g_HexFileDir = settings.value(g_KeyHexPath).toString();
    // With no directory stored, the firmware file dialog starts in the working directory.
    if (g_HexFileDir.isEmpty())
        g_HexFileDir = QDir::currentPath();
}

void NVQ370::InitEQButtonPics()
{
    QString folder = g_ThemePath + QStringLiteral("ByPass/");
    // Any language other than English takes its pictures from the CH/ subfolder.
    if (!IsEnglishUi())
        folder += QStringLiteral("CH/");
    ui->QBtn_EQ_Bypass->setPixmaps(folder + QStringLiteral("No_EQ_ALLBY_Normal"), folder + QStringLiteral("No_EQ_ALLBY_Focus"),
                                   folder + QStringLiteral("Sel_AllBY_Normal"), folder + QStringLiteral("Sel_EQ_ALLBY_Focus"));
    ui->QBtn_PEQ_GEQ->setPixmaps(folder + QStringLiteral("PEQ_Normal"), folder + QStringLiteral("PEQ_Focus"),
                                 folder + QStringLiteral("GEQ_Normal"), folder + QStringLiteral("GEQ_Focus"));
    // Only three pictures: the focus picture also serves as the selected one.
    ui->QBtn_EQ_Reset->setPixmaps(folder + QStringLiteral("ReSet_Normal"), folder + QStringLiteral("ReSet_Focus"),
                                  folder + QStringLiteral("ReSet_Focus"));
}

// ---------------------------------------------------------------------------
// Painting, dragging, closing

void NVQ370::paintEvent(QPaintEvent *)
{
    // The background carries the panels' captions in the language shown.
    // Decoded once per theme and language: the picture cache is kept tiny,
    // and decoding it on every paint made each slider step ~10 ms late.
    const QString face = g_ThemePath + (IsEnglishUi() ? QStringLiteral("Face/EN_Main") : QStringLiteral("Face/CH_Main"));
    // The picture is decoded again only when the path changes, that is, on a switch of theme or
    // language.
    if (face != m_FacePath) {
        m_Face = LoadPicture(face);
        m_FacePath = face;
    }
    QPainter painter(this);
    // A complete 1280x730 picture: drawn as it is, only where the graph or a
    // panel asked for a repaint.
    painter.drawPixmap(QPoint(0, 0), m_Face);
}

void NVQ370::showEvent(QShowEvent *event)
{
    setAttribute(Qt::WA_Mapped);
    QDialog::showEvent(event);
}

void NVQ370::mousePressEvent(QMouseEvent *event)
{
    // m_drag moves the frameless window. The base class still receives the event.
    m_drag.press(this, event);
    QDialog::mousePressEvent(event);
}

void NVQ370::mouseMoveEvent(QMouseEvent *event)
{
    m_drag.move(this, event);
    QDialog::mouseMoveEvent(event);
}

void NVQ370::mouseReleaseEvent(QMouseEvent *event)
{
    m_drag.release();
    QDialog::mouseReleaseEvent(event);
}

void NVQ370::on_btnMenu_Min_clicked()
{
    showMinimized();
}

void NVQ370::on_btnMenu_Close_clicked()
{
    // Guards against a second click during the fade. m_bClosing is never reset, so later clicks
    // are ignored.
    if (m_bClosing)
        return;
    m_bClosing = true;
    // Fades the window from opaque to transparent over closeFadeMs, then ends the program through
    // SLOT_CloseWindows. The animation deletes itself when it stops.
    auto *fade = new QPropertyAnimation(this, "windowOpacity", this);
    fade->setDuration(CurrentTimings().closeFadeMs);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    connect(fade, &QPropertyAnimation::finished, this, &NVQ370::SLOT_CloseWindows);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void NVQ370::SLOT_CloseWindows()
{
    EndForExit();
    QCoreApplication::exit(0);
}

void NVQ370::closeEvent(QCloseEvent *event)
{
    // A window-manager close or Alt+F4 ends the link as the close button does.
    EndForExit();
    QDialog::closeEvent(event);
}

void NVQ370::EndForExit()
{
    m_pDevice->Shutdown();
    // The overlay may already be gone, and the guarded pointer is then null.
    if (m_pLoadDisplay)
        m_pLoadDisplay->hide();
}

// ---------------------------------------------------------------------------
// The link: the DeviceLink decides, the window shows

void NVQ370::SLOT_AutoConnectUSB()
{
    // An automatic connect passes quiet as true; a click on the link button passes false.
    ConnectUSB(true);
}

void NVQ370::ConnectUSB(bool quiet)
{
    m_pDevice->Connect(quiet);
}

void NVQ370::StartLink()
{
    m_pDevice->StartLink();
}

void NVQ370::StopDataThread()
{
    m_pDevice->StopThread();
}

void NVQ370::on_QBtn_LinkUSB_clicked()
{
    // The button works as a toggle: unselected connects, selected unlinks and asks to show the
    // unlink box.
    SLOT_LinkUSB_Func(!ui->QBtn_LinkUSB->isSelected());
}

void NVQ370::SLOT_LinkUSB_Func(bool mFlag)
{
    if (mFlag)
        ConnectUSB(false);
    else
        SLOT_USB_UnLink(true);
}

void NVQ370::SLOT_USB_UnLink(bool mShowDlg)
{
    m_pDevice->Unlink(mShowDlg);
}

void NVQ370::ShowUnlinked()
{
    // Passes false as the second argument, as every setSelected call in this window does, when the
    // link reports its end.
    ui->QBtn_LinkUSB->setSelected(false, false);
    // Taken before the menu forgets it: the notice that follows says it.
    m_LostWork = ui->QB_File_Menu->UnfinishedWork();
    ui->QB_File_Menu->SetDeviceActionsEnabled(false);
    ui->QLabel_CurEffName->clear();
    // Unlinked, the open slot dialog shows numbers only.
    m_pMCUPresetDlg->RefreshLoadSaveDlg();
    if (m_pLoadDisplay)
        m_pLoadDisplay->HideWidget();
    update();
}

void NVQ370::ShowUnlinkNotice(DeviceLink::Notice notice)
{
    // While a notice box is open, another notice is dropped, as is a None notice.
    if (notice == DeviceLink::Notice::None || m_bUnlinkNotice)
        return;
    if (m_bOverlayRun) {
        // The unlink hid the overlay, but its modal run only returns once
        // this slot has: a message opened here would keep that run on the
        // stack, and a device returning meanwhile would start its overlay
        // inside it. The run shows the message when it has returned.
        if (m_PendingNotice == DeviceLink::Notice::None)
            m_PendingNotice = notice;
        return;
    }
    // The box runs an event loop in which the window may be destroyed. The flag is then left
    // alone.
    QPointer<NVQ370> self(this);
    m_bUnlinkNotice = true;
    // Takes the lost-work state and resets it to None, so its text appears in one notice only.
    // With no lost work, the box shows just the first line.
    const QString lost = PresetFileBtn::UnfinishedText(std::exchange(m_LostWork, PresetFileBtn::Unfinished::None));
    if (notice == DeviceLink::Notice::UpdateFailed)
        ShowMsgBox(tr("固件更新失败"), MsgKind_UpgradeFail, MsgBtn_OK, 0);
    else
        ShowMsgBox(lost.isEmpty() ? tr("USB连接已断开！") : tr("USB连接已断开！") + QLatin1Char('\n') + lost,
                   MsgKind_CloseUSB, MsgBtn_OK, 2200);
    if (self)
        m_bUnlinkNotice = false;
}

void NVQ370::ShowNoDevice()
{
    ShowMsgBox(tr("未找到设备！"), MsgKind_Warn, MsgBtn_OK, 2000);
}

void NVQ370::SLOT_showProcessBar()
{
    // No overlay without a link or without the overlay dialog.
    if (!m_pLoadDisplay || !g_USBLinked)
        return;
    // The range is the link's frame count, the same count the submitPersent handler compares with.
    m_pLoadDisplay->setMaxRange(m_pDevice->FrameCount());
    // The overlay is placed to cover the main window exactly.
    m_pLoadDisplay->SetCoverRect(geometry());
    // A transfer that follows another (a complete load's download after its
    // read) can begin while the overlay's run still fades out the last one:
    // that run goes on showing it.
    if (m_bOverlayRun)
        return;
    auto *fade = new QPropertyAnimation(m_pLoadDisplay, "windowOpacity", m_pLoadDisplay);
    fade->setDuration(kOverlayFadeMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    // Queued signals of the link keep arriving in this loop, the unlink
    // among them.
    QPointer<NVQ370> self(this);
    // The old flag is saved and restored. A nested call finds the flag set and returns above, so
    // only one run of the overlay shows at a time.
    const bool outerRun = std::exchange(m_bOverlayRun, true);
    m_pLoadDisplay->exec();
    if (!self)
        return;
    m_bOverlayRun = outerRun;
    // Delivers the notice deferred during the run; with None stored, ShowUnlinkNotice returns at
    // once.
    ShowUnlinkNotice(std::exchange(m_PendingNotice, DeviceLink::Notice::None));
}

// Every call shows the transfer. Only a true flag refreshes the panels from the replaced image,
// and only once the overlay's run has returned and the window still exists.
void NVQ370::SLOT_PresetFile_Func(bool mFlag)
{
    QPointer<NVQ370> self(this);
    SLOT_showProcessBar();
    if (!self || !mFlag)
        return;
    ImageEdit::ImageReplaced();
    UpdateAllPanels(false);
}

void NVQ370::SLOT_ReDataOver()
{
    // The device's data has been read whole: the panels and the name label show it. UnlinkAll then
    // drops any link groups and the output lock.
    ImageEdit::ImageReplaced();
    UpdateAllPanels(false);
    SLOT_Show_CurEffName();
    UnlinkAll();
}

void NVQ370::SLOT_ReLampDataOver()
{
    // Lamp data is dropped while an edit's hold runs or when no link exists.
    if (g_LampHold || !g_USBLinked)
        return;
    const ImageEdit::LampSync changed = ImageEdit::SyncFromLamp();
    // A refresh from the image, as UpdateAllPanels.
    const NumSpin::WarningLimit oneWarning(1);
    // A changed source refreshes gain, source and mixer. A changed volume refreshes only the gain,
    // so a change of both refreshes the gain twice.
    if (changed.sourceChanged) {
        m_pMainGain->RefreshFromData();
        m_pInputSource->ShowSource();
        m_pMixer->InitMixData();
    }
    if (changed.volumeChanged)
        m_pMainGain->RefreshFromData();
}

void NVQ370::Hold_LampSync()
{
    // Each call restarts the timer, so the hold ends lampHoldMs after the last edit.
    g_LampHold = 1;
    m_LampHoldTimer.start(CurrentTimings().lampHoldMs);
}

void NVQ370::SLOT_Show_CurEffName()
{
    QString name = ImageEdit::CurrentName();
    // An empty name or the custom name shows the custom label instead.
    if (name.isEmpty() || name == g_CustomName)
        name = tr("自定义");
    ui->QLabel_CurEffName->setText(tr("当前音效：") + name);
}

void NVQ370::SLOT_DeviceChanged(const QString &path, bool arrived)
{
    m_pDevice->DeviceChanged(path, arrived);
}

void NVQ370::Show_UpgradeProcessDlg()
{
    // One update dialog at a time: the guarded pointer is set while it runs and clears once it is
    // deleted.
    if (m_pUpgradeProcess)
        return;
    m_pDevice->BeginUpdate();
    // It follows the link's progress and closes when the link ends the update.
    auto *dlg = new UpgradeProcessDlg(m_pDevice);
    m_pUpgradeProcess = dlg;
    // The dialog may be destroyed during its own run; deleteLater is called only if it still
    // exists.
    QPointer<UpgradeProcessDlg> guard(dlg);
    dlg->exec();
    if (guard)
        guard->deleteLater();
}

UpgradeProcessDlg *NVQ370::UpgradeProcess() const
{
    return m_pUpgradeProcess;
}

void NVQ370::OpenUpdateHex_Usb_Connect()
{
    m_pDevice->OpenUpdate();
}

void NVQ370::SLOT_UpData_ReOpenUSB()
{
    m_pDevice->ReopenForUpdate();
}

void NVQ370::SLOT_Close_UpdateHex_Func()
{
    m_pDevice->EndUpdate();
}

void NVQ370::ShowUpdateDone()
{
    ShowMsgBox(tr("固件更新完成！"), MsgKind_UpgradeSuccess, MsgBtn_OK, 0);
}

void NVQ370::ShowUpdateNotStarted()
{
    ShowMsgBox(tr("固件更新失败"), MsgKind_UpgradeFail, MsgBtn_OK, 0);
}

void NVQ370::SLOT_SetHexPersent(int mPos)
{
    m_pDevice->SetHexPersent(mPos);
}

void NVQ370::SLOT_SetHexProcess(QString str)
{
    m_pDevice->SetHexProcess(str);
}

// ---------------------------------------------------------------------------
// Panels

void NVQ370::UpdateAllPanels(bool skipStrips)
{
    // A damaged image would raise a box for every value out of range; the
    // first tells the user, the rest show their nearest bound.
    const NumSpin::WarningLimit oneWarning(1);
    // A nonzero EQ mode of the selected output means GEQ.
    m_bGEQ = ImageEdit::EQMode(g_CurChannel) != 0;
    ui->QOutputEQ_Map->SetGEQMode(m_bGEQ, false);
    ui->QBtn_PEQ_GEQ->setSelected(m_bGEQ, false);
    // A change of selection passes true: the strips and top bar do not depend on which output is
    // selected.
    if (!skipStrips) {
        for (CH_OutRoute *strip : m_pRoutes)
            strip->RefreshFromData();
        m_pMainGain->RefreshFromData();
        m_pInputSource->ShowSource();
    }
    for (OutEQControls *band : m_pBands) {
        // Every column is rebound to the selected output. Frequency and Q are editable only in PEQ
        // mode.
        band->channel = g_CurChannel;
        band->RefreshFromData();
        band->SetFreqQEnabled(!m_bGEQ);
    }
    m_pHLP->RefreshFromData();
    m_pMixer->InitMixData();
    m_pDelayDlg->RefreshFromData();
    // The open slot dialog is not modal: a loaded file or a read-all may
    // have renamed the six slots under it.
    m_pMCUPresetDlg->RefreshLoadSaveDlg();
    // Bypass state and button follow the selected output.
    SLOT_CheckEQByPass();
    // Only a full refresh redraws the curve here; SelectOutChannel sets up and repaints the graph
    // itself.
    if (!skipStrips)
        SLOT_Update_EQMap(-1);
}

void NVQ370::SelectOutChannel(int channel)
{
    // Out-of-range channels are ignored, since the strips are indexed 0 to OUTPUT_COUNT-1.
    if (channel < 0 || channel >= OUTPUT_COUNT)
        return;
    // The old strip and its group are unstyled before g_CurChannel changes, because the group
    // comes from the channel passed in.
    m_pRoutes[g_CurChannel]->SetSelectedStyle(false);
    ClearLinkHighlight(g_CurChannel);
    g_CurChannel = channel;
    m_pRoutes[channel]->SetSelectedStyle(true);
    HighlightLinkGroup(channel);
    m_pDelayDlg->SelectChannel(channel);
    // Only the highlight of the old band is cleared; g_CurEQBand keeps its value.
    if (OutEQControls *band = BandControl(g_CurEQBand))
        band->SetCurBandColor(false);
    CCFStatic *graph = ui->QOutputEQ_Map;
    graph->SetupGraph(graph->geometry(), EQFilter::KindOutput, channel);
    graph->update();
    UpdateAllPanels(true);
}

namespace {
// Styles every linked output except the channel itself, which the caller styles. With
// LinkedOutputs(2) = {2, 3}, only strip 3 changes.
void styleLinkGroup(CH_OutRoute *const (&strips)[OUTPUT_COUNT], int channel, bool selected)
{
    if (channel < 0 || channel >= OUTPUT_COUNT)
        return;
    const QVector<int> group = ImageEdit::LinkedOutputs(channel);
    for (int i : group)
        if (i != channel)
            strips[i]->SetSelectedStyle(selected);
}
} // namespace

void NVQ370::HighlightLinkGroup(int channel)
{
    styleLinkGroup(m_pRoutes, channel, true);
}

void NVQ370::ClearLinkHighlight(int channel)
{
    styleLinkGroup(m_pRoutes, channel, false);
}

void NVQ370::StripTypeChanged(int route)
{
    // One refresh, though the delay panel is drawn twice.
    const NumSpin::WarningLimit oneWarning(1);
    // Panels bound to the selected output refresh only when that output's type changed. The delay
    // panel shows all outputs and always refreshes.
    if (route == g_CurChannel)
        UpdateAllPanels(true);
    m_pDelayDlg->RefreshFromData();
}

void NVQ370::SLOT_UpdateLink_CHGain(int mRouteID)
{
    // Does nothing when Strip gives null for the id.
    if (CH_OutRoute *strip = Strip(mRouteID))
        strip->RefreshFromData();
}

void NVQ370::SLOT_UpdateEQData(int mEQ_Num, bool updateEQMap)
{
    // Negative indices are ignored.
    if (mEQ_Num < 0)
        return;
    if (mEQ_Num >= kBandCount) {
        // A crossover handle moved on the graph.
        m_pHLP->RefreshFromData();
        return;
    }
    SLOT_CheckEQByPass();
    const int cur = g_CurChannel;
    // The band is read from the selected output before editing. Its freq, gain and bw are then
    // written into the same band of each output EditLinkedOutputs visits.
    const EQBand band = ImageEdit::Output(cur).bands[mEQ_Num];
    ImageEdit::EditLinkedOutputs(cur, [&](OutputData &out) {
        out.bands[mEQ_Num].freq = band.freq;
        out.bands[mEQ_Num].gain = band.gain;
        out.bands[mEQ_Num].bw = band.bw;
    });
    // A column edit (true) redraws that band's curve. A graph edit (false) refreshes the column
    // and puts the focus on its gain box.
    if (updateEQMap) {
        ui->QOutputEQ_Map->UpdateCurve(mEQ_Num);
    } else {
        m_pBands[mEQ_Num]->RefreshFromData();
        m_pBands[mEQ_Num]->FocusGainSpin();
    }
    // The highlight moves from the previously current band to this one, and g_CurEQBand records
    // the new band.
    if (OutEQControls *old = BandControl(g_CurEQBand))
        old->SetCurBandColor(false);
    m_pBands[mEQ_Num]->SetCurBandColor(true);
    g_CurEQBand = mEQ_Num;
}

void NVQ370::SLOT_Update_EQMap(int mEQ_Num)
{
    ui->QOutputEQ_Map->UpdateCurve(mEQ_Num);
}

void NVQ370::SLOT_RefreshBands()
{
    for (OutEQControls *band : m_pBands)
        band->RefreshFromData();
}

void NVQ370::SLOT_CheckEQByPass()
{
    // active: the image's EQ differs from flat. saved: the stored bypass copy differs. Either one
    // enables the bypass button's command, and the graph gets the flat flag when active is false.
    const bool active = ImageEdit::OutputEQNotFlat(g_CurChannel);
    const bool saved = IsSavedEQNotFlat(g_CurChannel, GROUP_OUTPUT) != 0;
    ui->QOutputEQ_Map->SetFlatFlag(!active);
    ui->QBtn_EQ_Bypass->setSelected(active, false);
    m_bEQByPass = active || saved;
}

void NVQ370::SetOutputLocked(bool locked)
{
    // g_OutputLock holds 1 or 0, and each strip is told the same lock state.
    g_OutputLock = locked ? 1 : 0;
    for (CH_OutRoute *strip : m_pRoutes) {
        strip->SetTypeBtnEnabled(locked);
        strip->update();
    }
    ui->QBtn_CHLock->setSelected(locked, false);
}

void NVQ370::UnlinkAll()
{
    // The highlight is cleared before ResetLinkGroups, because ClearLinkHighlight reads the
    // current groups.
    ClearLinkHighlight(g_CurChannel);
    ResetLinkGroups();
    SetOutputLocked(false);
    ui->QBtn_RL_Link->setSelected(false, false);
}

bool NVQ370::CopyLRPairs(int direction)
{
    return ImageEdit::CopyLRPairs(direction);
}

void NVQ370::ShowInputSourceIndex(int source)
{
    // The inverse of sourceForIndex. An unknown code leaves the combo's index as it is.
    int index = -1;
    switch (source) {
    case 1: index = 0; break;
    case 5: index = 1; break;
    case 2: index = 2; break;
    default: return;
    }
    ui->QCom_InputSource->setCurrentIndex(index);
}

// ---------------------------------------------------------------------------
// Commands

void NVQ370::on_QB_Reset_map_clicked()
{
    QPointer<NVQ370> self(this);
    const int choice = ShowMsgBox(tr("输出配置清空或恢复默认"), MsgKind_Info, MsgBtn_ClearDefaultCancel, 0);
    // Only results 1 and 2 reset the map; result 2 passes true. Any other result, or a destroyed
    // window, does nothing.
    if (!self || (choice != 1 && choice != 2))
        return;
    ImageEdit::ResetSpeakerMap(choice == 2);
    // Each strip's type text is refreshed before the full refresh, then the lock and link groups
    // are dropped.
    for (CH_OutRoute *strip : m_pRoutes)
        strip->UpdateTypeText();
    UpdateAllPanels(false);
    SetOutputLocked(false);
    UnlinkAll();
}

void NVQ370::on_QBtn_EQ_Reset_clicked()
{
    QPointer<NVQ370> self(this);
    const int ok = ShowMsgBox(tr("确认重置所有均衡？"), MsgKind_Warn, MsgBtn_OKCancel, 0);
    // A zero result means the box was declined.
    if (!self || !ok)
        return;
    ui->QOutputEQ_Map->ResetEQ();
    SLOT_CheckEQByPass();
    SLOT_Update_EQMap(-1);
    SLOT_RefreshBands();
}

void NVQ370::on_QBtn_EQ_Bypass_clicked()
{
    // When neither the image's EQ nor the stored copy differs from flat, a click does nothing.
    if (!m_bEQByPass)
        return;
    // Selected means the EQ is active. After a yes, the graph is told !active and the button takes
    // that state.
    const bool active = ui->QBtn_EQ_Bypass->isSelected();
    QPointer<NVQ370> self(this);
    const int yes = ShowMsgBox(active ? tr("是否直通所有均衡?") : tr("是否恢复所有均衡?"), MsgKind_Warn, MsgBtn_YesNo, 0);
    if (!self || !yes)
        return;
    ui->QOutputEQ_Map->SetEQBypass(!active);
    SLOT_RefreshBands();
    // The linked outputs get the selected output's band gains before the curve is redrawn.
    ImageEdit::CopyBandGainsToLinked(g_CurChannel);
    SLOT_Update_EQMap(-1);
    ui->QBtn_EQ_Bypass->setSelected(!active, false);
}

void NVQ370::on_QBtn_PEQ_GEQ_clicked()
{
    const bool oldMode = m_bGEQ;
    const bool newMode = !ui->QBtn_PEQ_GEQ->isSelected();
    // The new mode is stored before the box opens and restored if the box is declined.
    m_bGEQ = newMode;
    QPointer<NVQ370> self(this);
    const int ok = ShowMsgBox(newMode ? tr("确认PEQ转GEQ模式？") : tr("确认GEQ转PEQ模式？"), MsgKind_Warn, MsgBtn_OKCancel, 0);
    if (!self)
        return;
    if (!ok) {
        m_bGEQ = oldMode;
        return;
    }
    const int cur = g_CurChannel;
    ImageEdit::SetEQMode(cur, newMode ? 1 : 0);
    ui->QOutputEQ_Map->SetGEQMode(newMode, true);
    for (int j = 0; j < kBandCount; ++j) {
        m_pBands[j]->RefreshFromData();
        // The bypass-store gain of every band of the selected output is set to kGainFlat. The loop
        // below does the same for each linked output and gives it the same mode.
        g_EQByPassGroup.output[cur].bands[j].gain = kGainFlat;
        m_pBands[j]->SetFreqQEnabled(!newMode);
    }
    SLOT_CheckEQByPass();
    for (int i : ImageEdit::LinkedOutputs(cur)) {
        if (i == cur)
            continue;
        ImageEdit::SetEQMode(i, newMode ? 1 : 0);
        for (EQBand &band : g_EQByPassGroup.output[i].bands)
            band.gain = kGainFlat;
    }
    SLOT_Update_EQMap(-1);
    ui->QBtn_PEQ_GEQ->setSelected(newMode, false);
}

void NVQ370::on_QBtn_RL_Link_clicked()
{
    // A second click on the selected button unlinks.
    if (ui->QBtn_RL_Link->isSelected()) {
        UnlinkAll();
        return;
    }
    if (!HasLRPartners()) {
        ShowMsgBox(tr("没有左右通道可以联调!"), MsgKind_Warn, MsgBtn_OK, 2200);
        return;
    }
    QPointer<NVQ370> self(this);
    // Without a parent, and guarded, because the dialog may be deleted during its run. Direction
    // is read before the delete and falls back to 0 when the dialog is gone.
    QPointer<Msg_LinkCH_Dlg> dialog = new Msg_LinkCH_Dlg(nullptr);
    const int result = PresentDialog(*dialog);
    const int direction = dialog ? dialog->Direction() : 0;
    delete dialog.data();
    if (!self || result != QDialog::Accepted)
        return;
    // The panels refresh only when pairs are found and the copy reports success.
    if (FindLRPairs() && CopyLRPairs(direction))
        UpdateAllPanels(false);
    // Accepted without a pair found still locks the outputs.
    HighlightLinkGroup(g_CurChannel);
    SetOutputLocked(true);
    ui->QBtn_RL_Link->setSelected(true, false);
}

void NVQ370::on_QBtn_CHLock_clicked()
{
    QPointer<NVQ370> self(this);
    // Unlocking goes through UnlinkAll, so it also drops the link groups and the link button's
    // state.
    if (ui->QBtn_CHLock->isSelected()) {
        const int yes = ShowMsgBox(tr("是否解锁输出配置?"), MsgKind_Info, MsgBtn_YesNo, 0);
        if (self && yes)
            UnlinkAll();
        return;
    }
    // With no output given a speaker type, locking is refused.
    if (!HasSpeakerType()) {
        ShowMsgBox(tr("所有输出配置为空，输出配置不能锁定。"), MsgKind_Warn, MsgBtn_OK, 0);
        return;
    }
    const int yes = ShowMsgBox(tr("是否锁定输出配置?"), MsgKind_Info, MsgBtn_YesNo, 0);
    if (self && yes)
        SetOutputLocked(true);
}

void NVQ370::on_QBtn_Mixer_clicked()
{
    // A selected button means the mixer is shown; the click flips both.
    const bool shown = ui->QBtn_Mixer->isSelected();
    m_pMixer->setVisible(!shown);
    ui->QBtn_Mixer->setSelected(!shown, false);
    // Keys typed next must not reach a field the mixer now hides; leaving
    // it commits what it shows, as a click elsewhere does.
    QWidget *focused = focusWidget();
    // Applies only when the mixer has just been shown and the focused widget lies in this window,
    // wholly covered.
    if (!shown && focused && isAncestorOf(focused) && UnderMixer(focused))
        focused->clearFocus();
}

void NVQ370::SLOT_Show_NewDelayDlg()
{
    // One delay dialog at a time. While it is open, KeyFilter and WheelFilter pass input on to it.
    if (m_pNewDelayDlg)
        return;
    QPointer<NVQ370> self(this);
    m_pNewDelayDlg = new NewDelayDlg(nullptr);
    PresentDialog(*m_pNewDelayDlg);
    if (!self)
        return;
    // Deleted after its run unless the window was destroyed; the pointer is cleared either way.
    delete m_pNewDelayDlg.data();
    m_pNewDelayDlg.clear();
}

void NVQ370::Show_AdvDlg()
{
    if (m_pAdvDlg)
        return;
    QPointer<NVQ370> self(this);
    m_pAdvDlg = new AdvDlg(nullptr);
    PresentDialog(*m_pAdvDlg);
    if (!self)
        return;
    // The run may already have deleted the dialog, which clears the guarded pointer.
    if (m_pAdvDlg)
        m_pAdvDlg->deleteLater();
    m_pAdvDlg.clear();
}

void NVQ370::on_QCom_InputSource_currentIndexChanged(int index)
{
    const int code = sourceForIndex(index);
    // Choosing the current source again neither starts a hold nor writes the image.
    if (code == ImageEdit::Source())
        return;
    Hold_LampSync();
    ImageEdit::SetSource(uint8_t(code));
    m_pMainGain->RefreshFromData();
}

void NVQ370::on_QCombo_Uint_currentIndexChanged(int index)
{
    // Combo index 0 to 2 maps to unit 4 to 6. RetranslateUi maps back with qBound, so a unit of 7
    // shows index 2.
    g_DelayUnit = index + 4;
    for (CH_OutRoute *strip : m_pRoutes)
        strip->RefreshDelayUnit();
}

void NVQ370::RetranslateUi()
{
    ui->QBtn_LinkUSB->setTexts(tr("未连接"), tr("已连接"));
    ui->QB_File_Menu->RetranslateUi();
    ui->QB_Option_Menu->RetranslateUi();
    ui->QBtn_RL_Link->setTexts(tr("联调"), tr("联调"));
    ui->QBtn_CHLock->setTexts(tr("锁定输出"), tr("已锁定输出"));
    ui->QBtn_Mixer->setTexts(tr("混音"), QStringLiteral("EQ"));

    for (CH_OutRoute *strip : m_pRoutes)
        strip->RetranslateUi();
    m_pMainGain->RetranslateUi();
    m_pHLP->RetranslateUi();
    m_pMCUPresetDlg->RetranslateUi();
    m_pInputSource->RetranslateUi();
    m_pDelayDlg->RetranslateUi();
    m_pCurves->RetranslateUi();
    m_pMixer->RetranslateUi();

    {
        // The hidden combos refill; their slots must not see the emptying
        // and refilling as choices.
        const QSignalBlocker source(ui->QCom_InputSource);
        const QSignalBlocker unit(ui->QCombo_Uint);
        ui->retranslateUi(this);
        // The combos show the image's source and the unit again after refilling.
        ShowInputSourceIndex(ImageEdit::Source());
        ui->QCombo_Uint->setCurrentIndex(qBound(0, g_DelayUnit - 4, 2));
    }

    // The name label is filled only while linked; ShowUnlinked empties it.
    if (g_USBLinked)
        SLOT_Show_CurEffName();
    // The EQ button pictures depend on the language.
    InitEQButtonPics();
    // The background carries the captions of the language.
    update();
}

// ---------------------------------------------------------------------------
// Keyboard and wheel

bool NVQ370::eventFilter(QObject *watched, QEvent *event)
{
    // Only deliveries to widgets: the same event first passes the native
    // window object, and a field must step once.
    if (watched->isWidgetType()) {
        // Returning true swallows the event. The key handler also gets the receiver, to tell this
        // program's windows from the toolkit's.
        if (event->type() == QEvent::KeyPress)
            return KeyFilter(static_cast<QKeyEvent *>(event), static_cast<QWidget *>(watched));
        if (event->type() == QEvent::Wheel)
            return WheelFilter(static_cast<QWheelEvent *>(event));
    }
    return QDialog::eventFilter(watched, event);
}

QRect NVQ370::ShownArea(const QWidget *w, const QWidget **panel) const
{
    // Walks up the parents and moves the rectangle into each parent's coordinates, clipping it
    // there until this window is reached. A 100x20 box at (10,5) in a panel at (230,32) sized
    // 160x33 gives (240,37,100,20). panel receives the ancestor just below the window.
    QRect area = w->rect();
    const QWidget *child = w;
    for (const QWidget *p = w->parentWidget(); p; child = p, p = p->parentWidget()) {
        area = area.translated(child->pos()).intersected(p->rect());
        if (p == this)
            break;
    }
    if (panel)
        *panel = child;
    return area;
}

bool NVQ370::UnderMixer(const QWidget *w) const
{
    // It lies over the panels made before it, and what it covers whole the
    // user does not see.
    const QWidget *panel = nullptr;
    const QRect area = ShownArea(w, &panel);
    // Not covered when the mixer is missing or hidden, or when the widget belongs to the mixer
    // itself.
    if (!m_pMixer || panel == m_pMixer || !m_pMixer->isVisibleTo(this))
        return false;
    const QObjectList &stack = children();
    // children() follows the stacking order: a panel listed after the mixer lies above it.
    if (stack.indexOf(const_cast<QWidget *>(panel)) > stack.indexOf(m_pMixer))
        return false;
    // Covered only when the mixer's rectangle contains the whole shown area. The example area
    // (240,37,100,20) starts above y 123, so it is not covered.
    return QRegion(area).subtracted(m_pMixer->geometry()).isEmpty();
}

bool NVQ370::Reachable(const QWidget *w) const
{
    // A spin is walked only if it is enabled, visible within the window, at least partly shown and
    // not covered by the mixer.
    return w->isEnabled() && w->isVisibleTo(this) && !ShownArea(w).isEmpty() && !UnderMixer(w);
}

QList<NumSpin *> NVQ370::WalkSpins() const
{
    QList<NumSpin *> spins;
    // The key walk follows findChildren order, which is creation order.
    for (NumSpin *spin : findChildren<NumSpin *>())
        if (Reachable(spin))
            spins.append(spin);
    return spins;
}

bool NVQ370::focusNextPrevChild(bool next)
{
    QWidget *const from = focusWidget();
    // Each covered widget at most once: the chain is a ring.
    const int limit = findChildren<QWidget *>().size();
    for (int i = 0; i <= limit; ++i) {
        // The base returns false when there is no focus chain.
        if (!QDialog::focusNextPrevChild(next))
            return false;
        QWidget *at = focusWidget();
        // Stops at the first target not covered, or on arriving back at the start.
        if (!at || at == from || !UnderMixer(at))
            return true;
    }
    // If every step landed on a covered widget, the focus is dropped rather than left hidden.
    if (QWidget *at = focusWidget())
        at->clearFocus();
    return true;
}

QList<PixmapSlider *> NVQ370::StepSliders() const
{
    QList<PixmapSlider *> sliders;
    // Sliders are filtered only by the mixer cover, not by being enabled or visible.
    for (PixmapSlider *slider : findChildren<PixmapSlider *>())
        if (!UnderMixer(slider))
            sliders.append(slider);
    return sliders;
}

bool NVQ370::KeyFilter(QKeyEvent *event, QWidget *receiver)
{
    const int key = event->key();
    const QList<NumSpin *> spins = WalkSpins();
    for (int i = 0; i < spins.size(); ++i) {
        NumSpin *spin = spins.at(i);
        if (!spin->hasFocus())
            continue;
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Right:
            // The walk is a ring: with 5 spins, Right at index 4 goes to 0, and Left at 0 goes to
            // (0+5-1)%5 = 4. Other keys leave the spin loop and try the sliders and dialogs.
            spins.at((i + 1) % spins.size())->setFocus(Qt::OtherFocusReason);
            return true;
        case Qt::Key_Left:
            spins.at((i + spins.size() - 1) % spins.size())->setFocus(Qt::OtherFocusReason);
            return true;
        case Qt::Key_Up:
            spin->stepValueUp();
            return true;
        case Qt::Key_Down:
            spin->stepValueDown();
            return true;
        default:
            break;
        }
        break;
    }
    for (PixmapSlider *slider : StepSliders()) {
        if (!slider->hasFocus())
            continue;
        if (key == Qt::Key_Up) {
            slider->stepUp();
            return true;
        }
        if (key == Qt::Key_Down) {
            slider->stepDown();
            return true;
        }
        break;
    }
    // While the delay dialog is open, every key not taken above goes to it; otherwise the advanced
    // dialog gets it.
    if (m_pNewDelayDlg)
        return m_pNewDelayDlg->KeyWalk(event);
    if (m_pAdvDlg)
        return m_pAdvDlg->KeyWalk(event);
    // With g_KeyStatus set, this program's windows never see Return, Enter or Escape, so QDialog's
    // default-button and reject handling does not run there.
    if (g_KeyStatus && isOwnWindow(receiver)
        && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape))
        return true;
    return false;
}

bool NVQ370::WheelStepSpin(const QList<NumSpin *> &spins, QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    // A purely horizontal scroll does nothing. Any vertical delta steps once, so a delta of 240 is
    // one step.
    if (delta == 0)
        return false;
    for (NumSpin *spin : spins) {
        if (!spin->hasFocus())
            continue;
        if (delta > 0)
            spin->stepValueUp();
        else
            spin->stepValueDown();
        return true;
    }
    return false;
}

bool NVQ370::WheelStepSlider(const QList<PixmapSlider *> &sliders, QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    if (delta == 0)
        return false;
    for (PixmapSlider *slider : sliders) {
        if (!slider->hasFocus())
            continue;
        if (delta > 0)
            slider->stepUp();
        else
            slider->stepDown();
        return true;
    }
    return false;
}

bool NVQ370::WheelFilter(QWheelEvent *event)
{
    if (event->angleDelta().y() == 0)
        return false;
    // The mixer is a child of the window: its boxes are among the window's
    // own while it shows.
    if (WheelStepSpin(WalkSpins(), event) || WheelStepSlider(StepSliders(), event))
        return true;
    // The delay dialog has no parent, so its boxes are not among the window's own. Its lists are
    // searched unfiltered.
    if (m_pNewDelayDlg
        && (WheelStepSpin(m_pNewDelayDlg->findChildren<NumSpin *>(), event)
            || WheelStepSlider(m_pNewDelayDlg->findChildren<PixmapSlider *>(), event)))
        return true;
    // The advanced dialog is searched for spins only.
    return m_pAdvDlg && WheelStepSpin(m_pAdvDlg->findChildren<NumSpin *>(), event);
}
