/*
 * Computes the magnitude response of one channel's EQ bands and crossover on a fixed frequency
 * grid, lays out the marker, label and Q-handle rectangles the graph draws, and turns mouse drags
 * into edits of the shared working record. Each band and each crossover half becomes a list of
 * second-order sections whose squared magnitude is evaluated per grid point. CalcCurve adds the dB
 * rows, recomputing a row only when its RowKey inputs differ, and maps the total to pixels.
 * SetChannel, which calls Recalc, must run before drawing or dragging, because LoadBands sets the
 * band copies and item indices. A drag is PressAt, then DragTo for each move, then Release; edits
 * write g_CurGroup under SharedStateLock and copy to outputs in the same g_EQLinkGroup.
 */
#include "eqfilter.h"

#include "deviceimage.h"
#include "sharedstate.h"

#include <QStringBuilder>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Multiplying a frequency in Hz by this gives w0 in radians per sample; 1000 Hz gives w0 =
// 0.06544985.
constexpr double kSampleRateFactor = 6.544985e-05;   // 2 pi / 96000 to seven digits
constexpr double kTwoPi = 6.2831852;
constexpr double kSampleRate = 96000.0;
constexpr double kHalfLn2 = 0.34657359;
// Example: a power ratio of 2 gives 4.3429 * ln 2 = 3.01 dB.
constexpr double kDBPerLnPower = 4.342944819032518;   // 10 / ln 10: dB of a power ratio
constexpr int kMaxBandWidthIndex = EQ_BW_RANGE.max;
// boundedPixel clamps to plus or minus this value (16777216) before narrowing to int.
constexpr int kFarPixel = 1 << 24;   // keeps pixel arithmetic far from int overflow

// Per grid point: cos w, sin w at 96 kHz and log10(f / 20) for the x axis.
struct Grid {
    double cosw[FREQ_TABLE_SIZE];
    double sinw[FREQ_TABLE_SIZE];
    double decades[FREQ_TABLE_SIZE];
};

const Grid &grid()
{
    // Built once, on the first call, as a function-local static; every later call returns the same
    // tables. decades is 0 at the range minimum and rises by 1.0 per factor of ten in frequency.
    static const Grid g = [] {
        Grid t{};
        for (int i = 0; i < FREQ_TABLE_SIZE; ++i) {
            const double w = kTwoPi * g_FreqTable[i] / kSampleRate;
            t.cosw[i] = std::cos(w);
            t.sinw[i] = std::sin(w);
            t.decades[i] = std::log10(g_FreqTable[i] / double(EQ_FREQ_RANGE.min));
        }
        return t;
    }();
    return g;
}

// One second-order section in the terms its magnitude needs:
// |H(w)|^2 = ((nb cos w + b1)^2 + (nd sin w)^2) / ((dp cos w + a1)^2 + (dm sin w)^2)
// with b0..a2 already divided by a0.
struct Section {
    // With z^-1 = e^-jw, multiplying the numerator by e^jw gives b0 e^jw + b1 + b2 e^-jw = (b0+b2)
    // cos w + b1 + j (b0-b2) sin w; the denominator works the same way. That is why only the sums,
    // differences and middle terms are kept.
    double nb, nd, b1, dp, dm, a1;
};

Section makeSection(double b0, double b1, double b2, double a0, double a1, double a2)
{
    // Normalising by a0 makes the denominator's leading term 1. The high-pass and low-pass
    // builders pass a0 through nonZero.
    b0 /= a0;
    b1 /= a0;
    b2 /= a0;
    a1 /= a0;
    a2 /= a0;
    return { b0 + b2, b0 - b2, b1, 1.0 + a2, 1.0 - a2, a1 };
}

double nonZero(double a0)
{
    // An exact zero becomes 1e-10, so the division in makeSection never divides by zero.
    return a0 == 0.0 ? 1e-10 : a0;
}

inline double powerRatio(const Section &s, double c, double sn)
{
    // Returns |H|^2, not |H|: dB of a power ratio needs no square root.
    const double nr = s.nb * c + s.b1;
    const double ni = s.nd * sn;
    const double dr = s.dp * c + s.a1;
    const double di = s.dm * sn;
    return (nr * nr + ni * ni) / (dr * dr + di * di);
}

// The dB row of a cascade. The sum of the sections' dB values equals the dB
// of the product of their power ratios, which needs one logarithm per point.
void cascadeRow(const Section *sections, int n, double *row)
{
    const Grid &g = grid();
    // No sections means the filter is off: a flat 0 dB row.
    if (n == 0) {
        std::fill(row, row + FREQ_TABLE_SIZE, 0.0);
        return;
    }
    for (int i = 0; i < FREQ_TABLE_SIZE; ++i) {
        const double c = g.cosw[i];
        const double sn = g.sinw[i];
        // Multiplying the ratios turns n logarithms into one. Example: two sections with ratio 2
        // each give p = 4 and 6.02 dB. A zero product gives minus infinity.
        double p = powerRatio(sections[0], c, sn);
        for (int k = 1; k < n; ++k)
            p *= powerRatio(sections[k], c, sn);
        row[i] = kDBPerLnPower * std::log(p);
    }
}

Section highPassBiquad(double v, double w0)
{
    // Second-order high-pass, where v takes the place of 1/(2Q); v = 0.70422535 gives Q of about
    // 0.71. At Nyquist (z = -1) the gain is 1.
    const double cs = std::cos(w0);
    const double alpha = v * std::sin(w0);
    const double b = (1.0 + cs) / 2.0;
    return makeSection(b, -(1.0 + cs), b, nonZero(1.0 + alpha), -2.0 * cs, 1.0 - alpha);
}

Section lowPassBiquad(double v, double w0)
{
    // Low-pass counterpart of highPassBiquad. At DC (z = 1) numerator and denominator are both 4(1
    // - cs)/2 over a0, so the gain is exactly 0 dB.
    const double cs = std::cos(w0);
    const double alpha = v * std::sin(w0);
    const double b = (1.0 - cs) / 2.0;
    return makeSection(b, 1.0 - cs, b, nonZero(1.0 + alpha), -2.0 * cs, 1.0 - alpha);
}

Section highPassFirstOrder(double k, double t)
{
    // First-order high-pass from the bilinear transform with t = tan(w0/2). At Nyquist (z = -1)
    // the numerator is 2 and the denominator is (1+tk) - (tk-1) = 2, so the gain is 0 dB.
    return makeSection(1.0, -1.0, 0.0, nonZero(1.0 + t * k), t * k - 1.0, 0.0);
}

Section lowPassFirstOrder(double k, double t)
{
    // First-order low-pass; at DC (z = 1) the ratio is (2t)^2 / (2t)^2 = 1, so the gain is 0 dB.
    return makeSection(t, t, 0.0, nonZero(k + t), t - k, 0.0);
}

Section besselLowPass(double d, double e, double k)
{
    // Second-order low-pass with D and E terms and k = tan(w0/2). At DC the coefficients sum to
    // 4k^2 on both sides, so the gain is 0 dB.
    const double k2 = k * k;
    return makeSection(k2, 2.0 * k2, k2, e + k2 + d * k, 2.0 * k2 - 2.0 * e, e + k2 - d * k);
}

// A crossover row: an optional first-order section (value k, 0 for none) in
// front, then up to four biquads (damping values v; 0 ends the list).
struct CascadeRow {
    // The value passed to the first-order builder; 0 means the row has no first-order section.
    double k;
    // Damping values of the biquads, in cascade order; trailing zeros end the list.
    double v[4];
};

// Index: slope code 0..7. The odd-order Linkwitz-Riley rows are the device's.
const CascadeRow kLinkwitzRiley[8] = {
    { 1, {} },
    { 0, { 1 } },
    { 1, { 0.70422535211 } },
    { 0, { 0.70422535211, 0.70422535211 } },
    { 1, { 0.62, 0.62 } },
    { 0, { 1, 0.5, 0.5 } },
    { 1, { 0.453134315, 0.92592592593, 0.453134315 } },
    { 0, { 0.92592592593, 0.373134315, 0.92592592593, 0.373134315 } },
};

const CascadeRow kButterworth[8] = {
    { 1, {} },
    { 0, { 0.70422535 } },
    { 1, { 0.5 } },
    { 0, { 0.92592593, 0.38167939 } },
    { 1, { 0.8064616129, 0.3086417953 } },
    { 0, { 0.96153846, 0.70422535211, 0.2590673575 } },
    { 1, { 0.90909090909, 0.625, 0.2222222222 } },
    { 0, { 0.98039216, 0.83333333, 0.55555556, 0.1953125 } },
};

struct BesselHighPassRow {
    double divisor;   // 0: the plain corner
    CascadeRow row;
};

const BesselHighPassRow kBesselHighPass[8] = {
    { 0, { 1, {} } },
    { 1.2683112435, { 0, { 0.70422535 } } },
    { 1.2854981442, { 0.756, { 0.72463768 } } },
    { 1.5006420029, { 0, { 0.96153846, 0.61728395 } } },
    { 1.3854981442, { 0.6656, { 0.8928571428, 0.54347826 } } },
    { 1.5554981442, { 0, { 0.980392156, 0.819672131, 0.490196 } } },
    { 1.5554981442, { 0.5937, { 0.943396226415, 0.757575757576, 0.4424778761 } } },
    { 1.679120141, { 0, { 0.98039216, 0.89285714, 0.70422535, 0.40650406 } } },
};

struct BesselLowPassRow {
    double divisor;     // 0: the plain corner
    double pairs[4][2]; // (D, E); D = 0 ends the list, E = 0 is first order
};

const BesselLowPassRow kBesselLowPass[8] = {
    { 0, {} },   // code 0 is the common first-order row
    { 1.3616541287, { { 1, 0.3333333333 } } },
    { 1.75567236868, { { 0.5693712514, 0.154812441 }, { 0.430628846, 0 } } },
    { 2.1139176749, { { 0.369, 0.087858766 }, { 0.6278294896, 0.109408 } } },
    { 0, { { 0.6656, 0 }, { 1.1402, 0.4128 }, { 0.6216, 0.3245 } } },
    { 0, { { 1.2217, 0.3887 }, { 0.9686, 0.3505 }, { 0.5131, 0.2756 } } },
    { 0, { { 0.5937, 0 }, { 1.0944, 0.3395 }, { 0.8304, 0.3011 }, { 0.4332, 0.2381 } } },
    { 3.17961723751, { { 0.117235677, 0.02064747 }, { 0.226516664, 0.0259273886 },
                       { 0.3067559, 0.0294683265 }, { 0.3494916166, 0.031272257 } } },
};

int buildCascade(const CascadeRow &row, bool highPass, double w0, Section *out)
{
    // First-order sections take t = tan(w0/2); biquads take w0 itself.
    const double t = std::tan(w0 / 2.0);
    int n = 0;
    // In every table row here, a row with a first-order section has at most three biquads, so a
    // cascade never exceeds the four Sections that calcCrossover provides.
    if (row.k != 0.0)
        out[n++] = highPass ? highPassFirstOrder(row.k, t) : lowPassFirstOrder(row.k, t);
    for (double v : row.v) {
        if (v == 0.0)
            break;
        out[n++] = highPass ? highPassBiquad(v, w0) : lowPassBiquad(v, w0);
    }
    return n;
}

// The sections of one crossover half; 0 sections means no filter (0 dB).
int crossoverSections(bool highPass, int freq, int slope, int family, Section *out)
{
    // A half placed at the very end of the range counts as off: a high-pass at the minimum, a
    // low-pass at the maximum.
    if (highPass ? freq == XOVER_FREQ_RANGE.min : freq == XOVER_FREQ_RANGE.max)
        return 0;
    // XOVER_SLOPE_OFF and any code outside 0..XOVER_SLOPE_OFF-1 give no filter.
    if (slope < 0 || slope >= XOVER_SLOPE_OFF)
        return 0;
    // Slope code 0 uses the shared first-order row, whatever the family.
    if (slope == 0)
        return buildCascade(kLinkwitzRiley[0], highPass, freq * kSampleRateFactor, out);
    // Family 0 is Linkwitz-Riley, 1 Butterworth and 2 Bessel; any other value gives no filter.
    switch (family) {
    case 0:
        return buildCascade(kLinkwitzRiley[slope], highPass, freq * kSampleRateFactor, out);
    case 1:
        return buildCascade(kButterworth[slope], highPass, freq * kSampleRateFactor, out);
    case 2:
        break;
    default:
        return 0;
    }
    if (highPass) {
        const BesselHighPassRow &r = kBesselHighPass[slope];
        // Bessel rows shift the corner down; 1000 Hz with divisor 1.2683112435 is built at 788.45
        // Hz.
        const double f0 = r.divisor != 0.0 ? freq / r.divisor : double(freq);
        return buildCascade(r.row, true, f0 * kSampleRateFactor, out);
    }
    const BesselLowPassRow &r = kBesselLowPass[slope];
    const double f0 = r.divisor != 0.0 ? freq / r.divisor : double(freq);
    // k is the bilinear tan term of the shifted corner. It is shared by every pair of the row.
    const double k = std::tan(f0 * kSampleRateFactor / 2.0);
    int n = 0;
    for (const auto &pair : r.pairs) {
        if (pair[0] == 0.0)
            break;
        // E = 0 marks a first-order section, with D as its coefficient.
        out[n++] = pair[1] == 0.0 ? lowPassFirstOrder(pair[0], k) : besselLowPass(pair[0], pair[1], k);
    }
    return n;
}

// The bands and crossover of the record an EQFilter shows, or nullptr.
EQBand *recordBands(int kind, int channel)
{
    // An output record needs a channel in range; the input record ignores channel; any other kind
    // has no record.
    if (kind == EQFilter::KindOutput)
        return channel >= 0 && channel < OUTPUT_COUNT ? g_CurGroup.output[channel].bands : nullptr;
    if (kind == EQFilter::KindInput)
        return g_CurGroup.music.bands;
    return nullptr;
}

XoverData *recordXover(int kind, int channel)
{
    if (kind == EQFilter::KindOutput)
        return channel >= 0 && channel < OUTPUT_COUNT ? &g_CurGroup.output[channel].crossover : nullptr;
    if (kind == EQFilter::KindInput)
        return &g_CurGroup.music.crossover;
    return nullptr;
}

int bandCountOf(int kind)
{
    // Any kind other than input or output has no bands.
    return kind == EQFilter::KindOutput ? OUT_BAND_COUNT : kind == EQFilter::KindInput ? MUSIC_BAND_COUNT : 0;
}

// Outputs that take the shown output's edits (itself excluded).
template <typename F>
void forLinkedOutputs(int kind, int channel, F f)
{
    // Linked outputs are those whose g_EQLinkGroup value equals the shown channel's. Example:
    // groups {1, 1, 2, 1} with channel 0 call f(1) and f(3).
    if (kind != EQFilter::KindOutput || channel < 0 || channel >= OUTPUT_COUNT)
        return;
    for (int o = 0; o < OUTPUT_COUNT; ++o)
        if (o != channel && g_EQLinkGroup[o] == g_EQLinkGroup[channel])
            f(o);
}

int signed16(uint16_t v)
{
    // Reinterprets the stored 16 bits as signed: 0xFFFF becomes -1 and 0x8000 becomes -32768.
    return int(int16_t(v));
}

int boundedPixel(long long v)
{
    // Clamping before the narrowing cast keeps huge or negative results inside the int range.
    return int(std::clamp<long long>(v, -kFarPixel, kFarPixel));
}

} // namespace

EQFilter::EQFilter(QObject *parent)
    : QObject(parent)
{
    // The fill polygon is the curve's points plus one baseline point at each end, so it closes
    // along the zero line.
    m_fill.resize(PointCount + 2);
}

// ---------------------------------------------------------------- set-up

void EQFilter::SetChannel(const QRect &plot, int channel, int kind)
{
    // Width and height are clamped to 0..65536, which keeps the int pixel arithmetic below
    // bounded.
    m_plotWidth = std::clamp(plot.width(), 0, 1 << 16);
    m_plotHeight = std::clamp(plot.height(), 0, 1 << 16);
    m_channel = channel;
    m_kind = kind;
    m_zeroLine = DBToPixelY(0, m_plotHeight) + PlotTop;

    m_fill.resize(PointCount + 2);
    QPointF *fill = m_fill.data();
    fill[0] = QPointF(PlotLeft, m_zeroLine);
    fill[PointCount + 1] = QPointF(m_plotWidth + PlotLeft, m_zeroLine);
    // Fill x positions depend only on the plot width. CalcCurve then writes only their y values.
    for (int i = 0; i < PointCount; ++i)
        fill[i + 1].setX(FreqToPixelX(g_FreqTable[i], m_plotWidth) + PlotLeft);

    // Recalc also recomputes the curve and all markers for the new plot size.
    Recalc();
}

void EQFilter::Recalc()
{
    // LoadBands must come first: the markers and the curve read the copies and item indices it
    // sets.
    LoadBands();
    recalcMarkers();
    CalcCurve();
}

void EQFilter::LoadBands()
{
    // An unknown kind leaves every copy as it was.
    if (m_kind != KindOutput && m_kind != KindInput)
        return;
    const SharedStateLock lock;
    const EQBand *bands = recordBands(m_kind, m_channel);
    const XoverData *xover = recordXover(m_kind, m_channel);
    if (!bands || !xover) {
        // No such record: nothing to show or edit.
        m_count = 0;
        m_highPassItem = 0;
        m_lowPassItem = 1;
        m_hpFreq = XOVER_FREQ_RANGE.min;
        m_hpSlope = XOVER_SLOPE_OFF;
        m_lpFreq = XOVER_FREQ_RANGE.max;
        m_lpSlope = XOVER_SLOPE_OFF;
        updateFlat();
        return;
    }
    m_count = bandCountOf(m_kind);
    // Items follow the bands: with n bands the high-pass item is n and the low-pass item is n + 1.
    m_highPassItem = m_count;
    m_lowPassItem = m_count + 1;
    for (int i = 0; i < m_count; ++i) {
        // Widened through signed16, so a raw 0xFFFF reads as -1, not 65535.
        m_freq[i] = signed16(bands[i].freq);
        m_gain[i] = signed16(bands[i].gain);
        m_bandwidth[i] = signed16(bands[i].bw);
    }
    m_hpFreq = signed16(xover->hpf_freq);
    m_hpSlope = xover->hpf_slope;
    m_hpFamily = xover->hpf_type;
    m_lpFreq = signed16(xover->lpf_freq);
    m_lpSlope = xover->lpf_slope;
    m_lpFamily = xover->lpf_type;
    updateFlat();
}

void EQFilter::updateFlat()
{
    // With zero bands all_of is true, so an empty channel counts as flat.
    m_flat = std::all_of(m_gain, m_gain + m_count, [](int g) { return g == FlatGain; });
}

void EQFilter::recalcMarkers()
{
    for (int b = 0; b < m_count; ++b)
        CalcBandMarker(b);
    CalcMarkerRects();
}

// ---------------------------------------------------------------- curves

void EQFilter::CalcPeakBand(int band)
{
    if (!IsBand(band))
        return;
    double *row = m_bandDB[band];
    // The key is stored before the flat early return, so a zero row is cached as well.
    m_bandKey[band] = { m_freq[band], m_gain[band], m_bandwidth[band] };
    if (m_gain[band] == FlatGain) {
        // A = 1 makes numerator and denominator identical: exactly 0 dB.
        std::fill(row, row + PointCount, 0.0);
        return;
    }
    // The centre is the grid frequency that FreqToTableIndex chooses, not the raw band frequency.
    const double f0 = g_FreqTable[FreqToTableIndex(m_freq[band])];
    // A = 10^(dB/40); +6 dB gives A = 1.4125. The section's gain at the centre is A^2, which is +6
    // dB.
    const double a = std::pow(10.0, GainRawToDB(m_gain[band]) / 40.0);
    // Bandwidth in octaves: index 0 is 0.05 octave, and each step adds 0.01, so index 95 is 1.0
    // octave.
    const double n = 0.05 + 0.01 * m_bandwidth[band];
    const double w0 = f0 * kSampleRateFactor;
    const double sw = std::sin(w0);
    // alpha from an octave bandwidth N: sin w0 * sinh(ln2/2 * N * w0 / sin w0).
    const double alpha = sw * std::sinh(kHalfLn2 * n * w0 / sw);
    const double a0 = 1.0 + alpha / a;
    const double b1 = -2.0 * std::cos(w0);
    // This is a peaking section: b0 = 1 + alpha A and b2 = 1 - alpha A over a0 = 1 + alpha/A, with
    // b1 equal to a1.
    const Section s = makeSection(1.0 + alpha * a, b1, 1.0 - alpha * a, a0, b1, 1.0 - alpha / a);
    cascadeRow(&s, 1, row);
}

void EQFilter::calcCrossover(bool highPass)
{
    // Four sections are enough for every table row (see buildCascade).
    Section sections[4];
    const int n = highPass ? crossoverSections(true, m_hpFreq, m_hpSlope, m_hpFamily, sections)
                           : crossoverSections(false, m_lpFreq, m_lpSlope, m_lpFamily, sections);
    cascadeRow(sections, n, highPass ? m_highPassDB : m_lowPassDB);
}

void EQFilter::CalcHighPass()
{
    // Recording the key makes CalcCurve skip this row until frequency, slope or family change.
    m_highPassKey = { m_hpFreq, m_hpSlope, m_hpFamily };
    calcCrossover(true);
}

void EQFilter::CalcLowPass()
{
    m_lowPassKey = { m_lpFreq, m_lpSlope, m_lpFamily };
    calcCrossover(false);
}

void EQFilter::CalcCurve()
{
    // Rows are recomputed only when their inputs changed, so a drag step
    // costs one row and the sum.
    if (!(m_highPassKey == RowKey{ m_hpFreq, m_hpSlope, m_hpFamily }))
        CalcHighPass();
    if (!(m_lowPassKey == RowKey{ m_lpFreq, m_lpSlope, m_lpFamily }))
        CalcLowPass();
    for (int b = 0; b < m_count; ++b)
        if (!(m_bandKey[b] == RowKey{ m_freq[b], m_gain[b], m_bandwidth[b] }))
            CalcPeakBand(b);

    // Both crossover rows are always added; an off crossover is a row of zeros.
    for (int i = 0; i < PointCount; ++i)
        m_totalDB[i] = m_highPassDB[i] + m_lowPassDB[i];
    for (int b = 0; b < m_count; ++b) {
        if (m_gain[b] == FlatGain)
            continue;   // an all-zero row
        const double *row = m_bandDB[b];
        for (int i = 0; i < PointCount; ++i)
            m_totalDB[i] += row[i];
    }

    const Grid &g = grid();
    // Integer division: each decade takes a third of the width, so widths 600 and 601 both give
    // 200 px per decade.
    const double decade = double(m_plotWidth / 3);
    m_curve.resize(PointCount);
    QPointF *curve = m_curve.data();
    QPointF *fill = m_fill.data();
    for (int i = 0; i < PointCount; ++i) {
        m_pointX[i] = g.decades[i] * decade + PlotLeft;
        double y = DBToPixelYF(m_totalDB[i], m_plotHeight) + PlotTop;
        // A non-finite dB value, for example from a zero power ratio, is drawn on the zero line.
        if (!std::isfinite(y))
            y = m_zeroLine;
        m_pointY[i] = y;
        curve[i] = QPointF(m_pointX[i], y);
        // Offset by one, because fill[0] is the baseline start point.
        fill[i + 1].setY(y);
    }
}

// ---------------------------------------------------------------- geometry

int EQFilter::bandPixelX(double freq) const
{
    return boundedPixel(FreqToPixelX(freq, m_plotWidth));
}

void EQFilter::CalcBandMarker(int band)
{
    if (!IsBand(band))
        return;
    const int w = m_plotWidth;
    const int h = m_plotHeight;
    const int x = bandPixelX(m_freq[band]);
    const int y = boundedPixel(DBToPixelY(GainRawToDB(m_gain[band]), h));

    // The 17-pixel marker is centred on the point. Its left edge stops at -8 and its top at 0, so
    // an edge point shows at least half a marker.
    const int left = std::max(x - 8, -8);
    int top = std::max(y - 8, 0);
    int bottom = top + 16;
    // Example: h = 200 and y = 195 give top 187 and bottom 203, which is moved to bottom 200 and
    // top 184.
    if (bottom > h) {
        bottom = h;
        top = h - 16;
    }
    m_markerRects[band] = QRectF(left + PlotLeft, top + PlotTop, 17, 17);
    m_scratchRect = QRect(QPoint(left + PlotLeft, top + PlotTop), QPoint(left + 56, bottom + PlotTop));

    // The value text sits below the marker, above it near the plot bottom.
    double y1 = top + 40;
    // Near the bottom the label goes above. Example: h = 200 and bottom 180 give 190 >= 185, so y1
    // = top - 20.
    double y2 = bottom + 40;
    if (bottom + 10 >= h - 15) {
        y1 = top - 20;
        y2 = bottom - 20;
    }
    // The label normally spans left-40..left+136. Near the right edge it is pinned to w-120..w+40;
    // when left is below 60 it is pinned to 40..177.
    double x1 = left - 40;
    double x2 = left + 136;
    if (left + 95 >= w) {
        x1 = w - 120;
        x2 = w + 40;
    } else if (left + 40 < 100) {
        x1 = 40;
        x2 = 177;
    }
    m_labelRects[band] = QRectF(QPointF(x1, y1), QPointF(x2, y2));

    // Must follow the marker update, because CalcQHandles reads m_markerRects[band].
    CalcQHandles(band);
}

void EQFilter::CalcQHandles(int band)
{
    if (!IsBand(band))
        return;
    // Each handle sits half the bandwidth away from the centre. Index 95 (1 octave) gives spread =
    // sqrt 2, so at 1000 Hz the handles are at 1414 Hz and 707 Hz.
    const double half = (0.05 + 0.01 * m_bandwidth[band]) / 2.0;
    const double spread = std::pow(2.0, half);
    const QRectF &marker = m_markerRects[band];
    // Below the marker for a boost or flat band, above it for a cut.
    const double yc = marker.top() + marker.height() / 2 + (GainRawToDB(m_gain[band]) >= 0 ? 18 : -18);
    // QRect from two corner points is inclusive, so each handle is 7 by 7 pixels.
    const int top = int(yc - 3);
    const int bottom = int(yc + 3);

    const int xr = bandPixelX(std::trunc(m_freq[band] * spread)) + 47;
    m_rightHandles[band] = QRect(QPoint(xr, top), QPoint(xr + 6, bottom));
    const int xl = bandPixelX(m_freq[band] / spread) + 33;
    m_leftHandles[band] = QRect(QPoint(xl - 6, top), QPoint(xl, bottom));
}

void EQFilter::CalcMarkerRects()
{
    const int w = m_plotWidth;
    const int h = m_plotHeight;

    const int hx = bandPixelX(m_hpFreq);
    int hl = hx - 8;
    // Triggers only when hx < 1; the marker then starts at -8.
    if (hx - 8 < -7)
        hl = -8;
    // A marker past the right end starts at w - 8.
    if (hl + 16 > w + 8)
        hl = w - 8;
    // The two crossover markers sit on fixed rows, -6 dB and -9 dB, so their heights differ.
    m_highPassRect = QRectF(hl + PlotLeft, DBToPixelY(-6, h) + PlotTop, 17, 17);

    const int lx = bandPixelX(m_lpFreq);
    int ll = lx - 8;
    // The low-pass marker is clamped on the right only.
    if (lx + 8 > w + 8)
        ll = w - 8;
    m_lowPassRect = QRectF(ll + PlotLeft, DBToPixelY(-9, h) + PlotTop, 17, 17);

    // Copied into the item array, so MarkerRect serves the crossover items as well.
    m_markerRects[m_highPassItem] = m_highPassRect;
    m_markerRects[m_lowPassItem] = m_lowPassRect;

    // The label reaches 50 px past the marker. Past the plot's right edge it is pinned there, 66
    // px wide; it starts 55 px above the marker.
    const auto label = [w](const QRectF &m, double below) {
        double x1 = m.left();
        double x2 = m.right() + 50;
        if (x2 > w + PlotLeft) {
            x2 = w + PlotLeft;
            x1 = x2 - 66;
        }
        return QRectF(QPointF(x1, m.top() - 55), QPointF(x2, m.bottom() + below));
    };
    m_labelRects[m_highPassItem] = label(m_highPassRect, 25);
    m_labelRects[m_lowPassItem] = label(m_lowPassRect, 20);
}

QString EQFilter::LabelText(int item) const
{
    if (item == m_highPassItem || item == m_lowPassItem) {
        const bool high = item == m_highPassItem;
        // The slope is read from the record under the lock; the copy is used only when there is no
        // record.
        int slope = high ? m_hpSlope : m_lpSlope;
        {
            const SharedStateLock lock;
            if (const XoverData *x = recordXover(m_kind, m_channel))
                slope = high ? x->hpf_slope : x->lpf_slope;
        }
        // Translated at each call, so a language switch shows at once.
        if (slope == 8)
            return tr("关闭");
        return QString::number(high ? m_hpFreq : m_lpFreq) % QLatin1String("Hz");
    }
    if (!IsBand(item))
        return QString();
    // While every band is flat, each band shows 0.0 dB.
    const QString gain = m_flat ? QStringLiteral("0.0") : QString::number(GainRawToDB(m_gain[item]), 'f', 1);
    // The text is frequency in Hz, Q to three decimals and gain to one decimal, separated by two
    // spaces.
    return QString::number(m_freq[item]) % QLatin1String("Hz  ")
        % QString::number(BWIndexToQ(m_bandwidth[item]), 'f', 3) % QLatin1String("Q  ")
        % gain % QLatin1String("dB");
}

QRectF EQFilter::MarkerRect(int item) const
{
    // Valid items run from 0 to the low-pass item, covering the bands and both crossovers.
    return item >= 0 && item <= m_lowPassItem ? m_markerRects[item] : QRectF();
}

QRectF EQFilter::LabelRect(int item) const
{
    return item >= 0 && item <= m_lowPassItem ? m_labelRects[item] : QRectF();
}

QRect EQFilter::LeftHandleRect(int band) const
{
    return IsBand(band) ? m_leftHandles[band] : QRect();
}

QRect EQFilter::RightHandleRect(int band) const
{
    return IsBand(band) ? m_rightHandles[band] : QRect();
}

const double *EQFilter::BandDB(int band) const
{
    return IsBand(band) ? m_bandDB[band] : nullptr;
}

// ---------------------------------------------------------------- whole channel

void EQFilter::ResetBands()
{
    {
        const SharedStateLock lock;
        // Frequency, gain and width are copied from the g_EQEditGroup defaults. The saved gain is
        // also set to the default, so a later bypass restore brings back default gains.
        const auto reset = [](EQBand *cur, const EQBand *def, EQBand *saved, int n) {
            for (int i = 0; i < n; ++i) {
                cur[i].freq = def[i].freq;
                cur[i].gain = def[i].gain;
                cur[i].bw = def[i].bw;
                saved[i].gain = def[i].gain;
            }
        };
        if (m_kind == KindInput) {
            reset(g_CurGroup.music.bands, g_EQEditGroup.music.bands, g_EQSaveGroup.music.bands, MUSIC_BAND_COUNT);
        } else if (m_kind == KindOutput && m_channel >= 0 && m_channel < OUTPUT_COUNT) {
            const auto resetOutput = [&](int o) {
                reset(g_CurGroup.output[o].bands, g_EQEditGroup.output[o].bands, g_EQSaveGroup.output[o].bands,
                      OUT_BAND_COUNT);
            };
            resetOutput(m_channel);
            // Linked outputs get the same reset.
            forLinkedOutputs(m_kind, m_channel, resetOutput);
        }
    }
    // Runs after the lock scope has closed; LoadBands takes its own lock.
    Recalc();
}

void EQFilter::BypassBands(bool restore)
{
    {
        const SharedStateLock lock;
        // Bypass saves the current gains and puts in the defaults; restore brings the saved gains
        // back. Frequency and width are not changed.
        const auto apply = [restore](EQBand *cur, const EQBand *def, EQBand *saved, int n) {
            for (int i = 0; i < n; ++i) {
                if (restore) {
                    cur[i].gain = saved[i].gain;
                } else {
                    saved[i].gain = cur[i].gain;
                    cur[i].gain = def[i].gain;
                }
            }
        };
        if (m_kind == KindInput) {
            apply(g_CurGroup.music.bands, g_EQEditGroup.music.bands, g_EQSaveGroup.music.bands, MUSIC_BAND_COUNT);
        } else if (m_kind == KindOutput && m_channel >= 0 && m_channel < OUTPUT_COUNT) {
            const auto applyOutput = [&](int o) {
                apply(g_CurGroup.output[o].bands, g_EQEditGroup.output[o].bands, g_EQSaveGroup.output[o].bands,
                      OUT_BAND_COUNT);
            };
            applyOutput(m_channel);
            forLinkedOutputs(m_kind, m_channel, applyOutput);
        }
    }
    Recalc();
}

void EQFilter::SetGEQMode(bool geq, bool reset)
{
    // While m_geq is set, DragBand keeps each band's frequency and changes only its gain.
    m_geq = geq;
    if (reset)
        ResetBands();
}

// ---------------------------------------------------------------- dragging

int EQFilter::pressedFreq(int item) const
{
    if (item == m_highPassItem)
        return m_hpFreq;
    if (item == m_lowPassItem)
        return m_lpFreq;
    // 0 for anything that is not an item.
    return IsBand(item) ? m_freq[item] : 0;
}

void EQFilter::SetDragOffset(int x, int y, int item)
{
    QRectF r;
    if (item == m_highPassItem)
        r = m_highPassRect;
    else if (item == m_lowPassItem)
        r = m_lowPassRect;
    else if (IsBand(item))
        r = m_markerRects[item];
    else {
        // An unknown item clears the grab, so later drags compare against no press.
        m_pressItem = -1;
        return;
    }
    // The casts truncate. Example: left 100 and width 17 give centre (100 + 117)/2 = 108; a press
    // at x = 110 gives an offset of 2.
    const long long left = (long long)r.left();
    const long long top = (long long)r.top();
    const long long right = (long long)(r.left() + r.width());
    const long long bottom = (long long)(r.top() + r.height());
    m_dragOffsetX = boundedPixel(x - (left + right) / 2);
    m_dragOffsetY = boundedPixel(y - (top + bottom) / 2);
    // The press is recorded so that drag steps at the same x keep the item's frequency.
    m_pressItem = item;
    m_pressX = x;
    m_pressFreq = pressedFreq(item);
}

bool EQFilter::DragBand(int x, int y, int band)
{
    if (!IsBand(band))
        return false;
    // The pointer y, corrected by the grab offset and made relative to the plot, is clamped to
    // 0..height.
    const int yy = int(std::clamp<long long>((long long)y - m_dragOffsetY - PlotTop, 0, m_plotHeight));
    const int oldFreq = m_freq[band];
    const double oldDB = GainRawToDB(m_gain[band]);

    int freq = oldFreq;
    if (!m_geq) {
        // Same column as the press: reuse the pressed frequency instead of rounding it through
        // pixels.
        if (band == m_pressItem && x == m_pressX) {
            freq = m_pressFreq;
        } else {
            const long long xx = std::clamp<long long>((long long)x - m_dragOffsetX - PlotLeft, 0, m_plotWidth);
            freq = PixelXToFreq(double(xx), m_plotWidth);
        }
    }
    // Gain follows the pointer in whole dB, clamped to the EQ gain range.
    const int g = std::clamp(PixelYToDB(yy, m_plotHeight), EQ_GAIN_DB_MIN, EQ_GAIN_DB_MAX);

    bool changed = false;
    // Writes only when the frequency or the whole-dB gain changes, or when the pointer is on the
    // top row. int(oldDB) truncates toward zero.
    if (!(freq == oldFreq && g == int(oldDB) && yy > 0)) {
        // Raw gain = dB * GAIN_STEPS_PER_DB + FlatGain, so 0 dB gives FlatGain exactly.
        const int gain = g * GAIN_STEPS_PER_DB + FlatGain;
        m_freq[band] = freq;
        m_gain[band] = gain;
        const SharedStateLock lock;
        if (EQBand *bands = recordBands(m_kind, m_channel)) {
            bands[band].freq = uint16_t(freq);
            bands[band].gain = uint16_t(gain);
        }
        forLinkedOutputs(m_kind, m_channel, [&](int o) { g_CurGroup.output[o].bands[band].gain = uint16_t(gain); });
        changed = true;
    }
    // Markers and the curve are rebuilt even when nothing changed.
    updateFlat();
    for (int b = 0; b < m_count; ++b)
        CalcBandMarker(b);
    CalcCurve();
    return changed;
}

bool EQFilter::DragQ(int x, int y, int band)
{
    Q_UNUSED(y)
    if (!IsBand(band))
        return false;
    // A band press that hit no handle moves nothing but still reports true.
    if (!m_leftHit && !m_rightHit)
        return true;
    const double fm = PixelXToFreq(double(x) - PlotLeft, m_plotWidth);
    const double f = m_freq[band];
    // A handle sits half the width from the centre, so the width is twice log2 of the ratio.
    // Example: f = 1000 with the right handle dragged to 2000 Hz gives 2 octaves.
    const double ratio = m_leftHit ? f / fm : fm / f;
    SetBandWidthOctaves(band, 2.0 * std::log2(ratio));
    return true;
}

void EQFilter::SetBandWidthOctaves(int band, double octaves)
{
    if (!IsBand(band))
        return;
    // This inverts 0.05 + 0.01 * index: 1.0 octave gives (0.95 / 0.01) + 0.05 = 95.05, so index
    // 95. More than 3 octaves gives the maximum; below 0.05, or negative when the pointer crosses
    // the centre, gives 0.
    int index = 0;
    if (octaves > 3.0)
        index = kMaxBandWidthIndex;
    else if (octaves >= 0.05)   // also sends a ratio that is not a number to 0
        index = int((octaves - 0.05) / 0.01 + 0.05);
    m_bandwidth[band] = index;
    {
        const SharedStateLock lock;
        if (EQBand *bands = recordBands(m_kind, m_channel))
            bands[band].bw = uint16_t(index);
    }
    // Only this band's handles move; the band marker stays where it is.
    CalcQHandles(band);
    CalcCurve();
}

bool EQFilter::DragCrossover(int x, int y, int otherFreq, int item)
{
    Q_UNUSED(y)
    const bool high = item == m_highPassItem;
    if (!high && item != m_lowPassItem)
        return false;
    int f;
    if (item == m_pressItem && x == m_pressX) {
        f = m_pressFreq;
    } else {
        // The lower clamp is -kFarPixel, not 0, so the pointer may go left of the plot.
        const long long xx = std::clamp<long long>((long long)x - m_dragOffsetX - PlotLeft, -kFarPixel, m_plotWidth);
        f = PixelXToFreq(double(xx), m_plotWidth);
    }
    int &freq = high ? m_hpFreq : m_lpFreq;
    if (f == freq)
        return false;
    // The high-pass never passes the low-pass, nor the low-pass the high-pass.
    const int next = high ? std::min(f, otherFreq) : std::max(f, otherFreq);
    // The limit already holds this frequency: nothing moves.
    if (next == freq)
        return false;
    freq = next;
    // Markers and curve are updated before the record is written.
    CalcMarkerRects();
    CalcCurve();
    StoreCrossoverFreq(item);
    return true;
}

void EQFilter::StoreCrossoverFreq(int item)
{
    const bool high = item == m_highPassItem;
    if (!high && item != m_lowPassItem)
        return;
    // Stored as unsigned 16 bits; LoadBands reads it back through signed16.
    const uint16_t value = uint16_t(high ? m_hpFreq : m_lpFreq);
    const auto store = [high, value](XoverData &x) { (high ? x.hpf_freq : x.lpf_freq) = value; };
    const SharedStateLock lock;
    if (XoverData *x = recordXover(m_kind, m_channel))
        store(*x);
    // Linked outputs take the same crossover frequency.
    forLinkedOutputs(m_kind, m_channel, [&](int o) { store(g_CurGroup.output[o].crossover); });
}

// ---------------------------------------------------------------- graph mouse handling

int EQFilter::ItemAt(const QPoint &p, HitKind *hit) const
{
    // The first band in index order wins. A band's Q handles are tested before its marker.
    int item = -1;
    HitKind kind = HitNone;
    for (int b = 0; b < m_count; ++b) {
        if (m_leftHandles[b].contains(p) || m_rightHandles[b].contains(p)) {
            item = b;
            kind = HitQHandle;
            break;
        }
        if (m_markerRects[b].contains(QPointF(p))) {
            item = b;
            kind = HitBandMarker;
            break;
        }
    }
    // Crossover markers are tested after the bands and override them; the low-pass is tested last,
    // so it wins where the two overlap.
    if (m_highPassRect.contains(QPointF(p))) {
        item = m_highPassItem;
        kind = HitCrossover;
    }
    if (m_lowPassRect.contains(QPointF(p))) {
        item = m_lowPassItem;
        kind = HitCrossover;
    }
    if (hit)
        *hit = kind;
    return item;
}

bool EQFilter::PressAt(const QPoint &p, int item)
{
    // Only bands and the two crossover items can be grabbed.
    if (!IsBand(item) && item != m_highPassItem && item != m_lowPassItem)
        return false;
    bool onItem = false;
    m_leftHit = m_rightHit = false;
    // The scan runs over all bands, not just item. It stops at the first band whose handle or
    // marker contains p; a marker hit sets no handle flag.
    for (int b = 0; b < m_count && !onItem; ++b) {
        if (m_leftHandles[b].contains(p))
            m_leftHit = onItem = true;
        else if (m_rightHandles[b].contains(p))
            m_rightHit = onItem = true;
        else
            onItem = m_markerRects[b].contains(QPointF(p));
    }
    // A point on no marker and no handle grabs nothing, and the handle flags stay cleared.
    if (!onItem && !m_highPassRect.contains(QPointF(p)) && !m_lowPassRect.contains(QPointF(p)))
        return false;
    // A width drag only ever applies to a band: a crossover grabbed over a
    // band's handle moves the crossover.
    if (!IsBand(item))
        m_leftHit = m_rightHit = false;
    m_draggedItem = item;
    // Records the grab centre offset, the press column and the frequency at the press.
    SetDragOffset(p.x(), p.y(), item);
    return true;
}

bool EQFilter::DragTo(const QPoint &p)
{
    const int item = m_draggedItem;
    if (IsBand(item)) {
        // A press on a Q handle drags the width; a press anywhere else on the band drags frequency
        // and gain.
        if (m_leftHit || m_rightHit)
            return DragQ(p.x(), p.y(), item);
        return DragBand(p.x(), p.y(), item);
    }
    if (item != m_highPassItem && item != m_lowPassItem)
        return false;
    // The opposite crossover frequency is read from the record under the lock, with the copy as
    // fallback; it limits how far this one can move.
    int other = item == m_highPassItem ? m_lpFreq : m_hpFreq;
    {
        const SharedStateLock lock;
        if (const XoverData *x = recordXover(m_kind, m_channel))
            other = signed16(item == m_highPassItem ? x->lpf_freq : x->hpf_freq);
    }
    // DragCrossover stores the new frequency into the record and linked outputs.
    return DragCrossover(p.x(), p.y(), other, item);
}
