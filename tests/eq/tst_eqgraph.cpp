// The response graph: what a hover and a press pick, what a drag writes and
// announces, the whole-channel actions, the crossover stop, the pulse
// marker, and the caches that keep hover and pulse from recomputing curves.

#include "ccfstatic.h"
#include "deviceimage.h"
#include "eqfilter.h"
#include "eqtestutil.h"

#include <QSignalSpy>
#include <QtTest>

#include <cstring>
#include <memory>

using namespace eqtest;

namespace {

const QRect kGeometry(222, 160, 1052, 291);   // as in the main window
constexpr int HP = 31;
constexpr int LP = 32;

OutputData &out(int o)
{
    return g_CurGroup.output[o];
}

enum Target { BandMarker, LeftHandle, RightHandle, HighPassMarker, LowPassMarker, EmptyPlot };

} // namespace

Q_DECLARE_METATYPE(Target)
Q_DECLARE_METATYPE(Qt::CursorShape)

class TstEQGraph : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void setup();
    void hoverPicks_data();
    void hoverPicks();
    void pressGrabs_data();
    void pressGrabs();
    void pressWithNothingHovered();
    void oneSignalPerChangedDragStep();
    void geqDragIsVertical();
    void qHandleDragSetsWidthOnly();
    void crossoverOverQHandle_data();
    void crossoverOverQHandle();
    void crossoverStop_data();
    void crossoverStop();
    void bandEditReachesLinkGroup();
    void resetAndBypassReachLinkGroup();
    void geqSwitchResets();

    void markersOfUnselectedItems_data();
    void markersOfUnselectedItems();
    void pulseMarker();
    void pulseCycle();
    void pulseIsDrawnOnItsCentre();
    void splinePassesThroughPoints();
    void piecesKeepEveryPoint_data();
    void piecesKeepEveryPoint();
    void greyCurvesOfOtherOutputs();
    void cachesSpareHoverAndPulse();
    void offLabelFollowsLanguage();

private:
    QPoint pointOf(Target t, int band) const;
    CCFStatic *g() const { return m_graph.get(); }
    EQFilter *m() const { return m_graph->EditModel(); }

    std::unique_ptr<CCFStatic> m_graph;
};

void TstEQGraph::init()
{
    InitDefaultData();
    std::memset(g_CurveShown, 0, sizeof g_CurveShown);
    for (int o = 0; o < OUTPUT_COUNT; ++o)
        out(o).crossover = { 20, 0, 3, 20000, 0, 3 };
    m_graph.reset(new CCFStatic);
    g()->resize(kGeometry.size());
    g()->SetupGraph(kGeometry, 4, 0);
    g()->SetGEQMode(false, false);
}

void TstEQGraph::cleanup()
{
    m_graph.reset();
}

QPoint TstEQGraph::pointOf(Target t, int band) const
{
    switch (t) {
    case BandMarker:
        return centreOf(m()->MarkerRect(band));
    case LeftHandle:
        return m()->LeftHandleRect(band).center();
    case RightHandle:
        return m()->RightHandleRect(band).center();
    case HighPassMarker:
        return centreOf(m()->HighPassMarkerRect());
    case LowPassMarker:
        return centreOf(m()->LowPassMarkerRect());
    case EmptyPlot:
        break;
    }
    return QPoint(500, 40);   // above every flat marker, below no boost
}

void TstEQGraph::setup()
{
    QCOMPARE(g()->PlotRect(), QRect(QPoint(40, 10), QPoint(1037, 261)));
    QCOMPARE(g()->ClipRect(), g()->PlotRect());
    QCOMPARE(m()->PlotWidth(), 998);
    QCOMPARE(m()->PlotHeight(), 252);
    QCOMPARE(g()->Count(), 31);
    QCOMPARE(g()->HighPassItem(), HP);
    QCOMPARE(g()->LowPassItem(), LP);
    // 20 Hz on the frame, 200 Hz one decade (332 px) of 998 / 3 to the right.
    QCOMPARE(g()->GridX()[0], 40);
    QCOMPARE(g()->GridX()[9], 40 + 332);
    QCOMPARE(g()->GridX()[26], 40 + 896);   // 10 kHz

    g()->SetupGraph(kGeometry, 3, 0);
    QCOMPARE(g()->Count(), 10);
    QCOMPARE(g()->HighPassItem(), 10);
    QCOMPARE(g()->LowPassItem(), 11);
    g()->SetupGraph(kGeometry, 7, 0);   // an unknown kind keeps the counts
    QCOMPARE(g()->Count(), 10);
}

void TstEQGraph::hoverPicks_data()
{
    QTest::addColumn<bool>("geq");
    QTest::addColumn<Target>("target");
    QTest::addColumn<int>("band");
    QTest::addColumn<int>("item");
    QTest::addColumn<Qt::CursorShape>("cursor");

    QTest::newRow("band marker, PEQ") << false << BandMarker << 17 << 17 << Qt::SizeAllCursor;
    QTest::newRow("band marker, GEQ") << true << BandMarker << 17 << 17 << Qt::SizeVerCursor;
    QTest::newRow("first band marker") << false << BandMarker << 0 << 0 << Qt::SizeAllCursor;
    QTest::newRow("left handle of an unselected band") << false << LeftHandle << 10 << 10 << Qt::SizeHorCursor;
    QTest::newRow("right handle of an unselected band") << false << RightHandle << 25 << 25 << Qt::SizeHorCursor;
    QTest::newRow("high-pass marker") << false << HighPassMarker << 0 << HP << Qt::SizeHorCursor;
    QTest::newRow("low-pass marker") << false << LowPassMarker << 0 << LP << Qt::SizeHorCursor;
    QTest::newRow("empty plot keeps the last item") << false << EmptyPlot << 0 << 4 << Qt::ArrowCursor;
}

void TstEQGraph::hoverPicks()
{
    QFETCH(bool, geq);
    QFETCH(Target, target);
    QFETCH(int, band);
    QFETCH(int, item);
    QFETCH(Qt::CursorShape, cursor);

    out(0).crossover = { 300, 0, 3, 5000, 0, 3 };
    g()->SetGEQMode(geq, false);
    // Something was hovered before: leaving all items keeps it.
    move(g(), centreOf(m()->MarkerRect(4)));
    QCOMPARE(g()->SelectedItem(), 4);

    move(g(), pointOf(target, band));
    QCOMPARE(g()->HoverItem(), item);
    QCOMPARE(g()->SelectedItem(), item);
    QCOMPARE(g()->cursor().shape(), cursor);
    QCOMPARE(m()->DraggedItem(), -1);
}

void TstEQGraph::pressGrabs_data()
{
    QTest::addColumn<Target>("hoverAt");
    QTest::addColumn<Target>("pressAt");
    QTest::addColumn<int>("band");
    QTest::addColumn<int>("grabbed");
    QTest::addColumn<bool>("left");
    QTest::addColumn<bool>("right");

    QTest::newRow("marker") << BandMarker << BandMarker << 17 << 17 << false << false;
    QTest::newRow("left handle") << LeftHandle << LeftHandle << 17 << 17 << true << false;
    QTest::newRow("right handle") << RightHandle << RightHandle << 17 << 17 << false << true;
    QTest::newRow("high-pass") << HighPassMarker << HighPassMarker << 0 << HP << false << false;
    QTest::newRow("low-pass") << LowPassMarker << LowPassMarker << 0 << LP << false << false;
    // The grabbed item is the hovered one, whatever the press lands on.
    QTest::newRow("band hovered, high-pass pressed") << BandMarker << HighPassMarker << 17 << 17 << false << false;
    QTest::newRow("hovered, then empty plot") << BandMarker << EmptyPlot << 17 << -1 << false << false;
}

void TstEQGraph::pressGrabs()
{
    QFETCH(Target, hoverAt);
    QFETCH(Target, pressAt);
    QFETCH(int, band);
    QFETCH(int, grabbed);
    QFETCH(bool, left);
    QFETCH(bool, right);

    out(0).crossover = { 300, 0, 3, 5000, 0, 3 };
    out(0).bands[17].gain = 660;
    g()->UpdateCurve(-1);
    QSignalSpy spy(g(), &CCFStatic::eqChanged);
    move(g(), pointOf(hoverAt, band));
    const GroupData before = g_CurGroup;
    const bool kept = press(g(), pointOf(pressAt, band));
    // A press beside every item goes on to the base class.
    if (grabbed < 0)
        QVERIFY(!kept);

    QCOMPARE(m()->DraggedItem(), grabbed);
    QCOMPARE(m()->LeftHandleHit(), left);
    QCOMPARE(m()->RightHandleHit(), right);
    if (grabbed >= 0) {
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), grabbed);
        QCOMPARE(spy.at(0).at(1).toBool(), false);
        QCOMPARE(g()->SelectedItem(), grabbed);
    } else {
        QCOMPARE(spy.count(), 0);
    }
    QVERIFY(std::memcmp(&before, &g_CurGroup, sizeof before) == 0);   // a press writes nothing

    release(g(), pointOf(pressAt, band));
    QCOMPARE(m()->DraggedItem(), -1);
}

void TstEQGraph::pressWithNothingHovered()
{
    QSignalSpy spy(g(), &CCFStatic::eqChanged);
    // Straight onto a marker, without a move first: nothing is hovered yet,
    // and the press does not even reach the base class.
    QVERIFY(press(g(), centreOf(m()->MarkerRect(17))));
    QCOMPARE(spy.count(), 0);
    QCOMPARE(m()->DraggedItem(), -1);
    move(g(), QPoint(500, 20), Qt::LeftButton);
    QCOMPARE(spy.count(), 0);
}

void TstEQGraph::oneSignalPerChangedDragStep()
{
    const QPoint start = centreOf(m()->MarkerRect(17));
    move(g(), start);
    press(g(), start);
    QSignalSpy spy(g(), &CCFStatic::eqChanged);

    int changes = 0;
    EQBand last = out(0).bands[17];
    // Down beyond the bottom edge and back up to the top row, one pixel a
    // step, sideways too: most steps change nothing, some change the gain
    // or the frequency. (On the top row itself every step writes +12 dB
    // again and reports it.)
    QVector<QPoint> path;
    for (int y = start.y(); y <= 275; ++y)
        path << QPoint(start.x() + (y % 3), y);
    for (int y = 275; y >= 11; --y)
        path << QPoint(start.x() + 40 - y / 7, y);
    for (const QPoint &p : path) {
        const int before = spy.count();
        move(g(), p, Qt::LeftButton);
        const EQBand now = out(0).bands[17];
        const bool changed = now.gain != last.gain || now.freq != last.freq;
        if (changed)
            ++changes;
        QCOMPARE(spy.count() - before, changed ? 1 : 0);
        QCOMPARE(g()->DragChanged(), changed);
        last = now;
    }
    QVERIFY(changes > 30);
    for (const QList<QVariant> &args : spy) {
        QCOMPARE(args.at(0).toInt(), 17);
        QCOMPARE(args.at(1).toBool(), false);
    }
    QCOMPARE(int(out(0).bands[17].gain), 720);   // one row below the top is +12 dB
    release(g(), path.last());
}

void TstEQGraph::geqDragIsVertical()
{
    g()->SetGEQMode(true, false);
    const int freq = out(0).bands[12].freq;
    const QPoint start = centreOf(m()->MarkerRect(12));
    move(g(), start);
    press(g(), start);
    for (int i = 1; i <= 60; ++i)
        move(g(), start + QPoint(3 * i, -i), Qt::LeftButton);
    QCOMPARE(int(out(0).bands[12].freq), freq);
    QVERIFY(out(0).bands[12].gain > 600);
}

void TstEQGraph::qHandleDragSetsWidthOnly()
{
    const QPoint handle = m()->RightHandleRect(17).center();
    move(g(), handle);
    press(g(), handle);
    const OutputData before = out(0);
    QSignalSpy spy(g(), &CCFStatic::eqChanged);
    move(g(), handle + QPoint(30, 9), Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    QVERIFY(out(0).bands[17].bw > before.bands[17].bw);
    OutputData expected = before;
    expected.bands[17].bw = out(0).bands[17].bw;
    QVERIFY(std::memcmp(&expected, &out(0), sizeof expected) == 0);
}

void TstEQGraph::crossoverOverQHandle_data()
{
    QTest::addColumn<bool>("highPass");
    QTest::addColumn<int>("band");
    QTest::addColumn<int>("bandFreq");
    QTest::addColumn<int>("xoverFreq");
    QTest::addColumn<bool>("leftHandle");

    // Cuts 8 dB deep carry their handles 18 px above their markers: on the
    // -6 dB row of the high-pass and the -9 dB row of the low-pass.
    QTest::newRow("high-pass over a left handle") << true << 5 << 200 << 165 << true;
    QTest::newRow("high-pass over a right handle") << true << 5 << 200 << 250 << false;
    QTest::newRow("low-pass over a right handle") << false << 28 << 8000 << 10500 << false;
    QTest::newRow("low-pass over a left handle") << false << 28 << 8000 << 6300 << true;
}

void TstEQGraph::crossoverOverQHandle()
{
    QFETCH(bool, highPass);
    QFETCH(int, band);
    QFETCH(int, bandFreq);
    QFETCH(int, xoverFreq);
    QFETCH(bool, leftHandle);

    out(0).bands[band].freq = uint16_t(bandFreq);
    out(0).bands[band].gain = highPass ? 520 : 490;
    if (highPass)
        out(0).crossover.hpf_freq = uint16_t(xoverFreq);
    else
        out(0).crossover.lpf_freq = uint16_t(xoverFreq);
    g()->UpdateCurve(-1);

    const QRect handle = leftHandle ? m()->LeftHandleRect(band) : m()->RightHandleRect(band);
    const QRectF markerF = highPass ? m()->HighPassMarkerRect() : m()->LowPassMarkerRect();
    const QRect overlap = handle & markerF.toRect();
    QVERIFY2(!overlap.isEmpty(), "the fixture must make handle and marker overlap");
    const QPoint p = overlap.center();

    const int item = highPass ? HP : LP;
    move(g(), p);
    QCOMPARE(g()->HoverItem(), item);
    QSignalSpy spy(g(), &CCFStatic::eqChanged);
    press(g(), p);
    QCOMPARE(m()->DraggedItem(), item);
    QVERIFY(!m()->LeftHandleHit() && !m()->RightHandleHit());

    const GroupData before = g_CurGroup;
    move(g(), p + QPoint(highPass ? 60 : -60, 0), Qt::LeftButton);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.last().at(0).toInt(), item);

    // Only the crossover frequency moved; every band, the delay and the
    // other half are as they were.
    GroupData expected = before;
    if (highPass) {
        QVERIFY(out(0).crossover.hpf_freq > xoverFreq);
        expected.output[0].crossover.hpf_freq = out(0).crossover.hpf_freq;
    } else {
        QVERIFY(out(0).crossover.lpf_freq < xoverFreq);
        expected.output[0].crossover.lpf_freq = out(0).crossover.lpf_freq;
    }
    QVERIFY(std::memcmp(&expected, &g_CurGroup, sizeof expected) == 0);
    release(g(), p);
}

void TstEQGraph::crossoverStop_data()
{
    QTest::addColumn<bool>("highPass");
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("hp");
    QTest::addColumn<int>("lp");

    QTest::newRow("high-pass past the low-pass") << true << 900 << 1000 << 1000;
    QTest::newRow("low-pass below the high-pass") << false << -900 << 1000 << 1000;
    QTest::newRow("high-pass to the left end") << true << -900 << 20 << 1000;
    QTest::newRow("low-pass to the right end") << false << 900 << 1000 << 20000;
}

void TstEQGraph::crossoverStop()
{
    QFETCH(bool, highPass);
    QFETCH(int, dx);
    QFETCH(int, hp);
    QFETCH(int, lp);

    out(0).crossover = { 1000, 0, 3, 1000, 0, 3 };
    if (highPass)
        out(0).crossover.hpf_freq = 200;
    else
        out(0).crossover.lpf_freq = 5000;
    g()->UpdateCurve(-1);
    const QPoint p = centreOf(highPass ? m()->HighPassMarkerRect() : m()->LowPassMarkerRect());
    move(g(), p);
    press(g(), p);
    for (int i = 1; i <= 30; ++i)
        move(g(), p + QPoint(dx * i / 30, 0), Qt::LeftButton);
    QCOMPARE(int(out(0).crossover.hpf_freq), hp);
    QCOMPARE(int(out(0).crossover.lpf_freq), lp);
    QVERIFY(out(0).crossover.hpf_freq <= out(0).crossover.lpf_freq);
}

void TstEQGraph::bandEditReachesLinkGroup()
{
    const int groups[OUTPUT_COUNT] = { 0, 1, 0, 3, 4, 0, 6, 7 };
    std::copy(groups, groups + OUTPUT_COUNT, g_EQLinkGroup);
    const QPoint start = centreOf(m()->MarkerRect(17));
    move(g(), start);
    press(g(), start);
    move(g(), start + QPoint(0, -40), Qt::LeftButton);
    release(g(), start + QPoint(0, -40));
    const int gain = out(0).bands[17].gain;
    QVERIFY(gain > 600);
    for (int o = 0; o < OUTPUT_COUNT; ++o)
        QCOMPARE(int(out(o).bands[17].gain), groups[o] == 0 ? gain : 600);

    const QPoint hp = centreOf(m()->HighPassMarkerRect());
    move(g(), hp);
    press(g(), hp);
    move(g(), hp + QPoint(200, 0), Qt::LeftButton);
    const int freq = out(0).crossover.hpf_freq;
    QVERIFY(freq > 20);
    for (int o = 0; o < OUTPUT_COUNT; ++o)
        QCOMPARE(int(out(o).crossover.hpf_freq), groups[o] == 0 ? freq : 20);
}

void TstEQGraph::resetAndBypassReachLinkGroup()
{
    g_EQLinkGroup[3] = 0;
    for (int o : { 0, 3, 4 })
        for (int b = 0; b < OUT_BAND_COUNT; ++b)
            out(o).bands[b].gain = uint16_t(600 + (b % 5) * 10 - o);
    const GroupData before = g_CurGroup;
    g()->UpdateCurve(5);

    g()->SetEQBypass(false);
    for (int o : { 0, 3 })
        for (int b = 0; b < OUT_BAND_COUNT; ++b)
            QCOMPARE(int(out(o).bands[b].gain), 600);
    QVERIFY(g()->IsFlat());
    QCOMPARE(m()->LabelText(5), QStringLiteral("63Hz  2.515Q  0.0dB"));
    QVERIFY(std::memcmp(&out(4), &before.output[4], sizeof(OutputData)) == 0);   // not linked

    g()->SetEQBypass(true);
    QVERIFY(std::memcmp(&before, &g_CurGroup, sizeof before) == 0);
    QVERIFY(!g()->IsFlat());
    QCOMPARE(g()->SelectedItem(), 5);

    g()->ResetEQ();
    for (int o : { 0, 3 })
        QVERIFY(std::memcmp(out(o).bands, g_EQEditGroup.output[o].bands, sizeof out(o).bands) == 0);
    QVERIFY(std::memcmp(&out(4), &before.output[4], sizeof(OutputData)) == 0);
}

void TstEQGraph::geqSwitchResets()
{
    g_EQLinkGroup[1] = 0;
    out(0).bands[3] = { 70, 650, 10, 0, 0 };
    out(1).bands[3] = { 70, 650, 10, 0, 0 };
    g()->SetGEQMode(true, true);
    QVERIFY(g()->IsGEQ());
    QVERIFY(m()->IsGEQ());
    for (int o : { 0, 1 })
        QVERIFY(std::memcmp(out(o).bands, g_EQEditGroup.output[o].bands, sizeof out(o).bands) == 0);

    out(0).bands[3].gain = 650;
    g()->SetGEQMode(false, false);   // without reset the bands stay
    QVERIFY(!m()->IsGEQ());
    QCOMPARE(int(out(0).bands[3].gain), 650);
    QCOMPARE(m()->BandGain(3), 650);
}

void TstEQGraph::markersOfUnselectedItems_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("item");
    QTest::addColumn<bool>("drawn");
    QTest::newRow("band, nothing selected") << -1 << 17 << true;
    QTest::newRow("band, selected") << 17 << 17 << false;
    QTest::newRow("high-pass, a band selected") << 17 << HP << true;
    QTest::newRow("high-pass, selected") << HP << HP << false;
    QTest::newRow("low-pass, a band selected") << 17 << LP << true;
    QTest::newRow("low-pass, selected") << LP << LP << false;
}

void TstEQGraph::markersOfUnselectedItems()
{
    QFETCH(int, selected);
    QFETCH(int, item);
    QFETCH(bool, drawn);
    out(0).crossover.hpf_freq = 200;
    out(0).crossover.lpf_freq = 5000;
    g()->UpdateCurve(selected);
    // The graph alone: the pulse marker, a child, stands in for the
    // selected item's marker.
    QImage img(g()->size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::black);
    g()->render(&img, QPoint(), QRegion(), QWidget::RenderFlags());
    const QColor disc("#535350");
    const QRect r = m()->MarkerRect(item).toAlignedRect();
    int discPixels = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            discPixels += qAbs(c.red() - disc.red()) < 4 && qAbs(c.green() - disc.green()) < 4
                          && qAbs(c.blue() - disc.blue()) < 4;
        }
    if (drawn)
        QVERIFY2(discPixels > 100, qPrintable(QString::number(discPixels)));
    else
        QCOMPARE(discPixels, 0);
}

void TstEQGraph::pulseMarker()
{
    Circlewidget *pulse = g()->PulseMarker();
    QCOMPARE(pulse->geometry(), QRect());
    QCOMPARE(pulse->RingColor(), QColor("#feb229"));
    QVERIFY(pulse->testAttribute(Qt::WA_TransparentForMouseEvents));

    out(0).bands[17].gain = 660;
    g()->SelectBand(17);
    const QRectF marker = m()->MarkerRect(17);
    QCOMPARE(pulse->geometry(), QRect(int(marker.left()) - 12, int(marker.top()) - 12, 41, 41));
    QCOMPARE(pulse->Text(), QStringLiteral("18"));
    QVERIFY(pulse->IsAnimating());

    // It follows the marker through a drag.
    const QPoint start = centreOf(marker);
    move(g(), start);
    press(g(), start);
    move(g(), start + QPoint(0, 30), Qt::LeftButton);
    QCOMPARE(pulse->geometry().topLeft(), m()->MarkerRect(17).topLeft().toPoint() - QPoint(12, 12));
    release(g(), start + QPoint(0, 30));

    g()->UpdateCurve(HP);
    QCOMPARE(pulse->Text(), QStringLiteral("H"));
    g()->UpdateCurve(LP);
    QCOMPARE(pulse->Text(), QStringLiteral("L"));

    g()->UpdateCurve(-1);
    QCOMPARE(pulse->geometry(), QRect());
    QVERIFY(pulse->IsAnimating());
    pulse->nextAnimationFrame();
    QVERIFY(!pulse->IsAnimating());
}

void TstEQGraph::pulseCycle()
{
    Circlewidget c;
    c.setGeometry(0, 0, 41, 41);
    c.SetAnimating(true);
    // Radius 5..20 in steps of one, opacity 0.7 up to radius 13, then down
    // to 0 at radius 20; one cycle every 16 frames.
    const int radius[] = { 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 5, 6 };
    const int opacity[] = { 7, 7, 7, 7, 7, 7, 7, 7, 6, 5, 4, 3, 2, 1, 0, 7, 7 };
    for (int i = 0; i < 17; ++i) {
        c.nextAnimationFrame();
        QCOMPARE(c.Radius(), radius[i]);
        QCOMPARE(c.OpacityStep(), opacity[i]);
    }
    QVERIFY(c.IsAnimating());
    c.SetAnimating(false);
    QVERIFY(!c.IsAnimating());

    // The disc's rim is smoothed: some pixels are partly covered.
    QImage img(c.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    c.render(&img, QPoint(), QRegion(), QWidget::RenderFlags());
    int partial = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            partial += qAlpha(img.pixel(x, y)) > 0 && qAlpha(img.pixel(x, y)) < 255;
    QVERIFY2(partial > 20, qPrintable(QString::number(partial)));
}

void TstEQGraph::pulseIsDrawnOnItsCentre()
{
    // The widget is placed centred on the marker: ring and disc must be
    // drawn about its centre, or they sit beside the marker they mark.
    Circlewidget c;
    c.setGeometry(0, 0, 41, 41);
    c.SetRingColor(Qt::red);
    for (int frame = 0; frame < 8; ++frame)
        c.nextAnimationFrame();   // a ring wider than the disc
    const QImage img = render(&c);
    QRect drawn;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qRed(img.pixel(x, y)) - qGreen(img.pixel(x, y)) > 60)
                drawn |= QRect(x, y, 1, 1);
    QVERIFY(!drawn.isEmpty());
    // The shapes are round about the centre: the same margins across as down.
    QCOMPARE(drawn.left(), drawn.top());
    QCOMPARE(drawn.right(), drawn.bottom());
}

void TstEQGraph::splinePassesThroughPoints()
{
    const QPolygonF &points = m()->CurvePolygon();
    QCOMPARE(points.size(), 241);
    out(0).bands[10].gain = 700;
    g()->UpdateCurve(-1);
    const QPainterPath path = CCFStatic::SplinePath(m()->CurvePolygon(), 0.5, 2);
    // 720 generated points; the path keeps each interval end once, so
    // every curve point is element 2k, with one point between neighbours.
    QCOMPARE(path.elementCount(), 481);
    QVERIFY(path.elementAt(0).isMoveTo());
    for (int k = 0; k < 241; ++k)
        QCOMPARE(QPointF(path.elementAt(2 * k)), m()->CurvePolygon()[k]);
    QVERIFY(CCFStatic::SplinePath(QPolygonF(), 0.5, 2).isEmpty());
}

void TstEQGraph::piecesKeepEveryPoint_data()
{
    QTest::addColumn<int>("points");   // 0: the smoothed curve
    QTest::newRow("the curve") << 0;
    QTest::newRow("one piece exactly") << 17;
    QTest::newRow("one point past a piece") << 18;
    QTest::newRow("one line") << 2;
    QTest::newRow("a lone point") << 1;
}

// The curve is stroked in pieces: together they draw each of its points,
// in order, each piece going on from where the last one ended.
void TstEQGraph::piecesKeepEveryPoint()
{
    QFETCH(int, points);
    QPainterPath path;
    if (points == 0) {
        out(0).bands[10].gain = 700;
        g()->UpdateCurve(-1);
        path = CCFStatic::SplinePath(m()->CurvePolygon(), 0.5, 2);
    } else {
        path.moveTo(0, 0);
        for (int i = 1; i < points; ++i)
            path.lineTo(i, (i * 7) % 5);
    }
    QVector<QPointF> drawn;
    for (const QPainterPath &piece : CCFStatic::Pieces(path)) {
        QVERIFY(piece.elementCount() >= 2);
        if (!drawn.isEmpty())
            QCOMPARE(QPointF(piece.elementAt(0)), drawn.last());
        for (int k = drawn.isEmpty() ? 0 : 1; k < piece.elementCount(); ++k)
            drawn.append(piece.elementAt(k));
    }
    QVector<QPointF> want;
    for (int k = 0; k < path.elementCount() && path.elementCount() > 1; ++k)
        want.append(path.elementAt(k));
    QCOMPARE(drawn.size(), want.size());
    QCOMPARE(drawn, want);
}

void TstEQGraph::greyCurvesOfOtherOutputs()
{
    // Output 1 has a +6 dB band; output 0, selected, is flat.
    out(1).bands[17].gain = 660;
    out(1).bands[17].bw = 150;
    g_CurveShown[1] = 1;
    g_CurveShown[0] = 1;   // the selected output is never drawn in grey
    g()->UpdateCurve(-1);
    // Half way to the next band, clear of the markers on the 0 dB row.
    const int x = int(FreqToPixelXF(out(1).bands[17].freq, 998)) + 40 + 16;
    const int zero = m()->ZeroLine();
    // Whether a pixel of colour c lies in rows from..to of column x.
    const auto found = [x](const QImage &img, int from, int to, const QColor &c) {
        for (int y = from; y <= to; ++y) {
            const QColor p = img.pixelColor(x, y);
            if (qAbs(p.red() - c.red()) < 12 && qAbs(p.green() - c.green()) < 12 && qAbs(p.blue() - c.blue()) < 12)
                return true;
        }
        return false;
    };
    const QColor grey("#7e7e7e"), orange("#feb229");
    QImage img = render(g());
    QVERIFY(found(img, 40, zero - 20, grey));
    QVERIFY(found(img, zero - 2, zero + 2, orange));
    QVERIFY(!found(img, zero - 2, zero + 2, grey));

    // An edit of output 1 that told no one (a linked output) shows at the
    // next paint.
    out(1).bands[17].gain = 540;
    img = render(g());
    QVERIFY(!found(img, 40, zero - 20, grey));
    QVERIFY(found(img, zero + 20, m()->PlotHeight() + 10, grey));
    out(1).bands[17].gain = 660;

    // Selecting output 1 draws its curve in colour and output 0 in grey.
    g()->SetupGraph(kGeometry, 4, 1);
    g()->UpdateCurve(-1);
    img = render(g());
    QVERIFY(found(img, 40, zero - 20, orange));
    QVERIFY(!found(img, 40, zero - 20, grey));
    QVERIFY(found(img, zero - 2, zero + 2, grey));

    // A grey curve hidden again is gone.
    g_CurveShown[0] = 0;
    g()->UpdateCurve(-1);
    img = render(g());
    QVERIFY(!found(img, zero - 2, zero + 2, grey));
}

void TstEQGraph::cachesSpareHoverAndPulse()
{
    std::memset(g_CurveShown, 1, sizeof g_CurveShown);
    g()->UpdateCurve(-1);
    const int first = g()->CurveBuilds();
    render(g());
    // Seven grey curves and the selected one.
    QCOMPARE(g()->CurveBuilds() - first, 8);
    const int built = g()->CurveBuilds();

    // Hover over several items, the pulse runs, the picture is drawn again:
    // nothing is smoothed again.
    for (int b : { 3, 17, 22 }) {
        move(g(), centreOf(m()->MarkerRect(b)));
        render(g());
    }
    move(g(), centreOf(m()->HighPassMarkerRect()));
    for (int i = 0; i < 20; ++i)
        g()->PulseMarker()->nextAnimationFrame();
    render(g());
    QCOMPARE(g()->CurveBuilds(), built);

    // An edit of one other output redraws that one curve only.
    g_CurGroup.output[4].bands[2].gain = 700;
    render(g());
    QCOMPARE(g()->CurveBuilds(), built + 1);

    // A drag step smooths the selected curve again, no grey one.
    const QPoint start = centreOf(m()->MarkerRect(17));
    move(g(), start);
    press(g(), start);
    move(g(), start + QPoint(0, -30), Qt::LeftButton);
    render(g());
    QCOMPARE(g()->CurveBuilds(), built + 2);
}

void TstEQGraph::offLabelFollowsLanguage()
{
    out(0).crossover.hpf_freq = 200;
    out(0).crossover.hpf_slope = 8;
    g()->UpdateCurve(HP);
    QCOMPARE(m()->LabelText(HP), QString::fromUtf8("关闭"));
    const QRect label = m()->LabelRect(HP).toAlignedRect();
    const QImage chinese = render(g()).copy(label);

    EnglishOff english;
    QCoreApplication::installTranslator(&english);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    QCOMPARE(m()->LabelText(HP), QStringLiteral("OFF"));
    const QImage translated = render(g()).copy(label);
    QVERIFY(translated != chinese);
    QCoreApplication::removeTranslator(&english);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    QCOMPARE(render(g()).copy(label), chinese);
}

QTEST_MAIN(TstEQGraph)
#include "tst_eqgraph.moc"
