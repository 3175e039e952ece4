/*
 * Loads pictures through the toolkit's "@Nx" lookup and draws parts of them in widget coordinates
 * by scaling the source rectangle by the picture's pixel ratio.
 */
#include "themepicture.h"

#include <QGuiApplication>
#include <QIcon> // qt_findAtNxFile: the toolkit's own lookup of "@2x" twins
#include <QPainter>

QPixmap LoadPicture(const QString &path)
{
    if (path.isEmpty())
        return QPixmap();
    // Without high-DPI pixmaps, the file is loaded as is at ratio 1.
    if (!qGuiApp || !QCoreApplication::testAttribute(Qt::AA_UseHighDpiPixmaps))
        return QPixmap(path);
    qreal ratio = 1.0;
    QPixmap picture(qt_findAtNxFile(path, qGuiApp->devicePixelRatio(), &ratio));
    picture.setDevicePixelRatio(ratio);
    return picture;
}

QSize PictureSize(const QPixmap &picture)
{
    return (QSizeF(picture.size()) / picture.devicePixelRatio()).toSize();
}

void DrawPicturePart(QPainter &painter, const QRect &area, const QPixmap &picture)
{
    const qreal ratio = picture.devicePixelRatio();
    // With ratio 2, area (10, 0, 30×20) reads source (20, 0, 60×40).
    painter.drawPixmap(QRectF(area), picture,
                       QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio));
}
