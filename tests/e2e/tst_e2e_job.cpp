// A whole tuning job in one sitting: the real window (offscreen) against the
// simulated device program through the real transport, from no device to
// the closed window. The steps run in order on one window and one device;
// after each the device (read out of the program) holds what the image
// holds, and the screen shows the image.

#include "windowfixture.h"
#include "../firmware/firmwarefiles.h"

#include "ccfstatic.h"
#include "ch_map_button.h"
#include "ch_outroute.h"
#include "comboxbtn.h"
#include "conversions.h"
#include "datacommunication.h"
#include "delaydlg.h"
#include "filechooser.h"
#include "firmwarestate.h"
#include "eqfilter.h"
#include "hlp_dlg.h"
#include "inputsourcedlg.h"
#include "linksession.h"
#include "maingain_dlg.h"
#include "mcupreset_load_save_dlg.h"
#include "mcupresetdlg.h"
#include "mixcontrol.h"
#include "mixinputdlg.h"
#include "msg_linkch_dlg.h"
#include "mypushbutton.h"
#include "optionsmenubtn.h"
#include "outeqcontrols.h"
#include "pixmapslider.h"
#include "presetedit.h"
#include "presetfilebtn.h"
#include "savedlg.h"
#include "sharedstate.h"
#include "ui_upgradedlg.h"
#include "upgradedlg.h"

#include <QAction>
#include <QMenu>

#include <cstring>

namespace {

// Compared exactly with the texts of shown message boxes, so these must match the program's
// strings character for character.
const QString kDisconnected = QStringLiteral("USB连接已断开！");
const QString kUpdateDone = QStringLiteral("固件更新完成！");

// Counts the times a widget is shown.
class ShowCounter : public QObject
{
public:
    int shows = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The bool adds 1 for each Show event and 0 for every other event.
        shows += event->type() == QEvent::Show;
        // Returning false lets every event still reach the overlay.
        return false;
    }
};

// Maps a device source code to its combo index: 1→0, 3→1, 2→2, 5→3. Any other code gives -1, which
// is the index of a combo with nothing selected.
int sourceIndex(int code)
{
    switch (code) {
    case 1: return 0;
    case 3: return 1;
    case 2: return 2;
    case 5: return 3;
    default: return -1;
    }
}

QByteArray bytesOf(const void *p, int n)
{
    return QByteArray(reinterpret_cast<const char *>(p), n);
}

// What the image and the device both hold, part by part: the outputs, the
// name as the device keeps it, the system blocks (ids 2 to 8, bytes 0-43)
// and the machine presets' names.
struct Held {
    QByteArray outputs, name, sys, presetNames;
};

// The system bytes stop at the `tail` field through offsetof. The names are cut to
// NAME_DEVICE_KEEPS bytes, and the preset names are joined in slot order, so one byte array
// compares every slot.
Held heldBy(const GroupData &cur, const SysData &sys, const MachinePreset *presets)
{
    Held h;
    h.outputs = bytesOf(cur.output, sizeof cur.output);
    h.name = bytesOf(cur.group_name, NAME_DEVICE_KEEPS);
    h.sys = bytesOf(&sys, offsetof(SysData, tail));
    for (int p = 0; p < MCU_PRESET_COUNT; ++p)
        h.presetNames += bytesOf(presets[p].group_name, NAME_DEVICE_KEEPS);
    return h;
}

} // namespace

class TstE2EJob : public QObject, private WindowDeviceFixture
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void noDeviceAutoConnectIsSilent();
    void pluggedInDeviceIsReadByArrival();
    void speakerTypes();
    void gainsMutesPhasesDelays();
    void eqOnTheGraphAndInTheBands();
    void crossovers();
    void leftRightLink();
    void mixerSourceAndVolume();
    void presetFiles();
    void machinePreset();
    void languageTwice();
    void firmwareUpdate();
    void unplugMidEdit();
    void closeWindow();

private:
    // withName false: all but the current settings' name.
    void CheckDeviceEqualsImage(bool withName = true);
    void CheckScreenShowsImage();
    // The messages shown since the last call are these.
    void CheckMessages(const QStringList &expected = {});
    // A bulk transfer's overlay has come and gone and the link is up.
    bool WaitBulkDone(int showsBefore, int timeoutMs = 20000);
    void Select(int ch);
    // When the child is missing, Find logs its name and returns null.
    template <typename W>
    W *Find(QWidget *panel, const char *name) const
    {
        W *w = panel->findChild<W *>(QLatin1String(name));
        if (!w)
            qWarning() << "no" << name;
        return w;
    }

    // m_seenMessages indexes into m_messages->shown, so each CheckMessages call sees only the
    // messages shown since the previous call.
    std::unique_ptr<MessageLog> m_messages;
    std::unique_ptr<ScopedFileChooser> m_chooser;
    QString m_chosen;
    QTemporaryDir m_files;
    // Installed on the load overlay in initTestCase; its count tells WaitBulkDone that a bulk
    // transfer has begun.
    ShowCounter m_overlay;
    // Recorded before the window opens, so closeWindow can check that the window's threads are all
    // gone.
    int m_threadsBefore = 0;
    int m_seenMessages = 0;
};

void TstE2EJob::initTestCase()
{
    // The bus is set up and the timings are changed before OpenWindow, so the window starts with
    // them.
    SetUpBus();
    // The device's loader is back well before the program re-opens it.
    Timings timings = CurrentTimings();
    timings.loaderRestartWaitMs = 450;
    SetTimings(timings);
    QVERIFY(m_files.isValid() && m_stateDir.isValid());
    ResetImage();
    SetLanguage::instance()->setLanguage(2);
    g_HexFileDir = m_files.path();
    m_threadsBefore = ThreadCount();
    m_messages = std::make_unique<MessageLog>();
    // Every file dialog the program opens answers with whatever m_chosen holds at that moment.
    m_chooser = std::make_unique<ScopedFileChooser>([this](const FileChoice &) { return m_chosen; });
    OpenWindow();
    // Installed after OpenWindow, because the overlay exists only once the window does.
    m_window->LoadDisplay()->installEventFilter(&m_overlay);
}

void TstE2EJob::cleanupTestCase()
{
    // The window is destroyed before the device stops, so the link ends from the window's side.
    m_window.reset();
    StopDevice();
    m_chooser.reset();
    m_messages.reset();
}

// The qWaitFor result is ignored: the same condition is tested again after the main window is made
// active once more, so later focus and key steps act on it.
bool TstE2EJob::WaitBulkDone(int showsBefore, int timeoutMs)
{
    LoadDisplayDlg *overlay = m_window->LoadDisplay();
    (void)QTest::qWaitFor([&] { return m_overlay.shows > showsBefore && !overlay->isVisible() && g_USBLinked; },
                          timeoutMs);
    QApplication::setActiveWindow(m_window.get());
    return m_overlay.shows > showsBefore && !overlay->isVisible() && g_USBLinked;
}

void TstE2EJob::Select(int ch)
{
    m_window->Strip(ch)->ChannelButton()->click();
    QCOMPARE(g_CurChannel, ch);
}

void TstE2EJob::CheckDeviceEqualsImage(bool withName)
{
    // Without a running device there is nothing to compare, and the check passes.
    if (!m_device)
        return;
    const auto image = [] {
        // The image is copied while holding the shared-state lock, so the link thread cannot
        // change it halfway through.
        SharedStateLock lock;
        return heldBy(g_CurGroup, g_SysData, g_MCUPreset);
    };
    // The edits go out in the background: equal once they are through.
    SimDeviceState device;
    Held mine, theirs;
    QDeadlineTimer deadline(10000);
    do {
        QVERIFY(DeviceState(&device));
        mine = image();
        theirs = heldBy(device.current, device.sys, device.presets);
        // With withName false, the device's name is replaced by the image's, so only the name can
        // never cause a difference.
        if (!withName)
            theirs.name = mine.name;
        if (mine.outputs == theirs.outputs && mine.name == theirs.name && mine.sys == theirs.sys
            && mine.presetNames == theirs.presetNames)
            return;
        QTest::qWait(100);
    } while (!deadline.hasExpired());
    // After 10 s without a match, each part is compared in hex so the failure shows its bytes. The
    // outputs are compared one OutputData at a time, so the message points to the channel that
    // differs.
    QCOMPARE(theirs.sys.toHex(' '), mine.sys.toHex(' '));
    QCOMPARE(theirs.name.toHex(' '), mine.name.toHex(' '));
    QCOMPARE(theirs.presetNames.toHex(' '), mine.presetNames.toHex(' '));
    for (int ch = 0; ch < OUTPUT_COUNT; ++ch)
        QCOMPARE(theirs.outputs.mid(ch * int(sizeof(OutputData)), sizeof(OutputData)).toHex(' '),
                 mine.outputs.mid(ch * int(sizeof(OutputData)), sizeof(OutputData)).toHex(' '));
}

void TstE2EJob::CheckScreenShowsImage()
{
    GroupData cur;
    SysData sys;
    // The lambda copies both blocks and returns 0 only to satisfy Read.
    ImageEdit::Read([&](const GroupData &c, const SysData &s) {
        cur = c;
        sys = s;
        return 0;
    });
    Ui::NVQ370 *form = m_window->Form();
    const bool linked = g_USBLinked;
    QCOMPARE(form->QBtn_LinkUSB->isSelected(), linked);
    if (linked) {
        QString name = ImageEdit::CurrentName();
        // An empty name or the custom name shows as the translated "自定义" label.
        if (name.isEmpty() || name == g_CustomName)
            name = NVQ370::tr("自定义");
        QCOMPARE(form->QLabel_CurEffName->text(), NVQ370::tr("当前音效：") + name);
    } else {
        QVERIFY(form->QLabel_CurEffName->text().isEmpty());
    }

    // The top bar.
    auto *source = Find<ComBoxBtn>(m_window->InputSourcePanel(), "Qcom_InputSource");
    // sourceIndex turns the stored code into the expected combo index.
    QCOMPARE(source->currentIndex(), sourceIndex(sys.source));
    MainGain_Dlg *gain = m_window->MainGainPanel();
    QCOMPARE(Find<NumSpin>(gain, "QSP_Gain")->value(), ImageEdit::MasterVolume());
    QCOMPARE(Find<PixmapSlider>(gain, "QSlider_Gain")->value(), ImageEdit::MasterVolume());
    QCOMPARE(Find<myPushButton>(gain, "QButton_GainMute")->isSelected(), sys.sound_on != 0);

    // The strips.
    for (int ch = 0; ch < OUTPUT_COUNT; ++ch) {
        const OutputData &o = cur.output[ch];
        CH_OutRoute *strip = m_window->Strip(ch);
        QCOMPARE(strip->TypeButton()->CurrentType(), int(sys.speaker_type[ch]));
        // The mute button is selected when the mute byte is 0.
        QCOMPARE(strip->MuteButton()->isSelected(), o.mute == 0);
        QCOMPARE(strip->PhaseButton()->isSelected(), o.phase != 0);
        QCOMPARE(strip->GainSpin()->value(), int(o.gain));
        // The selected style marks the current output and every output linked to it.
        QCOMPARE(strip->HasSelectedStyle(), ch == g_CurChannel || ImageEdit::LinkedOutputs(g_CurChannel).contains(ch));
    }

    // The selected output: time alignment, bands, crossover.
    const int ch = g_CurChannel;
    const OutputData &o = cur.output[ch];
    DelayDlg *delay = m_window->DelayPanel();
    auto *delayBox = Find<NumSpin>(delay, "QSP_CH_Delay");
    // The delay box must show the current unit, the raw value and the text formatted from that raw
    // value.
    QCOMPARE(delayBox->valueType(), g_DelayUnit);
    QCOMPARE(delayBox->value(), int(o.delay));
    QCOMPARE(delayBox->text(), delayBox->textForRaw(o.delay));
    QCOMPARE(Find<NumSpin>(delay, "QSP_CH_Gain")->value(), int(o.gain));
    QCOMPARE(Find<myPushButton>(delay, "QBtn_Mute")->isSelected(), o.mute == 0);
    QCOMPARE(Find<myPushButton>(delay, "QBtn_Phase")->isSelected(), o.phase != 0);
    for (int j = 0; j < OUT_BAND_COUNT; ++j) {
        OutEQControls *band = m_window->BandControl(j);
        QCOMPARE(Find<NumSpin>(band, "QSpin_EQDB")->value(), int(o.bands[j].gain));
        QCOMPARE(Find<NumSpin>(band, "QSpin_Freq")->value(), int(o.bands[j].freq));
        QCOMPARE(Find<NumSpin>(band, "QSpin_EQBW")->value(), int(o.bands[j].bw));
    }
    HLP_Dlg *xover = m_window->CrossoverPanel();
    QCOMPARE(Find<NumSpin>(xover, "QSP_Hi_Freq")->value(), int(o.crossover.hpf_freq));
    QCOMPARE(Find<ComBoxBtn>(xover, "QComBox_HiOct")->currentIndex(), int(o.crossover.hpf_slope));
    QCOMPARE(Find<NumSpin>(xover, "QSP_Lo_Freq")->value(), int(o.crossover.lpf_freq));
    QCOMPARE(Find<ComBoxBtn>(xover, "QComBox_LoOct")->currentIndex(), int(o.crossover.lpf_slope));
}

void TstE2EJob::CheckMessages(const QStringList &expected)
{
    const QStringList shown = m_messages->Texts().mid(m_seenMessages);
    m_seenMessages = m_messages->shown.size();
    QCOMPARE(shown, expected);
}

void TstE2EJob::noDeviceAutoConnectIsSilent()
{
    // The auto-connect runs its delay after the start and finds nothing.
    QTRY_VERIFY_WITH_TIMEOUT(m_sinceStart.elapsed() > CurrentTimings().autoConnectMs + 500, 5000);
    QVERIFY(!g_USBLinked);
    QVERIFY(!m_window->Form()->QBtn_LinkUSB->isSelected());
    QCOMPARE(m_overlay.shows, 0);
    CheckDeviceEqualsImage();
    CheckScreenShowsImage();
    CheckMessages();
}

void TstE2EJob::pluggedInDeviceIsReadByArrival()
{
    QVERIFY(StartDevice({ QStringLiteral("--loader-leave"), QStringLiteral("50"), QStringLiteral("--loader-restart"),
                          QStringLiteral("150") }));
    // Passing 0 waits for the first overlay since start: the arrival of the device starts a bulk
    // read.
    QVERIFY(WaitBulkDone(0));
    QVERIFY(WaitLinkedAndRead(10000));
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // The image is the device's settings, not the program's defaults.
    const SimDeviceState distinct = DistinctDeviceState();
    // The comparison is in hex so a mismatch prints readable bytes.
    QCOMPARE(Records().toHex(), bytesOf(distinct.current.output, sizeof distinct.current.output).toHex());
    CheckDeviceEqualsImage();
    CheckScreenShowsImage();
    CheckMessages();
}

void TstE2EJob::speakerTypes()
{
    // Output 0 is front left tweeter already; its partner and a woofer pair.
    const QVector<QPair<int, int>> types { { 1, 7 }, { 2, 3 }, { 3, 9 } };
    for (const auto &t : types) {
        CH_Map_Button *button = m_window->Strip(t.first)->TypeButton();
        // The checks are cleared and the used types flagged before the lookup, and the action must
        // be enabled before CH_Map_Changed is called with it directly.
        button->ClearChecks();
        button->FlagUsedTypes();
        QAction *action = button->TypeAction(t.second);
        QVERIFY(action && action->isEnabled());
        button->CH_Map_Changed(action);
        QCOMPARE(ImageEdit::SpeakerType(t.first), t.second);
        QCOMPARE(button->text(), button->TypeName(t.second));
    }
    CheckDeviceEqualsImage();
    CheckScreenShowsImage();
    CheckMessages();
}

void TstE2EJob::gainsMutesPhasesDelays()
{
    // Mute and phase on the strips of outputs not selected.
    const OutputData o3 = ImageEdit::Output(3), o2 = ImageEdit::Output(2);
    m_window->Strip(3)->MuteButton()->click();
    m_window->Strip(2)->PhaseButton()->click();
    QCOMPARE(ImageEdit::Output(3).mute, uint8_t(!o3.mute));
    QCOMPARE(ImageEdit::Output(2).phase, uint8_t(!o2.phase));

    // Gain, mute and phase of output 4 in the time-alignment panel.
    Select(4);
    DelayDlg *panel = m_window->DelayPanel();
    auto *gain = Find<NumSpin>(panel, "QSP_CH_Gain");
    const int gainBefore = ImageEdit::Output(4).gain;
    // The key clicks reach the spin box only once it has focus, which QTRY waits for.
    gain->setFocus();
    QTRY_VERIFY(gain->hasFocus());
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(gain, Qt::Key_Down);
    // Only the direction is checked; the size of a step is not.
    QVERIFY(ImageEdit::Output(4).gain < gainBefore);
    const OutputData o4 = ImageEdit::Output(4);
    Find<myPushButton>(panel, "QBtn_Mute")->click();
    Find<myPushButton>(panel, "QBtn_Phase")->click();
    QCOMPARE(ImageEdit::Output(4).mute, uint8_t(!o4.mute));
    QCOMPARE(ImageEdit::Output(4).phase, uint8_t(!o4.phase));

    // A delay typed in each unit, on outputs 4, 5 and 6.
    struct Typed {
        int ch, unitIndex;
        QString text;
        double value;
    };
    // Output 4 gets "1.5" in unit 0, output 5 gets "50" in unit 1 and output 6 gets "10" in unit
    // 2. g_DelayUnit is DELAY_UNIT_MS plus the combo index.
    const Typed rows[] = { { 4, 0, QStringLiteral("1.5"), 1.5 }, { 5, 1, QStringLiteral("50"), 50 },
                           { 6, 2, QStringLiteral("10"), 10 } };
    auto *unit = Find<ComBoxBtn>(panel, "QCOMBOX_DelayUint");
    auto *box = Find<NumSpin>(panel, "QSP_CH_Delay");
    for (const Typed &t : rows) {
        Select(t.ch);
        unit->setCurrentIndex(t.unitIndex);
        QCOMPARE(g_DelayUnit, DELAY_UNIT_MS + t.unitIndex);
        TypeInto(box, t.text);
        const int raw = ImageEdit::Output(t.ch).delay;
        // Within one raw step of what was typed.
        QVERIFY2(qAbs(DelayRawToUnit(raw, g_DelayUnit) - t.value) <= DelayRawToUnit(1, g_DelayUnit),
                 qPrintable(QString::number(raw)));
        QCOMPARE(m_window->Strip(t.ch)->DelaySpin()->value(), raw);
        CheckScreenShowsImage();
    }
    CheckDeviceEqualsImage();
    CheckScreenShowsImage();
    CheckMessages();
}

void TstE2EJob::eqOnTheGraphAndInTheBands()
{
    Select(0);
    CCFStatic *graph = m_window->Form()->QOutputEQ_Map;
    const QRectF r = graph->EditModel()->MarkerRect(5);
    const int before = ImageEdit::Output(0).bands[5].gain;
    // The drag is 40 pixels upward from the centre of band 5's marker, and it must raise that
    // band's gain.
    Drag(graph, r.center().toPoint(), QPoint(0, -40));
    QVERIFY(ImageEdit::Output(0).bands[5].gain > before);

    TypeInto(Find<NumSpin>(m_window->BandControl(9), "QSpin_EQDB"), QStringLiteral("3"));
    // 3 dB is stored as 630 here, and -4 dB as 560 in leftRightLink: both fit 600 plus 10 per dB.
    QCOMPARE(int(ImageEdit::Output(0).bands[9].gain), 630);
    TypeInto(Find<NumSpin>(m_window->BandControl(12), "QSpin_Freq"), QStringLiteral("1200"));
    QCOMPARE(int(ImageEdit::Output(0).bands[12].freq), 1200);
    CheckDeviceEqualsImage();
    CheckScreenShowsImage();
    CheckMessages();
}

void TstE2EJob::crossovers()
{
    Select(2);
    HLP_Dlg *panel = m_window->CrossoverPanel();
    TypeInto(Find<NumSpin>(panel, "QSP_Hi_Freq"), QStringLiteral("80"));
    QCOMPARE(int(ImageEdit::Output(2).crossover.hpf_freq), 80);
    auto *slope = Find<ComBoxBtn>(panel, "QComBox_HiOct");
    // Switches between indexes 3 and 2 so the slope always changes; the image then stores the new
    // combo index.
    slope->setCurrentIndex(slope->currentIndex() == 3 ? 2 : 3);
    QCOMPARE(int(ImageEdit::Output(2).crossover.hpf_slope), slope->currentIndex());
    auto *family = Find<ComBoxBtn>(panel, "QComBox_HiType");
    QVERIFY(family->isEnabled());
    const int typeBefore = ImageEdit::Output(2).crossover.hpf_type;
    // Moves to the next family and wraps at count(), so the stored type must change.
    family->setCurrentIndex((family->currentIndex() + 1) % family->count());
    QVERIFY(ImageEdit::Output(2).crossover.hpf_type != typeBefore);
    TypeInto(Find<NumSpin>(panel, "QSP_Lo_Freq"), QStringLiteral("500"));
    QCOMPARE(int(ImageEdit::Output(2).crossover.lpf_freq), 500);
    CheckDeviceEqualsImage();
    CheckScreenShowsImage();
    CheckMessages();
}

void TstE2EJob::leftRightLink()
{
    // Only the link dialog is answered, choosing left to right and then next; any other dialog is
    // rejected. The hook is cleared right after the click so later dialogs are not answered.
    m_messages->onDialog = [](QDialog &d) {
        auto *dlg = qobject_cast<Msg_LinkCH_Dlg *>(&d);
        if (!dlg)
            return int(QDialog::Rejected);
        dlg->on_QRB_LeftToRight_clicked();
        dlg->on_QB_next_clicked();
        return dlg->result();
    };
    Select(0);
    m_window->Form()->QBtn_RL_Link->click();
    m_messages->onDialog = nullptr;
    QVERIFY(m_window->Form()->QBtn_RL_Link->isSelected());
    // Linking pairs output 0 with 1 and output 2 with 3.
    QVERIFY(ImageEdit::LinkedOutputs(0).contains(1));
    QVERIFY(ImageEdit::LinkedOutputs(2).contains(3));
    // Left to right: the right outputs carry their left partners' sound.
    QCOMPARE(int(ImageEdit::Output(1).bands[5].gain), int(ImageEdit::Output(0).bands[5].gain));
    QCOMPARE(int(ImageEdit::Output(3).crossover.hpf_freq), int(ImageEdit::Output(2).crossover.hpf_freq));
    CheckDeviceEqualsImage();
    CheckScreenShowsImage();

    // An edit on the left reaches the right, on screen and on the device.
    auto *gain = Find<NumSpin>(m_window->DelayPanel(), "QSP_CH_Gain");
    const int before = ImageEdit::Output(0).gain;
    gain->setFocus();
    QTRY_VERIFY(gain->hasFocus());
    // One step down on output 0's gain must show up unchanged on output 1.
    QTest::keyClick(gain, Qt::Key_Down);
    QVERIFY(ImageEdit::Output(0).gain < before);
    QCOMPARE(ImageEdit::Output(1).gain, ImageEdit::Output(0).gain);
    TypeInto(Find<NumSpin>(m_window->BandControl(3), "QSpin_EQDB"), QStringLiteral("-4"));
    QCOMPARE(int(ImageEdit::Output(0).bands[3].gain), 560);
    QCOMPARE(int(ImageEdit::Output(1).bands[3].gain), 560);
    CheckDeviceEqualsImage();
    CheckScreenShowsImage();
    CheckMessages();
}

void TstE2EJob::mixerSourceAndVolume()
{
    const int input = RaiseAMixLevel();
    // A negative index means no mix level could be raised.
    QVERIFY(input >= 0);
    const NumSpin *level = m_window->Mixer()->Row(input)->LevelSpin();
    // MixSlot maps the mixer row to the slot under which the image stores its level.
    QCOMPARE(ImageEdit::MixLevel(g_CurChannel, MixControl::MixSlot(input)), level->value());
    m_window->Form()->QBtn_Mixer->click();
    QVERIFY(!m_window->Mixer()->isVisible());

    auto *source = Find<ComBoxBtn>(m_window->InputSourcePanel(), "Qcom_InputSource");
    // The source is picked by its text; the image must hold code 2, which sourceIndex maps to
    // combo index 2.
    source->setCurrentIndex(source->findText(QStringLiteral("蓝牙")));
    QCOMPARE(int(ImageEdit::Source()), 2);
    auto *volume = Find<PixmapSlider>(m_window->MainGainPanel(), "QSlider_Gain");
    const int volumeBefore = ImageEdit::MasterVolume();
    volume->stepDown();
    volume->stepDown();
    // Two slider steps lower the master volume by exactly 2.
    QCOMPARE(ImageEdit::MasterVolume(), volumeBefore - 2);
    CheckDeviceEqualsImage();
    CheckScreenShowsImage();
    CheckMessages();
}

void TstE2EJob::presetFiles()
{
    // Snapshot of the sound; each file loaded later must bring back exactly these records.
    const QByteArray records = Records();
    // The chooser returns a path without an extension, and the saved file gets ".tqds" (entry 1)
    // or ".tqda" (entry 3). Only the complete save goes through a bulk transfer.
    m_chosen = m_files.filePath(QStringLiteral("单个 1"));
    FileMenuAction(1)->trigger();
    const QString single = m_chosen + QStringLiteral(".tqds");
    QVERIFY(QFile::exists(single));
    int shows = m_overlay.shows;
    m_chosen = m_files.filePath(QStringLiteral("整机 1"));
    FileMenuAction(3)->trigger();
    QVERIFY(WaitBulkDone(shows));
    const QString complete = m_chosen + QStringLiteral(".tqda");
    QTRY_VERIFY(QFile::exists(complete));
    CheckMessages({ QStringLiteral("保存场景成功！"), QStringLiteral("保存整机场景成功！") });

    // A changed sound, then each file back (its menu entry).
    for (const auto &[file, entry] : { std::pair { single, 0 }, std::pair { complete, 2 } }) {
        m_window->Strip(5)->MuteButton()->click();
        QVERIFY(Records() != records);
        CheckDeviceEqualsImage();
        m_chosen = file;
        shows = m_overlay.shows;
        FileMenuAction(entry)->trigger();
        QVERIFY(WaitBulkDone(shows));
        QCOMPARE(Records().toHex(), records.toHex());
        CheckDeviceEqualsImage();
        CheckScreenShowsImage();
    }
    CheckMessages();
}

void TstE2EJob::machinePreset()
{
    MCUPresetDlg *panel = m_window->MachinePresetPanel();
    // The save dialog is filled with the name "街道 2" and confirmed with next.
    m_messages->onDialog = [](QDialog &d) {
        auto *dlg = qobject_cast<SaveDlg *>(&d);
        if (!dlg)
            return int(QDialog::Rejected);
        dlg->findChild<QLineEdit *>(QStringLiteral("QEdit_Name"))->setText(QStringLiteral("街道 2"));
        dlg->findChild<QPushButton *>(QStringLiteral("QB_next"))->click();
        return dlg->result();
    };
    const QByteArray stored = Records();
    // Opens the load/save dialog that LoadSaveDlg() returns from then on.
    panel->on_QB_Write_MCUPreset_clicked();
    QVERIFY(panel->LoadSaveDlg());
    int shows = m_overlay.shows;
    panel->LoadSaveDlg()->SaveMCUPreset(2);
    QVERIFY(WaitBulkDone(shows));
    m_messages->onDialog = nullptr;
    QCOMPARE(PresetEdit::SlotName(2), QStringLiteral("街道 2"));
    SimDeviceState device;
    QVERIFY(DeviceState(&device));
    // The store into slot 2 lands in device.presets[1] and holds the records taken before it.
    QCOMPARE(bytesOf(device.presets[1].output, sizeof device.presets[1].output).toHex(), stored.toHex());
    // The store names the current settings after the slot on screen only:
    // its frames are the slot's name and records, so the device keeps the
    // old current name until the next rename reaches it.
    QVERIFY(bytesOf(device.current.group_name, NAME_DEVICE_KEEPS) != ImageEdit::Read([](const GroupData &c, const SysData &) {
        return bytesOf(c.group_name, NAME_DEVICE_KEEPS);
    }));
    // The names differ on purpose here, so the current name is left out of the comparison.
    CheckDeviceEqualsImage(false);
    CheckScreenShowsImage();

    // Recalled over a changed sound; the recall writes the current name.
    m_window->Strip(6)->MuteButton()->click();
    CheckDeviceEqualsImage(false);
    panel->on_QB_Read_MCUPreset_clicked();
    shows = m_overlay.shows;
    panel->LoadSaveDlg()->LoadMCUPreset(1);
    QVERIFY(WaitBulkDone(shows));
    QCOMPARE(Records().toHex(), stored.toHex());
    CheckDeviceEqualsImage();
    CheckScreenShowsImage();

    panel->LoadSaveDlg()->DeleteMCUPreset(2);
    // Deleting slot 2 empties its name, and the confirmation is the one message this step expects.
    QVERIFY(PresetEdit::SlotName(2).isEmpty());
    panel->CloseLoadSaveDlg();
    CheckDeviceEqualsImage();
    CheckScreenShowsImage();
    CheckMessages({ QStringLiteral("是否删除第2组预置场景？") });
}

void TstE2EJob::languageTwice()
{
    // The first option entry switches language: g_Language goes 2→1, then back to 2 on the second
    // trigger.
    QAction *language = m_window->Form()->QB_Option_Menu->Menu()->actions().value(0);
    language->trigger();
    QCOMPARE(g_Language, 1);
    QVERIFY(m_window->Form()->QLabel_CurEffName->text().startsWith(NVQ370::tr("当前音效：")));
    // Proves the label text really changed under the other language.
    QVERIFY(NVQ370::tr("当前音效：") != QStringLiteral("当前音效："));
    CheckScreenShowsImage();
    language->trigger();
    QCOMPARE(g_Language, 2);
    CheckDeviceEqualsImage();
    CheckScreenShowsImage();
    CheckMessages();
}

void TstE2EJob::firmwareUpdate()
{
    FwFiles::Short file;
    file.mcu = FwFiles::Pattern(1500, 31);
    file.panel = FwFiles::Pattern(1000, 32);
    const QString path = m_files.filePath(QStringLiteral("固件.bin"));
    {
        // The file is written in its own scope, so it is closed before the dialog reads it.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file.Build());
    }
    m_chosen = path;
    OptionsMenuBtn *options = m_window->Form()->QB_Option_Menu;
    // The menu entry runs the dialog modally: press its buttons from inside.
    bool pressed = false;
    // The menu entry blocks in the modal dialog, so a timer polls every 20 ms from inside it.
    // `pressed` makes Browse and Upgrade get clicked only once.
    QTimer presser;
    connect(&presser, &QTimer::timeout, this, [&] {
        auto *dlg = qobject_cast<UpgradeDlg *>(options->UpgradeDialog());
        if (pressed || !dlg || !dlg->isVisible())
            return;
        pressed = true;
        dlg->Form()->m_bBrowse->click();
        dlg->Form()->QButton_Upgrade->click();
    });
    presser.start(20);
    options->Menu()->actions().value(1)->trigger();
    presser.stop();
    QVERIFY(pressed);
    // The update runs in the background and can take up to 90 s before its message appears.
    QTRY_VERIFY_WITH_TIMEOUT(m_messages->Texts().mid(m_seenMessages).contains(kUpdateDone), 90000);
    CheckMessages({ kUpdateDone });

    // Linked again and read.
    QTRY_VERIFY_WITH_TIMEOUT(g_USBLinked && !g_UpgradeMode && !m_window->LoadDisplay()->isVisible()
                                 && !m_window->Form()->QLabel_CurEffName->text().isEmpty(),
                             15000);
    QApplication::setActiveWindow(m_window.get());
    SimDeviceState device;
    QVERIFY(DeviceState(&device));
    // The device must have left its loader without errors and hold both new images with valid
    // checksums.
    QVERIFY2(device.loaderErrors.isEmpty(), qPrintable(device.loaderErrors.join(", ")));
    QVERIFY(!device.inLoader && device.onBus);
    QVERIFY(device.panelImage == file.panel);
    QVERIFY(device.mcuImage == file.mcu);
    QVERIFY(device.panelChecksumOk && device.mcuChecksumOk);
    CheckDeviceEqualsImage();
    CheckScreenShowsImage();
    CheckMessages();
}

void TstE2EJob::unplugMidEdit()
{
    Select(0);
    CCFStatic *graph = m_window->Form()->QOutputEQ_Map;
    const QPoint start = graph->EditModel()->MarkerRect(8).center().toPoint();
    const int before = ImageEdit::Output(0).bands[8].gain;
    // Drag by hand: a move, a press, then twenty one-pixel moves upward, so the gain has risen
    // before the device goes away.
    SendMouse(graph, QEvent::MouseMove, start, Qt::NoButton, Qt::NoButton);
    SendMouse(graph, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= 20; ++i)
        SendMouse(graph, QEvent::MouseMove, start - QPoint(0, i), Qt::NoButton, Qt::LeftButton);
    QVERIFY(ImageEdit::Output(0).bands[8].gain > before);
    // The device leaves while the drag goes on.
    QVERIFY(SetDeviceOnBus(false));
    // Twenty more moves, 5 ms apart, while the link fails under them.
    for (int i = 21; i <= 40; ++i) {
        SendMouse(graph, QEvent::MouseMove, start - QPoint(0, i), Qt::NoButton, Qt::LeftButton);
        QTest::qWait(5);
    }
    SendMouse(graph, QEvent::MouseButtonRelease, start - QPoint(0, 40), Qt::LeftButton, Qt::NoButton);
    // Within 8 s the link must be down, its thread stopped and exactly one disconnect message
    // shown.
    QTRY_VERIFY_WITH_TIMEOUT(!g_USBLinked && !m_window->Link()->ThreadRunning(), 8000);
    QTRY_COMPARE_WITH_TIMEOUT(m_messages->Texts().mid(m_seenMessages), QStringList { kDisconnected }, 8000);
    CheckMessages({ kDisconnected });
    CheckScreenShowsImage();

    // Back: the arrival reads the device, whose values the screen shows; the
    // part of the drag made while it was away is gone.
    const int shows = m_overlay.shows;
    QVERIFY(SetDeviceOnBus(true));
    QVERIFY(WaitBulkDone(shows));
    QVERIFY(WaitLinkedAndRead(10000));
    SimDeviceState device;
    QVERIFY(DeviceState(&device));
    // After the read, the image holds the device's value for band 8.
    QCOMPARE(int(ImageEdit::Output(0).bands[8].gain), int(device.current.output[0].bands[8].gain));
    CheckDeviceEqualsImage();
    CheckScreenShowsImage();
    CheckMessages();
}

void TstE2EJob::closeWindow()
{
    QPointer<DataCommunication> thread = m_window->Link()->Thread();
    QVERIFY(thread && thread->isRunning());
    m_window->close();
    m_window.reset();
    // The QPointer must be null right after the window is destroyed, so the window's teardown has
    // deleted the thread without waiting.
    QVERIFY(!thread);
    QTRY_VERIFY(ThreadCount() <= m_threadsBefore);
    CheckMessages();

    // The device process must end with a normal exit and code 0 when terminated, and must then be
    // off the bus.
    m_device->terminate();
    QVERIFY(m_device->waitForFinished(5000));
    QCOMPARE(m_device->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_device->exitCode(), 0);
    m_device.reset();
    QVERIFY(!DeviceOnBus());
}

QTEST_MAIN(TstE2EJob)
#include "tst_e2e_job.moc"
