// One band's controls and the curve selector: what each control writes
// into the working image, what it announces, and what it shows.

#include "channel_linedlg.h"
#include "deviceimage.h"
#include "mypushbutton.h"
#include "numspin.h"
#include "outeqcontrols.h"
#include "pixmapslider.h"
#include "ui_outeqcontrols.h"

#include "resources.h"
#include "theme.h"

#include <QSignalSpy>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

// Tests one OutEQControls widget bound to band kBand of output kChannel in the global g_CurGroup
// image, and a Channel_LineDlg row of curve toggles. init resets the image, seeds a known band,
// then builds the widget and sets its index and channel before RefreshFromData, so the display
// reads that band. Tests emit the widgets' commit signals or click buttons directly. They then
// check the band's fields, the eqChanged announcements, and that no other byte of the image moved.
constexpr int kChannel = 2;
constexpr int kBand = 17;

// Returns a reference into the global image, so tests both seed the band and read back what the
// widget wrote.
EQBand &band(int channel = kChannel)
{
    return g_CurGroup.output[channel].bands[kBand];
}

// The image with the one band of the control replaced by the current one:
// equal to the current image when nothing else was written.
bool onlyBandChanged(const GroupData &before, int channel = kChannel)
{
    // Patching the current band into a copy of the earlier image means any write outside that one
    // band, on any output, makes the byte comparison fail.
    GroupData expected = before;
    expected.output[channel].bands[kBand] = band(channel);
    return std::memcmp(&expected, &g_CurGroup, sizeof expected) == 0;
}

} // namespace

class TstEQControls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void numberAndColour();
    void refreshShowsTheBand();
    void boxesWriteTheirField_data();
    void boxesWriteTheirField();
    void sliderAndGainBoxFollowEachOther();
    void bandBypass_data();
    void bandBypass();
    void geqDisablesFrequencyAndQ();

    void curveSelector();

private:
    std::unique_ptr<OutEQControls> m_ctl;
    Ui::OutEQControls *ui() const { return m_ctl->form(); }
};

void TstEQControls::initTestCase()
{
    InitVx9Resources();
    LoadTheme(0);
}

void TstEQControls::init()
{
    InitDefaultData();
    // Aggregate order is freq, bw, gain, carry6 and one more field. Gain 630 shows as 3.0 in the
    // gain box and 600 as 0.0, so 540 later reads -6.0. carry6 7 must survive every edit.
    band() = { 1000, 630, 52, 7, 9 };
    m_ctl.reset(new OutEQControls);
    // The index and channel must be in place before RefreshFromData, or the refresh reads a
    // different band.
    m_ctl->SetEQIndex(kBand);
    m_ctl->channel = kChannel;
    m_ctl->RefreshFromData();
}

void TstEQControls::cleanup()
{
    m_ctl.reset();
}

void TstEQControls::numberAndColour()
{
    // The label shows the index plus one: 17 gives "18", 30 gives "31", 0 gives "1".
    QCOMPARE(ui()->QLabel_EQ_Number->text(), QStringLiteral("18"));
    m_ctl->SetEQIndex(30);
    QCOMPARE(ui()->QLabel_EQ_Number->text(), QStringLiteral("31"));
    m_ctl->SetEQIndex(0);
    QCOMPARE(ui()->QLabel_EQ_Number->text(), QStringLiteral("1"));
    QCOMPARE(ui()->QLabel_EQ_Number->textColor(), QStringLiteral("#babbba"));
    m_ctl->SetCurBandColor(true);
    QCOMPARE(ui()->QLabel_EQ_Number->textColor(), QStringLiteral("#e9b050"));
    m_ctl->SetCurBandColor(false);
    QCOMPARE(ui()->QLabel_EQ_Number->textColor(), QStringLiteral("#babbba"));
    QVERIFY(m_ctl->windowFlags() & Qt::FramelessWindowHint);
}

void TstEQControls::refreshShowsTheBand()
{
    QCOMPARE(ui()->QSpin_Freq->text(), QStringLiteral("1000"));
    QCOMPARE(ui()->QSpin_EQBW->text(), QStringLiteral("2.515"));
    QCOMPARE(ui()->QSpin_EQDB->text(), QStringLiteral("3.0"));
    QCOMPARE(ui()->QSlider_DB->value(), 630);
    // The bypass dot is lit here with gain 630 and unlit once gain is 600.
    QVERIFY(ui()->QB_ByPass->isSelected());
    // The real skin's pictures: groove, handle and the bypass dot.
    QCOMPARE(ui()->QSlider_DB->size(), QSize(22, 140));
    QCOMPARE(ui()->QB_ByPass->size(), QSize(16, 16));

    band().gain = 600;
    m_ctl->RefreshFromData();
    QCOMPARE(ui()->QSpin_EQDB->text(), QStringLiteral("0.0"));
    QVERIFY(!ui()->QB_ByPass->isSelected());
}

void TstEQControls::boxesWriteTheirField_data()
{
    // The box column indexes the boxes array in the test body.
    QTest::addColumn<int>("box");   // 0 frequency, 1 Q, 2 gain
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("announced");
    QTest::addColumn<int>("freq");
    QTest::addColumn<int>("bw");
    QTest::addColumn<int>("gain");

    QTest::newRow("frequency") << 0 << 1250 << 1 << 1250 << 52 << 630;
    // A commit of the value already stored must announce nothing; a changed value announces once.
    QTest::newRow("same frequency") << 0 << 1000 << 0 << 1000 << 52 << 630;
    QTest::newRow("Q") << 1 << 120 << 1 << 1000 << 120 << 630;
    QTest::newRow("same Q") << 1 << 52 << 0 << 1000 << 52 << 630;
    QTest::newRow("gain") << 2 << 540 << 1 << 1000 << 52 << 540;
    QTest::newRow("same gain") << 2 << 630 << 0 << 1000 << 52 << 630;
}

void TstEQControls::boxesWriteTheirField()
{
    QFETCH(int, box);
    QFETCH(int, value);
    QFETCH(int, announced);
    QFETCH(int, freq);
    QFETCH(int, bw);
    QFETCH(int, gain);

    const GroupData before = g_CurGroup;
    QSignalSpy changed(m_ctl.get(), &OutEQControls::eqChanged);
    NumSpin *boxes[] = { ui()->QSpin_Freq, ui()->QSpin_EQBW, ui()->QSpin_EQDB };
    // Emitting the commit signal directly stands for a finished entry without typing into the box.
    emit boxes[box]->spinValue_Changed(value);   // the box's commit

    QCOMPARE(changed.count(), announced);
    for (const QList<QVariant> &args : changed)
        QCOMPARE(args.at(0).toInt(), kBand);
    QCOMPARE(int(band().freq), freq);
    QCOMPARE(int(band().bw), bw);
    QCOMPARE(int(band().gain), gain);
    QCOMPARE(int(band().carry6), 7);
    // Only this band may change; copying the edit to linked outputs is not this widget's work.
    QVERIFY(onlyBandChanged(before));   // linked outputs are the window's job
}

void TstEQControls::sliderAndGainBoxFollowEachOther()
{
    QSignalSpy changed(m_ctl.get(), &OutEQControls::eqChanged);
    QSignalSpy submitted(m_ctl.get(), &OutEQControls::submit_DB_Changed);
    QSignalSpy slider(ui()->QSlider_DB, &PixmapSlider::valueChanged);

    // Passing true makes the slider emit valueChanged, which the slider spy counts once.
    ui()->QSlider_DB->setValue(540, true);
    QCOMPARE(ui()->QSpin_EQDB->text(), QStringLiteral("-6.0"));
    QCOMPARE(int(band().gain), 540);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(submitted.count(), 1);
    QVERIFY(ui()->QB_ByPass->isSelected());

    emit ui()->QSpin_EQDB->spinValue_Changed(600);
    QCOMPARE(ui()->QSlider_DB->value(), 600);
    // The box moves the slider without valueChanged, so the count stays at the one drag.
    QCOMPARE(slider.count(), 1);   // only the drag above; the box sets it silently
    QCOMPARE(changed.count(), 2);
    QCOMPARE(submitted.count(), 2);
    QVERIFY(!ui()->QB_ByPass->isSelected());

    // submit_EQ_Changed is relayed into eqChanged.
    emit m_ctl->submit_EQ_Changed();
    QCOMPARE(changed.count(), 3);
}

void TstEQControls::bandBypass_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("gain");
    QTest::addColumn<int>("kept");
    QTest::addColumn<QVector<int>>("gains");   // after each click
    QTest::addColumn<QVector<int>>("lit");

    // Raised band: the first click flattens to 600, the second brings 630 back, the third flattens
    // again.
    QTest::newRow("raised band") << kChannel << 630 << 600 << QVector<int> { 600, 630, 600 } << QVector<int> { 0, 1, 0 };
    // A flat band with 600 kept has nothing to restore, so it stays 600 and unlit.
    QTest::newRow("flat, never bypassed") << kChannel << 600 << 600 << QVector<int> { 600, 600 } << QVector<int> { 0, 0 };
    // A flat band with a kept cut of 570 restores it on the first click and lights the dot.
    QTest::newRow("flat with a kept cut") << kChannel << 600 << 570 << QVector<int> { 570, 600 } << QVector<int> { 1, 0 };
    // The first and last outputs check that the channel index reaches both ends of the output
    // array.
    QTest::newRow("first output") << 0 << 630 << 600 << QVector<int> { 600, 630 } << QVector<int> { 0, 1 };
    QTest::newRow("last output") << OUTPUT_COUNT - 1 << 630 << 600 << QVector<int> { 600, 630 } << QVector<int> { 0, 1 };
}

void TstEQControls::bandBypass()
{
    QFETCH(int, channel);
    QFETCH(int, gain);
    QFETCH(int, kept);
    QFETCH(QVector<int>, gains);
    QFETCH(QVector<int>, lit);

    band(channel).gain = uint16_t(gain);
    // The kept gain lives in g_EQByPassGroup, a separate image, so onlyBandChanged on g_CurGroup
    // never sees it.
    g_EQByPassGroup.output[channel].bands[kBand].gain = uint16_t(kept);
    m_ctl->channel = channel;
    m_ctl->RefreshFromData();
    const GroupData before = g_CurGroup;
    QSignalSpy changed(m_ctl.get(), &OutEQControls::eqChanged);
    for (int i = 0; i < gains.size(); ++i) {
        ui()->QB_ByPass->click();
        QCOMPARE(int(band(channel).gain), gains[i]);
        QCOMPARE(ui()->QB_ByPass->isSelected(), lit[i] != 0);
        QCOMPARE(ui()->QSlider_DB->value(), gains[i]);
        QCOMPARE(ui()->QSpin_EQDB->value(), gains[i]);
        QCOMPARE(changed.count(), i + 1);   // every click announces
    }
    // ByPassClicked reports that the button was used.
    QVERIFY(m_ctl->ByPassClicked());
    QVERIFY(onlyBandChanged(before, channel));
}

void TstEQControls::geqDisablesFrequencyAndQ()
{
    // In GEQ use only frequency and Q are disabled; gain editing and bypass still work, flattening
    // 630 to 600.
    m_ctl->SetFreqQEnabled(false);
    QVERIFY(!ui()->QSpin_Freq->isEnabled());
    QVERIFY(!ui()->QSpin_EQBW->isEnabled());
    QVERIFY(ui()->QSpin_EQDB->isEnabled());
    QVERIFY(ui()->QSlider_DB->isEnabled());
    ui()->QB_ByPass->click();
    QCOMPARE(int(band().gain), 600);
    m_ctl->SetFreqQEnabled(true);
    QVERIFY(ui()->QSpin_Freq->isEnabled() && ui()->QSpin_EQBW->isEnabled());
}

void TstEQControls::curveSelector()
{
    // Clearing every shown flag makes every button start unselected.
    std::memset(g_CurveShown, 0, sizeof g_CurveShown);
    Channel_LineDlg row;
    QCOMPARE(row.objectName(), QStringLiteral("Channel_LineDlg"));
    for (int i = 0; i < OUTPUT_COUNT; ++i) {
        myPushButton *b = row.Button(i);
        QCOMPARE(b->route, i);
        // Buttons sit 80 px apart from x 10, each 70 by 22; button 7 starts at 570.
        QCOMPARE(b->pos(), QPoint(10 + 80 * i, 8));
        QCOMPARE(b->size(), QSize(70, 22));
        QVERIFY(!b->isSelected());
    }
    QSignalSpy spy(&row, &Channel_LineDlg::updateEQMap);
    // Each click toggles both the flag and the selection and emits updateEQMap, two signals for
    // two clicks.
    row.Button(2)->click();
    QCOMPARE(int(g_CurveShown[2]), 1);
    QVERIFY(row.Button(2)->isSelected());
    row.Button(2)->click();
    QCOMPARE(int(g_CurveShown[2]), 0);
    QVERIFY(!row.Button(2)->isSelected());
    QCOMPARE(spy.count(), 2);
    // No other output's flag may change.
    for (int i : { 0, 1, 3, 4, 5, 6, 7 })
        QCOMPARE(int(g_CurveShown[i]), 0);
}

QTEST_MAIN(TstEQControls)
#include "tst_eqcontrols.moc"
