/*
 * Starts the program: process preparation, the high-DPI attributes and default data come before
 * the QApplication exists, because Qt needs those attributes set before that. Then resources, the
 * locale codec, the organization and product names, the theme and the language are set up. Last,
 * the main window is shown and filters every application event. The window is deleted inside the
 * block while the QApplication still exists.
 */
#include "globals.h"
#include "deviceimage.h"
#include "language.h"
#include "nvq370.h"
#include "resources.h"
#include "startup.h"
#include "theme.h"
#include "timings.h"

#include <QApplication>
#include <QTextCodec>
#include <QTimer>

int main(int argc, char *argv[])
{
    PrepareProcess();
    // High-density screens: the layout scales, and the theme pictures' @2x
    // twins are drawn at their own pixel ratio.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    InitDefaultData();

    int result;
    {
        QApplication app(argc, argv);
        InitVx9Resources();
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
        QCoreApplication::setOrganizationName(g_OrgName);
        QCoreApplication::setOrganizationDomain(g_OrgDomain);
        QCoreApplication::setApplicationName(g_ProductName);
        LoadTheme(g_ThemeIndex);
        ApplyStartupLanguage();

        auto *window = new NVQ370;
        app.installEventFilter(window);
        window->show();
        // The timer is bound to the window, so it does not fire if the window is gone first.
        QTimer::singleShot(CurrentTimings().autoConnectMs, window, &NVQ370::SLOT_AutoConnectUSB);

        result = app.exec();
        delete window;
    }
    return result;
}
