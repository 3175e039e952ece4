// vx9_picgen: draws every theme picture of the picture list, or lays the
// drawn pictures out on one contact sheet for review.
//
//   vx9_picgen LIST OUTDIR             write OUTDIR/<name>.png and its twin at
//                                      twice the size, <name>@2x.png, for
//                                      every entry
//   vx9_picgen --sheet LIST DIR OUT    contact sheet of the pictures in DIR
#include "picgen.h"

#include <QDir>
#include <QFontMetrics>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <cstdio>

namespace {

// Draws each entry at scale 1 and then 2 and writes both as PNG files; the first failure throws
// out of the loop, so files already written stay on disk.
int render(const QString &list, const QString &outDir)
{
    const QVector<PicEntry> entries = readPictureList(list);
    for (const PicEntry &e : entries) {
        for (int scale : {1, 2}) {
            QImage img;
            try {
                img = drawPicture(e, scale);
            } catch (const PicError &err) {
                // Rewraps a drawing error with the list path and the entry's line number, giving
                // messages of the form "LIST:12: name: reason".
                throw PicError(QStringLiteral("%1:%2: %3: %4").arg(list).arg(e.line).arg(e.name, QString::fromStdString(err.what())).toStdString());
            }
            const QString file = outDir + QLatin1Char('/') + outputFileName(e.name, scale);
            // Creates whatever directories the output path needs, including any the entry name
            // implies.
            QDir().mkpath(QFileInfo(file).absolutePath());
            QImageWriter w(file, "png");
            if (!w.write(img))
                throw PicError(QStringLiteral("cannot write %1: %2").arg(file, w.errorString()).toStdString());
        }
    }
    return 0;
}

// Draws nothing itself: it loads the already written files from DIR, flags each entry whose file
// is missing or has the wrong size, and lays the cells out left to right, wrapping at the page
// width.
int sheet(const QString &list, const QString &dir, const QString &out)
{
    const QVector<PicEntry> entries = readPictureList(list);
    const int pageW = 1700, pad = 14, labelH = 28;
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(11);
    const QFontMetrics fm(f);
    struct Cell { QImage img; QString label; QRect at; };
    QVector<Cell> cells;
    int x = pad, y = pad, rowH = 0;
    for (const PicEntry &e : entries) {
        QImage img(dir + QLatin1Char('/') + outputFileName(e.name));
        QString label = QStringLiteral("%1  %2x%3").arg(e.name).arg(e.size.width()).arg(e.size.height());
        if (img.isNull()) {
            img = QImage(e.size, QImage::Format_ARGB32);
            img.fill(Qt::red);
            label += QStringLiteral("  MISSING");
        } else if (img.size() != e.size) {
            label += QStringLiteral("  WRONG SIZE");
        }
        // Only the @2x file's header is read for its size; an invalid size means the file could
        // not be read.
        const QSize twin = QImageReader(dir + QLatin1Char('/') + outputFileName(e.name, 2)).size();
        if (!twin.isValid())
            label += QStringLiteral("  MISSING @2x");
        else if (twin != e.size * 2)
            label += QStringLiteral("  WRONG @2x SIZE");
        QSize shown = img.size();
        // Wide pictures are shown at half size, so the 1280 x 730 window face appears as 640 x
        // 365.
        if (shown.width() > 800) {
            shown /= 2;
            label += QStringLiteral(" (50%)");
        }
        // A cell is as wide as its picture or its label, whichever is wider, so a long label does
        // not run into the next cell.
        const int w = qMax(shown.width(), fm.horizontalAdvance(label));
        // Starts a new row when the cell would pass the right margin; y moves down by the tallest
        // cell of the finished row plus padding.
        if (x + w > pageW - pad) {
            x = pad;
            y += rowH + pad;
            rowH = 0;
        }
        cells.append({img, label, QRect(x, y, shown.width(), shown.height())});
        x += w + pad;
        rowH = qMax(rowH, shown.height() + labelH);
    }
    // The page height is only known once every cell is placed, which is why layout and painting
    // are two passes.
    QImage page(pageW, y + rowH + pad, QImage::Format_RGB32);
    page.fill(QColor(0x2b, 0x2b, 0x2b));
    QPainter p(&page);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setFont(f);
    for (const Cell &c : qAsConst(cells)) {
        // Checkerboard so transparent parts stay visible.
        for (int cy = 0; cy < c.at.height(); cy += 6)
            for (int cx = 0; cx < c.at.width(); cx += 6)
                p.fillRect(QRect(c.at.x() + cx, c.at.y() + cy, qMin(6, c.at.width() - cx), qMin(6, c.at.height() - cy)),
                           ((cx + cy) / 6) % 2 ? QColor(0x3a, 0x3a, 0x3a) : QColor(0x44, 0x44, 0x44));
        p.drawImage(c.at, c.img);
        // Any flag appended during layout turns the label red.
        p.setPen(c.label.contains(QLatin1String("MISSING")) || c.label.contains(QLatin1String("WRONG"))
                     ? QColor(Qt::red) : QColor(0xdd, 0xdd, 0xdd));
        p.drawText(QRect(c.at.left(), c.at.bottom() + 3, 600, 14), Qt::AlignLeft | Qt::AlignTop, c.label);
    }
    p.end();
    if (!page.save(out, "png"))
        throw PicError(QStringLiteral("cannot write %1").arg(out).toStdString());
    std::printf("%s: %d pictures\n", qPrintable(out), int(entries.size()));
    return 0;
}

} // namespace

// Exit status is 0 on success, 1 when a PicError is caught and 2 for a usage error.
int main(int argc, char **argv)
{
    // Drawing needs fonts, not a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        // Argument counts include the program name at index 0.
        if (args.size() == 5 && args.at(1) == QLatin1String("--sheet"))
            return sheet(args.at(2), args.at(3), args.at(4));
        // A first argument starting with a dash never counts as a list path, so "--sheet" with the
        // wrong number of arguments falls through to the usage message.
        if (args.size() == 3 && !args.at(1).startsWith(QLatin1Char('-')))
            return render(args.at(1), args.at(2));
    } catch (const PicError &e) {
        std::fprintf(stderr, "vx9_picgen: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: vx9_picgen LIST OUTDIR | vx9_picgen --sheet LIST DIR OUT.png\n");
    return 2;
}
