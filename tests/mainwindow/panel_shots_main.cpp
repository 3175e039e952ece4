// The top bar panels and the loading overlay, for a look under Xvfb or
// offscreen:  panel_shots OUTDIR [--english]

#include "panel_shots.h"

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
    const QStringList files = RenderPanelShots(out, english);
    QTextStream(stdout) << files.join(QLatin1Char('\n')) << '\n';
    return files.size() == 5 ? 0 : 1;
}
