// settings_gallery OUTDIR: the options menu and its dialogs in both
// languages (see settings_gallery.h).

#include "settings_gallery.h"

#include "resources.h"
#include "theme.h"

#include <QApplication>
#include <QDir>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    InitVx9Resources();
    LoadTheme(0);
    QDir().mkpath(out);
    const bool ok = !RenderSettingsGallery(out, false).isEmpty() && !RenderSettingsGallery(out, true).isEmpty();
    return ok ? 0 : 1;
}
