// The main window offscreen, against a simulated device in this process on
// a private bus: the stored path a start forgets, how every way out ends the
// link, what a link shows, the order of an unlink and its message, nested
// modal runs, the meter hold, the image replacement, the language change,
// range warnings only from the boxes a user edits and at most one per
// refresh, none from a graph drag, typed text without a number that keeps
// the value, and the key and wheel walk.

#include "windowlink.h"

#include "comboxbtn.h"
#include "datacommunication.h"
#include "deviceimage.h"
#include "globals.h"
#include "hidtransport.h"
#include "imageedit.h"
#include "inputsourcedlg.h"
#include "language.h"
#include "linksession.h"
#include "loaddisplaydlg.h"
#include "ch_outroute.h"
#include "advdlg.h"
#include "ccfstatic.h"
#include "ch_map_button.h"
#include "eqfilter.h"
#include "hlp_dlg.h"
#include "outeqcontrols.h"
#include "presetfilebtn.h"
#include "conversions.h"
#include "delaydlg.h"
#include "maingain_dlg.h"
#include "mcupreset_load_save_dlg.h"
#include "mcupresetdlg.h"
#include "mixcontrol.h"
#include "msg_linkch_dlg.h"
#include "mypushbutton.h"
#include "newdelaydlg.h"
#include "mixinputdlg.h"
#include "numspin.h"
#include "pixmapslider.h"
#include "nvq370.h"
#include "protocol.h"
#include "requestflags.h"
#include "resources.h"
#include "sendqueue.h"
#include "sharedstate.h"
#include "simdevice.h"
#include "simhelpers.h"
#include "simbus.h"
#include "theme.h"
#include "timings.h"
#include "ui_nvq370.h"
#include "wholeimage.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <QAbstractItemView>

#include <cstring>
#include <memory>

namespace {
// A widget under the pointer that counts the wheel events reaching it.
class WheelCounter : public QWidget
{
public:
    using QWidget::QWidget;
    int wheels = 0;

protected:
    void wheelEvent(QWheelEvent *event) override
    {
        ++wheels;
        event->accept();
    }
};

// Counts the key presses that get past the application's filters to an object.
class KeyCounter : public QObject
{
public:
    int presses = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        presses += event->type() == QEvent::KeyPress;
        return false;
    }
};
} // namespace

class TstWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void everyExitEndsTheLink_data();
    void everyExitEndsTheLink();
    void windowForgetsAPathLeftByAnEarlierRun();
    void unlinkChangesStateBeforeItsMessage();
    void failedUpdateShowsOnlyItsMessage();
    void reopenFailureUnlinksAfterTheSlot();
    void linkLostWhileTheOverlayIsUp();
    void editMadeDuringTheReadAll();
    void deviceRemovedWhileAMessageBoxIsOpen();
    void meterHoldRestartsWithEachEdit();
    void devicesOwnChangesReachThePanelsAfterTheHold();
    void devicesOwnVolumeShowsAtOnce();
    void imageReplacementForgetsTheBypassBackup_data();
    void imageReplacementForgetsTheBypassBackup();
    void languageChangeRepaintsTheWindow();
    void storedLanguageOutOfRangeLooksChinese_data();
    void storedLanguageOutOfRangeLooksChinese();
    void namesShowAsPlainText();
    void comboChoiceRightAfterALanguageChange();
    void panelsFollowTheSelectedOutput();
    void mixerButtonShowsThePanelOverTheLowerArea();
    void leftRightLinkLocksAndUnlinks_data();
    void leftRightLinkLocksAndUnlinks();
    void speakerTypeResetReachesEveryPanel();
    void typeChoiceOnTheSelectedStripRefreshesItsPanels();
    void timeAlignmentPanelHasNoCloseButton();
    void delayDialogTakesTheKeysAndTheWheel();
    void graphDragReachesTheLinkGroupAndTheBandControl_data();
    void graphDragReachesTheLinkGroupAndTheBandControl();
    void windowDragsByItsTopStrip_data();
    void windowDragsByItsTopStrip();
    void rangeWarningsOnlyFromBoxesTheUserEdits();
    void refreshWarnsOnceAndShowsTheBounds_data();
    void refreshWarnsOnceAndShowsTheBounds();
    void graphDragOfABandOutOfRangeIsQuiet();
    void typedEditStillWarnsAfterARefresh();
    void textWithoutANumberKeepsTheValue_data();
    void textWithoutANumberKeepsTheValue();
    void eqModeSwitch_data();
    void eqModeSwitch();
    void bypassAndRestoreFollowTheLinkGroup();
    void advancedDialogTakesTheKeysAndTheWheel();
    void keyWalkSkipsUnreachableBoxes();
    void keyWalkEnds();
    void mixerViewCoversWhatLiesWhollyBeneath();
    void keysStepAFocusedSlider();
    void handledKeysGoNoFurther_data();
    void handledKeysGoNoFurther();
    void returnAndEscapeOnlyInOwnWindows();
    void wheelTakesTheVerticalDelta_data();
    void wheelTakesTheVerticalDelta();

private:
    bool LinkAndRead() { return WindowLink::LinkAndRead(m_window); }
    // The file menu's entries, enabled or not, in menu order.
    QList<bool> FileMenuEnabled() const
    {
        QList<bool> enabled;
        for (const QAction *a : m_window->Form()->QB_File_Menu->Menu()->actions())
            enabled << a->isEnabled();
        return enabled;
    }
    NumSpin *GainSpin() const { return m_window->MainGainPanel()->findChild<NumSpin *>(QStringLiteral("QSP_Gain")); }
    PixmapSlider *GainSlider() const
    {
        return m_window->MainGainPanel()->findChild<PixmapSlider *>(QStringLiteral("QSlider_Gain"));
    }

    // Ends the window and the device, their ends checked.
    void EndWindow();

    QTemporaryDir m_bus;
    std::unique_ptr<SimDevice> m_device;
    NVQ370 *m_window = nullptr;
    // The function whose next row takes over the window, if any.
    QByteArray m_keptFor;
};

void TstWindow::initTestCase()
{
    QVERIFY(m_bus.isValid());
    qputenv(SimBus::kBusEnv, QFile::encodeName(m_bus.path()));
    InitVx9Resources();
    LoadTheme(g_ThemeIndex);
    SetTimings(WindowLink::ShortTimings());
}

void TstWindow::init()
{
    InitDefaultData();
    ClearRequestFlags();
    ClearSendQueue();
    g_Language = 2;
    SetLanguage::instance()->setLanguage(2);
    g_UpgradeMode = 0;
    g_UpgradeRunning = 0;
    g_CurUpgradeCmd = 0;
    if (m_window && m_keptFor == QTest::currentTestFunction()) {
        QApplication::setActiveWindow(m_window);
        return;
    }
    if (m_window)
        EndWindow();
    m_keptFor.clear();
    m_device = std::make_unique<SimDevice>();
    // The bus notices of the device's start pass before the window exists:
    // it links only when a test asks.
    QVERIFY(BusNotice::StartDevice(*m_device, m_bus.path()));
    m_device->SetState(DistinctDeviceState());
    m_window = new NVQ370;
    qApp->installEventFilter(m_window);
    m_window->show();
    QApplication::setActiveWindow(m_window);
}

void TstWindow::cleanup()
{
    // The rows of a function that sets up all it checks, unlinked, share
    // one window: building it is most of such a row's time.
    static const QByteArrayList shared { "textWithoutANumberKeepsTheValue" };
    if (shared.contains(QTest::currentTestFunction()) && !QTest::currentTestFailed() && !g_USBLinked) {
        m_keptFor = QTest::currentTestFunction();
        return;
    }
    EndWindow();
}

void TstWindow::cleanupTestCase()
{
    if (m_window)
        EndWindow();
}

void TstWindow::EndWindow()
{
    m_keptFor.clear();
    delete m_window;
    m_window = nullptr;
    // Its removal notice is taken before the next window exists.
    QVERIFY(BusNotice::StopDevice(*m_device));
    m_device.reset();
    QCOMPARE(g_USBLinked.load(), uint8_t(0));
}

void TstWindow::everyExitEndsTheLink_data()
{
    QTest::addColumn<QString>("exit");
    QTest::newRow("close button fade") << "fade";
    QTest::newRow("window-manager close, Alt+F4") << "wm";
    QTest::newRow("close()") << "close";
    QTest::newRow("quit on the last window") << "quit";
    QTest::newRow("window deleted") << "delete";
}

void TstWindow::everyExitEndsTheLink()
{
    QFETCH(QString, exit);
    MessageLog messages;
    QVERIFY(LinkAndRead());
    QPointer<DataCommunication> thread = m_window->Link()->Thread();
    QVERIFY(thread && thread->isRunning());
    QVERIFY(!QSettings(g_SettingsOrg, g_AppUSB).value(g_KeyPath).toString().isEmpty());

    if (exit == "fade") {
        m_window->Form()->btnMenu_Close->click();
        QTRY_VERIFY_WITH_TIMEOUT(!g_USBLinked, 3000);
        // The fade ended the event loop; a new run clears that for the rows after.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
    } else if (exit == "wm") {
        // What the window system delivers: a close event to the native window.
        QCloseEvent close;
        QCoreApplication::sendEvent(m_window->windowHandle(), &close);
    } else if (exit == "close") {
        m_window->close();
    } else if (exit == "quit") {
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
    } else {
        delete m_window;
        m_window = new NVQ370;
    }
    QVERIFY(!thread || thread->isFinished());
    QCOMPARE(g_USBLinked.load(), uint8_t(0));
    QCOMPARE(g_HidOpen.load(), uint8_t(0));
    QVERIFY(!HidCurrentHandle());
    QVERIFY(QSettings(g_SettingsOrg, g_AppUSB).value(g_KeyPath).toString().isEmpty());
    QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.Texts().join(',')));
    // The device is free again.
    QVERIFY(LinkSession::OpenAny());
    CloseHidDevice();
}

void TstWindow::windowForgetsAPathLeftByAnEarlierRun()
{
    MessageLog messages;
    delete m_window;
    m_window = nullptr;
    // A run that ended without its exit, linked to this device: its path
    // keeps the device from opening.
    QSettings(g_SettingsOrg, g_AppUSB).setValue(g_KeyPath, m_device->Path());
    QVERIFY(!LinkSession::OpenAny());

    m_window = new NVQ370;
    qApp->installEventFilter(m_window);
    m_window->show();
    QVERIFY2(QSettings(g_SettingsOrg, g_AppUSB).value(g_KeyPath).toString().isEmpty(),
             "the earlier run's path is still stored");
    QVERIFY(LinkAndRead());
    QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.Texts().join(',')));
}

void TstWindow::unlinkChangesStateBeforeItsMessage()
{
    MessageLog messages;
    // The complete-device entries need a device.
    const QList<bool> linkedMenu { true, true, true, true };
    const QList<bool> unlinkedMenu { true, true, false, false };
    QCOMPARE(FileMenuEnabled(), unlinkedMenu);
    QVERIFY(LinkAndRead());
    QCOMPARE(FileMenuEnabled(), linkedMenu);
    QPointer<DataCommunication> thread = m_window->Link()->Thread();
    const QString path = m_device->Path();
    bool stateWhenShown = false;
    messages.onShow = [&](QMsgBox &) {
        stateWhenShown = !g_USBLinked && !g_HidOpen && (!thread || thread->isFinished())
            && !m_window->Form()->QBtn_LinkUSB->isSelected() && m_window->Form()->QLabel_CurEffName->text().isEmpty()
            && !m_window->LoadDisplay()->isVisible() && FileMenuEnabled() == unlinkedMenu;
        // What arrives while the message is open finds the link gone.
        emit m_window->Link()->USB_Closed();
        m_window->SLOT_DeviceChanged(path, false);
        m_window->SLOT_USB_UnLink(true);
        return int(QDialog::Accepted);
    };
    m_window->Form()->QBtn_LinkUSB->click();
    QCOMPARE(messages.Texts(), QStringList { QStringLiteral("USB连接已断开！") });
    QCOMPARE(messages.shown.first().kind, int(MsgKind_CloseUSB));
    QVERIFY(stateWhenShown);

    // The link button connects again.
    messages.onShow = nullptr;
    m_window->Form()->QBtn_LinkUSB->click();
    QVERIFY(g_USBLinked);
    QVERIFY(m_window->Form()->QBtn_LinkUSB->isSelected());
    QCOMPARE(FileMenuEnabled(), linkedMenu);
}

void TstWindow::failedUpdateShowsOnlyItsMessage()
{
    MessageLog messages;
    {
        SharedStateLock lock;
        g_ReopenPathList = QStringList { m_device->Path() };
    }
    g_UpDeviceIndex = 0;
    m_window->OpenUpdateHex_Usb_Connect();
    QVERIFY(g_USBLinked && g_UpgradeMode && g_UpgradeRunning);
    g_CurUpgradeCmd = 0x31;
    const QString path = m_device->Path();
    bool stateWhenShown = false;
    messages.onShow = [&](QMsgBox &) {
        stateWhenShown = !g_USBLinked && !g_HidOpen && !g_UpgradeMode && !g_UpgradeRunning;
        m_window->SLOT_DeviceChanged(path, false);
        emit m_window->Link()->USB_Closed();
        return int(QDialog::Accepted);
    };
    m_window->SLOT_USB_UnLink(true);
    QCOMPARE(messages.Texts(), QStringList { QStringLiteral("固件更新失败") });
    QCOMPARE(messages.shown.first().autoCloseMs, 0);
    QVERIFY(stateWhenShown);
}

void TstWindow::reopenFailureUnlinksAfterTheSlot()
{
    MessageLog messages;
    {
        SharedStateLock lock;
        g_ReopenPathList = QStringList { m_device->Path() };
    }
    g_UpDeviceIndex = 0;
    m_window->OpenUpdateHex_Usb_Connect();
    QVERIFY(g_USBLinked);
    m_device->LeaveBus();
    // The worker waits for this slot: it must return without joining.
    m_window->SLOT_UpData_ReOpenUSB();
    QCOMPARE(g_USBLinked.load(), uint8_t(1));
    QVERIFY(m_window->Link()->ThreadRunning());
    QTRY_COMPARE(g_USBLinked.load(), uint8_t(0));
    QCOMPARE(messages.Texts(), QStringList { QStringLiteral("固件更新失败") });
}

void TstWindow::linkLostWhileTheOverlayIsUp()
{
    MessageLog messages;
    // Gone after the version read and seven reads of the read-all.
    m_device->Stop();
    SimDeviceConfig config;
    config.leaveAfterFrames = 8;
    config.latencyMs = 5;
    m_device = std::make_unique<SimDevice>(config);
    QVERIFY(m_device->Start(m_bus.path()));
    m_device->SetState(DistinctDeviceState());
    // Linked by the arrival of the new device.
    bool overlayShown = false;
    connect(m_window->Link(), &LinkSession::submitPersent, this,
            [&] { overlayShown = overlayShown || m_window->LoadDisplay()->isVisible(); });
    // The unlink itself hides it; its give-up timer would keep the lost-link
    // message back for seconds.
    int unlinks = 0;
    bool overlayUpAtUnlink = false;
    connect(m_window->Device(), &DeviceLink::linkEnded, this, [&] {
        if (unlinks++ == 0)
            overlayUpAtUnlink = m_window->LoadDisplay()->isVisible();
    });
    QTRY_VERIFY_WITH_TIMEOUT(!messages.shown.isEmpty(), 8000);
    QVERIFY(overlayShown);
    QCOMPARE(unlinks, 1);
    QVERIFY2(!overlayUpAtUnlink, "the overlay was still up once the unlink had been handled");
    QCOMPARE(messages.Texts(), QStringList { QStringLiteral("USB连接已断开！") });
    QTRY_VERIFY(!m_window->LoadDisplay()->isVisible());
    QCOMPARE(g_USBLinked.load(), uint8_t(0));
    QVERIFY(!m_window->Link()->ThreadRunning());
    QVERIFY(m_window->Form()->QLabel_CurEffName->text().isEmpty());
}

void TstWindow::editMadeDuringTheReadAll()
{
    MessageLog messages;
    // Slow answers, so the read-all runs long enough to edit inside it.
    m_device->SetLatency(15);
    bool edited = false;
    connect(m_window->Link(), &LinkSession::submitPersent, this, [&](int progress) {
        if (progress == 3 && !edited) {
            edited = true;
            m_window->MainGainPanel()->SetMainGain(12);
        }
    });
    QVERIFY(LinkAndRead());
    QVERIFY(edited);
    m_device->SetLatency(1);
    // The top bar shows the image, and the device ends up with it too.
    QCOMPARE(GainSpin()->lastRaw(), ImageEdit::MasterVolume());
    const int source = ImageEdit::Source();
    const int byte = ImageEdit::MasterVolumeByte(source);
    QVERIFY(byte >= 2);
    QTRY_COMPARE_WITH_TIMEOUT(int(m_device->State().sys.master_volume[byte - 2]), ImageEdit::MasterVolume(), 3000);
    QVERIFY(messages.shown.isEmpty());
}

void TstWindow::deviceRemovedWhileAMessageBoxIsOpen()
{
    MessageLog messages;
    QVERIFY(LinkAndRead());
    const QString path = m_device->Path();
    messages.onShow = [&](QMsgBox &box) {
        if (box.text() == QStringLiteral("确认重置所有均衡？")) {
            // The device leaves while the question is open.
            m_device->LeaveBus();
            // Whether the link ended shows in the checks after the click.
            (void)QTest::qWaitFor([] { return !g_USBLinked; }, 6000);
        }
        return int(QDialog::Accepted);
    };
    ImageEdit::EditOutput(g_CurChannel, [](OutputData &o) { o.bands[3].gain = 650; });
    m_window->Form()->QBtn_EQ_Reset->click();
    QCOMPARE(messages.Texts(), (QStringList { QStringLiteral("确认重置所有均衡？"), QStringLiteral("USB连接已断开！") }));
    // The answered question still does its work on the image.
    QCOMPARE(int(ImageEdit::Output(g_CurChannel).bands[3].gain), 600);
    QVERIFY(!m_window->Link()->ThreadRunning());
    QCOMPARE(g_HidOpen.load(), uint8_t(0));
    // Its return reconnects by arrival.
    messages.onShow = nullptr;
    QVERIFY(m_device->JoinBus());
    QTRY_VERIFY_WITH_TIMEOUT(g_USBLinked && m_window->Form()->QBtn_LinkUSB->isSelected(), 5000);
}

void TstWindow::meterHoldRestartsWithEachEdit()
{
    QElapsedTimer t;
    t.start();
    m_window->Hold_LampSync();
    QTest::qWait(500);
    m_window->Hold_LampSync();
    QTest::qWait(1050 - int(t.elapsed()));
    // 800 ms after the first edit, but not after the last.
    QCOMPARE(g_LampHold, uint8_t(1));
    QTRY_COMPARE_WITH_TIMEOUT(g_LampHold, uint8_t(0), 3000);
    QVERIFY(t.elapsed() >= 1300);
}

void TstWindow::devicesOwnChangesReachThePanelsAfterTheHold()
{
    // The device's own source and volume come with its meter answers: at
    // once without a hold, and when a hold ends with them still different.
    QVERIFY(LinkAndRead());
    auto *combo = m_window->InputSourcePanel()->findChild<ComBoxBtn *>(QStringLiteral("Qcom_InputSource"));
    NumSpin *gain = GainSpin();
    SimDeviceState state = m_device->State();
    QCOMPARE(int(state.sys.source), 3);
    state.sys.source = 2;   // Bluetooth, its volume in byte 4
    m_device->SetState(state);
    QTRY_COMPARE_WITH_TIMEOUT(int(ImageEdit::Source()), 2, 6000);
    QCOMPARE(combo->currentText(), QStringLiteral("蓝牙"));
    QCOMPARE(gain->value(), int(state.sys.master_volume[4 - 2]));
    // The window writes the synced source back (block 2, the volumes in
    // it); on a busy machine that write could land after the device's next
    // change and undo it.
    const auto echoed = [this] {
        for (const SimFrameRecord &r : m_device->ReceivedFrames())
            if (r.frame.size() > 8 && uint8_t(r.frame.at(4)) == FRAME_WRITE && uint8_t(r.frame.at(7)) == GROUP_SYS
                && uint8_t(r.frame.at(8)) == SYS_ID_SOURCE)
                return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(echoed(), 6000);

    const auto meterPolls = [this] {
        int n = 0;
        for (const SimFrameRecord &r : m_device->ReceivedFrames())
            n += DescribeFrame(r.frame) == kMeterPoll;
        return n;
    };
    const int holdMs = CurrentTimings().lampHoldMs;
    m_window->Hold_LampSync();
    QElapsedTimer held;
    held.start();
    state.sys.master_volume[4 - 2] = uint8_t(state.sys.master_volume[4 - 2] == 33 ? 34 : 33);
    m_device->SetState(state);
    // Several meter answers with the new volume, all inside the hold, and
    // the window has had their signals.
    QVERIFY(AnswerWait::Handled(meterPolls, meterPolls() + 3));
    QVERIFY(held.elapsed() < holdMs);
    QVERIFY(gain->value() != int(state.sys.master_volume[4 - 2]));
    // The next meter answer after the hold; a slow build polls slowly.
    QTRY_COMPARE_WITH_TIMEOUT(gain->value(), int(state.sys.master_volume[4 - 2]), 10000);
    QVERIFY(held.elapsed() >= holdMs);
    QCOMPARE(ImageEdit::MasterVolume(), int(state.sys.master_volume[4 - 2]));
}

// The device's own volume change alone, with no hold running: the next meter
// answer brings it to the box and the slider.
void TstWindow::devicesOwnVolumeShowsAtOnce()
{
    QVERIFY(LinkAndRead());
    SimDeviceState state = m_device->State();
    uint8_t &volume = state.sys.master_volume[ImageEdit::MasterVolumeByte(state.sys.source) - 2];
    volume = uint8_t(volume == 12 ? 13 : 12);
    m_device->SetState(state);
    QTRY_COMPARE_WITH_TIMEOUT(ImageEdit::MasterVolume(), int(volume), 10000);
    QCOMPARE(GainSpin()->value(), int(volume));
    QCOMPARE(GainSlider()->value(), int(volume));
    QCOMPARE(int(ImageEdit::Source()), int(state.sys.source));
}

void TstWindow::imageReplacementForgetsTheBypassBackup_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("read-all") << 0;
    QTest::newRow("preset file sent") << 1;
    QTest::newRow("preset file loaded by the menu") << 2;
}

void TstWindow::imageReplacementForgetsTheBypassBackup()
{
    QFETCH(int, how);
    MessageLog messages;
    // A bypass of the previous setting kept gains to restore.
    g_EQSaveGroup.output[g_CurChannel].bands[5].gain = 700;
    m_window->SLOT_CheckEQByPass();
    if (how == 1)
        m_window->SLOT_PresetFile_Func(true);
    else if (how == 2)
        emit m_window->Form()->QB_File_Menu->updateAllPanels(false);
    else
        m_window->SLOT_ReDataOver();
    QCOMPARE(IsSavedEQNotFlat(g_CurChannel, 4), 0);
    // A flat channel with nothing saved: the bypass button asks nothing.
    m_window->Form()->QBtn_EQ_Bypass->click();
    QVERIFY(messages.shown.isEmpty());
}

namespace {
// Records the areas the window paints.
class PaintWatch : public QObject
{
public:
    QRegion painted;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(e)->region();
        return false;
    }
};
} // namespace

void TstWindow::languageChangeRepaintsTheWindow()
{
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // Whatever paint the show left due is over before the watch starts.
    m_window->repaint();
    QCoreApplication::sendPostedEvents();
    PaintWatch watch;
    m_window->installEventFilter(&watch);
    // The background is chosen by g_Language; the switch's signal alone
    // (no translator swap that repaints every widget) must redraw it.
    g_Language = 1;
    emit SetLanguage::instance()->LanguageChaned();
    QTRY_VERIFY(watch.painted.contains(m_window->rect()));
}

void TstWindow::storedLanguageOutOfRangeLooksChinese_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("-1") << QVariant(-1);
    QTest::newRow("3") << QVariant(3);
    QTest::newRow("7") << QVariant(7);
    QTest::newRow("abc") << QVariant(QStringLiteral("abc"));
}

// Background, pictures and texts all read the language: whatever start-up
// made of the stored value, the window shows what it shows for Chinese.
void TstWindow::storedLanguageOutOfRangeLooksChinese()
{
    QFETCH(QVariant, stored);
    const auto startWith = [this](const QVariant &lang) {
        QSettings(g_SettingsOrg, g_AppSetting).setValue(g_KeyLang, lang);
        ApplyStartupLanguage(QLocale(QLocale::English, QLocale::UnitedStates));
        m_window->RetranslateUi();
        return m_window->grab().toImage();
    };
    const QImage chinese = startWith(2);
    const QImage shown = startWith(stored);
    QSettings(g_SettingsOrg, g_AppSetting).remove(g_KeyLang);
    QVERIFY(shown == chinese);
    QCOMPARE(g_Language, 2);
}

void TstWindow::namesShowAsPlainText()
{
    ImageEdit::Write([](GroupData &cur, SysData &) {
        const char name[] = "<b>Rock</b>";
        std::memset(cur.group_name, 0, NAME_SIZE);
        std::memcpy(cur.group_name, name, sizeof name - 1);
    });
    m_window->SLOT_Show_CurEffName();
    QLabel *label = m_window->Form()->QLabel_CurEffName;
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->text(), QStringLiteral("当前音效：<b>Rock</b>"));
}

void TstWindow::comboChoiceRightAfterALanguageChange()
{
    ImageEdit::SetSource(1);
    g_Language = 1;
    SetLanguage::instance()->setLanguage(1);
    // Refilling the combos wrote nothing.
    QCOMPARE(int(ImageEdit::Source()), 1);
    QCOMPARE(m_window->Form()->QCom_InputSource->count(), 3);
    QCOMPARE(m_window->Form()->QCom_InputSource->itemText(2), QStringLiteral("Phone"));
    // A choice at once after it is taken, not shown and dropped.
    m_window->Form()->QCom_InputSource->setCurrentIndex(2);
    QCOMPARE(int(ImageEdit::Source()), 2);
    m_window->Form()->QCombo_Uint->setCurrentIndex(1);
    QCOMPARE(g_DelayUnit, 5);
}

void TstWindow::panelsFollowTheSelectedOutput()
{
    // At start strip 0 is selected and the time-alignment panel shows it.
    QCOMPARE(g_CurChannel, 0);
    QVERIFY(m_window->Strip(0)->HasSelectedStyle());
    QCOMPARE(m_window->DelayPanel()->shownChannel(), 0);

    ImageEdit::EditOutput(2, [](OutputData &o) { o.gain = 420; });
    m_window->Strip(2)->ChannelButton()->click();
    QCOMPARE(g_CurChannel, 2);
    for (int i = 0; i < 8; ++i)
        QCOMPARE(m_window->Strip(i)->HasSelectedStyle(), i == 2);
    QCOMPARE(m_window->DelayPanel()->shownChannel(), 2);
    QCOMPARE(m_window->DelayPanel()->findChild<NumSpin *>(QStringLiteral("QSP_CH_Gain"))->lastRaw(), 420);
    QCOMPARE(m_window->Mixer()->Row(0)->Channel(), 2);

    // A position button of the panel selects through the window: once.
    int selections = 0;
    connect(m_window->DelayPanel(), &DelayDlg::positionClicked, this, [&] { ++selections; });
    const int type = ImageEdit::SpeakerType(5);
    m_window->DelayPanel()->positionButton(type)->click();
    QCOMPARE(selections, 1);
    QCOMPARE(g_CurChannel, 5);
    QVERIFY(m_window->Strip(5)->HasSelectedStyle() && !m_window->Strip(2)->HasSelectedStyle());
}

void TstWindow::leftRightLinkLocksAndUnlinks_data()
{
    QTest::addColumn<int>("direction");
    QTest::newRow("left to right") << 0;
    QTest::newRow("right to left") << 1;
}

void TstWindow::leftRightLinkLocksAndUnlinks()
{
    QFETCH(int, direction);
    QVERIFY(HasLRPartners());
    QVERIFY(FindLRPairs());
    const LRPair pair = g_LRPair[0];
    QVERIFY(pair.used);
    const int source = direction == 0 ? pair.left : pair.right;
    const int target = direction == 0 ? pair.right : pair.left;
    ImageEdit::EditOutput(source, [](OutputData &o) { o.gain = 333; o.bands[4].gain = 640; });
    m_window->SelectOutChannel(source);

    int asked = 0;
    ScopedMsgPresenter presenter([&](QDialog &d) {
        auto *dlg = qobject_cast<Msg_LinkCH_Dlg *>(&d);
        if (!dlg)
            return int(QDialog::Rejected);
        ++asked;
        if (direction == 1)
            dlg->on_QRB_RightToLeft_clicked();
        return int(QDialog::Accepted);
    });
    m_window->Form()->QBtn_RL_Link->click();
    QCOMPARE(asked, 1);
    QVERIFY(m_window->Form()->QBtn_RL_Link->isSelected());
    QCOMPARE(g_OutputLock, uint8_t(1));
    for (int i = 0; i < 8; ++i)
        QVERIFY(m_window->Strip(i)->TypeButton()->IsLocked());
    QCOMPARE(int(g_EQLinkGroup[target]), source);
    QCOMPARE(int(ImageEdit::Output(target).gain), 333);
    QCOMPARE(int(ImageEdit::Output(target).bands[4].gain), 640);
    QVERIFY(m_window->Strip(target)->HasSelectedStyle());

    // The second click ends the link and the lock, and clears the highlight.
    m_window->Form()->QBtn_RL_Link->click();
    QCOMPARE(asked, 1);
    QVERIFY(!m_window->Form()->QBtn_RL_Link->isSelected());
    QCOMPARE(g_OutputLock, uint8_t(0));
    QVERIFY(!m_window->Strip(0)->TypeButton()->IsLocked());
    QCOMPARE(int(g_EQLinkGroup[target]), target);
    QVERIFY(!m_window->Strip(target)->HasSelectedStyle());
}

void TstWindow::speakerTypeResetReachesEveryPanel()
{
    MessageLog messages;
    // Clear: no type on any strip and no position button over the car.
    messages.onShow = [](QMsgBox &box) { box.on_QB_skip_clicked(); return int(QDialog::Rejected); };
    m_window->Form()->QB_Reset_map->click();
    QCOMPARE(messages.Texts(), QStringList { QStringLiteral("输出配置清空或恢复默认") });
    for (int i = 0; i < 8; ++i) {
        QCOMPARE(ImageEdit::SpeakerType(i), 0);
        QCOMPARE(m_window->Strip(i)->TypeButton()->CurrentType(), 0);
    }
    for (int t = 1; t <= DelayDlg::kPositionCount; ++t)
        QVERIFY(m_window->DelayPanel()->positionButton(t)->isHidden());

    // Default: the types come back on the strips and over the car.
    messages.onShow = [](QMsgBox &box) { box.on_QB_cancel_clicked(); return int(QDialog::Rejected); };
    m_window->Form()->QB_Reset_map->click();
    for (int i = 0; i < 8; ++i) {
        const int type = ImageEdit::SpeakerType(i);
        QVERIFY(type > 0);
        QCOMPARE(m_window->Strip(i)->TypeButton()->CurrentType(), type);
        QVERIFY(!m_window->DelayPanel()->positionButton(type)->isHidden());
    }
}

// A type chosen from the selected strip's own menu: the output's panels show
// the type's defaults at once.
void TstWindow::typeChoiceOnTheSelectedStripRefreshesItsPanels()
{
    QCOMPARE(g_CurChannel, 0);
    CH_Map_Button *button = m_window->Strip(0)->TypeButton();
    auto *hiFreq = m_window->CrossoverPanel()->findChild<NumSpin *>(QStringLiteral("QSP_Hi_Freq"));
    QVERIFY(hiFreq);
    QCOMPARE(ImageEdit::SpeakerType(0), 6);   // front-left full range, 70 Hz
    QCOMPARE(hiFreq->text(), QStringLiteral("70Hz"));

    QMenu *menu = button->Menu();
    QAction *tweeter = button->TypeAction(1);   // front-left tweeter, 3400 Hz
    bool offered = false;
    QTimer::singleShot(0, menu, [&] {
        offered = menu->isVisible() && tweeter->isEnabled();
        if (offered)
            tweeter->trigger();
        menu->close();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(offered);
    QCOMPARE(ImageEdit::SpeakerType(0), 1);
    QCOMPARE(int(ImageEdit::Output(0).crossover.hpf_freq), 3400);
    QCOMPARE(hiFreq->text(), QStringLiteral("3400Hz"));
    QVERIFY(!m_window->DelayPanel()->positionButton(1)->isHidden());
}

// The time-alignment panel is part of the window: nothing on it closes it.
void TstWindow::timeAlignmentPanelHasNoCloseButton()
{
    DelayDlg *panel = m_window->DelayPanel();
    QVERIFY(panel->isVisible());
    auto *close = panel->findChild<QWidget *>(QStringLiteral("QB_CloseDlg"));
    QVERIFY(close);
    QVERIFY2(!close->isVisibleTo(m_window), "the panel shows a close button");
}

namespace {
QVector<int> delays()
{
    QVector<int> d;
    for (int i = 0; i < 8; ++i)
        d.append(ImageEdit::Output(i).delay);
    return d;
}
} // namespace

void TstWindow::delayDialogTakesTheKeysAndTheWheel()
{
    // The panel's button lies inside its area and opens the dialog.
    auto *open = m_window->DelayPanel()->findChild<QPushButton *>(QStringLiteral("QBtn_B_Delay"));
    QVERIFY(m_window->DelayPanel()->rect().contains(open->geometry()));
    QVERIFY(open->isVisibleTo(m_window));
    bool ran = false;
    ScopedMsgPresenter presenter([&](QDialog &d) {
        auto *dlg = qobject_cast<NewDelayDlg *>(&d);
        if (!dlg)
            return int(QDialog::Rejected);
        ran = true;
        [&] {
            QCOMPARE(m_window->OpenDelayDialog(), dlg);
            dlg->show();
            QApplication::setActiveWindow(dlg);
            QVERIFY(QTest::qWaitForWindowExposed(dlg));
            const QList<NumSpin *> spins = dlg->spins();
            QVERIFY(spins.size() > 2);
            spins[0]->setFocus();
            QTRY_VERIFY(spins[0]->hasFocus());
            // Its own walk: Right and Left move between its boxes, and a walk
            // that edits nothing changes no delay.
            const QVector<int> before = delays();
            QTest::keyClick(spins[0], Qt::Key_Right);
            QVERIFY(spins[1]->hasFocus());
            QTest::keyClick(spins[1], Qt::Key_Return);
            QVERIFY(spins[2]->hasFocus());
            QTest::keyClick(spins[2], Qt::Key_Left);
            QTest::keyClick(spins[1], Qt::Key_Left);
            QVERIFY(spins[0]->hasFocus());
            QCOMPARE(delays(), before);
            // The wheel steps the focused box wherever the pointer is.
            QWidget *under = m_window->Form()->QBtn_EQ_Reset;
            QWheelEvent wheel(QPointF(5, 5), under->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(under, &wheel);
            QVERIFY(delays() != before);
            // Escape reaches the dialog.
            QTest::keyClick(spins[0], Qt::Key_Escape);
            QVERIFY(!dlg->isVisible());
        }();
        return int(QDialog::Rejected);
    });
    open->click();
    QVERIFY(ran);
    QVERIFY(!m_window->OpenDelayDialog());
}

namespace {
void sendMouse(QWidget *w, QEvent::Type type, const QPoint &p, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, p, w->mapToGlobal(p), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A drag on the graph of the marker of item by dy pixels, in steps.
void dragMarker(CCFStatic *graph, int item, int dy)
{
    const QRectF r = graph->EditModel()->MarkerRect(item);
    const QPoint start((int(r.left()) + int(r.right())) / 2, (int(r.top()) + int(r.bottom())) / 2);
    sendMouse(graph, QEvent::MouseMove, start, Qt::NoButton, Qt::NoButton);
    sendMouse(graph, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    const int step = dy > 0 ? 1 : -1;
    for (int d = step; d != dy + step; d += step)
        sendMouse(graph, QEvent::MouseMove, start + QPoint(0, d), Qt::NoButton, Qt::LeftButton);
    sendMouse(graph, QEvent::MouseButtonRelease, start + QPoint(0, dy), Qt::LeftButton, Qt::NoButton);
}

NumSpin *bandSpin(NVQ370 *w, int band, const char *name)
{
    return w->BandControl(band)->findChild<NumSpin *>(QLatin1String(name));
}
} // namespace

void TstWindow::graphDragReachesTheLinkGroupAndTheBandControl_data()
{
    QTest::addColumn<int>("dragged");
    QTest::addColumn<int>("typed");
    QTest::newRow("middle bands") << 5 << 9;
    QTest::newRow("first band") << 0 << 0;
}

void TstWindow::graphDragReachesTheLinkGroupAndTheBandControl()
{
    QFETCH(int, dragged);
    QFETCH(int, typed);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    g_EQLinkGroup[1] = 0;
    dragMarker(m_window->Form()->QOutputEQ_Map, dragged, -40);
    const EQBand band = ImageEdit::Output(0).bands[dragged];
    QVERIFY(band.gain > 600);
    const EQBand linked = ImageEdit::Output(1).bands[dragged];
    QCOMPARE(int(linked.gain), int(band.gain));
    QCOMPARE(int(linked.freq), int(band.freq));
    QCOMPARE(int(linked.bw), int(band.bw));
    QCOMPARE(int(ImageEdit::Output(2).bands[dragged].gain), 600);
    // The band's control shows it and takes the focus; the band is current.
    QCOMPARE(bandSpin(m_window, dragged, "QSpin_EQDB")->lastRaw(), int(band.gain));
    QTRY_VERIFY(bandSpin(m_window, dragged, "QSpin_EQDB")->hasFocus());
    QCOMPARE(g_CurEQBand, dragged);
    QVERIFY(m_window->Form()->QBtn_EQ_Bypass->isSelected());

    // An edit in a band control reaches the link group as well.
    NumSpin *gain = bandSpin(m_window, typed, "QSpin_EQDB");
    gain->setFocus();
    QTRY_VERIFY(gain->hasFocus());
    const int before = ImageEdit::Output(0).bands[typed].gain;
    QTest::keyClick(gain, Qt::Key_Up);
    QVERIFY(ImageEdit::Output(0).bands[typed].gain != before);
    QCOMPARE(int(ImageEdit::Output(1).bands[typed].gain), int(ImageEdit::Output(0).bands[typed].gain));
    QCOMPARE(g_CurEQBand, typed);
}

void TstWindow::windowDragsByItsTopStrip_data()
{
    QTest::addColumn<int>("y");
    QTest::addColumn<bool>("left");
    QTest::addColumn<bool>("drags");
    QTest::newRow("left at y 0") << 0 << true << true;
    QTest::newRow("left at y 29") << 29 << true << true;
    QTest::newRow("left at y 30") << 30 << true << false;
    QTest::newRow("right at y 10") << 10 << false << false;
}

void TstWindow::windowDragsByItsTopStrip()
{
    QFETCH(int, y);
    QFETCH(bool, left);
    QFETCH(bool, drags);
    const Qt::MouseButton button = left ? Qt::LeftButton : Qt::RightButton;
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    const QPoint start = m_window->pos();
    // Screen positions are fixed before the window moves under them.
    const QPoint press(1000, y);
    const QPoint pressAt = m_window->mapToGlobal(press);
    auto send = [this](QEvent::Type type, const QPoint &global, Qt::MouseButton b, Qt::MouseButtons held) {
        QMouseEvent e(type, m_window->mapFromGlobal(global), global, b, held, Qt::NoModifier);
        QApplication::sendEvent(m_window, &e);
    };
    send(QEvent::MouseButtonPress, pressAt, button, button);
    send(QEvent::MouseMove, pressAt + QPoint(40, 25), Qt::NoButton, button);
    send(QEvent::MouseMove, pressAt + QPoint(-70, 15), Qt::NoButton, button);
    QCOMPARE(m_window->pos(), drags ? start + QPoint(-70, 15) : start);
    // The release ends it.
    send(QEvent::MouseButtonRelease, pressAt + QPoint(-70, 15), button, Qt::NoButton);
    send(QEvent::MouseMove, pressAt + QPoint(100, 100), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(m_window->pos(), drags ? start + QPoint(-70, 15) : start);
}

void TstWindow::rangeWarningsOnlyFromBoxesTheUserEdits()
{
    QStringList warnings;
    MessageLog messages;
    messages.onDialog = [&](QDialog &d) {
        if (auto *box = qobject_cast<QMessageBox *>(&d))
            warnings << box->text();
        return int(QMessageBox::Yes);
    };
    // Out of range as a device may hold them: the delay and the gain of two
    // outputs the time-alignment panel does not show, and the bass phase of
    // the one it shows, whose box is hidden.
    SimDeviceState state = DistinctDeviceState();
    state.current.output[1].delay = 1000;
    state.current.output[2].gain = 700;
    state.current.output[0].bass_phase = 0;
    m_device->SetState(state);
    QVERIFY(LinkAndRead());
    m_window->UpdateAllPanels(false);
    QCOMPARE(warnings, QStringList());
    // The strips keep them at their bounds.
    QCOMPARE(m_window->Strip(1)->DelaySpin()->value(), 960);
    QCOMPARE(m_window->Strip(2)->GainSpin()->value(), 600);

    // Output 0's gain dragged: every step redraws all eight strips.
    QCOMPARE(g_CurChannel, 0);
    // The overlay of the read-all was the active window until it hid.
    QApplication::setActiveWindow(m_window);
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    auto *slider = m_window->DelayPanel()->findChild<PixmapSlider *>(QStringLiteral("QSlider_CH_Gain"));
    const int gainBefore = ImageEdit::Output(0).gain;
    const QPoint start = slider->handleRect().center();
    const QPoint step = slider->isVertical() ? QPoint(0, 1) : QPoint(-1, 0);
    sendMouse(slider, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= 10; ++i)
        sendMouse(slider, QEvent::MouseMove, start + step * i, Qt::NoButton, Qt::LeftButton);
    sendMouse(slider, QEvent::MouseButtonRelease, start + step * 10, Qt::LeftButton, Qt::NoButton);
    QVERIFY(ImageEdit::Output(0).gain < gainBefore);
    QCOMPARE(warnings, QStringList());

    // A box the user edits still warns: the panel showing output 1's delay.
    m_window->Strip(1)->ChannelButton()->click();
    QCOMPARE(warnings, QStringList { QStringLiteral("延时Pos数据错误：1000") });
    auto *delay = m_window->DelayPanel()->findChild<NumSpin *>(QStringLiteral("QSP_CH_Delay"));
    QCOMPARE(delay->value(), 960);
    QCOMPARE(int(ImageEdit::Output(1).delay), 1000);
    // Typed text beyond the range commits the bound; the strips' redraw
    // after that edit stays quiet too.
    delay->setFocus();
    QTRY_VERIFY(delay->hasFocus());
    QLineEdit *line = delay->findChild<QLineEdit *>();
    line->selectAll();
    QTest::keyClicks(line, QStringLiteral("9999"));
    QTest::keyClick(line, Qt::Key_Return);
    QVERIFY(!delay->hasFocus());
    QCOMPARE(int(ImageEdit::Output(1).delay), 960);
    QCOMPARE(warnings.size(), 1);
}

namespace {
// Records the range warnings (the toolkit's boxes) and answers them.
struct RangeWarnings {
    QStringList texts;
    std::function<void()> whileOpen;
    MessageLog messages;
    RangeWarnings()
    {
        messages.onDialog = [this](QDialog &d) {
            if (auto *box = qobject_cast<QMessageBox *>(&d)) {
                texts << box->text();
                if (whileOpen)
                    whileOpen();
            }
            return int(QMessageBox::Yes);
        };
    }
};

NumSpin *spinIn(QWidget *w, const char *name)
{
    return w->findChild<NumSpin *>(QLatin1String(name));
}
} // namespace

void TstWindow::refreshWarnsOnceAndShowsTheBounds_data()
{
    QTest::addColumn<QString>("refresh");
    QTest::newRow("connect") << "connect";
    QTest::newRow("machine preset recalled") << "recall";
    QTest::newRow("another output chosen") << "output";
}

void TstWindow::refreshWarnsOnceAndShowsTheBounds()
{
    QFETCH(QString, refresh);
    RangeWarnings warnings;
    SimDeviceState state = DistinctDeviceState();
    const int shown = refresh == "output" ? 3 : 0;
    if (refresh == "connect")
        PutOutOfRange(&state.current.output[0]);
    else if (refresh == "recall")
        PutOutOfRange(&state.presets[1].output[0]);
    else
        PutOutOfRange(&state.current.output[3]);
    m_device->SetState(state);
    QVERIFY(LinkAndRead());

    if (refresh == "recall") {
        QCOMPARE(warnings.texts, QStringList());
        QSignalSpy readAll(m_window->Link(), &LinkSession::reDataOver);
        MCUPresetDlg *panel = m_window->MachinePresetPanel();
        panel->on_QB_Read_MCUPreset_clicked();
        QVERIFY(panel->LoadSaveDlg());
        panel->LoadSaveDlg()->LoadMCUPreset(1);
        QTRY_VERIFY_WITH_TIMEOUT(!readAll.isEmpty() && !m_window->LoadDisplay()->isVisible(), 10000);
        panel->CloseLoadSaveDlg();
    } else if (refresh == "output") {
        // Output 3's values were only in the strips' hidden boxes so far.
        QCOMPARE(warnings.texts, QStringList());
        m_window->Strip(3)->ChannelButton()->click();
        QCOMPARE(g_CurChannel, 3);
    }
    // The first box of the refresh tells it, band 1's Q.
    QCOMPARE(warnings.texts, QStringList { QStringLiteral("Q值Pos数据错误：400") });

    // Every box shows its nearest bound; the image keeps what came.
    for (int b : { 0, 15, 30 }) {
        OutEQControls *band = m_window->BandControl(b);
        QCOMPARE(spinIn(band, "QSpin_EQBW")->value(), 295);
        QCOMPARE(spinIn(band, "QSpin_EQDB")->text(), QStringLiteral("12.0"));
        QCOMPARE(spinIn(band, "QSpin_Freq")->value(), 20000);
    }
    QCOMPARE(spinIn(m_window, "QSP_Hi_Freq")->value(), 20000);
    QCOMPARE(spinIn(m_window, "QSP_Lo_Freq")->value(), 20000);
    const QList<NumSpin *> mixer = m_window->Mixer()->findChildren<NumSpin *>(QStringLiteral("QSP_MixEdit"));
    QVERIFY(!mixer.isEmpty());
    for (NumSpin *level : mixer)
        QCOMPARE(level->value(), 100);
    QCOMPARE(int(ImageEdit::Output(shown).bands[0].bw), 400);
    QCOMPARE(int(ImageEdit::Output(shown).delay), 1000);

    // The next refresh tells it again, once.
    m_window->UpdateAllPanels(false);
    QCOMPARE(warnings.texts.size(), 2);
}

void TstWindow::graphDragOfABandOutOfRangeIsQuiet()
{
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    RangeWarnings warnings;
    ImageEdit::EditOutput(0, [](OutputData &o) { o.bands[5].bw = 400; });
    m_window->UpdateAllPanels(false);
    QCOMPARE(warnings.texts, QStringList { QStringLiteral("Q值Pos数据错误：400") });
    warnings.texts.clear();
    // A modal box takes the mouse: the user lets go of the button to answer it.
    CCFStatic *graph = m_window->Form()->QOutputEQ_Map;
    warnings.whileOpen = [graph] {
        sendMouse(graph, QEvent::MouseButtonRelease, graph->rect().center(), Qt::LeftButton, Qt::NoButton);
    };
    QSignalSpy steps(graph, &CCFStatic::eqChanged);
    // 100 pixels are about 10 dB, a step for each whole dB.
    dragMarker(graph, 5, -100);
    QCOMPARE(warnings.texts, QStringList());
    QVERIFY2(steps.count() >= 8, qPrintable(QString::number(steps.count())));
    QVERIFY2(ImageEdit::Output(0).bands[5].gain >= 680, qPrintable(QString::number(ImageEdit::Output(0).bands[5].gain)));
    NumSpin *q = bandSpin(m_window, 5, "QSpin_EQBW");
    QCOMPARE(q->value(), 295);
    QCOMPARE(int(ImageEdit::Output(0).bands[5].bw), 400);
    QCOMPARE(bandSpin(m_window, 5, "QSpin_EQDB")->lastRaw(), int(ImageEdit::Output(0).bands[5].gain));
}

void TstWindow::typedEditStillWarnsAfterARefresh()
{
    // A low-pass below the range holds a typed high-pass to it; that value
    // is told at the edit, as every edit tells it.
    RangeWarnings warnings;
    ImageEdit::EditOutput(0, [](OutputData &o) {
        o.crossover.hpf_freq = 40;
        o.crossover.lpf_freq = 5;
    });
    m_window->UpdateAllPanels(false);
    const QString told = QStringLiteral("高低通频率Pos数据错误：5");
    QCOMPARE(warnings.texts, QStringList { told });
    NumSpin *high = spinIn(m_window, "QSP_Hi_Freq");
    QApplication::setActiveWindow(m_window);
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    high->setFocus();
    QTRY_VERIFY(high->hasFocus());
    QLineEdit *line = high->findChild<QLineEdit *>();
    line->selectAll();
    QTest::keyClicks(line, QStringLiteral("100"));
    QTest::keyClick(line, Qt::Key_Return);
    QVERIFY(!high->hasFocus());
    QCOMPARE(warnings.texts, (QStringList { told, told }));
    QCOMPARE(int(ImageEdit::Output(0).crossover.hpf_freq), 5);
    QCOMPARE(high->value(), 20);

    // Return took the focus to the low-pass box, which shows 20 for the 5
    // stored: deleting the window commits it, into a window still whole.
    QVERIFY(spinIn(m_window, "QSP_Lo_Freq")->hasFocus());
    delete m_window;
    m_window = nullptr;
    QCOMPARE(int(ImageEdit::Output(0).crossover.lpf_freq), 20);
}

void TstWindow::textWithoutANumberKeepsTheValue_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("typed");       // else put into the field as the box shows it
    QTest::addColumn<int>("committed");    // -1: the value kept, nothing told

    struct Box {
        const char *name;
        int zero;   // what "0" commits
        bool off;   // the box shows "关闭" at its minimum
    };
    const Box boxes[] = {
        { "channel volume", 600, true }, { "master volume", 60, true }, { "EQ gain", 600, false },
        { "delay ms", 0, false }, { "EQ frequency", 20, false }, { "crossover frequency", 20, false },
    };
    // The validator lets no letter in: "abc" leaves nothing.
    const char *const noNumber[] = { "", " ", "abc", "-", "." };
    for (const Box &b : boxes) {
        for (const char *text : noNumber)
            QTest::addRow("%s, \"%s\"", b.name, text) << b.name << text << true << -1;
        // No key types it: the box's own text at its minimum.
        QTest::addRow("%s, 关闭", b.name) << b.name << "关闭" << false << (b.off ? 0 : -1);
        QTest::addRow("%s, 0", b.name) << b.name << "0" << true << b.zero;
    }
}

void TstWindow::textWithoutANumberKeepsTheValue()
{
    // Typed into the boxes as the screens configure them, and Return.
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(bool, typed);
    QFETCH(int, committed);
    ImageEdit::EditOutput(0, [](OutputData &o) {
        o.gain = 400;   // -20 dB
        o.delay = 100;
        o.bands[0].gain = 650;
        o.bands[0].freq = 1000;
        o.crossover.hpf_freq = 200;
    });
    QVERIFY(ImageEdit::SetMasterVolume(30));
    m_window->UpdateAllPanels(false);
    NumSpin *spin = box == "channel volume" ? spinIn(m_window->DelayPanel(), "QSP_CH_Gain")
        : box == "master volume"            ? GainSpin()
        : box == "EQ gain"                  ? bandSpin(m_window, 0, "QSpin_EQDB")
        : box == "delay ms"                 ? spinIn(m_window->DelayPanel(), "QSP_CH_Delay")
        : box == "EQ frequency"             ? bandSpin(m_window, 0, "QSpin_Freq")
                                            : spinIn(m_window, "QSP_Hi_Freq");
    QVERIFY(spin);
    const int start = spin->value();
    const QString shown = spin->text();
    const WholeImage before = WholeImage::Take();
    QApplication::setActiveWindow(m_window);
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QSignalSpy told(spin, &NumSpin::spinValue_Changed);
    QSignalSpy changed(spin, QOverload<int>::of(&QSpinBox::valueChanged));

    spin->setFocus();
    QTRY_VERIFY(spin->hasFocus());
    QLineEdit *line = spin->findChild<QLineEdit *>();
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Backspace);
    if (typed)
        QTest::keyClicks(line, text);
    else
        line->setText(text);
    QTest::keyClick(line, Qt::Key_Return);
    QVERIFY(!spin->hasFocus());

    if (committed < 0) {
        QCOMPARE(told.count(), 0);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(spin->value(), start);
        QCOMPARE(spin->text(), shown);
        QVERIFY(WholeImage::Take() == before);
    } else {
        QCOMPARE(told.count(), 1);
        QCOMPARE(told.at(0).at(0).toInt(), committed);
        QCOMPARE(spin->value(), committed);
    }
}

void TstWindow::eqModeSwitch_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("answered OK") << true;
    QTest::newRow("cancelled") << false;
}

void TstWindow::eqModeSwitch()
{
    QFETCH(bool, ok);
    MessageLog messages;
    messages.answer = ok ? QDialog::Accepted : QDialog::Rejected;
    g_EQLinkGroup[1] = 0;
    ImageEdit::EditOutput(0, [](OutputData &o) { o.bands[3].gain = 660; o.bands[3].freq = 1234; });
    ImageEdit::EditOutput(1, [](OutputData &o) { o.bands[3].gain = 660; });
    m_window->Form()->QBtn_PEQ_GEQ->click();
    QCOMPARE(messages.Texts(), QStringList { QStringLiteral("确认PEQ转GEQ模式？") });
    QCOMPARE(m_window->Form()->QBtn_PEQ_GEQ->isSelected(), ok);
    for (int ch : { 0, 1 }) {
        QCOMPARE(ImageEdit::EQMode(ch), ok ? 1 : 0);
        QCOMPARE(int(ImageEdit::Output(ch).bands[3].gain), ok ? 600 : 660);
    }
    QCOMPARE(bandSpin(m_window, 3, "QSpin_Freq")->isEnabled(), !ok);
    // Graphic mode: the key walk passes the disabled frequency and Q boxes.
    const QList<NumSpin *> walk = m_window->WalkSpins();
    QCOMPARE(walk.contains(bandSpin(m_window, 3, "QSpin_Freq")), !ok);
    QCOMPARE(walk.contains(bandSpin(m_window, 3, "QSpin_EQBW")), !ok);
    QVERIFY(walk.contains(bandSpin(m_window, 3, "QSpin_EQDB")));
    if (ok) {
        // And back.
        m_window->Form()->QBtn_PEQ_GEQ->click();
        QCOMPARE(messages.Texts().last(), QStringLiteral("确认GEQ转PEQ模式？"));
        QCOMPARE(ImageEdit::EQMode(1), 0);
        QVERIFY(bandSpin(m_window, 3, "QSpin_Freq")->isEnabled());
    }
}

void TstWindow::bypassAndRestoreFollowTheLinkGroup()
{
    MessageLog messages;
    g_EQLinkGroup[1] = 0;
    for (int ch : { 0, 1 })
        ImageEdit::EditOutput(ch, [](OutputData &o) { o.bands[7].gain = 700; });
    m_window->UpdateAllPanels(false);
    QVERIFY(m_window->Form()->QBtn_EQ_Bypass->isSelected());
    m_window->Form()->QBtn_EQ_Bypass->click();
    QCOMPARE(messages.Texts(), QStringList { QStringLiteral("是否直通所有均衡?") });
    for (int ch : { 0, 1 })
        QCOMPARE(int(ImageEdit::Output(ch).bands[7].gain), 600);
    QCOMPARE(bandSpin(m_window, 7, "QSpin_EQDB")->lastRaw(), 600);
    QVERIFY(!m_window->Form()->QBtn_EQ_Bypass->isSelected());
    m_window->Form()->QBtn_EQ_Bypass->click();
    QCOMPARE(messages.Texts().last(), QStringLiteral("是否恢复所有均衡?"));
    for (int ch : { 0, 1 })
        QCOMPARE(int(ImageEdit::Output(ch).bands[7].gain), 700);
    QCOMPARE(bandSpin(m_window, 7, "QSpin_EQDB")->lastRaw(), 700);
    QVERIFY(m_window->Form()->QBtn_EQ_Bypass->isSelected());
}

void TstWindow::advancedDialogTakesTheKeysAndTheWheel()
{
    bool ran = false;
    ScopedMsgPresenter presenter([&](QDialog &d) {
        auto *dlg = qobject_cast<AdvDlg *>(&d);
        if (!dlg)
            return int(QDialog::Rejected);
        ran = true;
        [&] {
            QCOMPARE(m_window->OpenAdvDialog(), dlg);
            dlg->show();
            QApplication::setActiveWindow(dlg);
            QVERIFY(QTest::qWaitForWindowExposed(dlg));
            const QList<NumSpin *> spins = dlg->Spins();
            QVERIFY(spins.size() >= 2);
            spins[0]->setFocus();
            QTRY_VERIFY(spins[0]->hasFocus());
            QTest::keyClick(spins[0], Qt::Key_Right);
            QVERIFY(spins[1]->hasFocus());
            const int before = spins[1]->value();
            QWidget *under = m_window->Form()->QBtn_EQ_Reset;
            QWheelEvent wheel(QPointF(5, 5), under->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(under, &wheel);
            QVERIFY(spins[1]->value() != before);
        }();
        return int(QDialog::Rejected);
    });
    m_window->Show_AdvDlg();
    QVERIFY(ran);
    QVERIFY(!m_window->OpenAdvDialog());
}

namespace {
NumSpin *addSpin(QWidget *parent, const QRect &geometry)
{
    auto *spin = new NumSpin(parent);
    spin->setSpinRange(0, 100);
    spin->setValueType(NumType_Int);
    spin->setStep(1);
    spin->setGeometry(geometry);
    spin->setSpinValue(50);
    spin->show();
    return spin;
}
} // namespace

void TstWindow::keyWalkSkipsUnreachableBoxes()
{
    // A panel as later screens build them: a visible box, a disabled one,
    // one outside the panel's visible area; a second panel that is hidden.
    auto *panel = new QWidget(m_window);
    panel->setGeometry(10, 600, 120, 30);
    panel->show();
    NumSpin *a = addSpin(panel, QRect(0, 0, 40, 22));
    NumSpin *disabled = addSpin(panel, QRect(40, 0, 40, 22));
    disabled->setEnabled(false);
    NumSpin *outside = addSpin(panel, QRect(300, 0, 40, 22));
    NumSpin *b = addSpin(panel, QRect(80, 0, 40, 22));
    auto *hiddenPanel = new QWidget(m_window);
    hiddenPanel->setGeometry(10, 640, 120, 30);
    NumSpin *inHidden = addSpin(hiddenPanel, QRect(0, 0, 40, 22));
    hiddenPanel->hide();

    const QList<NumSpin *> walk = m_window->WalkSpins();
    QCOMPARE(walk.first(), GainSpin());
    QCOMPARE(walk.mid(walk.size() - 2), (QList<NumSpin *> { a, b }));
    QVERIFY(!walk.contains(disabled) && !walk.contains(outside) && !walk.contains(inHidden));
    // The real panels' cases: the strips' gain and delay boxes lie below
    // their 61 pixels, the mixer's boxes stay in a hidden panel.
    for (int i = 0; i < 8; ++i) {
        QVERIFY(!walk.contains(m_window->Strip(i)->GainSpin()));
        QVERIFY(!walk.contains(m_window->Strip(i)->DelaySpin()));
    }
    const QList<NumSpin *> mixerSpins = m_window->Mixer()->findChildren<NumSpin *>();
    QVERIFY(!mixerSpins.isEmpty());
    for (NumSpin *spin : mixerSpins)
        QVERIFY(!walk.contains(spin));
    m_window->Form()->QBtn_Mixer->click();
    bool mixerInWalk = false;
    for (NumSpin *spin : m_window->WalkSpins())
        mixerInWalk = mixerInWalk || mixerSpins.contains(spin);
    QVERIFY(mixerInWalk);
    m_window->Form()->QBtn_Mixer->click();

    a->setFocus();
    QTRY_VERIFY(a->hasFocus());
    QTest::keyClick(a, Qt::Key_Right);
    QVERIFY(b->hasFocus());
    QTest::keyClick(b, Qt::Key_Up);
    QCOMPARE(b->value(), 51);
    QTest::keyClick(b, Qt::Key_Left);
    QVERIFY(a->hasFocus());
    for (NumSpin *skipped : { disabled, outside, inHidden })
        QCOMPARE(skipped->value(), 50);
}

void TstWindow::mixerViewCoversWhatLiesWhollyBeneath()
{
    // Panels beneath the mixer view (lowered) and one over it (made after
    // it), each with a box: the view covers the first whole, leaves part of
    // the second in sight, and lies under the third.
    const auto panelAt = [this](int y, bool beneath) {
        auto *panel = new QWidget(m_window);
        panel->setGeometry(300, y, 60, 30);
        if (beneath)
            panel->lower();
        panel->show();
        return addSpin(panel, QRect(0, 0, 40, 22));
    };
    NumSpin *covered = panelAt(600, true);
    NumSpin *partly = panelAt(110, true);
    NumSpin *over = panelAt(650, false);
    PixmapSlider *slider = m_window->DelayPanel()->findChild<PixmapSlider *>(QStringLiteral("QSlider_CH_Gain"));
    QVERIFY(slider);
    for (NumSpin *spin : { covered, partly, over })
        QVERIFY(m_window->WalkSpins().contains(spin));

    slider->setFocus();
    QTRY_VERIFY(slider->hasFocus());
    m_window->Form()->QBtn_Mixer->click();
    QVERIFY(m_window->Mixer()->isVisible());
    QVERIFY(!slider->hasFocus());
    const QList<NumSpin *> walk = m_window->WalkSpins();
    QVERIFY(!walk.contains(covered));
    QVERIFY(walk.contains(partly) && walk.contains(over));
    QVERIFY(!m_window->StepSliders().contains(slider));

    // Focused again by a program path: neither keys nor the wheel step it.
    const int gain = ImageEdit::Output(0).gain;
    slider->setFocus();
    QTRY_VERIFY(slider->hasFocus());
    QTest::keyClick(slider, Qt::Key_Down);
    QWheelEvent wheel(QPointF(5, 5), slider->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(slider, &wheel);
    QCOMPARE(int(ImageEdit::Output(0).gain), gain);

    m_window->Form()->QBtn_Mixer->click();
    QVERIFY(m_window->WalkSpins().contains(covered));
    QVERIFY(m_window->StepSliders().contains(slider));
    slider->setFocus();
    QTRY_VERIFY(slider->hasFocus());
    QTest::keyClick(slider, Qt::Key_Down);
    QVERIFY(int(ImageEdit::Output(0).gain) != gain);
}

void TstWindow::keyWalkEnds()
{
    auto *panel = new QWidget(m_window);
    panel->setGeometry(10, 600, 120, 30);
    panel->show();
    NumSpin *last = addSpin(panel, QRect(0, 0, 40, 22));
    NumSpin *first = GainSpin();
    last->setFocus();
    QTRY_VERIFY(last->hasFocus());
    QTest::keyClick(last, Qt::Key_Right);
    QVERIFY(first->hasFocus());
    QTest::keyClick(first, Qt::Key_Left);
    QVERIFY(last->hasFocus());
    QTest::keyClick(last, Qt::Key_Return);
    QVERIFY(first->hasFocus());

    // Up and Down step the master volume, and the image follows.
    const int before = ImageEdit::MasterVolume();
    QTest::keyClick(first, Qt::Key_Up);
    QCOMPARE(ImageEdit::MasterVolume(), before + 1);
    QTest::keyClick(first, Qt::Key_Down);
    QTest::keyClick(first, Qt::Key_Down);
    QCOMPARE(ImageEdit::MasterVolume(), before - 1);
}

void TstWindow::keysStepAFocusedSlider()
{
    PixmapSlider *slider = GainSlider();
    QVERIFY(slider);
    slider->setFocus();
    QTRY_VERIFY(slider->hasFocus());
    const int before = ImageEdit::MasterVolume();
    QTest::keyClick(slider, Qt::Key_Up);
    QCOMPARE(ImageEdit::MasterVolume(), before + 1);
    QTest::keyClick(slider, Qt::Key_Down);
    QTest::keyClick(slider, Qt::Key_Down);
    QCOMPARE(ImageEdit::MasterVolume(), before - 1);
}

void TstWindow::handledKeysGoNoFurther_data()
{
    QTest::addColumn<bool>("slider");
    QTest::addColumn<int>("key");
    for (int key : { Qt::Key_Return, Qt::Key_Enter, Qt::Key_Right, Qt::Key_Left, Qt::Key_Up, Qt::Key_Down })
        QTest::addRow("box, %s", qPrintable(QKeySequence(key).toString())) << false << key;
    for (int key : { Qt::Key_Up, Qt::Key_Down })
        QTest::addRow("slider, %s", qPrintable(QKeySequence(key).toString())) << true << key;
}

// A key that the window's filter acted on never reaches the field as well.
void TstWindow::handledKeysGoNoFurther()
{
    QFETCH(bool, slider);
    QFETCH(int, key);
    QWidget *field = slider ? static_cast<QWidget *>(GainSlider()) : GainSpin();
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    KeyCounter counter;
    field->installEventFilter(&counter);
    QTest::keyClick(field, Qt::Key(key));
    QCOMPARE(counter.presses, 0);
}

void TstWindow::returnAndEscapeOnlyInOwnWindows()
{
    m_window->setFocus();
    QTest::keyClick(m_window, Qt::Key_Escape);
    QTest::keyClick(m_window, Qt::Key_Return);
    QVERIFY(m_window->isVisible());

    // The program's message box keeps Return and ignores Escape.
    {
        QMsgBox box(nullptr, QStringLiteral("?"), MsgKind_Warn, MsgBtn_OKCancel, 0);
        box.show();
        QApplication::setActiveWindow(&box);
        QTest::keyClick(&box, Qt::Key_Escape);
        QVERIFY(box.isVisible());
        QTest::keyClick(&box, Qt::Key_Return);
        QVERIFY(!box.isVisible());
        QCOMPARE(box.result(), int(QDialog::Accepted));
    }
    // The toolkit's file chooser and menus keep their keys.
    {
        QFileDialog chooser(nullptr, QString(), m_bus.path());
        chooser.setOption(QFileDialog::DontUseNativeDialog);
        chooser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chooser));
        QTest::keyClick(&chooser, Qt::Key_Escape);
        QVERIFY(!chooser.isVisible());
    }
    {
        QMenu menu;
        menu.addAction(QStringLiteral("one"));
        menu.popup(QPoint(10, 10));
        QTRY_VERIFY(menu.isVisible());
        QTest::keyClick(&menu, Qt::Key_Escape);
        QVERIFY(!menu.isVisible());
    }
    // The open list of a combo takes Return.
    ComBoxBtn *combo = m_window->InputSourcePanel()->findChild<ComBoxBtn *>(QStringLiteral("Qcom_InputSource"));
    QVERIFY(combo);
    combo->showPopup();
    QWidget *list = combo->view();
    QTRY_VERIFY(list->isVisible());
    QTest::keyClick(list, Qt::Key_Escape);
    QTRY_VERIFY(!list->isVisible());
}

void TstWindow::wheelTakesTheVerticalDelta_data()
{
    QTest::addColumn<bool>("slider");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<int>("step");
    QTest::newRow("up") << false << QPoint(0, 120) << 1;
    QTest::newRow("down") << false << QPoint(0, -120) << -1;
    // A touchpad's or a fine wheel's smallest turn is a step all the same.
    QTest::newRow("smallest up") << false << QPoint(0, 1) << 1;
    QTest::newRow("smallest down") << false << QPoint(0, -1) << -1;
    QTest::newRow("horizontal") << false << QPoint(120, 0) << 0;
    QTest::newRow("no delta") << false << QPoint(0, 0) << 0;
    QTest::newRow("slider, up") << true << QPoint(0, 120) << 1;
    QTest::newRow("slider, down") << true << QPoint(0, -120) << -1;
}

void TstWindow::wheelTakesTheVerticalDelta()
{
    QFETCH(bool, slider);
    QFETCH(QPoint, delta);
    QFETCH(int, step);
    QWidget *field = slider ? static_cast<QWidget *>(GainSlider()) : GainSpin();
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    const int before = ImageEdit::MasterVolume();
    // Over another widget: a focused field takes the wheel wherever it is,
    // and the widget under the pointer never sees a wheel that stepped it.
    WheelCounter under(m_window);
    QWheelEvent wheel(QPointF(5, 5), under.mapToGlobal(QPoint(5, 5)), QPoint(), delta, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&under, &wheel);
    QCOMPARE(ImageEdit::MasterVolume(), before + step);
    QCOMPARE(under.wheels, step ? 0 : 1);
}

void TstWindow::mixerButtonShowsThePanelOverTheLowerArea()
{
    QWidget *mixer = m_window->Mixer();
    QVERIFY(!mixer->isVisible());
    m_window->Form()->QBtn_Mixer->click();
    QVERIFY(mixer->isVisible());
    QCOMPARE(mixer->geometry(), QRect(0, 123, m_window->width(), 607));
    // Over the panels it shares that area with.
    for (const QPoint &at : { QPoint(20, 130), QPoint(640, 420), QPoint(m_window->width() - 20, 725) }) {
        QWidget *top = m_window->childAt(at);
        QVERIFY2(top == mixer || mixer->isAncestorOf(top), qPrintable(QStringLiteral("%1, %2: %3")
            .arg(at.x()).arg(at.y()).arg(top ? top->metaObject()->className() : "nothing")));
    }
    m_window->Form()->QBtn_Mixer->click();
    QVERIFY(!mixer->isVisible());
}

QTEST_MAIN(TstWindow)
#include "tst_window.moc"
