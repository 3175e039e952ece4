#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QVector>

#include <stdexcept>

class QPainter;

// One line of the picture list: a resource name under ":/Theme/", its exact
// size, the recipe that draws it and the recipe's parameters.
struct PicEntry
{
    QString name;
    QSize size;
    QString recipe;
    QHash<QString, QString> params;
    int line = 0;

    QString get(const QString &key, const QString &def = QString()) const
    {
        return params.value(key, def);
    }
    bool flag(const QString &key) const { return params.value(key) == QLatin1String("1"); }
};

struct PicError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Reads the picture list; throws PicError on a malformed line.
QVector<PicEntry> readPictureList(const QString &path);

// The output file of an entry: names carry no extension unless they
// already end in ".png". Scale 2 gives the high-density twin, "<name>@2x.png",
// which the toolkit finds beside the picture by that name.
QString outputFileName(const QString &name, int scale = 1);

struct Palette
{
    QColor window, strip, panel, raised, raisedHi, frame, frameHi, plot;
    QColor text, textDim, caption, accent, accentLo, accentHi, accentDeep, danger, good, info;
};

Palette paletteFor(const QString &accent);

// The picture at its listed size times scale, drawn in the listed size's
// coordinates (the image carries scale as its device pixel ratio).
QImage drawPicture(const PicEntry &e, int scale = 1);

// Text drawing that never falls back to another font: every character must
// be in the chosen font, otherwise PicError names the picture and the
// character.
void drawLabel(QPainter &p, const QRectF &r, const QString &text, qreal px,
               const QColor &c, int flags, bool bold = false);

// The two main-window backgrounds and the theme thumbnail.
void drawFace(QPainter &p, const QSize &size, bool chinese, const Palette &pal);
void drawLogoMark(QPainter &p, const QRectF &r, const Palette &pal, qreal alpha = 1.0);
