// The machine-preset panel, its slot dialog and the name dialog: what each
// slot action writes into the image, the requests it raises and the frames
// the link makes of them; the name dialog's length rules.

#include "presetmenutest.h"
#include "wholeimage.h"

#include "mcupreset_load_save_dlg.h"
#include "mcupresetdlg.h"
#include "mypushbutton.h"
#include "savedlg.h"

#include "conversions.h"

#include <QInputMethodEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCodec>

namespace {

// Slot names are compared as GBK bytes; this gives the expected bytes for a QString.
QByteArray gbk(const QString &text)
{
    return QStringToGBK(text);
}

// Clears all NAME_SIZE bytes, then copies at most NAME_SIZE bytes, so a shorter name is
// zero-padded and a longer one is cut. An empty array leaves the slot with no name.
void setSlotName(int slot, const QByteArray &name)
{
    SharedStateLock lock;
    std::memset(g_MCUPreset[slot - 1].group_name, 0, NAME_SIZE);
    std::memcpy(g_MCUPreset[slot - 1].group_name, name.constData(), size_t(qMin(name.size(), NAME_SIZE)));
}

// Reads a slot's name bytes under the lock; the tests compare the result with 16-byte padded
// values.
QByteArray slotName(int slot)
{
    SharedStateLock lock;
    return NameBytes(g_MCUPreset[slot - 1].group_name);
}

// Sets the current preset in both the working system data and g_SysSent, so the two agree before
// the action under test.
void setCurPreset(int n)
{
    SharedStateLock lock;
    g_SysData.cur_preset = uint8_t(n);
    g_SysSent.cur_preset = uint8_t(n);
}

// One selected flag per slot button, in button order, for comparison with only().
QList<bool> selection(const MCUPreset_Load_Save_Dlg &dlg)
{
    QList<bool> s;
    for (const myPushButton *b : dlg.PresetBtns())
        s << b->isSelected();
    return s;
}

// Builds the expected selection with just one index set. For example, only(2) gives
// false,false,true,false,false,false. An index of -1, or any index outside the range, gives all
// false.
QList<bool> only(int index)
{
    QList<bool> s;
    for (int i = 0; i < MCU_PRESET_COUNT; ++i)
        s << (i == index);
    return s;
}

QStringList slotTexts(const MCUPreset_Load_Save_Dlg &dlg)
{
    QStringList t;
    for (int i = 0; i < MCU_PRESET_COUNT; ++i)
        t << dlg.SlotText(i);
    return t;
}

// Typed as a user would: ASCII as keys, Chinese through the input method.
void typeText(QLineEdit *line, const QString &text)
{
    for (const QChar c : text) {
        // A character below 0x80 is one Latin-1 key. Any other character is committed through its
        // own input-method event, because keyClick cannot type it.
        if (c.unicode() < 0x80) {
            QTest::keyClick(line, c.toLatin1());
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QApplication::sendEvent(line, &commit);
        }
    }
}

// Waits until the widget is the active window so key and focus events reach it. A failing QVERIFY
// here returns only from this helper.
void showActive(QWidget &w)
{
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

// Builds the line MsgLog records for a message box: text, kind, buttons and display time in ms.
// The defaults are an OK box shown for 2200 ms; the delete question passes 0.
QString msg(const char *text, int kind, int buttons = MsgBtn_OK, int ms = 2200)
{
    return MsgLog::format(QString::fromUtf8(text), kind, buttons, ms);
}

// A name dialog answered with typed text (null: the stored name as shown).
std::function<int(QDialog &)> nameAnswer(const QString &typed, bool accept)
{
    // Captures by value so the handler outlives the caller's strings. Any dialog that is not a
    // SaveDlg is rejected. Otherwise the typed text replaces the edit's text, the confirm or skip
    // button is clicked, and the dialog's result after that click is returned.
    return [=](QDialog &d) {
        auto *dlg = qobject_cast<SaveDlg *>(&d);
        if (!dlg)
            return int(QDialog::Rejected);
        if (!typed.isNull())
            dlg->findChild<QLineEdit *>(QStringLiteral("QEdit_Name"))->setText(typed);
        dlg->findChild<QPushButton *>(accept ? QStringLiteral("QB_next") : QStringLiteral("QB_skip"))->click();
        return dlg->result();
    };
}

} // namespace

// init() runs before each test function and each data row, so every row starts from a fresh linked
// image and an emptied entered-name buffer.
class TstMCUPreset : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void slotButtons_data();
    void slotButtons();
    void slotClick_data();
    void slotClick();
    void firstAndLastSlot_data();
    void firstAndLastSlot();
    void deleteSlot_data();
    void deleteSlot();
    void nameRules_data();
    void nameRules();
    void nameDialogDrags_data();
    void nameDialogDrags();
    void panel();
};

void TstMCUPreset::initTestCase()
{
    // Sets the locale codec to UTF-8, so byte strings decoded through the locale are read as
    // UTF-8.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
}

void TstMCUPreset::init()
{
    // Resets the shared image and zeroes g_EnteredPresetName, so no row sees names or flags left
    // by an earlier row.
    FreshImage(true);
    std::memset(g_EnteredPresetName, 0, sizeof g_EnteredPresetName);
}

void TstMCUPreset::slotButtons_data()
{
    QTest::addColumn<bool>("linked");
    QTest::addColumn<int>("current");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<bool>>("selected");

    // When unlinked, every slot shows its numbered form. When linked, named slots show their names
    // as plain text and the empty slots 2 and 5 show the numbered form.
    const QStringList numbered{ "预置1", "预置2", "预置3", "预置4", "预置5", "预置6" };
    const QStringList named{ "Rock", "预置2", "中文名", "<b>x</b>", "预置5", "Jazz 6" };
    // current 3 means button index 2, which is selected only when linked. current 2 names an empty
    // slot. 0 and 200 fall outside 1 to 6, so nothing is selected.
    QTest::newRow("unlinked: numbers whatever the names") << false << 3 << numbered << only(-1);
    QTest::newRow("linked: names, current selected") << true << 3 << named << only(2);
    QTest::newRow("current slot empty: none selected") << true << 2 << named << only(-1);
    QTest::newRow("no current preset") << true << 0 << named << only(-1);
    QTest::newRow("device value out of range") << true << 200 << named << only(-1);
}

void TstMCUPreset::slotButtons()
{
    QFETCH(bool, linked);
    QFETCH(int, current);
    QFETCH(QStringList, texts);
    QFETCH(QList<bool>, selected);
    g_USBLinked = linked;
    // Slots 2 and 5 get empty names; the others are stored as GBK.
    const QStringList names{ "Rock", "", "中文名", "<b>x</b>", "", "Jazz 6" };
    for (int slot = 1; slot <= MCU_PRESET_COUNT; ++slot)
        setSlotName(slot, gbk(names.at(slot - 1)));
    setCurPreset(current);

    MCUPreset_Load_Save_Dlg dlg;
    // The buttons are named QB_UserID1 to QB_UserID6 in order, which the indexing by slot - 1
    // throughout these tests depends on.
    QCOMPARE(dlg.PresetBtns().size(), MCU_PRESET_COUNT);
    for (int i = 0; i < MCU_PRESET_COUNT; ++i)
        QCOMPARE(dlg.PresetBtns().at(i)->objectName(), QStringLiteral("QB_UserID%1").arg(i + 1));
    QCOMPARE(slotTexts(dlg), texts);
    QCOMPARE(selection(dlg), selected);
    // In this dialog the title label and the close button are hidden, and the size is 388x204.
    QVERIFY(!dlg.findChild<QWidget *>(QStringLiteral("QWidget_Title_Label"))->isVisibleTo(&dlg));
    QVERIFY(!dlg.findChild<QWidget *>(QStringLiteral("QB_CloseDlg"))->isVisibleTo(&dlg));
    QCOMPARE(dlg.size(), QSize(388, 204));
}

void TstMCUPreset::slotClick_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("linked");
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("typed");      // the name dialog's answer; null: cancelled
    QTest::addColumn<bool>("dropLink");      // the link drops while the name dialog is open
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QByteArray>("curName");   // 16 bytes; empty: unchanged
    QTest::addColumn<int>("curPreset");
    QTest::addColumn<QStringList>("scans");   // what the link sends next; the unsent edit comes last

    const QString none;
    const QString unlinkedMsg = msg("未连接设备！", MsgKind_Warn);
    const int load = MCUPreset_Load_Save_Dlg::ModeLoad;
    const int save = MCUPreset_Load_Save_Dlg::ModeSave;
    // A recall copies the slot's name, here Jazz padded to 16 bytes, into the current settings and
    // leaves cur_preset at 1. scans lists the steps the link takes next.
    QTest::newRow("recall a named slot") << load << true << 3 << none << false << QStringList{}
        << "bulk loadPreset index=3" << Padded("Jazz", 16) << 1 << QStringList{ "setUpMCUPreset()", "sendOutputData(6,31)" };
    // Recalling an empty slot leaves an all-zero current name and adds paramChanged, which brings
    // two extra system-data sends into the scan.
    QTest::newRow("recall an empty slot renames to Custom later") << load << true << 5 << none << false << QStringList{}
        << "bulk loadPreset index=5 paramChanged" << QByteArray(16, '\0') << 1
        << QStringList{ "setUpMCUPreset()", "sendOutputData(6,31)", "sendSYSData(0)", "sendSYSData(7)" };
    QTest::newRow("recall unlinked") << load << false << 3 << none << false << QStringList{ unlinkedMsg }
        << QString() << QByteArray() << 1 << QStringList{};
    // A store names both the slot and the current settings, and sets cur_preset to the slot. Its
    // link steps send the slot down before the system data.
    QTest::newRow("store") << save << true << 2 << "My 场景" << false << QStringList{}
        << "bulk savePreset index=2" << Padded(gbk("My 场景"), 16) << 2
        << QStringList{ "setDownMCUPreset()", "sendSYSData(7)", "sendOutputData(6,31)" };
    QTest::newRow("store cancelled") << save << true << 2 << QString() << false << QStringList{}
        << QString() << QByteArray() << 1 << QStringList{};
    QTest::newRow("store unlinked") << save << false << 2 << "x" << false << QStringList{ unlinkedMsg }
        << QString() << QByteArray() << 1 << QStringList{};
    // Nothing was sent: keeping the name would show a store that never was.
    QTest::newRow("link dropped in the name dialog") << save << true << 4 << "Late" << true
        << QStringList{ unlinkedMsg } << QString() << QByteArray() << 1 << QStringList{};
}

void TstMCUPreset::slotClick()
{
    QFETCH(int, mode);
    QFETCH(bool, linked);
    QFETCH(int, slot);
    QFETCH(QString, typed);
    QFETCH(bool, dropLink);
    QFETCH(QStringList, messages);
    QFETCH(QString, flags);
    QFETCH(QByteArray, curName);
    QFETCH(int, curPreset);
    QFETCH(QStringList, scans);

    FreshImage(linked);
    SeedImage(11);
    setSlotName(3, "Jazz");
    setSlotName(5, QByteArray());
    setCurPreset(1);
    // An edit the link has not sent yet: a store takes what the device holds.
    {
        SharedStateLock lock;
        // XOR with 0x55 always makes the working gain of output 6 differ from the device copy,
        // whatever the device value is.
        g_CurGroup.output[6].gain = uint16_t(g_DevGroup.output[6].gain ^ 0x55);
    }
    // Snapshot of the whole shared image, used to prove that rows which must change nothing
    // changed nothing.
    const WholeImage before = WholeImage::Take();

    MsgLog log;
    // Runs while the name dialog is up. It can drop the link at that moment, then answers with
    // typed, accepting only when typed is not null.
    log.onDialog = [&](QDialog &d) {
        if (dropLink)
            g_USBLinked = 0;
        return nameAnswer(typed, !typed.isNull())(d);
    };
    MCUPreset_Load_Save_Dlg dlg;
    dlg.SetDlgMode(mode);
    const QStringList textsBefore = slotTexts(dlg);
    // The click is the whole action; any name dialog or message box is handled by the log's hooks
    // within this call.
    QTest::mouseClick(dlg.PresetBtns().at(slot - 1), Qt::LeftButton);

    QCOMPARE(log.messages, messages);
    QCOMPARE(FlagsText(), flags);
    const WholeImage now = WholeImage::Take();
    // An empty curName marks rows where nothing may change, so the image and the button texts are
    // compared with their earlier state.
    if (curName.isEmpty()) {
        QVERIFY(now == before);
        QCOMPARE(slotTexts(dlg), textsBefore);
        return;
    }
    QCOMPARE(NameBytes(now.cur.group_name), curName);
    QCOMPARE(int(now.sys.cur_preset), curPreset);
    // The current settings' records are the link's to change.
    QVERIFY(std::memcmp(now.cur.output, before.cur.output, sizeof now.cur.output) == 0);
    const bool stored = mode == MCUPreset_Load_Save_Dlg::ModeSave;
    if (stored) {
        QCOMPARE(slotName(slot), curName);
        QCOMPARE(dlg.SlotText(slot - 1), typed);
        // The stored slot's records must equal the device copy taken before the click, not the
        // working copy with its unsent gain edit.
        QVERIFY(std::memcmp(now.mcu[slot - 1].output, before.dev.output, sizeof now.dev.output) == 0);
    }
    // After recalling an empty slot, the name starts with a zero byte and no slot is selected;
    // otherwise only the clicked slot is selected.
    QCOMPARE(selection(dlg), only(curName.startsWith('\0') ? -1 : slot - 1));

    if (scans.isEmpty())
        return;
    // Runs the link in process until it is idle and compares the list of steps it took.
    LinkInProcess link;
    QCOMPARE(link.ScanUntilIdle(), scans);
    const QList<QByteArray> frames = LinkInProcess::TakeFrames();
    // Frames are described as W or R followed by fields; s carries the slot and i the output
    // channel where the test fills them in. Both modes start with the same frame.
    QStringList expected{ "W s0 g9 i5 d0 n8" };
    if (stored) {
        // A store writes the 16-byte name to the slot, then one 296-byte record per output
        // channel, then frames with s0.
        expected << QStringLiteral("W s%1 g9 i0 d0 n16").arg(slot);
        for (int ch = 0; ch < OUTPUT_COUNT; ++ch)
            expected << QStringLiteral("W s%1 g4 i%2 d0 n296").arg(slot).arg(ch);
        expected << "W s0 g9 i5 d0 n8" << "W s0 g9 i7 d0 n8" << "W s0 g4 i6 d31 n8";
        // Frame 1 carries the name. Frame 1+1+6 is channel 6's record, which must equal the
        // device's channel 6 from before the edit.
        QCOMPARE(FramePayload(frames.at(1)), curName);
        QCOMPARE(FramePayload(frames.at(1 + 1 + 6)), NameBytes(Bytes(&before.dev.output[6]), sizeof(OutputData)));
    } else {
        // A recall reads each of the slot's channels in 8-byte frames, then writes the 16-byte
        // name and other frames with s0.
        for (int ch = 0; ch < OUTPUT_COUNT; ++ch)
            expected << QStringLiteral("R s%1 g4 i%2 d0 n8").arg(slot).arg(ch);
        expected << "W s0 g9 i0 d0 n16" << "W s0 g9 i5 d0 n8" << "W s0 g4 i6 d31 n8";
        // The frame after the OUTPUT_COUNT reads carries the recalled name.
        QCOMPARE(FramePayload(frames.at(1 + OUTPUT_COUNT)), curName);
    }
    // Only the leading frames are compared; any later frames are not part of the expectation.
    QCOMPARE(LinkInProcess::Describe(frames).mid(0, expected.size()), expected);
}

void TstMCUPreset::firstAndLastSlot_data()
{
    QTest::addColumn<bool>("store");   // the panel's Store, else its Call
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QByteArray>("curName");

    // The test names the slots Slot 1 to Slot 6 and makes slot 3 current. A call takes the slot's
    // name; a store takes the typed Edge.
    QTest::newRow("call slot 1") << false << 1 << "bulk loadPreset index=1" << Padded("Slot 1", 16);
    QTest::newRow("call slot 6") << false << 6 << "bulk loadPreset index=6" << Padded("Slot 6", 16);
    QTest::newRow("store into slot 1") << true << 1 << "bulk savePreset index=1" << Padded("Edge", 16);
    QTest::newRow("store into slot 6") << true << 6 << "bulk savePreset index=6" << Padded("Edge", 16);
}

// The ends of the row of slots, from the panel's buttons as a user opens the
// dialog: each click reaches its own slot.
void TstMCUPreset::firstAndLastSlot()
{
    QFETCH(bool, store);
    QFETCH(int, slot);
    QFETCH(QString, flags);
    QFETCH(QByteArray, curName);
    for (int n = 1; n <= MCU_PRESET_COUNT; ++n)
        setSlotName(n, QByteArray("Slot ") + QByteArray::number(n));
    setCurPreset(3);
    MsgLog log;
    log.onDialog = nameAnswer(QStringLiteral("Edge"), true);

    // Opens the slot dialog the way a user does, through the panel's Store or Call button, then
    // clicks the first or last slot.
    MCUPresetDlg panel;
    QTest::mouseClick(panel.findChild<QPushButton *>(store ? QStringLiteral("QB_Write_MCUPreset")
                                                           : QStringLiteral("QB_Read_MCUPreset")),
                      Qt::LeftButton);
    MCUPreset_Load_Save_Dlg *dlg = panel.LoadSaveDlg();
    QVERIFY(dlg);
    QTest::mouseClick(dlg->PresetBtns().at(slot - 1), Qt::LeftButton);

    QCOMPARE(FlagsText(), flags);
    // CurName14 is compared with only the first 14 bytes of the 16-byte expectation.
    QCOMPARE(CurName14(), curName.left(14));
    QCOMPARE(selection(*dlg), only(slot - 1));
    QCOMPARE(slotName(slot), store ? curName : Padded(QByteArray("Slot ") + QByteArray::number(slot), 16));
    // A call leaves cur_preset at 3; a store moves it to the stored slot.
    QCOMPARE(int(g_SysData.cur_preset), store ? slot : 3);
    QCOMPARE(log.messages, QStringList{});
}

void TstMCUPreset::deleteSlot_data()
{
    QTest::addColumn<bool>("linked");
    QTest::addColumn<int>("focused");        // slot holding the focus; 0 none
    QTest::addColumn<bool>("onButton");      // right press on that button, else on the dialog
    QTest::addColumn<int>("button");         // mouse button
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<int>("current");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("flags");

    // The delete question is an OK/Cancel warning with display time 0.
    const QString ask3 = msg("是否删除第3组预置场景？", MsgKind_Warn, MsgBtn_OKCancel, 0);
    // The rows vary the press target, the mouse button, the focus and the answer. Deleting the
    // current slot also flags paramChanged. When unlinked, the question comes first and then the
    // device warning.
    QTest::newRow("right press on a slot") << true << 3 << true << int(Qt::RightButton) << true << 1
        << QStringList{ ask3 } << "delete=3";
    QTest::newRow("the current slot") << true << 3 << true << int(Qt::RightButton) << true << 3
        << QStringList{ ask3 } << "delete=3 paramChanged";
    QTest::newRow("right press elsewhere: the focused slot") << true << 3 << false << int(Qt::RightButton) << true << 1
        << QStringList{ ask3 } << "delete=3";
    QTest::newRow("no slot focused") << true << 0 << false << int(Qt::RightButton) << true << 1
        << QStringList{} << QString();
    QTest::newRow("left press elsewhere") << true << 3 << false << int(Qt::LeftButton) << true << 1
        << QStringList{} << QString();
    QTest::newRow("question cancelled") << true << 3 << true << int(Qt::RightButton) << false << 3
        << QStringList{ ask3 } << QString();
    QTest::newRow("unlinked") << false << 3 << true << int(Qt::RightButton) << true << 3
        << QStringList{ ask3, msg("未找到设备！", MsgKind_Warn) } << QString();
}

void TstMCUPreset::deleteSlot()
{
    QFETCH(bool, linked);
    QFETCH(int, focused);
    QFETCH(bool, onButton);
    QFETCH(int, button);
    QFETCH(bool, confirm);
    QFETCH(int, current);
    QFETCH(QStringList, messages);
    QFETCH(QString, flags);

    FreshImage(true);
    for (int slot = 1; slot <= MCU_PRESET_COUNT; ++slot)
        setSlotName(slot, QByteArray("Slot ") + QByteArray::number(slot));
    setCurPreset(current);
    MCUPreset_Load_Save_Dlg dlg;
    dlg.SetDlgMode(MCUPreset_Load_Save_Dlg::ModeLoad);
    showActive(dlg);
    // The link flag is set only after the dialog has been built and shown.
    g_USBLinked = linked;
    const WholeImage before = WholeImage::Take();
    const QStringList textsBefore = slotTexts(dlg);

    MsgLog log;
    // Every message box in this test gets this answer.
    log.answer = confirm ? QDialog::Accepted : QDialog::Rejected;
    // A right press on a button first gives it the focus; elsewhere the
    // focus is where it was.
    if (onButton)
        dlg.PresetBtns().at(5)->setFocus();
    else if (focused)
        dlg.PresetBtns().at(focused - 1)->setFocus();
    else
        dlg.setFocus();
    // The press lands at (5,5) on the button, or at (5,195) on the 388x204 dialog itself.
    QWidget *target = onButton ? static_cast<QWidget *>(dlg.PresetBtns().at(focused - 1)) : &dlg;
    QTest::mousePress(target, Qt::MouseButton(button), Qt::NoModifier, onButton ? QPoint(5, 5) : QPoint(5, 195));
    QTest::mouseRelease(target, Qt::MouseButton(button), Qt::NoModifier, onButton ? QPoint(5, 5) : QPoint(5, 195));

    QCOMPARE(log.messages, messages);
    QCOMPARE(FlagsText(), flags);
    // An empty flags string means nothing happened, so the image and the button texts must be
    // unchanged.
    if (flags.isEmpty()) {
        QVERIFY(WholeImage::Take() == before);
        QCOMPARE(slotTexts(dlg), textsBefore);
        return;
    }
    // A delete clears the slot's 16 name bytes, and its button falls back to the numbered text,
    // unselected.
    QCOMPARE(slotName(3), QByteArray(16, '\0'));
    QCOMPARE(dlg.SlotText(2), QStringLiteral("预置3"));
    QVERIFY(!dlg.PresetBtns().at(2)->isSelected());
    // Only the name goes: the records stay.
    QVERIFY(std::memcmp(g_MCUPreset[2].output, before.mcu[2].output, sizeof before.mcu[2].output) == 0);

    LinkInProcess link;
    // The link takes one step, which sends the cleared 16-byte name to slot 3.
    QCOMPARE(link.ScanUntilIdle(), QStringList{ "delPGGroup(3)" });
    const QList<QByteArray> frames = LinkInProcess::TakeFrames();
    QCOMPARE(LinkInProcess::Describe(frames), QStringList{ "W s3 g9 i0 d0 n16" });
    QCOMPARE(FramePayload(frames.first()), QByteArray(16, '\0'));
}

void TstMCUPreset::nameRules_data()
{
    QTest::addColumn<QByteArray>("stored");   // the slot's name bytes
    QTest::addColumn<QString>("typed");       // typed into the emptied edit; null: left as shown
    QTest::addColumn<QString>("confirm");     // "click", "Return", "Enter" or "cancel"
    QTest::addColumn<QString>("edit");        // the edit's text before confirming
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QByteArray>("buffer");   // g_EnteredPresetName after

    // earlier fills the buffer before each row, so rows that do not accept leave it as it was.
    const QByteArray earlier = Padded("earlier", 14);
    const QStringList none;
    const QStringList tooLong{ msg("字符长度错误！", MsgKind_Error) };
    const QStringList empty{ msg("名称不能为空！", MsgKind_Warn) };
    // A name may hold 13 bytes. 13 ASCII keys fit and a 14th is refused. Six Chinese characters
    // take 12 GBK bytes, so a seventh (14 bytes) is refused but one more ASCII character (13
    // bytes) fits. The buffer expectation is 14 bytes, zero-padded.
    QTest::newRow("13 ASCII accepted") << QByteArray() << "ABCDEFGHIJKLM" << "click" << "ABCDEFGHIJKLM" << true << none
        << QByteArray("ABCDEFGHIJKLM") + '\0';
    QTest::newRow("typing past 13 bytes cut back") << QByteArray() << "ABCDEFGHIJKLMNOP" << "click" << "ABCDEFGHIJKLM" << true
        << none << QByteArray("ABCDEFGHIJKLM") + '\0';
    QTest::newRow("a seventh Chinese character cut") << QByteArray() << "一二三四五六七" << "click" << "一二三四五六" << true
        << none << Padded(gbk("一二三四五六"), 14);
    QTest::newRow("six Chinese and one ASCII fit") << QByteArray() << "一二三四五六A" << "click" << "一二三四五六A" << true
        << none << Padded(gbk("一二三四五六A"), 14);
    // Leading and trailing spaces stay in the edit but are trimmed from the stored name.
    QTest::newRow("trimmed") << QByteArray() << "  Rock  " << "click" << "  Rock  " << true << none << Padded("Rock", 14);
    QTest::newRow("stored name shown") << QByteArray("Jazz") << QString() << "click" << "Jazz" << true << none
        << Padded("Jazz", 14);
    QTest::newRow("empty refused") << QByteArray() << "" << "click" << "" << false << empty << earlier;
    QTest::newRow("blank refused") << QByteArray() << "   " << "click" << "   " << false << empty << earlier;
    // Stored names of 14 or 15 bytes are shown in full. Confirming them unchanged gives the length
    // error and keeps the dialog open.
    QTest::newRow("stored 14 bytes confirmed unchanged") << QByteArray("ABCDEFGHIJKLMN") << QString() << "click"
        << "ABCDEFGHIJKLMN" << false << tooLong << earlier;
    QTest::newRow("stored 15 bytes confirmed unchanged") << QByteArray("ABCDEFGHIJKLMNO") << QString() << "click"
        << "ABCDEFGHIJKLMNO" << false << tooLong << earlier;
    QTest::newRow("Return confirms") << QByteArray() << "Rock" << "Return" << "Rock" << true << none << Padded("Rock", 14);
    QTest::newRow("keypad Enter confirms") << QByteArray() << "Rock" << "Enter" << "Rock" << true << none << Padded("Rock", 14);
    QTest::newRow("cancel") << QByteArray() << "Rock" << "cancel" << "Rock" << false << none << earlier;
}

void TstMCUPreset::nameRules()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, typed);
    QFETCH(QString, confirm);
    QFETCH(QString, edit);
    QFETCH(bool, accepted);
    QFETCH(QStringList, messages);
    QFETCH(QByteArray, buffer);
    setSlotName(3, stored);
    // Seeds the buffer with earlier, so a refused or cancelled dialog can be shown to have written
    // nothing.
    std::memcpy(g_EnteredPresetName, Padded("earlier", 14).constData(), 14);

    MsgLog log;
    SaveDlg dlg;
    dlg.SetPresetNo(3);
    // Both the title and the label show the slot number.
    QCOMPARE(dlg.windowTitle(), QStringLiteral("序号:3"));
    QCOMPARE(dlg.findChild<QLabel *>(QStringLiteral("QLabel_Name"))->text(), QStringLiteral("序号:3"));
    QCOMPARE(dlg.size(), QSize(348, 180));
    showActive(dlg);
    auto *line = dlg.findChild<QLineEdit *>(QStringLiteral("QEdit_Name"));
    if (!typed.isNull()) {
        // The edit first shows the stored name; clearing it makes typed the whole text.
        line->clear();
        typeText(line, typed);
    }
    QCOMPARE(line->text(), edit);

    if (confirm == QLatin1String("click"))
        QTest::mouseClick(dlg.findChild<QPushButton *>(QStringLiteral("QB_next")), Qt::LeftButton);
    else if (confirm == QLatin1String("cancel"))
        QTest::mouseClick(dlg.findChild<QPushButton *>(QStringLiteral("QB_skip")), Qt::LeftButton);
    else
        QTest::keyClick(line, confirm == QLatin1String("Return") ? Qt::Key_Return : Qt::Key_Enter,
                        confirm == QLatin1String("Return") ? Qt::NoModifier : Qt::KeypadModifier);
    // The keypad key clicks the button as animated: give it its time.
    if (accepted)
        QTRY_COMPARE(dlg.result(), int(QDialog::Accepted));
    // A refusal leaves the result Rejected with the dialog still visible. Cancel and accept both
    // hide it.
    QCOMPARE(dlg.result(), accepted ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(dlg.isVisible(), !accepted && confirm != QLatin1String("cancel"));
    QCOMPARE(log.messages, messages);
    // Compares the first 14 bytes of the shared buffer.
    QCOMPARE(NameBytes(g_EnteredPresetName, 14), buffer);
}

void TstMCUPreset::nameDialogDrags_data()
{
    QTest::addColumn<int>("pressY");
    QTest::addColumn<bool>("moves");
    // Only a press within the top 25 rows drags the dialog: y 24 moves it and y 25 does not.
    QTest::newRow("top strip") << 24 << true;
    QTest::newRow("below it") << 25 << false;
}

void TstMCUPreset::nameDialogDrags()
{
    QFETCH(int, pressY);
    QFETCH(bool, moves);
    SaveDlg dlg;
    dlg.SetPresetNo(1);
    showActive(dlg);
    dlg.move(100, 100);
    const QPoint start = dlg.pos();
    QTest::mousePress(&dlg, Qt::LeftButton, Qt::NoModifier, QPoint(200, pressY));
    // A move with the left button held, 30 right and 15 down from the press, is sent directly. A
    // drag moves the dialog by the same (30,15).
    QMouseEvent move(QEvent::MouseMove, QPointF(230, pressY + 15), dlg.mapToGlobal(QPoint(230, pressY + 15)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dlg, &move);
    QTest::mouseRelease(&dlg, Qt::LeftButton, Qt::NoModifier, QPoint(230, pressY + 15));
    QCOMPARE(dlg.pos(), moves ? start + QPoint(30, 15) : start);
}

void TstMCUPreset::panel()
{
    // The panel's slot dialog is top-level and not modal, and a panel keeps at most one at a time.
    MCUPresetDlg panel;
    QCOMPARE(panel.findChild<QPushButton *>(QStringLiteral("QB_Read_MCUPreset"))->text(), QStringLiteral("调用"));
    QCOMPARE(panel.findChild<QPushButton *>(QStringLiteral("QB_Write_MCUPreset"))->text(), QStringLiteral("存储"));
    QCOMPARE(panel.findChild<QLabel *>(QStringLiteral("MCUPresetlabel"))->text(), QStringLiteral("预置"));

    QTest::mouseClick(panel.findChild<QPushButton *>(QStringLiteral("QB_Read_MCUPreset")), Qt::LeftButton);
    QPointer<MCUPreset_Load_Save_Dlg> first = panel.LoadSaveDlg();
    QVERIFY(first);
    QCOMPARE(first->DlgMode(), int(MCUPreset_Load_Save_Dlg::ModeLoad));
    QCOMPARE(first->windowTitle(), QStringLiteral("加载机器预置场景"));
    QVERIFY(first->isVisible());
    QVERIFY(!first->isModal());
    QCOMPARE(first->parent(), nullptr);

    // The window's own close only hides it; the next press replaces it.
    first->close();
    QVERIFY(first);
    QTest::mouseClick(panel.findChild<QPushButton *>(QStringLiteral("QB_Write_MCUPreset")), Qt::LeftButton);
    // The Store press deletes the hidden Call dialog at once, since the guarded pointer is null
    // straight after.
    QVERIFY(!first);
    QPointer<MCUPreset_Load_Save_Dlg> second = panel.LoadSaveDlg();
    QCOMPARE(second->DlgMode(), int(MCUPreset_Load_Save_Dlg::ModeSave));
    QCOMPARE(second->windowTitle(), QStringLiteral("另存为机器预置场景"));

    // Retranslation reaches the open dialog and keeps its mode's title.
    panel.RetranslateUi();
    QCOMPARE(second->windowTitle(), QStringLiteral("另存为机器预置场景"));

    // The dialog's own close signal: gone once the event loop has run.
    second->on_QB_CloseDlg_clicked();
    // The close slot clears the panel's pointer at once, but the dialog itself is only gone after
    // the deferred deletes are processed.
    QVERIFY(!panel.LoadSaveDlg());
    QVERIFY(second);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!second);

    // The panel takes an open dialog with it.
    QTest::mouseClick(panel.findChild<QPushButton *>(QStringLiteral("QB_Read_MCUPreset")), Qt::LeftButton);
    QPointer<MCUPreset_Load_Save_Dlg> third = panel.LoadSaveDlg();
    {
        // The other panel's dialog is destroyed along with that panel at the end of this scope,
        // which the guarded pointer then shows.
        MCUPresetDlg other;
        QTest::mouseClick(other.findChild<QPushButton *>(QStringLiteral("QB_Read_MCUPreset")), Qt::LeftButton);
        third = other.LoadSaveDlg();
    }
    QVERIFY(!third);
}

QTEST_MAIN(TstMCUPreset)
#include "tst_mcupreset.moc"
