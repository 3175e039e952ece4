// Response curves of the EQ filter model against values computed here from
// the filter definitions alone: the device's section tables typed again, each
// section evaluated as a complex transfer function and its dB values summed.

#include "deviceimage.h"
#include "eqfilter.h"

#include <QtTest>

#include <cmath>
#include <complex>
#include <vector>

namespace {

const QRect kPlot(QPoint(40, 10), QPoint(1037, 261));   // 998 x 252, as in the main window
constexpr double kTolerance = 1e-4;                     // dB
// Multiplies a corner in Hz to give the angle w0 used by every design below; for example, 1000 Hz
// gives 0.06545.
constexpr double kCornerFactor = 6.544985e-05;
// Family values 0, 1 and 2 are the codes stored in a crossover's type fields.
enum Side { HighPass, LowPass };
enum Family { LinkwitzRiley, Butterworth, Bessel };

// Numerator b and denominator a of one section, as coefficients of powers of z^-1.
struct Coeffs {
    double b0, b1, b2, a0, a1, a2;
};

// Evaluates the section at z^-1 = polar(1, -6.2831852 f / 96000) and returns the magnitude ratio
// in dB; the dB values of cascaded sections simply add.
double sectionDB(const Coeffs &c, double f)
{
    const std::complex<double> z1 = std::polar(1.0, -6.2831852 * f / 96000.0);
    const std::complex<double> num = c.b0 + c.b1 * z1 + c.b2 * z1 * z1;
    const std::complex<double> den = c.a0 + c.a1 * z1 + c.a2 * z1 * z1;
    return 20.0 * std::log10(std::abs(num) / std::abs(den));
}

// One crossover design: corner divisor (1 = none), a first-order section
// with value k (0 = none) placed first, then biquads with damping values v,
// or for the Bessel low-pass (D, E) pairs.
struct Design {
    double divisor;
    double k;
    std::vector<double> v;
    std::vector<std::pair<double, double>> de;
};

Design designFor(Side side, int family, int code)
{
    // Slope code 0 returns a single first-order section with k = 1 for every side and family, so
    // the family value is never read.
    if (code == 0)
        return { 1, 1, {}, {} };
    // Indexed by slope code; the entry count is the number of biquads, so code 1 has one biquad
    // and code 7 has four.
    static const std::vector<double> lr[8] = {
        {}, { 1 }, { 0.70422535211 }, { 0.70422535211, 0.70422535211 }, { 0.62, 0.62 }, { 1, 0.5, 0.5 },
        { 0.453134315, 0.92592592593, 0.453134315 },
        { 0.92592592593, 0.373134315, 0.92592592593, 0.373134315 },
    };
    static const std::vector<double> bw[8] = {
        {}, { 0.70422535 }, { 0.5 }, { 0.92592593, 0.38167939 }, { 0.8064616129, 0.3086417953 },
        { 0.96153846, 0.70422535211, 0.2590673575 }, { 0.90909090909, 0.625, 0.2222222222 },
        { 0.98039216, 0.83333333, 0.55555556, 0.1953125 },
    };
    const bool odd = code % 2 == 0;   // codes 2, 4, 6: orders 3, 5, 7
    if (family == LinkwitzRiley)
        return { 1, odd ? 1.0 : 0.0, lr[code], {} };
    if (family == Butterworth)
        return { 1, odd ? 1.0 : 0.0, bw[code], {} };
    // The Bessel high-pass divides the corner by a table value and uses its own k for the
    // first-order section; the Bessel low-pass uses (D, E) pairs instead of damping values.
    if (side == HighPass) {
        static const Design hp[8] = {
            {},
            { 1.2683112435, 0, { 0.70422535 }, {} },
            { 1.2854981442, 0.756, { 0.72463768 }, {} },
            { 1.5006420029, 0, { 0.96153846, 0.61728395 }, {} },
            { 1.3854981442, 0.6656, { 0.8928571428, 0.54347826 }, {} },
            { 1.5554981442, 0, { 0.980392156, 0.819672131, 0.490196 }, {} },
            { 1.5554981442, 0.5937, { 0.943396226415, 0.757575757576, 0.4424778761 }, {} },
            { 1.679120141, 0, { 0.98039216, 0.89285714, 0.70422535, 0.40650406 }, {} },
        };
        return hp[code];
    }
    static const Design lp[8] = {
        {},
        { 1.3616541287, 0, {}, { { 1, 0.3333333333 } } },
        { 1.75567236868, 0, {}, { { 0.5693712514, 0.154812441 }, { 0.430628846, 0 } } },
        { 2.1139176749, 0, {}, { { 0.369, 0.087858766 }, { 0.6278294896, 0.109408 } } },
        { 1, 0, {}, { { 0.6656, 0 }, { 1.1402, 0.4128 }, { 0.6216, 0.3245 } } },
        { 1, 0, {}, { { 1.2217, 0.3887 }, { 0.9686, 0.3505 }, { 0.5131, 0.2756 } } },
        { 1, 0, {}, { { 0.5937, 0 }, { 1.0944, 0.3395 }, { 0.8304, 0.3011 }, { 0.4332, 0.2381 } } },
        { 3.17961723751, 0, {},
          { { 0.117235677, 0.02064747 }, { 0.226516664, 0.0259273886 }, { 0.3067559, 0.0294683265 },
            { 0.3494916166, 0.031272257 } } },
    };
    return lp[code];
}

double crossoverDB(Side side, int family, int code, double corner, double f)
{
    const Design d = designFor(side, family, code);
    // For example, a 630 Hz corner with divisor 1 gives w0 = 0.041233 and t = tan(w0 / 2) =
    // 0.020620.
    const double w0 = corner / d.divisor * kCornerFactor;
    const double t = std::tan(w0 / 2);
    const double c = std::cos(w0);
    const double s = std::sin(w0);
    double db = 0;
    if (d.k != 0) {
        // The first-order section depends on the side; the low-pass form divides by k + t so that
        // its gain at 0 Hz is 1.
        db += side == HighPass ? sectionDB({ 1, -1, 0, 1 + t * d.k, t * d.k - 1, 0 }, f)
                               : sectionDB({ t, t, 0, d.k + t, t - d.k, 0 }, f);
    }
    for (double v : d.v) {
        // The damping value times sin(w0) sets each biquad's alpha, so a smaller v gives a sharper
        // knee.
        const double a = v * s;
        db += side == HighPass ? sectionDB({ (1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + a, -2 * c, 1 - a }, f)
                               : sectionDB({ (1 - c) / 2, 1 - c, (1 - c) / 2, 1 + a, -2 * c, 1 - a }, f);
    }
    // These sections are always low-pass shaped, and only the Bessel low-pass table fills de.
    for (const auto &[dd, e] : d.de) {
        const double k2 = t * t;
        db += sectionDB({ k2, 2 * k2, k2, e + k2 + dd * t, 2 * k2 - 2 * e, e + k2 - dd * t }, f);
    }
    return db;
}

// Scans the whole table, and with <= the entry found later wins a tie; the 1015 Hz row, equally
// far from 1000 and 1030, expects 1030.
double nearestGridFreq(double f)
{
    double best = g_FreqTable[0];
    for (int i = 0; i < FREQ_TABLE_SIZE; ++i)
        if (std::abs(g_FreqTable[i] - f) <= std::abs(best - f))
            best = g_FreqTable[i];
    return best;
}

// Gain is in tenths of a dB around 600: 720 gives a = 10^(120 / 10 / 40) = 1.995, and the
// section's peak a^2 is +12 dB at f0. bw 52 gives n = 0.57.
double peakDB(int freq, int gain, int bw, double f)
{
    const double f0 = nearestGridFreq(freq);
    const double a = std::pow(10.0, (gain - 600) / 10.0 / 40.0);
    const double n = 0.05 + 0.01 * bw;
    const double w0 = f0 * kCornerFactor;
    const double alpha = std::sin(w0) * std::sinh(std::log(2.0) / 2 * n * w0 / std::sin(w0));
    const double c = std::cos(w0);
    return sectionDB({ 1 + alpha * a, -2 * c, 1 - alpha * a, 1 + alpha / a, -2 * c, 1 - alpha / a }, f);
}

// Needs an exact match of the table value; returns -1 when f is not a grid frequency.
int gridIndex(double f)
{
    for (int i = 0; i < FREQ_TABLE_SIZE; ++i)
        if (g_FreqTable[i] == f)
            return i;
    return -1;
}

OutputData &out0()
{
    return g_CurGroup.output[0];
}

void setFlatCrossover(OutputData &o)
{
    // Corners at 20 Hz and 20 kHz with slope 1; flatChannels expects exactly 0 dB from this, so
    // band tests measure only their band.
    o.crossover = { 20, 2, 1, 20000, 2, 1 };
}

const char *const kFamilyNames[] = { "LR", "Butterworth", "Bessel", "family3" };

} // namespace

class TstEQCurve : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void crossoverRows_data();
    void crossoverRows();
    void peakingBands_data();
    void peakingBands();
    void totalIsSumOfRows();
    void flatChannels_data();
    void flatChannels();
    void pixelMapping();
    void nonFiniteOnZeroLine();
    void cachedRowsFollowEdits();
};

void TstEQCurve::init()
{
    InitDefaultData();
    setFlatCrossover(out0());
}

void TstEQCurve::crossoverRows_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("corner");
    // 3 corners x 2 sides x 3 families x 8 codes give 144 rows; the label's slope is 6 x (code +
    // 1), so code 7 reads 48 dB.
    for (int corner : { 630, 80, 12000 })
        for (int side : { HighPass, LowPass })
            for (int family = 0; family < 3; ++family)
                for (int code = 0; code < 8; ++code)
                    QTest::addRow("%s/%s/%ddB/%dHz", side == HighPass ? "HP" : "LP", kFamilyNames[family],
                                  6 * (code + 1), corner)
                        << side << family << code << corner;
    // Slope code 0 ignores the family, even an unknown one.
    QTest::addRow("HP/family3/6dB/630Hz") << int(HighPass) << 3 << 0 << 630;
    QTest::addRow("LP/family7/6dB/630Hz") << int(LowPass) << 7 << 0 << 630;
}

void TstEQCurve::crossoverRows()
{
    QFETCH(int, side);
    QFETCH(int, family);
    QFETCH(int, code);
    QFETCH(int, corner);
    XoverData &x = out0().crossover;
    // Only the tested side is changed; the other stays at the flat setting from init, so its row
    // must be exactly 0.
    if (side == HighPass) {
        x.hpf_freq = uint16_t(corner);
        x.hpf_type = uint8_t(family);
        x.hpf_slope = uint8_t(code);
    } else {
        x.lpf_freq = uint16_t(corner);
        x.lpf_type = uint8_t(family);
        x.lpf_slope = uint8_t(code);
    }
    EQFilter m;
    m.SetChannel(kPlot, 0, EQFilter::KindOutput);
    const double *row = side == HighPass ? m.HighPassDB() : m.LowPassDB();
    const double *other = side == HighPass ? m.LowPassDB() : m.HighPassDB();
    // A family above 2 occurs only in the code 0 rows, where every family gives the same design.
    const int designFamily = family > 2 ? 0 : family;

    // The octave around the corner first, then every grid point.
    for (double f : { 315.0, 630.0, 1260.0 }) {
        const int i = gridIndex(f);
        const double want = crossoverDB(Side(side), designFamily, code, corner, f);
        QVERIFY2(std::abs(row[i] - want) < kTolerance,
                 qPrintable(QStringLiteral("%1 Hz: %2 dB, expected %3").arg(f).arg(row[i], 0, 'f', 6).arg(want, 0, 'f', 6)));
        // No other row contributes, so the total must equal this single row.
        QVERIFY(std::abs(m.TotalDB()[i] - want) < kTolerance);
    }
    for (int i = 0; i < FREQ_TABLE_SIZE; ++i) {
        const double want = crossoverDB(Side(side), designFamily, code, corner, g_FreqTable[i]);
        QVERIFY2(std::abs(row[i] - want) < kTolerance,
                 qPrintable(QStringLiteral("%1 Hz: %2 dB, expected %3").arg(g_FreqTable[i]).arg(row[i]).arg(want)));
        QCOMPARE(other[i], 0.0);
    }
}

void TstEQCurve::peakingBands_data()
{
    QTest::addColumn<int>("band");
    QTest::addColumn<int>("freq");
    QTest::addColumn<int>("gain");
    QTest::addColumn<int>("bw");
    // Gain 720 is +12 dB and 480 is -12 dB, 120 tenths from 600 each way.
    QTest::newRow("+12 dB at 1000 Hz") << 17 << 1000 << 720 << 52;
    QTest::newRow("-12 dB at 1000 Hz") << 17 << 1000 << 480 << 52;
    QTest::newRow("1010 Hz snaps to 1000 Hz") << 3 << 1010 << 650 << 52;
    QTest::newRow("1015 Hz snaps to 1030 Hz") << 3 << 1015 << 650 << 52;
    QTest::newRow("narrowest at 630 Hz") << 15 << 630 << 570 << 0;
    QTest::newRow("widest at 630 Hz") << 15 << 630 << 690 << 295;
    QTest::newRow("+0.1 dB at 333 Hz") << 0 << 333 << 601 << 52;
    QTest::newRow("20 Hz") << 0 << 20 << 700 << 100;
    QTest::newRow("20000 Hz") << 30 << 20000 << 520 << 10;
    QTest::newRow("below the grid") << 30 << 5 << 650 << 52;
    // Fields are widened as signed 16-bit values: -1 Hz, -60.1 dB, index -1.
    QTest::newRow("all fields 0xffff") << 4 << 0xffff << 0xffff << 0xffff;
}

void TstEQCurve::peakingBands()
{
    QFETCH(int, band);
    QFETCH(int, freq);
    QFETCH(int, gain);
    QFETCH(int, bw);
    EQBand &b = out0().bands[band];
    b.freq = uint16_t(freq);
    b.gain = uint16_t(gain);
    b.bw = uint16_t(bw);
    EQFilter m;
    m.SetChannel(kPlot, 0, EQFilter::KindOutput);
    // The expected curve is computed from the same 16-bit widening the model is expected to apply.
    freq = int16_t(freq);
    gain = int16_t(gain);
    bw = int16_t(bw);
    for (int i = 0; i < FREQ_TABLE_SIZE; ++i) {
        const double want = peakDB(freq, gain, bw, g_FreqTable[i]);
        QVERIFY2(std::abs(m.BandDB(band)[i] - want) < kTolerance,
                 qPrintable(QStringLiteral("%1 Hz: %2, expected %3").arg(g_FreqTable[i]).arg(m.BandDB(band)[i]).arg(want)));
        QVERIFY(std::abs(m.TotalDB()[i] - want) < kTolerance);
    }
    // The centre check covers only gains within 12 dB of flat, so the all-0xffff row, at -60.1 dB,
    // is left out.
    if (std::abs(gain - 600) <= 120) {
        const double centre = nearestGridFreq(freq);
        QVERIFY(std::abs(m.TotalDB()[gridIndex(centre)] - (gain - 600) / 10.0) < 0.01);
    }
}

void TstEQCurve::totalIsSumOfRows()
{
    // Four bands at different indices plus both crossover sides, so every row type adds to the
    // total.
    const struct { int band, freq, gain, bw; } bands[] = {
        { 2, 40, 650, 80 }, { 10, 630, 560, 30 }, { 17, 1000, 715, 52 }, { 25, 6300, 500, 120 },
    };
    for (const auto &b : bands)
        out0().bands[b.band] = { uint16_t(b.freq), uint16_t(b.gain), uint16_t(b.bw), 0, 0 };
    out0().crossover = { 630, Bessel, 3, 5000, LinkwitzRiley, 7 };
    EQFilter m;
    m.SetChannel(kPlot, 0, EQFilter::KindOutput);
    for (int i = 0; i < FREQ_TABLE_SIZE; ++i) {
        const double f = g_FreqTable[i];
        double want = crossoverDB(HighPass, Bessel, 3, 630, f) + crossoverDB(LowPass, LinkwitzRiley, 7, 5000, f);
        for (const auto &b : bands)
            want += peakDB(b.freq, b.gain, b.bw, f);
        QVERIFY2(std::abs(m.TotalDB()[i] - want) < kTolerance, qPrintable(QString::number(f)));
    }
}

void TstEQCurve::flatChannels_data()
{
    QTest::addColumn<int>("hpFreq");
    QTest::addColumn<int>("hpFamily");
    QTest::addColumn<int>("hpSlope");
    QTest::addColumn<int>("lpFreq");
    QTest::addColumn<int>("lpFamily");
    QTest::addColumn<int>("lpSlope");
    QTest::newRow("20 Hz and 20 kHz, Bessel 12") << 20 << 2 << 1 << 20000 << 2 << 1;
    QTest::newRow("20 Hz and 20 kHz, LR 48") << 20 << 0 << 7 << 20000 << 0 << 7;
    QTest::newRow("20 Hz and 20 kHz, 6 dB") << 20 << 1 << 0 << 20000 << 1 << 0;
    // Slope code 8 turns a side off, whatever its corner.
    QTest::newRow("both off") << 1000 << 1 << 8 << 500 << 0 << 8;
    QTest::newRow("slope codes above 8") << 1000 << 1 << 9 << 500 << 0 << 200;
    QTest::newRow("family codes above 2") << 1000 << 3 << 3 << 500 << 255 << 7;
}

void TstEQCurve::flatChannels()
{
    QFETCH(int, hpFreq);
    QFETCH(int, hpFamily);
    QFETCH(int, hpSlope);
    QFETCH(int, lpFreq);
    QFETCH(int, lpFamily);
    QFETCH(int, lpSlope);
    out0().crossover = { uint16_t(hpFreq), uint8_t(hpFamily), uint8_t(hpSlope),
                         uint16_t(lpFreq), uint8_t(lpFamily), uint8_t(lpSlope) };
    EQFilter m;
    m.SetChannel(kPlot, 0, EQFilter::KindOutput);
    // One curve point per grid frequency; the fill polygon adds a closing point at each end.
    QCOMPARE(m.CurvePolygon().size(), FREQ_TABLE_SIZE);
    QCOMPARE(m.FillPolygon().size(), FREQ_TABLE_SIZE + 2);
    // The zero line is the middle of the plot: 10 + 252 / 2 = 136.
    QCOMPARE(m.ZeroLine(), 136);
    for (int i = 0; i < FREQ_TABLE_SIZE; ++i) {
        QCOMPARE(m.TotalDB()[i], 0.0);
        QCOMPARE(m.CurvePolygon()[i].y(), 136.0);
        QCOMPARE(m.FillPolygon()[i + 1].y(), 136.0);
    }
    QCOMPARE(m.FillPolygon().first(), QPointF(40, 136));
    // The fill polygon closes at the plot's left edge, 40, and at 40 + 998 = 1038.
    QCOMPARE(m.FillPolygon().last(), QPointF(1038, 136));
}

void TstEQCurve::pixelMapping()
{
    // Gain 720 gives +12 dB, the top of the 24 dB span the y mapping covers.
    out0().bands[17].gain = 720;   // +12 dB at 1000 Hz
    EQFilter m;
    m.SetChannel(kPlot, 0, EQFilter::KindOutput);
    const int centre = gridIndex(1000);
    for (int i : { 0, 96, centre, 240 }) {
        const QPointF p = m.CurvePolygon()[i];
        // x puts 20 Hz at 40 and, at 332 pixels per decade, 20 kHz at 40 + 3 x 332 = 1036; the
        // fill points use the same x truncated to int.
        QCOMPARE(p.x(), std::log10(g_FreqTable[i] / 20.0) * 332 + 40);
        // y maps +12 dB to 10 and -12 dB to 262; 0 dB gives 10.5 x 12 + 10 = 136, the zero line.
        QCOMPARE(p.y(), double(float(252.0 / 24.0 * (12.0 - m.TotalDB()[i])) + 10.0f));   // single precision
        QCOMPARE(m.FillPolygon()[i + 1].x(), double(int(std::log10(g_FreqTable[i] / 20.0) * 332) + 40));
    }
    // Nothing else contributes at the centre: the point lands on the plot top.
    QVERIFY(std::abs(m.CurvePolygon()[centre].y() - 10.0) < 0.01);
}

void TstEQCurve::nonFiniteOnZeroLine()
{
    // A low-pass at 0 Hz has no pass band at all: -inf dB everywhere.
    out0().crossover.lpf_freq = 0;
    out0().crossover.lpf_type = LinkwitzRiley;
    out0().crossover.lpf_slope = 1;
    // A finite boost cannot lift a total that is already -inf.
    out0().bands[5].gain = 700;
    EQFilter m;
    m.SetChannel(kPlot, 0, EQFilter::KindOutput);
    for (int i = 0; i < FREQ_TABLE_SIZE; ++i) {
        QVERIFY(!std::isfinite(m.TotalDB()[i]));
        // Every non-finite total is drawn on the zero line instead of off the plot.
        QCOMPARE(m.CurvePolygon()[i].y(), double(m.ZeroLine()));
    }
}

void TstEQCurve::cachedRowsFollowEdits()
{
    // Rows are cached; after an edit made elsewhere a recalculation must
    // still follow every input of every row.
    EQFilter m;
    m.SetChannel(kPlot, 0, EQFilter::KindOutput);
    out0().bands[10].gain = 650;
    out0().crossover = { 630, Butterworth, 3, 5000, Bessel, 5 };
    // The first recalculation fills the cached rows; the second, after edits made behind the
    // model, must rebuild each row whose inputs changed.
    m.Recalc();
    out0().bands[10].bw = 200;
    out0().crossover.hpf_type = Bessel;
    out0().crossover.lpf_slope = 6;
    m.Recalc();
    for (int i = 0; i < FREQ_TABLE_SIZE; ++i) {
        const double f = g_FreqTable[i];
        // The expected values are the edited ones: bw 200, a Bessel high-pass and low-pass slope
        // 6.
        const double want = peakDB(out0().bands[10].freq, 650, 200, f) + crossoverDB(HighPass, Bessel, 3, 630, f)
            + crossoverDB(LowPass, Bessel, 6, 5000, f);
        QVERIFY2(std::abs(m.TotalDB()[i] - want) < kTolerance, qPrintable(QString::number(f)));
    }
}

// No widgets are built, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TstEQCurve)
#include "tst_eqcurve.moc"
