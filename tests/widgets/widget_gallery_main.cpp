// Every control of the widget set in its states, for looking at under Xvfb:
//   widget_gallery OUT.png [--skin] [--english]
// --skin uses the compiled-in theme; --english loads the compiled-in
// English translation.

#include "widget_gallery.h"

#include "language.h"
#include "resources.h"
#include "theme.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery.png");
    const bool skin = app.arguments().contains(QStringLiteral("--skin"));
    const bool english = app.arguments().contains(QStringLiteral("--english"));
    InitVx9Resources();
    LoadTheme(0);
    if (english)
        SetLanguage::instance()->setLanguage(1);
    return RenderWidgetGallery(out, english, skin).size() == 3 ? 0 : 1;
}
