// outputs_gallery OUTDIR: the output strips, type menu, link question and
// mixer in Chinese (zh-*.png) and English (en-*.png), with the real skin.

#include "outputs_gallery.h"

#include "globals.h"
#include "language.h"
#include "resources.h"
#include "theme.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("outputs-gallery");
    InitVx9Resources();
    LoadTheme(0);
    QTextStream out(stdout);
    for (int language : { 2, 1 }) {
        g_Language = language;
        SetLanguage::instance()->setLanguage(language);
        for (const QString &file : RenderOutputsGallery(dir, language == 1 ? "en" : "zh"))
            out << file << '\n';
    }
    return 0;
}
