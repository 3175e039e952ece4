// The time-alignment screens with the real skin, for looking at under Xvfb:
//   delay_gallery OUTDIR [--english]

#include "delay_gallery.h"

#include "deviceimage.h"
#include "globals.h"
#include "language.h"
#include "resources.h"
#include "theme.h"

#include <QApplication>
#include <QFont>
#include <QTextStream>

int main(int argc, char *argv[])
{
    InitDefaultData();
    QApplication app(argc, argv);
    // OUTDIR defaults to the current directory when no argument is given.
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    // --english is recognised anywhere among the arguments.
    const bool english = app.arguments().contains(QStringLiteral("--english"));
    InitVx9Resources();
    LoadTheme(0);
    // g_Language is set as well as the translator, because the renders read it when choosing skin
    // pictures.
    g_Language = english ? 1 : 2;
    SetLanguage::instance()->setLanguage(g_Language);
    const QStringList files = SaveDelayGallery(dir, english ? QStringLiteral("en") : QStringLiteral("zh"));
    // Prints each written path on its own line.
    QTextStream(stdout) << files.join(QLatin1Char('\n')) << '\n';
    return files.size() == 3 ? 0 : 1;
}
