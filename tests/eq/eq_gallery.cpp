/*
 * Renders the EQ screens to images for the screenshot program. Each render switches the language,
 * resets the working image, flattens every output and then writes one scene's edits straight into
 * g_CurGroup. Only after that is an EQArea built, so its panels read the edited image when refresh
 * runs. RenderEQGallery walks every scene in Chinese and then in English, saves each one as a PNG
 * and returns only the paths that saved. The renders change global state (language, image,
 * g_CurveShown, g_CurChannel) and leave it changed.
 */
#include "eq_gallery.h"

#include "advdlg.h"
#include "ccfstatic.h"
#include "comboxbtn.h"
#include "channel_linedlg.h"
#include "deviceimage.h"
#include "globals.h"
#include "hlp_dlg.h"
#include "imageedit.h"
#include "language.h"
#include "mypushbutton.h"
#include "outeqcontrols.h"
#include "popupshot.h"
#include "ui_hlp_dlg.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QWidget>

#include <cstring>

namespace {

// Stands in for the main window: its background and the EQ panels where
// the window puts them.
class EQArea : public QWidget
{
public:
    // Panel positions and sizes are the main window's, so the shots match it. The graph is set up
    // on g_CurChannel, which renderScene sets to 0 before any area is built.
    EQArea()
    {
        setFixedSize(1280, 730);
        m_background.load(g_ThemePath + (IsEnglishUi() ? QLatin1String("Face/EN_Main") : QLatin1String("Face/CH_Main")));
        graph = new CCFStatic(this);
        graph->setGeometry(222, 160, 1052, 291);
        graph->SetupGraph(graph->geometry(), 4, g_CurChannel);
        curves = new Channel_LineDlg(this);
        curves->setGeometry(230, 130, 770, 30);
        for (int j = 0; j < OUT_BAND_COUNT; ++j) {
            bands[j] = new OutEQControls(this);
            bands[j]->SetEQIndex(j);
            // Each band sits 32.49 pixels to the right of the one before, truncated: band 1 lands
            // at x 291, band 30 at x 1233.
            bands[j]->setGeometry(int(259 + 32.49 * j), 458, 31, 256);
        }
        crossover = new HLP_Dlg(this);
        crossover->setGeometry(10, 576, 210, 137);
    }

    // The window's refresh of the EQ panels.
    void refresh(bool geq, int selected)
    {
        graph->SetGEQMode(geq, false);
        for (OutEQControls *b : bands) {
            b->channel = g_CurChannel;
            b->RefreshFromData();
            b->SetFreqQEnabled(!geq);
            b->SetCurBandColor(b->band == selected);
        }
        crossover->RefreshFromData();
        if (selected >= 0)
            graph->SelectBand(selected);
        else
            graph->UpdateCurve(-1);
    }

    CCFStatic *graph;
    Channel_LineDlg *curves;
    OutEQControls *bands[OUT_BAND_COUNT];
    HLP_Dlg *crossover;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.drawPixmap(rect(), m_background);
    }

private:
    QPixmap m_background;
};

// Returns a reference into the working image's output o, so scene edits land in g_CurGroup
// directly and not through ImageEdit::Write.
OutputData &out(int o)
{
    return g_CurGroup.output[o];
}

// Gain 600 is the 0 dB of the Flat scene, so every band of the output is flat, and its crossover
// is reset to one common setting.
void flatten(int o)
{
    for (EQBand &b : out(o).bands)
        b.gain = 600;
    out(o).crossover = { 20, 0, 3, 20000, 0, 3 };
}

// A different, recognisable response per output.
void shape(int o)
{
    // Starts from flat, then gives each output a boost, a cut and crossover corners of its own.
    // For output 1: band 6 boosted to 648, band 19 cut to 554 with width 50, corners 45 and 14500
    // with family 1.
    flatten(o);
    out(o).bands[3 + 3 * o].gain = uint16_t(600 + 40 + 8 * o);
    out(o).bands[20 - o].gain = uint16_t(560 - 6 * o);
    out(o).bands[20 - o].bw = uint16_t(30 + 20 * o);
    out(o).crossover = { uint16_t(30 + 15 * o), uint8_t(o % 3), 3, uint16_t(16000 - 1500 * o), uint8_t(o % 3), 3 };
}

// Scene names for the file names; the fallback covers a value outside the enum.
const char *sceneName(EQScene s)
{
    switch (s) {
    case EQScene::Flat: return "flat";
    case EQScene::BandSelected: return "band-selected";
    case EQScene::LinkwitzRiley: return "xover-linkwitz-riley";
    case EQScene::Butterworth: return "xover-butterworth";
    case EQScene::Bessel: return "xover-bessel";
    case EQScene::AllCurves: return "all-curves";
    case EQScene::Graphic: return "geq";
    }
    return "scene";
}

QImage renderScene(EQScene scene, bool english, bool typeList)
{
    // Both the translator and g_Language are switched, and the posted language-change events are
    // delivered now, before any widget of the scene exists.
    SetLanguage::instance()->setLanguage(english ? 1 : 2);
    g_Language = english ? 1 : 2;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    InitDefaultData();
    // Cleared so the curves shown by a previous scene do not carry over; only AllCurves sets them
    // again.
    std::memset(g_CurveShown, 0, sizeof g_CurveShown);
    g_CurChannel = 0;
    for (int o = 0; o < OUTPUT_COUNT; ++o)
        flatten(o);

    bool geq = false;
    int selected = -1;
    switch (scene) {
    case EQScene::Flat:
        break;
    case EQScene::BandSelected:
        // 660 is 60 units above the flat 600, the +6 dB that the header gives for this scene.
        out(0).bands[17].gain = 660;
        selected = 17;
        break;
    case EQScene::LinkwitzRiley:
    case EQScene::Butterworth:
    case EQScene::Bessel: {
        // Family 0, 1 or 2 stands for Linkwitz-Riley, Butterworth or Bessel; both corners use it,
        // high-pass at 200 and low-pass at 5000.
        const uint8_t family = scene == EQScene::LinkwitzRiley ? 0 : scene == EQScene::Butterworth ? 1 : 2;
        out(0).crossover = { 200, family, 3, 5000, family, 3 };
        selected = 31;
        break;
    }
    case EQScene::AllCurves:
        for (int o = 0; o < OUTPUT_COUNT; ++o)
            shape(o);
        std::memset(g_CurveShown, 1, sizeof g_CurveShown);
        break;
    case EQScene::Graphic: {
        geq = true;
        out(0).eq_mode = 1;
        // Offsets from the flat 600 in the same units as the gains: -30 gives 570 and 60 gives
        // 660.
        const int gains[OUT_BAND_COUNT] = { 0, 20, 40, 50, 60, 40, 20, 0, -10, -20, -30, -30, -20, -10, 0, 0,
                                            10, 20, 30, 30, 20, 10, 0, -10, -20, -20, -10, 0, 20, 40, 60 };
        for (int b = 0; b < OUT_BAND_COUNT; ++b)
            out(0).bands[b].gain = uint16_t(600 + gains[b]);
        selected = 19;
        break;
    }
    }

    EQArea area;
    if (scene == EQScene::AllCurves) {
        for (int o = 0; o < OUTPUT_COUNT; ++o)
            area.curves->Button(o)->setSelected(true, true);
    }
    area.crossover->RetranslateUi();
    area.refresh(geq, selected);
    // Part way through the pulse, as a person would catch it.
    for (int i = 0; i < 6; ++i)
        area.graph->PulseMarker()->nextAnimationFrame();

    if (typeList) {
        // The high-pass family list open, over the crossover editor.
        area.show();
        // The area is shown and laid out before the list pops up. The shot keeps the lower left,
        // 480 by 280 from y 450, which holds the crossover editor placed at (10, 576).
        QCoreApplication::processEvents();
        ComBoxBtn *list = area.crossover->form()->QComBox_HiType;
        const QImage shot = ShotWithPopups(&area, { OpenList(list) }, QRect(0, 450, 480, 280));
        list->hidePopup();
        return shot;
    }
    // Painted off screen onto black; the background pixmap fills the whole rect.
    QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    area.render(&image);
    return image;
}

} // namespace

QImage RenderEQScene(EQScene scene, bool english)
{
    return renderScene(scene, english, false);
}

QImage RenderCrossoverTypeList(bool english)
{
    // The family list is shot in the Butterworth scene.
    return renderScene(EQScene::Butterworth, english, true);
}

QImage RenderAdvancedDialog(bool english)
{
    SetLanguage::instance()->setLanguage(english ? 1 : 2);
    g_Language = english ? 1 : 2;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    InitDefaultData();
    // A gate the device reported, away from off.
    ImageEdit::Write([](GroupData &, SysData &sys) { sys.noise_gate = 40; });
    // The dialog reads the image when it is built, so the gate is written before it.
    AdvDlg dialog;
    return ShownShot(&dialog);
}

QStringList RenderEQGallery(const QString &dir)
{
    // The mkpath result is not checked; a save that fails only leaves its file out of the returned
    // list.
    QDir().mkpath(dir);
    QStringList files;
    const EQScene scenes[] = { EQScene::Flat, EQScene::BandSelected, EQScene::LinkwitzRiley, EQScene::Butterworth,
                               EQScene::Bessel, EQScene::AllCurves, EQScene::Graphic };
    // Chinese first, then English; each language gives the seven scenes plus the type list and the
    // advanced dialog.
    for (bool english : { false, true }) {
        for (EQScene s : scenes) {
            const QString file = QDir(dir).filePath(QStringLiteral("eq-%1-%2.png")
                                                        .arg(QLatin1String(sceneName(s)))
                                                        .arg(english ? QLatin1String("en") : QLatin1String("zh")));
            if (RenderEQScene(s, english).save(file))
                files << file;
        }
        const auto save = [&](const QImage &shot, const char *name) {
            const QString file = QDir(dir).filePath(QStringLiteral("eq-%1-%2.png")
                                                        .arg(QLatin1String(name), english ? QLatin1String("en") : QLatin1String("zh")));
            if (shot.save(file))
                files << file;
        };
        save(RenderCrossoverTypeList(english), "xover-typelist");
        save(RenderAdvancedDialog(english), "advanced");
    }
    return files;
}
