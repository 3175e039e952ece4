// Cost of the EQ filter model on the worst channel: 31 raised or cut bands
// and 48 dB/oct on both crossover halves (4 + 4 + 31 sections at 241 points).
// Prints one line per figure; the best of several rounds is reported.

#include "deviceimage.h"
#include "eqfilter.h"

#include <QElapsedTimer>
#include <QRect>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

const QRect kPlot(QPoint(40, 10), QPoint(1037, 261));   // the main window's plot

void worstChannel(OutputData &o, bool alternate)
{
    for (int i = 0; i < OUT_BAND_COUNT; ++i)
        o.bands[i].gain = uint16_t((i % 2 == 0) == alternate ? 660 : 540);
    o.crossover = { uint16_t(alternate ? 90 : 80), 2, 7, uint16_t(alternate ? 7000 : 8000), 2, 7 };
}

// Best time per call in microseconds over rounds of `calls` calls.
double best(int rounds, int calls, const std::function<void(int)> &step)
{
    double bestUs = 1e300;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < calls; ++i)
            step(i);
        bestUs = std::min(bestUs, double(t.nsecsElapsed()) / 1000.0 / calls);
    }
    return bestUs;
}

} // namespace

int main()
{
    InitDefaultData();
    worstChannel(g_CurGroup.output[0], false);
    EQFilter m;
    m.SetChannel(kPlot, 0, EQFilter::KindOutput);
    m.SetGEQMode(false, false);

    const double full = best(20, 200, [&](int) {
        m.CalcHighPass();
        m.CalcLowPass();
        for (int b = 0; b < m.Count(); ++b)
            m.CalcPeakBand(b);
        m.CalcCurve();
    });
    std::printf("full curve (39 sections x 241 points): %.1f us\n", full);

    // Another channel's curve as the graph draws it: reload and recompute.
    // Every row differs between the two channels.
    worstChannel(g_CurGroup.output[1], true);
    const double other = best(20, 200, [&](int i) { m.SetChannel(kPlot, i % 2, EQFilter::KindOutput); });
    std::printf("other channel's curve (SetChannel): %.1f us\n", other);

    m.SetChannel(kPlot, 0, EQFilter::KindOutput);
    const QPoint press = m.MarkerRect(17).center().toPoint();
    m.PressAt(press, 17);
    const double band = best(20, 500, [&](int i) { m.DragTo(QPoint(press.x() + (i % 2), press.y() - 12 * (i % 2))); });
    std::printf("band drag step: %.1f us\n", band);
    m.Release();

    m.PressAt(m.RightHandleRect(17).center(), 17);
    const double width = best(20, 500, [&](int i) { m.DragTo(QPoint(700 + 20 * (i % 2), 200)); });
    std::printf("Q drag step: %.1f us\n", width);
    m.Release();

    const QPoint hp = m.HighPassMarkerRect().center().toPoint();
    m.PressAt(hp, m.HighPassItem());
    const double xover = best(20, 500, [&](int i) { m.DragTo(QPoint(hp.x() + 5 * (i % 2) + 1, hp.y())); });
    std::printf("crossover drag step: %.1f us\n", xover);
    m.Release();
    return 0;
}
