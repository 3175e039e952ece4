// The firmware screens rendered for a look under Xvfb or offscreen:
//     firmware_gallery OUTDIR [--english]

#include "firmware_gallery.h"

#include "deviceimage.h"
#include "language.h"
#include "resources.h"
#include "theme.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const bool english = app.arguments().contains(QStringLiteral("--english"));
    InitVx9Resources();
    LoadTheme(0);
    if (english)
        SetLanguage::instance()->setLanguage(1);
    InitDefaultData();
    QTextStream(stdout) << RenderFirmwareScreens(out, english).join(QLatin1Char('\n')) << '\n';
    return 0;
}
