// Marker geometry, drag edits and whole-channel actions of the EQ filter
// model, with the bounds that keep every edit inside the record it edits.

#include "deviceimage.h"
#include "eqfilter.h"

#include <QtTest>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The plot spans widget x 40..1037 and y 10..261, so every plot-relative column or row below adds
// 40 or 10 to reach widget coordinates.
const QRect kPlot(QPoint(40, 10), QPoint(1037, 261));   // 998 x 252, as in the main window
constexpr int W = 998;
constexpr int H = 252;
// Integer division gives 332 pixels per decade, so the three decades from 20 Hz to 20 kHz end at
// column 996, two short of the width.
constexpr int kDecade = W / 3;
constexpr int kBand1k = 17;                              // 1000 Hz by default
constexpr int HP = 31;
constexpr int LP = 32;

// The pixel column (plot-relative) of a frequency, and back.
int column(double f)
{
    // Truncates toward zero: column(1000) is int(1.699 * 332) = 564, and column(20) is 0.
    return int(std::log10(f / 20.0) * kDecade);
}

// Inverse of column, truncated and clamped to 20..20000 Hz; the truncation is why freqAt(564)
// gives 999 rather than 1000.
int freqAt(int xx)
{
    const double f = 20.0 * std::pow(10.0, double(xx) / kDecade);
    return f > 20000 ? 20000 : f < 20 ? 20 : int(f);
}

// Where a press lands so that the drag offset is zero.
QPoint centreOf(const QRectF &r)
{
    // Each edge is truncated and the integer sum halved. For a 17-pixel marker at left 596, top
    // 128 this gives (604, 136): plot column 564 and plot row 126, so a press there has zero drag
    // offset.
    const int l = int(r.left()), t = int(r.top());
    const int rr = int(r.left() + r.width()), b = int(r.top() + r.height());
    return QPoint((l + rr) / 2, (t + b) / 2);
}

// Stands in for the compiled English translation.
class EnglishOff : public QTranslator
{
public:
    // Returns a text only for the one off string in the EQFilter context; the empty string
    // returned for everything else leaves the source text in place.
    QString translate(const char *context, const char *source, const char * = nullptr, int = -1) const override
    {
        if (qstrcmp(context, "EQFilter") == 0 && QString::fromUtf8(source) == QString::fromUtf8("关闭"))
            return QStringLiteral("OFF");
        return QString();
    }
    bool isEmpty() const override { return false; }
};

// Shorthand for output record o of the working group, which the tests write directly and then read
// back after each model call.
OutputData &out(int o)
{
    return g_CurGroup.output[o];
}

} // namespace

class TstEQEdit : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void flatGeometry();
    void qHandlesAndLabels();
    void labelTexts();
    void hoverAndPress();

    void bandDrag_data();
    void bandDrag();
    void verticalDragKeepsFrequency();
    void flatFlagFollowsAllGains();
    void qDrag_data();
    void qDrag();
    void bandWidthOctaves_data();
    void bandWidthOctaves();
    void crossoverDrag_data();
    void crossoverDrag();
    void linkedOutputs();
    void inputRecord();

    void resetRoundTrip();
    void bypassRoundTrip();

    void crossoverGrabbedOverQHandle();
    void outOfRangeItems();
    void outOfRangeChannel();
    void outOfRangeImageValues();

private:
    // Rebuilt by init before each test, so no drag or link state carries over between tests.
    EQFilter *m_model = nullptr;
};

void TstEQEdit::init()
{
    // Defaults are restored before the new model is built, so its SetChannel and first
    // recalculation see them; SetGEQMode(false, false) selects PEQ without a reset.
    InitDefaultData();
    delete m_model;
    m_model = new EQFilter(this);
    m_model->SetChannel(kPlot, 0, EQFilter::KindOutput);
    m_model->SetGEQMode(false, false);
}

void TstEQEdit::flatGeometry()
{
    // Puts the high-pass at 20 Hz and the low-pass at 20000 Hz, the two ends of the plot.
    out(0).crossover = { 20, 2, 1, 20000, 2, 1 };
    EQFilter &m = *m_model;
    m.Recalc();
    // The 31 bands are items 0..30; the high-pass and low-pass take the next two item numbers, 31
    // and 32.
    QCOMPARE(m.Count(), 31);
    QCOMPARE(m.HighPassItem(), HP);
    QCOMPARE(m.LowPassItem(), LP);
    QVERIFY(m.IsFlat());
    // Every band marker sits centred on the 0 dB row (plot row 126).
    for (int b = 0; b < 31; ++b) {
        // A marker starts 8 pixels left of its band's column so the 17-pixel rect is centred on
        // it, clamped at -8; band 0 at column 0 starts at widget x 32, as the check after the loop
        // shows.
        const int left = std::max(column(out(0).bands[b].freq) - 8, -8);
        QCOMPARE(m.MarkerRect(b), QRectF(left + 40, 128, 17, 17));
    }
    QCOMPARE(m.MarkerRect(0).left(), 32.0);
    // "H" on the -6 dB level at the left edge, "L" on the -9 dB level at the right edge.
    QCOMPARE(m.HighPassMarkerRect(), QRectF(32, 199, 17, 17));
    // The low-pass at 20000 Hz is column 996, so its marker starts at 996 - 8 + 40 = 1028.
    QCOMPARE(m.LowPassMarkerRect(), QRectF(1028, 231, 17, 17));
    // MarkerRect on the two crossover item numbers returns the same rects as the dedicated
    // accessors.
    QCOMPARE(m.MarkerRect(HP), m.HighPassMarkerRect());
    QCOMPARE(m.MarkerRect(LP), m.LowPassMarkerRect());
    QCOMPARE(m.LabelRect(HP), QRectF(QPointF(32, 144), QPointF(99, 241)));
    QCOMPARE(m.LabelRect(LP), QRectF(QPointF(972, 176), QPointF(1038, 268)));

    // A band at the top is held in the plot; one at the bottom is pushed up.
    out(0).bands[3].gain = 720;
    // Gains are in 0.1 dB steps centred on 600 (570 is shown as -3.0dB below), so 720 is +12 dB
    // and 480 is -12 dB. Band 3's marker top is held at the plot top 10; band 4's ends up at H -
    // 16 + 10 = 246.
    out(0).bands[4].gain = 480;
    m.Recalc();
    QCOMPARE(m.MarkerRect(3).top(), 10.0);
    QCOMPARE(m.MarkerRect(4).top(), double(H - 16 + 10));
}

void TstEQEdit::qHandlesAndLabels()
{
    EQFilter &m = *m_model;
    // Each row sets one band's gain and width index; the loop then predicts both handle rects from
    // the band's frequency and the octave formula.
    const struct { int band, gain, bw; } rows[] = {
        { kBand1k, 600, 52 }, { kBand1k, 570, 52 }, { 2, 700, 0 }, { 29, 480, 295 }, { 0, 650, 120 },
    };
    for (const auto &r : rows) {
        out(0).bands[r.band].gain = uint16_t(r.gain);
        out(0).bands[r.band].bw = uint16_t(r.bw);
        m.Recalc();
        const double f = out(0).bands[r.band].freq;
        const QRectF marker = m.MarkerRect(r.band);
        // Handles sit 18 pixels below the marker centre for a flat or boosted band and 18 above
        // for a cut one; 8.5 is half the 17-pixel marker.
        const double yc = marker.top() + 8.5 + (r.gain >= 600 ? 18 : -18);
        // A width index bw means 0.05 + 0.01 * bw octaves, split evenly either side of the band;
        // bw 52 is 0.57 octaves, a factor of 2^0.285 ≈ 1.218 each way.
        const double spread = std::pow(2.0, (0.05 + 0.01 * r.bw) / 2);
        // Handles sit 7 pixels outside the edge columns. For 1000 Hz, 0 dB, bw 52: the upper edge
        // 1218 Hz is column 592, so xr = 639; the lower edge 820.7 Hz is column 535, so xl = 568;
        // with yc = 154.5 the right handle is (639,151)-(645,157).
        const int xr = column(std::trunc(f * spread)) + 47;
        const int xl = column(f / spread) + 33;
        QCOMPARE(m.RightHandleRect(r.band), QRect(QPoint(xr, int(yc - 3)), QPoint(xr + 6, int(yc + 3))));
        QCOMPARE(m.LeftHandleRect(r.band), QRect(QPoint(xl - 6, int(yc - 3)), QPoint(xl, int(yc + 3))));
        QCOMPARE(m.RightHandleRect(r.band).size(), QSize(7, 7));
    }
    // Value texts: below a marker, above one near the bottom; clamped at both sides.
    QCOMPARE(m.LabelRect(kBand1k), QRectF(QPointF(516, 190), QPointF(692, 206)));
    // A label pushed against the right side ends at W + 40 = 1038, one past the plot's last column
    // 1037.
    QCOMPARE(m.LabelRect(29), QRectF(QPointF(W - 120, H - 16 - 20), QPointF(W + 40, H - 20)));
    // Band 0's label is held inside the plot at its left edge, 40.
    QCOMPARE(m.LabelRect(0).left(), 40.0);
    QCOMPARE(m.LabelRect(0).right(), 177.0);
}

void TstEQEdit::labelTexts()
{
    EQFilter &m = *m_model;
    out(0).bands[kBand1k].gain = 570;
    out(0).crossover.hpf_freq = 70;
    out(0).crossover.lpf_slope = 8;
    m.Recalc();
    // Labels give frequency in Hz, Q to three decimals and gain in dB to one decimal; width index
    // 52 shows as 2.515Q.
    QCOMPARE(m.LabelText(kBand1k), QStringLiteral("1000Hz  2.515Q  -3.0dB"));
    QCOMPARE(m.LabelText(0), QStringLiteral("20Hz  2.515Q  0.0dB"));
    // A crossover label is its frequency alone, unless its slope field is 8, which shows the off
    // text as the low-pass does here.
    QCOMPARE(m.LabelText(HP), QStringLiteral("70Hz"));
    QCOMPARE(m.LabelText(LP), QString::fromUtf8("关闭"));
    // The slope is read from the working image, so an edit made elsewhere shows.
    out(0).crossover.hpf_slope = 8;
    QCOMPARE(m.LabelText(HP), QString::fromUtf8("关闭"));
    // A language switch shows at once in an existing model.
    EnglishOff english;
    // Installing the translator is the only step between the two checks, so LabelText has to look
    // the text up again at each call.
    QCoreApplication::installTranslator(&english);
    QCOMPARE(m.LabelText(HP), QStringLiteral("OFF"));
    // Removed before the stack object goes out of scope, so the application keeps no pointer to
    // it.
    QCoreApplication::removeTranslator(&english);
}

void TstEQEdit::hoverAndPress()
{
    EQFilter &m = *m_model;
    EQFilter::HitKind hit;
    // ItemAt returns the item under a widget point and reports through the pointer which part of
    // it was hit.
    QCOMPARE(m.ItemAt(centreOf(m.MarkerRect(kBand1k)), &hit), kBand1k);
    QCOMPARE(hit, EQFilter::HitBandMarker);
    QCOMPARE(m.ItemAt(m.RightHandleRect(5).center(), &hit), 5);
    QCOMPARE(hit, EQFilter::HitQHandle);
    QCOMPARE(m.ItemAt(centreOf(m.HighPassMarkerRect()), &hit), HP);
    QCOMPARE(hit, EQFilter::HitCrossover);
    // Widget row 30 lies far above the default 0 dB markers (rows 128..145) and their handles.
    QCOMPARE(m.ItemAt(QPoint(500, 30), &hit), -1);
    QCOMPARE(hit, EQFilter::HitNone);

    // A press on empty plot grabs nothing.
    QVERIFY(!m.PressAt(QPoint(500, 30), kBand1k));
    QCOMPARE(m.DraggedItem(), -1);
    // A press on another band's invisible Q handle grabs that handle.
    QVERIFY(m.PressAt(m.LeftHandleRect(5).center(), 5));
    QCOMPARE(m.DraggedItem(), 5);
    QVERIFY(m.LeftHandleHit());
    QVERIFY(!m.RightHandleHit());
    // After Release, DragTo writes nothing and returns false.
    m.Release();
    QCOMPARE(m.DraggedItem(), -1);
    QVERIFY(!m.DragTo(QPoint(600, 100)));
}

void TstEQEdit::bandDrag_data()
{
    QTest::addColumn<bool>("geq");
    QTest::addColumn<int>("startGain");
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("yy");
    QTest::addColumn<int>("wantGain");
    QTest::addColumn<int>("wantFreq");
    QTest::addColumn<bool>("changed");
    // The plot column where the 1000 Hz marker is centred, 564, so dx moves are measured from
    // there.
    const int x0 = column(1000);
    // yy is a plot row: 0 is the top (+12 dB, 720), H the bottom (-12 dB, 480), H / 2 = 126 the 0
    // dB row; rows outside the plot clamp to the ends.
    QTest::newRow("PEQ top edge") << false << 600 << 0 << 0 << 720 << 1000 << true;
    QTest::newRow("PEQ above the plot") << false << 600 << 0 << -40 << 720 << 1000 << true;
    // Rewriting 720 at the top edge still reports a change, while dropping 630 back on row 95
    // reports none.
    QTest::newRow("PEQ top edge at 12 dB still writes") << false << 720 << 0 << 0 << 720 << 1000 << true;
    QTest::newRow("PEQ bottom edge") << false << 600 << 0 << H << 480 << 1000 << true;
    QTest::newRow("PEQ below the plot") << false << 600 << 0 << 400 << 480 << 1000 << true;
    QTest::newRow("PEQ half way") << false << 720 << 0 << H / 2 << 600 << 1000 << true;
    // Row 95 lies 31 rows above the centre and gives +3.0 dB, 630.
    QTest::newRow("PEQ to 3 dB") << false << 600 << 0 << 95 << 630 << 1000 << true;
    QTest::newRow("PEQ same place") << false << 630 << 0 << 95 << 630 << 1000 << false;
    QTest::newRow("PEQ right") << false << 600 << 50 << H / 2 << 600 << freqAt(x0 + 50) << true;
    QTest::newRow("PEQ left") << false << 600 << -120 << H / 2 << 600 << freqAt(x0 - 120) << true;
    QTest::newRow("PEQ past the left edge") << false << 600 << -1000 << H / 2 << 600 << 20 << true;
    // Sideways moves change only the frequency, clamped to 20..20000 Hz.
    QTest::newRow("PEQ past the right edge") << false << 600 << 1000 << H / 2 << 600 << 20000 << true;
    // In GEQ mode a sideways move keeps 1000 Hz; from 3.5 dB the 3 dB row writes nothing and
    // reports no change, the 4 dB row writes 640, and from -3.5 dB the -3 dB row also writes
    // nothing.
    QTest::newRow("GEQ sideways keeps the frequency") << true << 600 << 80 << 60 << 660 << 1000 << true;
    QTest::newRow("GEQ 3.5 dB to the 3 dB row") << true << 635 << 0 << 95 << 635 << 1000 << false;
    QTest::newRow("GEQ 3.5 dB to the 4 dB row") << true << 635 << 0 << 84 << 640 << 1000 << true;
    QTest::newRow("GEQ -3.5 dB to the -3 dB row") << true << 565 << 0 << 157 << 565 << 1000 << false;
}

void TstEQEdit::bandDrag()
{
    QFETCH(bool, geq);
    QFETCH(int, startGain);
    QFETCH(int, dx);
    QFETCH(int, yy);
    QFETCH(int, wantGain);
    QFETCH(int, wantFreq);
    QFETCH(bool, changed);
    EQFilter &m = *m_model;
    // The start gain goes straight into the record; Recalc after the mode switch rebuilds the
    // marker so the press lands on its centre.
    out(0).bands[kBand1k].gain = uint16_t(startGain);
    m.SetGEQMode(geq, false);
    m.Recalc();
    const QPoint press = centreOf(m.MarkerRect(kBand1k));
    QVERIFY(m.PressAt(press, kBand1k));
    // A press on the marker centre grabs the band itself, not a Q handle.
    QVERIFY(!m.LeftHandleHit() && !m.RightHandleHit());

    // yy + 10 turns the plot row into a widget row; the return says whether the record changed.
    QCOMPARE(m.DragTo(QPoint(press.x() + dx, yy + 10)), changed);
    QCOMPARE(int(out(0).bands[kBand1k].gain), wantGain);
    QCOMPARE(int(out(0).bands[kBand1k].freq), wantFreq);
    // A marker drag never touches the width index.
    QCOMPARE(int(out(0).bands[kBand1k].bw), 52);
    QCOMPARE(m.BandGain(kBand1k), wantGain);
    QCOMPARE(m.BandFreq(kBand1k), wantFreq);
    // The curve and the marker follow at once.
    QVERIFY(std::abs(m.TotalDB()[136] - (wantGain - 600) / 10.0) < 0.05);
    QCOMPARE(m.MarkerRect(kBand1k).left(), double(std::max(column(wantFreq) - 8, -8) + 40));
}

void TstEQEdit::verticalDragKeepsFrequency()
{
    EQFilter &m = *m_model;
    // The marker's pixel column maps back to 999 Hz; a gain drag keeps 1000 Hz.
    QCOMPARE(freqAt(column(1000)), 999);
    const QPoint press = centreOf(m.MarkerRect(kBand1k));
    QVERIFY(m.PressAt(press, kBand1k));
    // A purely vertical move of 30 pixels changes the gain only, so the stored 1000 Hz survives
    // although its column reads back as 999.
    QVERIFY(m.DragTo(QPoint(press.x(), press.y() - 30)));
    QCOMPARE(int(out(0).bands[kBand1k].freq), 1000);
    // Three pixels right rewrites the frequency from the column; coming back to the press column
    // restores 1000, not 999.
    QVERIFY(m.DragTo(QPoint(press.x() + 3, press.y() - 30)));
    QCOMPARE(int(out(0).bands[kBand1k].freq), freqAt(column(1000) + 3));
    QVERIFY(m.DragTo(QPoint(press.x(), press.y() - 30)));
    QCOMPARE(int(out(0).bands[kBand1k].freq), 1000);
    m.Release();

    // The same for a crossover: 70 Hz is not rewritten as 69 Hz.
    QCOMPARE(int(out(0).crossover.hpf_freq), 70);
    const QPoint hp = centreOf(m.HighPassMarkerRect());
    // The high-pass marker's centre column reads back as 69 Hz.
    QCOMPARE(freqAt(hp.x() - 40), 69);
    QVERIFY(m.PressAt(hp, HP));
    // A vertical move of a crossover writes nothing and returns false.
    QVERIFY(!m.DragTo(QPoint(hp.x(), hp.y() + 20)));
    QCOMPARE(int(out(0).crossover.hpf_freq), 70);
    QVERIFY(m.DragTo(QPoint(hp.x() + 3, hp.y())));
    QCOMPARE(int(out(0).crossover.hpf_freq), freqAt(hp.x() + 3 - 40));
}

void TstEQEdit::flatFlagFollowsAllGains()
{
    EQFilter &m = *m_model;
    // 630 is +3.0 dB, which makes the channel not flat.
    out(0).bands[15].gain = 630;
    m.Recalc();
    QVERIFY(!m.IsFlat());
    // Another band dragged to 0 dB leaves the +3 dB band showing +3 dB.
    out(0).bands[5].gain = 660;
    m.Recalc();
    const QPoint press = centreOf(m.MarkerRect(5));
    QVERIFY(m.PressAt(press, 5));
    // H / 2 + 10 is the widget row of 0 dB, so band 5 goes back to 600 while band 15 still holds
    // +3 dB.
    QVERIFY(m.DragTo(QPoint(press.x(), H / 2 + 10)));
    QCOMPARE(int(out(0).bands[5].gain), 600);
    QVERIFY(!m.IsFlat());
    QVERIFY(m.LabelText(15).endsWith(QLatin1String("3.0dB")));
    // The last raised band brought to 0 dB makes the channel flat.
    m.Release();
    const QPoint p15 = centreOf(m.MarkerRect(15));
    QVERIFY(m.PressAt(p15, 15));
    // Band 15 was the last gain away from 600, so the flag turns on.
    QVERIFY(m.DragTo(QPoint(p15.x(), H / 2 + 10)));
    QVERIFY(m.IsFlat());
    // A drag away from 0 dB is not flat, whatever the step returned.
    QVERIFY(m.DragTo(QPoint(p15.x(), 20)));
    QVERIFY(!m.IsFlat());
}

void TstEQEdit::qDrag_data()
{
    QTest::addColumn<bool>("left");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("wantIndex");
    // A pointer one octave above 1000 Hz (column 664, 2000 Hz) is half a 2-octave width, index (2
    // - 0.05) / 0.01 = 195.
    QTest::newRow("right, one octave above") << false << 40 + 664 << 195;
    // At or past the band's centre the width drops to its smallest index, 0.
    QTest::newRow("right, at the band") << false << 40 + column(1000) << 0;
    QTest::newRow("right, past the centre") << false << 40 + 300 << 0;
    // 1.6 octaves each side is 3.2 octaves, over the 3-octave cap of index 295; the +1 makes up
    // for the truncation in column. Column 996 (20 kHz) is further still.
    QTest::newRow("right, 1.6 octaves above") << false << 40 + column(1000 * std::pow(2, 1.6)) + 1 << 295;
    QTest::newRow("right, plot end") << false << 40 + 996 << 295;
    QTest::newRow("left, one octave below") << true << 40 + column(500) << 195;
    // A point left of the plot still gives the widest index, 295.
    QTest::newRow("left, left of the plot") << true << 0 << 295;
    QTest::newRow("left, past the centre") << true << 40 + 800 << 0;
}

void TstEQEdit::qDrag()
{
    QFETCH(bool, left);
    QFETCH(int, x);
    QFETCH(int, wantIndex);
    EQFilter &m = *m_model;
    const QRectF marker = m.MarkerRect(kBand1k);
    const QRect handle = left ? m.LeftHandleRect(kBand1k) : m.RightHandleRect(kBand1k);
    QVERIFY(m.PressAt(handle.center(), kBand1k));
    QCOMPARE(m.LeftHandleHit(), left);
    QCOMPARE(m.RightHandleHit(), !left);
    // Row 200 is off the handle's row; the checks after it show a Q drag leaves gain, frequency
    // and marker alone.
    QVERIFY(m.DragTo(QPoint(x, 200)));
    QCOMPARE(int(out(0).bands[kBand1k].bw), wantIndex);
    QCOMPARE(m.BandWidthIndex(kBand1k), wantIndex);
    QCOMPARE(int(out(0).bands[kBand1k].gain), 600);
    QCOMPARE(int(out(0).bands[kBand1k].freq), 1000);
    QCOMPARE(m.MarkerRect(kBand1k), marker);
    const QRect moved = left ? m.LeftHandleRect(kBand1k) : m.RightHandleRect(kBand1k);
    // A handle may stay put only when the index stays at its start value 52.
    QVERIFY(wantIndex == 52 || moved != handle);
}

void TstEQEdit::bandWidthOctaves_data()
{
    QTest::addColumn<double>("octaves");
    QTest::addColumn<int>("index");
    // Octaves convert to an index as (octaves - 0.05) / 0.01 clamped to 0..295: 2.0 gives 195,
    // 0.57 gives 52, NaN gives 0 and infinity 295.
    QTest::newRow("above 3") << 3.5 << 295;
    QTest::newRow("3") << 3.0 << 295;
    QTest::newRow("2") << 2.0 << 195;
    QTest::newRow("0.57") << 0.57 << 52;
    QTest::newRow("0.05") << 0.05 << 0;
    QTest::newRow("below 0.05") << 0.04 << 0;
    QTest::newRow("negative") << -1.0 << 0;
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0;
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 295;
}

void TstEQEdit::bandWidthOctaves()
{
    QFETCH(double, octaves);
    QFETCH(int, index);
    // Copying output 0's link-group entry to output 1 links the two, so the check below shows
    // widths are not passed on.
    g_EQLinkGroup[1] = g_EQLinkGroup[0];
    m_model->SetBandWidthOctaves(3, octaves);
    QCOMPARE(int(out(0).bands[3].bw), index);
    QCOMPARE(int(out(1).bands[3].bw), 52);   // widths are not linked
}

void TstEQEdit::crossoverDrag_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("hp");
    QTest::addColumn<int>("lp");
    QTest::addColumn<int>("xx");
    QTest::addColumn<int>("wantHp");
    QTest::addColumn<int>("wantLp");
    QTest::addColumn<bool>("changed");
    // xx is a plot column; kDecade is one decade above 20 Hz, 200 Hz.
    QTest::newRow("HP to 200 Hz") << HP << 70 << 20000 << kDecade << 200 << 20000 << true;
    // The high-pass is capped at the low-pass frequency and the low-pass floored at the high-pass,
    // so the two never cross.
    QTest::newRow("HP stops at the LP") << HP << 70 << 1000 << column(5000) << 1000 << 1000 << true;
    // When the cap leaves the value where it was, DragTo returns false.
    QTest::newRow("HP held at the LP") << HP << 1000 << 1000 << column(5000) << 1000 << 1000 << false;
    QTest::newRow("HP past the left edge") << HP << 70 << 20000 << -500 << 20 << 20000 << true;
    QTest::newRow("LP stops at the HP") << LP << 300 << 1000 << column(100) << 300 << 300 << true;
    QTest::newRow("LP past the right edge") << LP << 300 << 1000 << 2000 << 300 << 20000 << true;
}

void TstEQEdit::crossoverDrag()
{
    QFETCH(int, item);
    QFETCH(int, hp);
    QFETCH(int, lp);
    QFETCH(int, xx);
    QFETCH(int, wantHp);
    QFETCH(int, wantLp);
    QFETCH(bool, changed);
    EQFilter &m = *m_model;
    out(0).crossover.hpf_freq = uint16_t(hp);
    out(0).crossover.lpf_freq = uint16_t(lp);
    m.Recalc();
    const QPoint press = centreOf(m.MarkerRect(item));
    QVERIFY(m.PressAt(press, item));
    // The 7-pixel vertical move shows that only the column matters for a crossover.
    QCOMPARE(m.DragTo(QPoint(40 + xx, press.y() + 7)), changed);
    QCOMPARE(int(out(0).crossover.hpf_freq), wantHp);
    QCOMPARE(int(out(0).crossover.lpf_freq), wantLp);
    QCOMPARE(m.HighPassFreq(), wantHp);
    QCOMPARE(m.LowPassFreq(), wantLp);
    QCOMPARE(m.LabelText(item), QString::number(item == HP ? wantHp : wantLp) + QLatin1String("Hz"));
}

void TstEQEdit::linkedOutputs()
{
    EQFilter &m = *m_model;
    // Links output 1 to output 0; output 2 stays unlinked and is copied here to prove it untouched
    // byte for byte.
    g_EQLinkGroup[1] = g_EQLinkGroup[0];
    // A different frequency on output 1 shows that a linked band drag passes on the gain alone.
    out(1).bands[kBand1k].freq = 900;
    const OutputData other = out(2);

    const QPoint press = centreOf(m.MarkerRect(kBand1k));
    QVERIFY(m.PressAt(press, kBand1k));
    // Widget row 105 is plot row 95, +3.0 dB (630); the 20-pixel sideways move changes only output
    // 0's frequency.
    QVERIFY(m.DragTo(QPoint(press.x() + 20, 10 + 95)));
    QCOMPARE(int(out(0).bands[kBand1k].gain), 630);
    QCOMPARE(int(out(1).bands[kBand1k].gain), 630);   // the gain alone
    QCOMPARE(int(out(1).bands[kBand1k].freq), 900);
    m.Release();

    QVERIFY(m.PressAt(m.RightHandleRect(kBand1k).center(), kBand1k));
    // The right handle dragged to column 996 gives the widest index, 295, on output 0 only.
    QVERIFY(m.DragTo(QPoint(40 + 996, 100)));
    QCOMPARE(int(out(0).bands[kBand1k].bw), 295);
    QCOMPARE(int(out(1).bands[kBand1k].bw), 52);
    m.Release();

    QVERIFY(m.PressAt(centreOf(m.HighPassMarkerRect()), HP));
    // Crossover frequencies, unlike widths, are written to the linked output too.
    QVERIFY(m.DragTo(QPoint(40 + kDecade, 100)));
    QCOMPARE(out(1).crossover.hpf_freq, out(0).crossover.hpf_freq);
    m.Release();
    out(0).crossover.lpf_freq = 5000;
    // Moves the low-pass marker to 5000 Hz before it is pressed.
    m.Recalc();
    QVERIFY(m.PressAt(centreOf(m.LowPassMarkerRect()), LP));
    QVERIFY(m.DragTo(QPoint(40 + column(8000), 100)));
    QCOMPARE(int(out(1).crossover.lpf_freq), freqAt(column(8000)));
    QCOMPARE(out(1).crossover.lpf_freq, out(0).crossover.lpf_freq);

    QVERIFY(std::memcmp(&out(2), &other, sizeof other) == 0);
}

void TstEQEdit::inputRecord()
{
    EQFilter &m = *m_model;
    const GroupData before = g_CurGroup;
    // The input kind edits g_CurGroup.music, which has 10 bands, so the crossover items become 10
    // and 11.
    m.SetChannel(kPlot, 0, EQFilter::KindInput);
    QCOMPARE(m.Count(), 10);
    QCOMPARE(m.HighPassItem(), 10);
    QCOMPARE(m.LowPassItem(), 11);
    const QPoint press = centreOf(m.MarkerRect(5));
    QVERIFY(m.PressAt(press, 5));
    // Widget row 10 is the plot top, +12 dB (720).
    QVERIFY(m.DragTo(QPoint(press.x(), 10)));
    QCOMPARE(int(g_CurGroup.music.bands[5].gain), 720);
    // Output records are left byte for byte as they were.
    QVERIFY(std::memcmp(g_CurGroup.output, before.output, sizeof before.output) == 0);
    m.ResetBands();
    QCOMPARE(int(g_CurGroup.music.bands[5].gain), 600);
}

void TstEQEdit::resetRoundTrip()
{
    g_EQLinkGroup[1] = g_EQLinkGroup[0];
    for (int o : { 0, 1, 2 }) {
        // Fills every band of outputs 0..2 with values no reset writes, including nonzero bytes in
        // the last two fields.
        for (EQBand &b : out(o).bands)
            b = { uint16_t(777 + o), uint16_t(650 + o), uint16_t(10 + o), 0x5a, 0xa5 };
    }
    const OutputData other = out(2);
    EQFilter &m = *m_model;
    m.Recalc();
    // On the linked outputs 0 and 1 each frequency comes back from g_EQEditGroup, gain becomes 600
    // and width 52, the last two bytes stay, and g_EQSaveGroup gets the 600 gains too.
    m.ResetBands();
    for (int o : { 0, 1 }) {
        for (int i = 0; i < 31; ++i) {
            const EQBand &b = out(o).bands[i];
            QCOMPARE(b.freq, g_EQEditGroup.output[o].bands[i].freq);
            QCOMPARE(int(b.gain), 600);
            QCOMPARE(int(b.bw), 52);
            QCOMPARE(int(b.carry6), 0x5a);   // never touched
            QCOMPARE(int(b.carry7), 0xa5);
            QCOMPARE(int(g_EQSaveGroup.output[o].bands[i].gain), 600);
        }
    }
    QCOMPARE(int(out(0).bands[0].freq), 20);
    QCOMPARE(int(out(0).bands[30].freq), 20000);
    QVERIFY(std::memcmp(&out(2), &other, sizeof other) == 0);
    QCOMPARE(m.BandFreq(30), 20000);
    QVERIFY(m.IsFlat());
    // A flat band contributes 0 dB at every curve entry.
    for (int i = 0; i < FREQ_TABLE_SIZE; ++i)
        QCOMPARE(m.BandDB(0)[i], 0.0);

    // Switching to GEQ with a reset does the same.
    out(0).bands[4].gain = 500;
    // The second argument asks for the reset along with the switch to GEQ.
    m.SetGEQMode(true, true);
    QVERIFY(m.IsGEQ());
    QCOMPARE(int(out(0).bands[4].gain), 600);
}

void TstEQEdit::bypassRoundTrip()
{
    g_EQLinkGroup[1] = g_EQLinkGroup[0];
    // Gains 480 + (i*7 + o*3) % 241 cover 480..720; band 1 gets 487 on output 0 and 490 on output
    // 1.
    for (int o : { 0, 1, 2 })
        for (int i = 0; i < 31; ++i)
            out(o).bands[i].gain = uint16_t(480 + (i * 7 + o * 3) % 241);
    const GroupData before = g_CurGroup;
    EQFilter &m = *m_model;
    m.Recalc();
    QVERIFY(!m.IsFlat());

    // BypassBands(false) sets the linked outputs 0 and 1 to 600, keeps their previous gains in
    // g_EQSaveGroup, and leaves frequency and width alone.
    m.BypassBands(false);
    QVERIFY(m.IsFlat());
    for (int o : { 0, 1 }) {
        for (int i = 0; i < 31; ++i) {
            QCOMPARE(int(out(o).bands[i].gain), 600);
            QCOMPARE(g_EQSaveGroup.output[o].bands[i].gain, before.output[o].bands[i].gain);
            QCOMPARE(out(o).bands[i].freq, before.output[o].bands[i].freq);
            QCOMPARE(out(o).bands[i].bw, before.output[o].bands[i].bw);
        }
    }
    QVERIFY(std::memcmp(&out(2), &before.output[2], sizeof(OutputData)) == 0);
    // With every band flat the total curve is just the two crossover curves summed.
    for (int i = 0; i < FREQ_TABLE_SIZE; ++i)
        QCOMPARE(m.TotalDB()[i], m.HighPassDB()[i] + m.LowPassDB()[i]);

    // BypassBands(true) puts the saved gains back, leaving the whole working group byte-identical
    // to the snapshot.
    m.BypassBands(true);
    QVERIFY(!m.IsFlat());
    QVERIFY(std::memcmp(&g_CurGroup, &before, sizeof before) == 0);
}

void TstEQEdit::crossoverGrabbedOverQHandle()
{
    // The high-pass item is the hovered one while the press lands on a
    // band's Q handle: the drag moves the high-pass and writes no width
    // through an item number past the bands (which would be the delay).
    EQFilter &m = *m_model;
    // 123 must survive every drag below.
    out(0).delay = 123;
    m.Recalc();
    const GroupData before = g_CurGroup;
    // The press lands on band 10's left handle while HP is passed as the hovered item.
    const QPoint press = m.LeftHandleRect(10).center();
    // The drag keeps this offset between pointer and marker centre, so the pointer at plot column
    // 332 puts the marker at column 332 - offset.
    const int offset = press.x() - centreOf(m.HighPassMarkerRect()).x();
    QVERIFY(m.PressAt(press, HP));
    QCOMPARE(m.DraggedItem(), HP);
    QVERIFY(!m.LeftHandleHit() && !m.RightHandleHit());
    QVERIFY(m.DragTo(QPoint(40 + kDecade, 100)));
    QCOMPARE(int(out(0).crossover.hpf_freq), freqAt(kDecade - offset));
    QCOMPARE(int(out(0).delay), 123);
    QCOMPARE(int(out(0).crossover.lpf_freq), 20000);
    // No band, width included, is written.
    QVERIFY(std::memcmp(out(0).bands, before.output[0].bands, sizeof before.output[0].bands) == 0);
    m.Release();

    // The same for the low-pass, grabbed over a right handle.
    const QPoint press2 = m.RightHandleRect(29).center();
    const int offset2 = press2.x() - centreOf(m.LowPassMarkerRect()).x();
    QVERIFY(m.PressAt(press2, LP));
    QVERIFY(!m.LeftHandleHit() && !m.RightHandleHit());
    QVERIFY(m.DragTo(QPoint(40 + column(9000), 100)));
    QCOMPARE(int(out(0).crossover.lpf_freq), freqAt(column(9000) - offset2));
    QCOMPARE(int(out(0).delay), 123);
}

void TstEQEdit::outOfRangeItems()
{
    EQFilter &m = *m_model;
    m.SetGEQMode(false, false);
    const GroupData before = g_CurGroup;
    // Items cover negatives, the crossover numbers 31 and 32, values past them and both int ends;
    // each call must return false or an empty value and leave g_CurGroup as it was.
    for (int item : { -1000, -1, 31, 32, 33, 100, INT_MAX, INT_MIN }) {
        // For 31 and 32 only the calls that take band items are checked; the crossover calls are
        // run only for the other numbers.
        const bool crossover = item == HP || item == LP;
        QVERIFY(!m.DragQ(600, 100, item));
        m.SetBandWidthOctaves(item, 1.0);
        QVERIFY(!m.DragBand(600, 100, item));
        m.CalcPeakBand(item);
        m.CalcBandMarker(item);
        m.CalcQHandles(item);
        // BandDB gives nullptr for any item that is not a band.
        QCOMPARE(m.BandDB(item), nullptr);
        QCOMPARE(m.LeftHandleRect(item), QRect());
        if (!crossover) {
            QCOMPARE(m.LabelText(item), QString());
            QCOMPARE(m.MarkerRect(item), QRectF());
            QVERIFY(!m.DragCrossover(600, 100, 1000, item));
            m.StoreCrossoverFreq(item);
            m.SetDragOffset(600, 100, item);
            QVERIFY(!m.PressAt(QPoint(600, 136), item));
        }
    }
    QVERIFY(std::memcmp(&g_CurGroup, &before, sizeof before) == 0);

    // Input record: bands 10..30 do not exist there.
    m.SetChannel(kPlot, 0, EQFilter::KindInput);
    // Items 10..32 are past the input record's 10 bands, so none of these calls may write.
    for (int band = 10; band < 33; ++band) {
        m.SetBandWidthOctaves(band, 2.0);
        QVERIFY(!m.DragQ(600, 100, band));
        QVERIFY(!m.DragBand(600, 100, band));
    }
    QVERIFY(std::memcmp(&g_CurGroup, &before, sizeof before) == 0);

    // Pointer positions at the ends of the int range.
    m.SetChannel(kPlot, 0, EQFilter::KindOutput);
    for (int item : { 3, HP, LP }) {
        // Pointer points at the int ends, also fed to SetDragOffset; afterwards band 3 must stay
        // within 20..20000 Hz and 480..720, and the delay unchanged.
        for (const QPoint p : { QPoint(INT_MIN, INT_MIN), QPoint(INT_MAX, INT_MAX), QPoint(INT_MIN, INT_MAX) }) {
            m.PressAt(centreOf(m.MarkerRect(item)), item);
            m.DragTo(p);
            m.SetDragOffset(p.x(), p.y(), item);
            m.DragTo(p);
            m.Release();
        }
    }
    QVERIFY(out(0).bands[3].freq >= 20 && out(0).bands[3].freq <= 20000);
    QVERIFY(out(0).bands[3].gain >= 480 && out(0).bands[3].gain <= 720);
    QCOMPARE(out(0).delay, before.output[0].delay);
}

void TstEQEdit::outOfRangeChannel()
{
    EQFilter &m = *m_model;
    const GroupData before = g_CurGroup;
    const GroupData savedBefore = g_EQSaveGroup;
    // Channels 8, -1 and 1000 give a model with no items and a zero curve.
    for (int ch : { 8, -1, 1000 }) {
        m.SetChannel(kPlot, ch, EQFilter::KindOutput);
        QCOMPARE(m.Count(), 0);
        for (int i = 0; i < FREQ_TABLE_SIZE; ++i)
            QCOMPARE(m.TotalDB()[i], 0.0);
        // A press on the high-pass marker still reports a grab, but the calls after it must write
        // nothing.
        QVERIFY(m.PressAt(centreOf(m.HighPassMarkerRect()), m.HighPassItem()));
        m.DragTo(QPoint(700, 100));
        m.ResetBands();
        m.BypassBands(false);
        m.BypassBands(true);
        m.SetBandWidthOctaves(0, 1.0);
        QCOMPARE(m.LabelText(m.HighPassItem()), QString::fromUtf8("关闭"));
    }
    // A kind that is neither the output nor the input equaliser edits nothing.
    m.SetChannel(kPlot, 0, 7);
    m.ResetBands();
    m.BypassBands(false);
    // Neither the working group nor the saved group changes.
    QVERIFY(std::memcmp(&g_CurGroup, &before, sizeof before) == 0);
    QVERIFY(std::memcmp(&g_EQSaveGroup, &savedBefore, sizeof savedBefore) == 0);
}

void TstEQEdit::outOfRangeImageValues()
{
    // Whatever the device sent, the model computes without reading outside
    // its tables or overflowing its pixel arithmetic.
    const uint16_t values[] = { 0, 1, 295, 296, 400, 0x7fff, 0x8000, 0xffff };
    // Expected Q of band 5, whose width is values[v]: 295, 296, 400 and 0x7fff show 0.404, while
    // 0x8000 and 0xffff show 28.852, the same as 0.
    const double qOf[] = { 28.852, 24.043, 0.404, 0.404, 0.404, 0.404, 28.852, 28.852 };
    EQFilter &m = *m_model;
    for (int v = 0; v < 8; ++v) {
        for (int i = 0; i < 31; ++i)
            out(0).bands[i] = { values[(v + i) % 8], values[(v + 2 * i) % 8], values[v], 0, 0 };
        // The byte fields wrap v * 37 and v * 31 into 0..255, so each pass gives the crossovers
        // new slope bytes.
        out(0).crossover = { values[v], uint8_t(v * 37), uint8_t(v * 31), values[7 - v], uint8_t(v), uint8_t(255 - v) };
        m.Recalc();
        QVERIFY(m.LabelText(5).contains(QString::number(qOf[v], 'f', 3) + QLatin1String("Q")));
        // Items 0..32 cover every band and both crossovers.
        for (int item = 0; item < 33; ++item) {
            const QRectF r = m.MarkerRect(item);
            QVERIFY(std::isfinite(r.left()) && std::isfinite(r.top()));
            QVERIFY(!m.LabelText(item).isEmpty());
        }
        for (int i = 0; i < FREQ_TABLE_SIZE; ++i)
            QVERIFY(std::isfinite(m.CurvePolygon()[i].y()));
        const QPoint press = m.RightHandleRect(7).center();
        // The drag runs only when the press grabbed a Q handle; the stored width must then be at
        // most 295.
        if (m.PressAt(press, 7) && (m.LeftHandleHit() || m.RightHandleHit())) {
            m.DragTo(QPoint(700, 100));
            QVERIFY(out(0).bands[7].bw <= 295);
        }
        m.Release();
    }
}

QTEST_GUILESS_MAIN(TstEQEdit)
#include "tst_eqedit.moc"
