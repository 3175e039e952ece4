// The mixer: which rows each input source allows, what a row writes and to
// which output, the on/off memory, and levels from the device out of range.

#include "imageedit.h"
#include "mixcontrol.h"
#include "mixinputdlg.h"
#include "mixroutewidget.h"
#include "scanlog.h"

#include "deviceimage.h"
#include "globals.h"
#include "language.h"
#include "numspin.h"
#include "pixmapslider.h"
#include "resources.h"
#include "theme.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <cstring>

using IntList = QList<int>;

namespace {

// Sets the input source through ImageEdit, then copies g_SysData into g_SysSent under the lock, so
// the sent copy and the current copy agree once the source has changed.
void setSource(int source)
{
    ImageEdit::SetSource(uint8_t(source));
    SharedStateLock lock;
    g_SysSent = g_SysData;
}

// Writes each (slot, level) pair into output ch of g_CurGroup, then copies the whole group to
// g_DevGroup so both copies hold the same levels before a dialog reads them. For example,
// setLevels(0, {{2, 120}, {3, 255}}) puts 120 in mix[2] and 255 in mix[3] of output 0.
void setLevels(int ch, std::initializer_list<std::pair<int, int>> levels)
{
    SharedStateLock lock;
    for (const auto &l : levels)
        g_CurGroup.output[ch].mix[l.first] = uint8_t(l.second);
    g_DevGroup = g_CurGroup;
}

// Renders the row and samples pixel (3, 3), just inside its edge. That pixel is the row's fill,
// which the tests compare with the usable and unusable colours.
QColor rowColour(MixControl *row)
{
    return row->grab().toImage().pixelColor(3, 3);
}

// Sets both the global language number and the installed translation, because the code reads both.
void setLanguage(int language)
{
    g_Language = language;
    SetLanguage::instance()->setLanguage(language);
}

} // namespace

class TstMixer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void panelLayout();
    void mixSlots_data();
    void mixSlots();
    void rowsPerSource_data();
    void rowsPerSource();
    void rowUsableAgainLooksAsBefore();
    void unknownSourceKeepsRows();
    void levelAboveRangeShownClamped();
    void sliderAndSpinWriteSelectedOutputOnly();
    void onOffMemoryPerOutput();
    void englishLabels();
    void spareColumn();
};

// Runs once before all tests. The resources and the theme must be loaded before any dialog draws
// its pictures.
void TstMixer::initTestCase()
{
    InitVx9Resources();
    LoadTheme(0);
}

// Runs before each test. It resets the image, gives each output its own link group, selects output
// 0 and switches to language 2, because the expected strings below are Chinese.
void TstMixer::init()
{
    StartInStep();
    ResetLinkGroups();
    g_CurChannel = 0;
    setLanguage(2);
}

void TstMixer::panelLayout()
{
    MixInputDlg dlg;
    QCOMPARE(dlg.objectName(), QStringLiteral("MixInputDlg"));
    QCOMPARE(dlg.size(), QSize(1280, 607));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("混音混频"));
    auto *title = dlg.findChild<QLabel *>("label_MixerName");
    QCOMPARE(title->geometry(), QRect(620, 37, 221, 31));
    QCOMPARE(title->text(), QStringLiteral("混音&混频设置"));
    const int ys[] = { 100, 204, 309, 413, 518 };
    for (int i = 0; i < MixControl::InputCount; ++i) {
        MixControl *row = dlg.Row(i);
        QCOMPARE(row->Input(), i);
        // Rows go in two columns: even rows at x 25, odd rows at x 650, with line i / 2. For
        // example, row 7 sits at (650, ys[3]) = (650, 413).
        QCOMPARE(row->pos(), QPoint(i % 2 ? 650 : 25, ys[i / 2]));
        QCOMPARE(row->size(), QSize(606, 59));
        QVERIFY(!row->isHidden());
        QCOMPARE(row->LevelSlider()->size(), QSize(336, 26));
        QCOMPARE(row->LevelSpin()->valueType(), int(NumType_Mix));
        QVERIFY(row->SwitchButton()->isCheckable());
    }
    // Rows 6 and 7 are the low-level inputs, and rows 8 and 9 are the Bluetooth left and right
    // inputs.
    QCOMPARE(dlg.Row(0)->NameLabel()->text(), QStringLiteral("高电平 1"));
    QCOMPARE(dlg.Row(5)->NameLabel()->text(), QStringLiteral("高电平 6"));
    QCOMPARE(dlg.Row(7)->NameLabel()->text(), QStringLiteral("低电平 2"));
    QCOMPARE(dlg.Row(8)->NameLabel()->text(), QStringLiteral("蓝牙左"));
    QCOMPARE(dlg.Row(9)->NameLabel()->text(), QStringLiteral("蓝牙右"));
}

void TstMixer::mixSlots_data()
{
    // Maps each row index to the mix[] slot it uses in an output.
    QTest::addColumn<int>("input");
    QTest::addColumn<int>("slot");
    // Input 6 (the first AUX row) uses slot 0, and input 8 (Bluetooth left) uses slot 14.
    const int expected[] = { 2, 3, 4, 5, 6, 7, 0, 1, 14, 15 };
    for (int i = 0; i < 10; ++i)
        QTest::newRow(qPrintable(QString::number(i))) << i << expected[i];
    // Out-of-range inputs return 0, the same slot that input 6 uses.
    QTest::newRow("-1") << -1 << 0;
    QTest::newRow("10") << 10 << 0;
}

void TstMixer::mixSlots()
{
    QFETCH(int, input);
    QFETCH(int, slot);
    QCOMPARE(MixControl::MixSlot(input), slot);
}

void TstMixer::rowsPerSource_data()
{
    // Sources 2 and 5 both allow only the Bluetooth rows. Source 3 allows only the AUX rows 6 and
    // 7.
    QTest::addColumn<int>("source");
    QTest::addColumn<IntList>("usable");
    QTest::newRow("high level") << 1 << IntList{ 0, 1, 2, 3, 4, 5 };
    QTest::newRow("Bluetooth") << 2 << IntList{ 8, 9 };
    QTest::newRow("AUX") << 3 << IntList{ 6, 7 };
    QTest::newRow("player") << 5 << IntList{ 8, 9 };
}

void TstMixer::rowsPerSource()
{
    QFETCH(int, source);
    QFETCH(IntList, usable);
    // The source must be set before InitMixData, which decides from it which rows are usable.
    setSource(source);
    MixInputDlg dlg;
    dlg.InitMixData();
    for (int i = 0; i < MixControl::InputCount; ++i) {
        MixControl *row = dlg.Row(i);
        const bool on = usable.contains(i);
        QCOMPARE(row->IsUsable(), on);
        QCOMPARE(row->LevelSpin()->isEnabled(), on);
        QCOMPARE(row->NameLabel()->isEnabled(), on);
        QCOMPARE(row->SwitchButton()->isEnabled(), on);
        QCOMPARE(row->LevelSlider()->disabledLook(), !on);
        QCOMPARE(rowColour(row), QColor(on ? "#545454" : "#454544"));
    }
    // A disabled-look slider ignores presses: nothing reaches the image.
    MixControl *off = dlg.Row(usable.contains(0) ? 9 : 0);
    // Picks a row that is not usable: row 9 when row 0 is usable (the high-level source),
    // otherwise row 0. Then it clicks near the right end of the 336-wide slider.
    QTest::mouseClick(off->LevelSlider(), Qt::LeftButton, {}, QPoint(300, 13));
    // An empty log means no send was queued for the image.
    QCOMPARE(ScanUntilIdle(), QStringList{});
}

// The slider's groove and handle go back to their usable pictures.
void TstMixer::rowUsableAgainLooksAsBefore()
{
    setSource(1);
    // Level 50 in slot 2 (input 0) keeps the handle away from zero, so a wrong picture would show.
    setLevels(0, { { MixControl::MixSlot(0), 50 } });
    MixInputDlg dlg;
    dlg.InitMixData();
    PixmapSlider *slider = dlg.Row(0)->LevelSlider();
    const QImage usable = slider->grab().toImage();
    setSource(2);
    // Only the enabled state is recomputed here, without InitMixData, so the same slider has to
    // redraw itself.
    dlg.UpdateRowsEnabled();
    QVERIFY(!dlg.Row(0)->IsUsable());
    QVERIFY(slider->grab().toImage() != usable);
    setSource(1);
    dlg.UpdateRowsEnabled();
    QVERIFY(dlg.Row(0)->IsUsable());
    // Both pictures must match pixel for pixel after the round trip.
    QCOMPARE(slider->grab().toImage(), usable);
}

void TstMixer::unknownSourceKeepsRows()
{
    // The dialog starts under the AUX source, so rows 6 and 7 are the usable rows.
    setSource(3);
    MixInputDlg dlg;
    // Sources 0, 4 and 6 appear nowhere in rowsPerSource_data, and each of them leaves the AUX
    // rows usable.
    for (int source : { 0, 4, 6 }) {
        setSource(source);
        dlg.UpdateRowsEnabled();
        for (int i = 0; i < MixControl::InputCount; ++i)
            QCOMPARE(dlg.Row(i)->IsUsable(), i == 6 || i == 7);
        // Outlined only: the middle of the row is not filled.
        const QImage shot = dlg.Row(0)->grab().toImage();
        // The sampled pixel matches neither the usable fill nor the unusable fill.
        QVERIFY(shot.pixelColor(3, 3) != QColor("#545454") && shot.pixelColor(3, 3) != QColor("#454544"));
    }
}

void TstMixer::levelAboveRangeShownClamped()
{
    setSource(1);
    // Slots 2 and 3 belong to inputs 0 and 1. Both levels are above the shown maximum of 100.
    setLevels(0, { { 2, 120 }, { 3, 255 } });
    MixInputDlg dlg;
    dlg.InitMixData();
    for (int input : { 0, 1 }) {
        QCOMPARE(dlg.Row(input)->LevelSpin()->value(), 100);
        QCOMPARE(dlg.Row(input)->LevelSlider()->value(), 100);
        QVERIFY(dlg.Row(input)->SwitchButton()->isChecked());
    }
    // Showing the level clamped does not write it: the image still holds 120, and nothing is
    // queued.
    QCOMPARE(ImageEdit::MixLevel(0, 2), 120);
    QCOMPARE(ScanUntilIdle(), QStringList{});
    // Until the user changes it.
    dlg.Row(0)->On_SPMIXEdit_Changed(100);
    QCOMPARE(ImageEdit::MixLevel(0, 2), 100);
    QCOMPARE(ScanUntilIdle(), QStringList{ "sendOutputData(0,33)" });
}

void TstMixer::sliderAndSpinWriteSelectedOutputOnly()
{
    setSource(3);
    // Output 4 is selected, and every edit below must stay on it.
    g_CurChannel = 4;
    g_EQLinkGroup[5] = g_EQLinkGroup[4];   // mixer edits do not follow a link
    // Slot 1 is the second AUX row's slot, so that row starts at level 0 and switched off.
    setLevels(4, { { 1, 0 } });
    MixInputDlg dlg;
    dlg.InitMixData();
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    MixControl *aux2 = dlg.Row(7);
    QVERIFY(!aux2->SwitchButton()->isChecked());
    // Snapshot of every output, used later to prove that only output 4 changed.
    const GroupData was = g_CurGroup;

    // The second AUX row's slider to 37.
    PixmapSlider *slider = aux2->LevelSlider();
    int x = 0;
    // Scans the slider from the left for the first x that maps to 37. The next check fails if no
    // pixel does.
    while (x < slider->width() && slider->valueAt(x) != 37)
        ++x;
    QCOMPARE(slider->valueAt(x), 37);
    // The press starts on the handle at value 0. The moves go out as raw events with the left
    // button held, so the slider treats them as a drag: first one pixel, then on to the target.
    const QPoint from(slider->handleCentre(0), 13), to(x, 13);
    QTest::mousePress(slider, Qt::LeftButton, {}, from);
    for (const QPoint &at : { from + QPoint(1, 0), to }) {
        QMouseEvent move(QEvent::MouseMove, at, slider->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(slider, &move);
    }
    QTest::mouseRelease(slider, Qt::LeftButton, {}, to);
    QCOMPARE(slider->value(), 37);
    QCOMPARE(ImageEdit::MixLevel(4, 1), 37);
    QCOMPARE(aux2->LevelSpin()->value(), 37);
    QVERIFY(aux2->SwitchButton()->isChecked());
    // Output 5 shares output 4's link group, yet its bytes stay unchanged like every other
    // output's.
    for (int i = 0; i < OUTPUT_COUNT; ++i)
        if (i != 4)
            QVERIFY(std::memcmp(&was.output[i], &g_CurGroup.output[i], sizeof(OutputData)) == 0);
    // The drag queues exactly one send, for output 4.
    QCOMPARE(ScanUntilIdle(), QStringList{ "sendOutputData(4,33)" });

    // The level box: to 0 switches the row off.
    emit aux2->LevelSpin()->spinValue_Changed(0);
    QCOMPARE(ImageEdit::MixLevel(4, 1), 0);
    QCOMPARE(slider->value(), 0);
    QVERIFY(!aux2->SwitchButton()->isChecked());
    // The same value again writes nothing.
    emit aux2->LevelSpin()->spinValue_Changed(0);
    // The log still holds only the send from the first change to 0. The repeat added nothing.
    QCOMPARE(ScanUntilIdle(), QStringList{ "sendOutputData(4,33)" });
}

// Off on output 0, select output 1, on: output 1 gets 100, not output 0's
// level; back on output 0, on restores its own level.
void TstMixer::onOffMemoryPerOutput()
{
    // Under the Bluetooth source, row 8 uses slot 14.
    setSource(2);
    setLevels(0, { { 14, 40 } });
    setLevels(1, { { 14, 0 } });
    MixInputDlg dlg;
    dlg.show();
    // The window must be active, otherwise the focus check after the click would fail.
    QApplication::setActiveWindow(&dlg);
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    dlg.InitMixData();
    MixControl *bleL = dlg.Row(8);
    QPushButton *onOff = bleL->SwitchButton();
    QVERIFY(onOff->isChecked());

    QTest::mouseClick(onOff, Qt::LeftButton);
    QVERIFY(!onOff->isChecked());
    QCOMPARE(ImageEdit::MixLevel(0, 14), 0);
    // Switching the row off stores output 0's last level, 40, as the level to restore.
    QCOMPARE(bleL->RememberedLevel(0), 40);
    QCOMPARE(bleL->LevelSpin()->value(), 0);
    QCOMPARE(QApplication::focusWidget(), bleL->LevelSpin());

    g_CurChannel = 1;
    // After the selected output changes, InitMixData reloads the row. Output 1's level is 0, so
    // the row shows off.
    dlg.InitMixData();
    QVERIFY(!onOff->isChecked());
    QTest::mouseClick(onOff, Qt::LeftButton);
    // Output 1 has no stored level, so switching on gives 100. Output 0 stays at 0.
    QCOMPARE(ImageEdit::MixLevel(1, 14), 100);
    QCOMPARE(ImageEdit::MixLevel(0, 14), 0);
    QCOMPARE(bleL->LevelSlider()->value(), 100);

    g_CurChannel = 0;
    dlg.InitMixData();
    QTest::mouseClick(onOff, Qt::LeftButton);
    // Output 0 still has its stored 40, so switching on restores 40, and output 1 keeps its 100.
    QCOMPARE(ImageEdit::MixLevel(0, 14), 40);
    QCOMPARE(bleL->LevelSpin()->value(), 40);
    QCOMPARE(ImageEdit::MixLevel(1, 14), 100);
}

void TstMixer::englishLabels()
{
    MixInputDlg dlg;
    // The language changes after the dialog is built, so the labels change only when RetranslateUi
    // is called.
    setLanguage(1);
    dlg.RetranslateUi();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Mixer"));
    QCOMPARE(dlg.findChild<QLabel *>("label_MixerName")->text(), QStringLiteral("Mix & mixing setting"));
    const char *labels[] = { "Hi.Level 1", "Hi.Level 2", "Hi.Level 3", "Hi.Level 4", "Hi.Level 5",
                             "Hi.Level 6", "AUX 1", "AUX 2", "BLE-L", "BLE-R" };
    for (int i = 0; i < MixControl::InputCount; ++i)
        QCOMPARE(dlg.Row(i)->NameLabel()->text(), QString::fromLatin1(labels[i]));
    // Switching back to Chinese must bring the Chinese labels back.
    setLanguage(2);
    dlg.RetranslateUi();
    QCOMPARE(dlg.Row(6)->NameLabel()->text(), QStringLiteral("低电平 1"));
}

void TstMixer::spareColumn()
{
    MixRouteWidget column;
    QCOMPARE(column.objectName(), QStringLiteral("MixRouteWidget"));
    QCOMPARE(column.maximumWidth(), 104);
    column.SetChannel(3);
    for (int i = 0; i < MixControl::InputCount; ++i) {
        QCOMPARE(column.Row(i)->Channel(), 3);
        // Rows are 90 high at a 96-pixel pitch. For example, row 9 sits at y 10 + 96 * 9 = 874.
        QCOMPARE(column.Row(i)->geometry(), QRect(0, 10 + 96 * i, 95, 90));
    }
    setSource(1);
    column.RefreshFromData();
    QCOMPARE(column.Row(4)->toolTip(), QStringLiteral("模拟5"));
    QVERIFY(!column.Row(9)->isHidden());
    // Under the Bluetooth source, rows 0 and 1 take the Bluetooth left and right names, row 2 is
    // hidden, and row 4 keeps its tooltip.
    setSource(2);
    column.RefreshFromData();
    QCOMPARE(column.Row(0)->toolTip(), QStringLiteral("蓝牙左"));
    QCOMPARE(column.Row(1)->toolTip(), QStringLiteral("蓝牙右"));
    QVERIFY(column.Row(2)->isHidden());
    QCOMPARE(column.Row(4)->toolTip(), QStringLiteral("模拟5"));
}

// Builds the application and runs each private slot, with init before each one. The moc include
// that follows is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TstMixer)
#include "tst_mixer.moc"
