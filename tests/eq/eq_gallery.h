#pragma once

// The EQ screens as the main window lays them out (graph, curve selector,
// band controls, crossover editor) on the real background, in the scenes
// worth looking at. For the screenshot program: call with the skin loaded
// (InitVx9Resources, LoadTheme) and a QApplication running; the gallery sets
// the application font to 9 points, as on the desktops the program is for.

#include <QImage>
#include <QString>
#include <QStringList>

enum class EQScene {
    Flat,           // all gains 0 dB, no crossover
    BandSelected,   // one +6 dB band selected, with its handles
    LinkwitzRiley,  // high-pass and low-pass at 24 dB/oct, per family
    Butterworth,
    Bessel,
    AllCurves,      // every output's curve shown
    Graphic,        // GEQ mode
};

// One scene in one language (english false: Chinese). Changes the working
// image, the language and the shown curves.
QImage RenderEQScene(EQScene scene, bool english);

// The Butterworth scene's crossover editor with the high-pass family list
// open (the lower left of the window).
QImage RenderCrossoverTypeList(bool english);

// The advanced settings dialog with a noise gate set.
QImage RenderAdvancedDialog(bool english);

// Every scene and the advanced settings in both languages as
// dir/eq-<scene>-<zh|en>.png (eq-xover-typelist-* and eq-advanced-* for
// the last two); returns the files written.
QStringList RenderEQGallery(const QString &dir);
