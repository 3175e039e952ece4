// Cost of the EQ response graph as a person uses it, offscreen:
//  - one band-drag step: the mouse move, the window's handling of
//    eqChanged (band controls, link copy, bypass state) and a synchronous
//    full render of the graph into an image; with all 8 curves shown and
//    with only the selected one;
//  - hover over the markers without a press (must smooth no curve);
//  - the pulse of the selected marker for a few seconds with 7 grey curves
//    shown, as share of one core.
// Prints each figure beside its target.

#include "ccfstatic.h"
#include "deviceimage.h"
#include "eqfilter.h"
#include "hlp_dlg.h"
#include "imageedit.h"
#include "outeqcontrols.h"

#include "resources.h"
#include "theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const QRect kGeometry(222, 160, 1052, 291);

// Every output busy: 31 raised or cut bands, 48 dB/oct on both halves.
void busyImage()
{
    for (int o = 0; o < OUTPUT_COUNT; ++o) {
        OutputData &out = g_CurGroup.output[o];
        for (int b = 0; b < OUT_BAND_COUNT; ++b)
            out.bands[b].gain = uint16_t(((b + o) % 2) ? 640 - o * 3 : 565 + o * 2);
        out.crossover = { uint16_t(40 + 10 * o), uint8_t(o % 3), 7, uint16_t(15000 - 900 * o), uint8_t(o % 3), 7 };
    }
}

void mouse(QWidget *w, QEvent::Type type, const QPoint &p, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, p, w->mapToGlobal(p), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

double cpuSeconds()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Figures {
    double median, p99, mean;
};

Figures figures(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double v : ms)
        sum += v;
    return { ms[ms.size() / 2], ms[ms.size() * 99 / 100], sum / ms.size() };
}

// The graph with what the main window hangs on its eqChanged.
struct Screen {
    CCFStatic graph;
    OutEQControls *bands[OUT_BAND_COUNT];
    HLP_Dlg crossover;
    QWidget host;
    int current = 0;
    double handlingMs = 0;   // spent in the window's handling
    int handled = 0;

    Screen()
    {
        graph.resize(kGeometry.size());
        graph.SetupGraph(kGeometry, 4, 0);
        for (int j = 0; j < OUT_BAND_COUNT; ++j) {
            bands[j] = new OutEQControls(&host);
            bands[j]->SetEQIndex(j);
            bands[j]->channel = 0;
            bands[j]->RefreshFromData();
        }
        crossover.RefreshFromData();
        graph.SetGEQMode(false, false);
        QObject::connect(&graph, &CCFStatic::eqChanged, &graph, [this](int b, bool) { windowHandles(b); });
    }
    ~Screen() { graph.disconnect(); }

    // The window's SLOT_UpdateEQData(b, false).
    void windowHandles(int b)
    {
        QElapsedTimer t;
        t.start();
        windowHandlesStep(b);
        handlingMs += t.nsecsElapsed() / 1e6;
        ++handled;
    }

    void windowHandlesStep(int b)
    {
        if (b > 30) {
            crossover.RefreshFromData();
            return;
        }
        const bool active = IsEQNotFlat(0, 4) != 0;
        IsSavedEQNotFlat(0, 4);
        graph.SetFlatFlag(!active);
        const EQBand band = ImageEdit::Output(0).bands[b];
        ImageEdit::EditLinkedOutputs(0, [&](OutputData &o) {
            o.bands[b].freq = band.freq;
            o.bands[b].gain = band.gain;
            o.bands[b].bw = band.bw;
        });
        bands[b]->RefreshFromData();
        bands[b]->FocusGainSpin();
        bands[current]->SetCurBandColor(false);
        bands[b]->SetCurBandColor(true);
        current = b;
    }
};

Figures dragSteps(Screen &s, QImage &image, int steps)
{
    s.handlingMs = 0;
    s.handled = 0;
    const QPoint start = s.graph.EditModel()->MarkerRect(17).center().toPoint();
    mouse(&s.graph, QEvent::MouseMove, start, Qt::NoButton);
    mouse(&s.graph, QEvent::MouseButtonPress, start, Qt::LeftButton);
    s.graph.render(&image);
    std::vector<double> ms;
    QElapsedTimer t;
    for (int i = 0; i < steps; ++i) {
        // Up and down a dB at a time, so every step changes the band.
        const QPoint p = start + QPoint((i % 7) - 3, (i % 2) ? -11 : 11);
        t.start();
        mouse(&s.graph, QEvent::MouseMove, p, Qt::LeftButton);
        s.graph.render(&image);
        ms.push_back(t.nsecsElapsed() / 1e6);
        if (!s.graph.DragChanged())
            std::fprintf(stderr, "step %d changed nothing\n", i);
    }
    mouse(&s.graph, QEvent::MouseButtonRelease, start, Qt::NoButton);
    return figures(ms);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitVx9Resources();
    LoadTheme(0);
    InitDefaultData();
    busyImage();

    Screen s;
    QImage image(kGeometry.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);

    std::memset(g_CurveShown, 1, sizeof g_CurveShown);
    s.graph.UpdateCurve(-1);
    dragSteps(s, image, 50);   // warm-up
    const Figures all = dragSteps(s, image, 1000);
    std::printf("drag step, 8 curves shown:   median %.2f ms, mean %.2f ms, p99 %.2f ms   (target < 4 ms)\n",
                all.median, all.mean, all.p99);
    std::printf("  of which the window's handling of eqChanged: mean %.3f ms\n", s.handlingMs / s.handled);

    std::memset(g_CurveShown, 0, sizeof g_CurveShown);
    s.graph.UpdateCurve(-1);
    dragSteps(s, image, 50);
    const Figures one = dragSteps(s, image, 1000);
    std::printf("drag step, selected curve:   median %.2f ms, mean %.2f ms, p99 %.2f ms   (target < 2 ms)\n",
                one.median, one.mean, one.p99);

    // Hover from marker to marker, drawing after each move.
    std::memset(g_CurveShown, 1, sizeof g_CurveShown);
    s.graph.UpdateCurve(-1);
    s.graph.render(&image);
    const int builtBefore = s.graph.CurveBuilds();
    std::vector<double> hover;
    QElapsedTimer t;
    for (int i = 0; i < 620; ++i) {
        const QPoint p = s.graph.EditModel()->MarkerRect(i % 31).center().toPoint();
        t.start();
        mouse(&s.graph, QEvent::MouseMove, p, Qt::NoButton);
        s.graph.render(&image);
        hover.push_back(t.nsecsElapsed() / 1e6);
    }
    const Figures h = figures(hover);
    std::printf("hover step with a redraw:    median %.2f ms, p99 %.2f ms; curves smoothed: %d   (target 0)\n",
                h.median, h.p99, s.graph.CurveBuilds() - builtBefore);

    // The pulse on screen: the window shows the graph, 7 grey curves, a
    // band selected; the marker animates every 60 ms.
    s.graph.show();
    s.graph.SelectBand(17);
    QApplication::processEvents();
    const int builtPulse = s.graph.CurveBuilds();
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QTimer::singleShot(3000, &app, &QApplication::quit);
    app.exec();
    const double share = (cpuSeconds() - cpu0) / (wall.nsecsElapsed() / 1e9) * 100.0;
    std::printf("pulse, 7 grey curves shown:  %.2f %% of one core over %.1f s; curves smoothed: %d   (target < 5 %%, 0)\n",
                share, wall.nsecsElapsed() / 1e9, s.graph.CurveBuilds() - builtPulse);
    return 0;
}
