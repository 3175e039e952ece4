/*
 * Tests the delay indicator DelayArrowWidget and the single delay editor DelayForm, both reading
 * the device image through ImageEdit. The indicator shows an output's speaker type name and its
 * delay in the two units other than g_DelayUnit. The editor shows g_CurChannel's delay in
 * g_DelayUnit, and its unit buttons change that global. init restores the default data and the ms
 * unit before each test.
 */
#include "delayarrowwidget.h"
#include "delayform.h"
#include "ui_delayform.h"

#include "delaytesthelp.h"
#include "testpictures.h"

#include "deviceimage.h"
#include "globals.h"
#include "imageedit.h"

#include <QPainter>
#include <QtTest>

// The delay indicator and the single delay editor.
class TstDelayExtras : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void indicatorLines_data();
    void indicatorLines();
    void indicatorWithoutAChannelOrName_data();
    void indicatorWithoutAChannelOrName();
    void indicatorNamesAreTheSpeakerTypes();

    void editorShowsTheUnit();
    void editorUnitButtons();
    void editorStepsWithoutItsPictures();
};

void TstDelayExtras::init()
{
    InitDefaultData();
    // Tests that need another unit set it themselves after this.
    g_DelayUnit = DELAY_UNIT_MS;
}

void TstDelayExtras::indicatorLines_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("second");
    QTest::newRow("ms") << int(DELAY_UNIT_MS) << QStringList{ "35", "厘米" } << QStringList{ "14", "英寸" };
    QTest::newRow("cm") << int(DELAY_UNIT_CM) << QStringList{ "1.000", "毫秒" } << QStringList{ "14", "英寸" };
    QTest::newRow("inch") << int(DELAY_UNIT_INCH) << QStringList{ "1.000", "毫秒" } << QStringList{ "35", "厘米" };
}

void TstDelayExtras::indicatorLines()
{
    QFETCH(int, unit);
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    ImageEdit::EditOutput(2, [](OutputData &out) { out.delay = 48; });
    g_DelayUnit = unit;
    DelayArrowWidget arrow;
    // A new indicator starts on channel 0 before SetChannel.
    QCOMPARE(arrow.channel(), 0);
    QCOMPARE(arrow.size(), QSize(80, 86));
    arrow.SetChannel(2);
    QCOMPARE(arrow.typeName(), QStringLiteral("后左全频"));   // output 2 is type 15
    const QVector<DelayArrowWidget::Line> lines = arrow.lines();
    QCOMPARE(lines.size(), 2);
    QCOMPARE((QStringList{ lines[0].value, lines[0].unit }), first);
    QCOMPARE((QStringList{ lines[1].value, lines[1].unit }), second);
    // Another unit shows at the next paint, the values at the next SetChannel.
    g_DelayUnit = 99;
    // With a unit outside the three, lines() is empty.
    QVERIFY(arrow.lines().isEmpty());
}

void TstDelayExtras::indicatorWithoutAChannelOrName_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("values");
    QTest::newRow("none") << -1 << 6 << false;
    QTest::newRow("past the outputs") << 8 << 6 << false;
    QTest::newRow("type 30") << 1 << 30 << true;
    QTest::newRow("type 255") << 1 << 255 << true;
}

void TstDelayExtras::indicatorWithoutAChannelOrName()
{
    QFETCH(int, channel);
    QFETCH(int, type);
    QFETCH(bool, values);
    // The type goes to output 1 only, the channel the last two rows use.
    ImageEdit::Write([type](GroupData &, SysData &sys) { sys.speaker_type[1] = static_cast<uint8_t>(type); });
    DelayArrowWidget arrow;
    arrow.SetChannel(channel);
    QVERIFY(arrow.typeName().isEmpty());
    QCOMPARE(!arrow.msText().isEmpty(), values);
    QCOMPARE(!arrow.cmText().isEmpty(), values);
    QCOMPARE(!arrow.inchText().isEmpty(), values);
    // Painting reads nothing past the image or the names.
    QImage image(arrow.size(), QImage::Format_ARGB32);
    arrow.render(&image);
}

void TstDelayExtras::indicatorNamesAreTheSpeakerTypes()
{
    DelayArrowWidget arrow;
    ImageEdit::Write([](GroupData &, SysData &sys) { sys.speaker_type[0] = 0; });
    // Every named type from 0 must show its own entry of g_SpeakerTypeNames.
    for (int type = 0; type < SPK_NAMED_COUNT; ++type) {
        ImageEdit::Write([type](GroupData &, SysData &sys) { sys.speaker_type[0] = static_cast<uint8_t>(type); });
        arrow.SetChannel(0);
        QCOMPARE(arrow.typeName(), QString::fromUtf8(g_SpeakerTypeNames[type]));
    }
}

void TstDelayExtras::editorShowsTheUnit()
{
    g_CurChannel = 4;
    ImageEdit::EditOutput(4, [](OutputData &out) { out.delay = 48; });
    g_DelayUnit = DELAY_UNIT_INCH;
    DelayForm editor;
    Ui::DelayForm *ui = editor.form();
    // The constructor selects no unit button; RefreshFromData does.
    QVERIFY(!ui->QBtn_Uint_INCH->isSelected());
    editor.RefreshFromData();
    QVERIFY(ui->QBtn_Uint_INCH->isSelected());
    QVERIFY(!ui->QBtn_Uint_MS->isSelected());
    QVERIFY(!ui->QBtn_Uint_CM->isSelected());
    QCOMPARE(ui->QSP_Delay->valueType(), int(DELAY_UNIT_INCH));
    // Raw 48 reads 14 in inch.
    QCOMPARE(ui->QSP_Delay->text(), QStringLiteral("14"));
    QCOMPARE(ui->QSlider_Delay->value(), 48);
    QCOMPARE(ui->Qlabel_Func_Text->text(), QStringLiteral("延时："));
    // An unknown unit leaves the buttons.
    g_DelayUnit = 0;
    editor.ShowUnit();
    QVERIFY(ui->QBtn_Uint_INCH->isSelected());
}

void TstDelayExtras::editorUnitButtons()
{
    g_CurChannel = 1;
    ImageEdit::EditOutput(1, [](OutputData &out) { out.delay = 48; });
    g_DelayUnit = DELAY_UNIT_CM;
    DelayForm editor;
    editor.RefreshFromData();
    Ui::DelayForm *ui = editor.form();
    QCOMPARE(ui->QSP_Delay->text(), QStringLiteral("35"));
    // Each unit button sets g_DelayUnit and reshows the same raw in the new unit.
    QTest::mouseClick(ui->QBtn_Uint_MS, Qt::LeftButton);
    QCOMPARE(g_DelayUnit, int(DELAY_UNIT_MS));
    QCOMPARE(ui->QSP_Delay->text(), QStringLiteral("1.000"));
    QVERIFY(ui->QBtn_Uint_MS->isSelected());
    QVERIFY(!ui->QBtn_Uint_CM->isSelected());
    QTest::mouseClick(ui->QBtn_Uint_INCH, Qt::LeftButton);
    QCOMPARE(g_DelayUnit, int(DELAY_UNIT_INCH));
    QTest::mouseClick(ui->QBtn_Uint_CM, Qt::LeftButton);
    QCOMPARE(g_DelayUnit, int(DELAY_UNIT_CM));
    // Switching units never writes the delay.
    QCOMPARE(ImageEdit::Output(1).delay, 48);
}

void TstDelayExtras::editorStepsWithoutItsPictures()
{
    // The theme has none of the editor's slider and unit pictures; a theme
    // with none at all shows that nothing leans on them.
    TestPictures empty;
    g_CurChannel = 0;
    g_DelayLinkGroup[0] = g_DelayLinkGroup[1] = 1;   // the editor applies no group
    ImageEdit::EditOutput(0, [](OutputData &out) { out.delay = 959; });
    DelayForm editor;
    editor.RefreshFromData();
    Ui::DelayForm *ui = editor.form();
    // Add from 959 reaches 960, and a second Add stays at 960.
    editor.SLOT_DelayAdd();
    QCOMPARE(ImageEdit::Output(0).delay, 960);
    QCOMPARE(ui->QSP_Delay->value(), 960);
    editor.SLOT_DelayAdd();
    QCOMPARE(ImageEdit::Output(0).delay, 960);
    editor.SLOT_DelayRedu();
    QCOMPARE(ImageEdit::Output(0).delay, 959);
    // Output 1 stays at 0 despite sharing group 1.
    QCOMPARE(ImageEdit::Output(1).delay, 0);
    QImage image(editor.size(), QImage::Format_ARGB32);
    // Painting must work with no pictures at all.
    editor.render(&image);

    // A typed delay reaches the slider too.
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    TypeAndLeave(ui->QSP_Delay, QStringLiteral("2"), ui->QBtn_Uint_MS);
    if (QTest::currentTestFailed())
        return;
    // 2 ms typed gives raw 96, 48 raw per ms, and the slider follows.
    QCOMPARE(ImageEdit::Output(0).delay, 96);
    QCOMPARE(ui->QSlider_Delay->value(), 96);
}

QTEST_MAIN(TstDelayExtras)
#include "tst_delayextras.moc"
