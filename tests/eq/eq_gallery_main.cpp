// The EQ screens in every scene worth looking at, both languages, with the
// real skin:  eq_gallery OUTDIR

#include "eq_gallery.h"

#include "resources.h"
#include "theme.h"

#include <QApplication>
#include <QFont>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    InitVx9Resources();
    LoadTheme(0);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("eq-gallery");
    const QStringList files = RenderEQGallery(dir);
    for (const QString &f : files)
        std::printf("%s\n", qPrintable(f));
    return files.size() == 14 ? 0 : 1;
}
