#pragma once

#include "globals.h"

#include <QPixmap>
#include <QRect>
#include <QString>

class QPainter;

// A picture file as the screens want it. On a high-density screen, with the
// application's high-DPI pixmaps on, that is its twin "<name>@2x" (the
// toolkit's naming, which the style sheets' url() follow too), carrying its
// pixel ratio so that it covers the same area and stays sharp; otherwise, or
// without a twin, the file itself. An empty path gives no picture.
QPixmap LoadPicture(const QString &path);

// The area a picture covers, in the coordinates of the widget it is drawn on.
QSize PictureSize(const QPixmap &picture);

// Draws the part of a picture that lies under area when the picture covers
// the widget from its top-left corner.
void DrawPicturePart(QPainter &painter, const QRect &area, const QPixmap &picture);

// A picture under the theme root that a control loads itself: read at the
// first paint and again only when the root changes.
class ThemePicture
{
public:
    explicit ThemePicture(const char *name)
        : m_name(QString::fromLatin1(name))
    {
    }

    const QPixmap &pixmap()
    {
        if (m_root != g_ThemePath) {
            m_root = g_ThemePath;
            m_pixmap = LoadPicture(g_ThemePath + m_name);
        }
        return m_pixmap;
    }

private:
    QString m_name;
    QString m_root;
    QPixmap m_pixmap;
};
