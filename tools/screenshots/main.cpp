// Every screen and dialog of the program, in Chinese and English, into one
// folder:  vx9-screenshots [--scene NAME,...] [--lang zh|en] [--list] OUTDIR
// Each picture is named <scene>-<what>-<zh|en>.png. Runs under Xvfb or on the
// offscreen platform (the default without a display). A picture that did
// not come out, or came out of one colour, fails the run.

#include "delay_gallery.h"
#include "eq_gallery.h"
#include "firmware_gallery.h"
#include "msgbox_gallery.h"
#include "outputs_gallery.h"
#include "panel_shots.h"
#include "presets_gallery.h"
#include "settings_gallery.h"
#include "widget_gallery.h"
#include "windowscenes.h"
// A later gallery's header joins here.

#include "deviceimage.h"
#include "globals.h"
#include "language.h"
#include "msgpresenter.h"
#include "qmsgbox.h"
#include "resources.h"
#include "simbus.h"
#include "theme.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

namespace {

// A scene renders into dir and returns the files it wrote. The run has set
// the language and the default device image before the call.
using RenderFn = QStringList (*)(const QString &dir, bool english);

struct Scene {
    const char *name;
    RenderFn render;
    // The scene switches the languages itself, tags its files -zh/-en and
    // is called once.
    bool bothLanguages = false;
};

QStringList Outputs(const QString &dir, bool)
{
    return RenderOutputsGallery(dir, QStringLiteral("outputs"));
}

QStringList Delay(const QString &dir, bool english)
{
    return SaveDelayGallery(dir, english ? QStringLiteral("en") : QStringLiteral("zh"));
}

QStringList EQ(const QString &dir, bool)
{
    return RenderEQGallery(dir);
}

QStringList Widgets(const QString &dir, bool english)
{
    return RenderWidgetGallery(QDir(dir).filePath(QStringLiteral("widgets.png")), english, true);
}

QStringList Messages(const QString &dir, bool)
{
    return RenderMessageBoxes(dir);
}

// One row per screen area; a new gallery adds its row.
const Scene kScenes[] = {
    { "window", RenderWindowScenes },
    { "rangewarning", RenderRangeWarningScene },
    { "presetrefusal", RenderPresetRefusalScene },
    { "topbar", RenderPanelShots },
    { "eq", EQ, true },
    { "outputs", Outputs },
    { "delay", Delay },
    { "presets", RenderPresetScreens },
    { "settings", RenderSettingsGallery },
    { "firmware", RenderFirmwareScreens },
    { "widgets", Widgets },
    { "messages", Messages },
};

void SwitchLanguage(bool english)
{
    g_Language = english ? 1 : 2;
    SetLanguage::instance()->setLanguage(g_Language);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}

// <scene>-<what>-<lang>.png from what a gallery named its file: a language
// tag of its own wins, and the scene's name is not repeated.
QString FinalName(const QString &scene, const QString &file, bool english)
{
    QString what = QFileInfo(file).completeBaseName();
    QString tag = english ? QStringLiteral("en") : QStringLiteral("zh");
    for (const QString &t : { QStringLiteral("zh"), QStringLiteral("en") }) {
        if (what.endsWith(QLatin1Char('-') + t)) {
            what.chop(3);
            tag = t;
        } else if (what.startsWith(t + QLatin1Char('-'))) {
            what.remove(0, 3);
            tag = t;
        }
    }
    if (what == scene)
        what.clear();
    else if (what.startsWith(scene + QLatin1Char('-')))
        what.remove(0, scene.size() + 1);
    return scene + (what.isEmpty() ? QString() : QLatin1Char('-') + what) + QLatin1Char('-') + tag
        + QStringLiteral(".png");
}

// Why a picture is no good; empty when it is.
QString Fault(const QString &file)
{
    const QImage image(file);
    if (image.isNull())
        return QStringLiteral("not a picture");
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb first = argb.pixel(0, 0);
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (line[x] != first)
                return QString();
    }
    return QStringLiteral("one colour only");
}

} // namespace

int main(int argc, char *argv[])
{
    // The run keeps to itself: settings in a folder of its own, a private
    // simulated bus that nothing else is on.
    QTemporaryDir home;
    QTemporaryDir bus;
    if (!home.isValid() || !bus.isValid()) {
        std::fprintf(stderr, "vx9-screenshots: no temporary folder\n");
        return 2;
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    qputenv(SimBus::kBusEnv, QFile::encodeName(bus.path()));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // High-density screens as the program takes them (QT_SCALE_FACTOR=2
    // renders the screens at 200 %).
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    InitDefaultData();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(g_OrgName);
    QCoreApplication::setOrganizationDomain(g_OrgDomain);
    QCoreApplication::setApplicationName(g_ProductName);
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders every screen of VX-9 in Chinese and English."));
    parser.addHelpOption();
    const QCommandLineOption sceneOption(QStringLiteral("scene"), QStringLiteral("Only these scenes (comma-separated)."),
                                         QStringLiteral("names"));
    const QCommandLineOption langOption(QStringLiteral("lang"), QStringLiteral("Only this language: zh or en."),
                                        QStringLiteral("lang"));
    const QCommandLineOption listOption(QStringLiteral("list"), QStringLiteral("List the scenes."));
    parser.addOptions({ sceneOption, langOption, listOption });
    parser.addPositionalArgument(QStringLiteral("outdir"), QStringLiteral("Folder for the pictures."));
    parser.process(app);

    QTextStream out(stdout);
    if (parser.isSet(listOption)) {
        for (const Scene &s : kScenes)
            out << s.name << '\n';
        return 0;
    }
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);
    const QString outDir = QDir(parser.positionalArguments().first()).absolutePath();
    const QStringList only = parser.value(sceneOption).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &name : only) {
        if (std::none_of(std::begin(kScenes), std::end(kScenes),
                         [&](const Scene &s) { return name == QLatin1String(s.name); })) {
            std::fprintf(stderr, "vx9-screenshots: no scene \"%s\" (see --list)\n", qPrintable(name));
            return 2;
        }
    }
    QList<bool> languages { false, true };
    if (parser.isSet(langOption)) {
        const QString lang = parser.value(langOption);
        if (lang != QLatin1String("zh") && lang != QLatin1String("en"))
            parser.showHelp(2);
        languages = { lang == QLatin1String("en") };
    }

    InitVx9Resources();
    LoadTheme(g_ThemeIndex);
    // A message the program shows must not stop the run in a modal loop.
    const ScopedMsgPresenter messages([](QDialog &dialog) {
        if (auto *box = qobject_cast<QMsgBox *>(&dialog))
            std::fprintf(stderr, "vx9-screenshots: message shown: %s\n", qPrintable(box->text()));
        return int(QDialog::Accepted);
    });

    QDir().mkpath(outDir);
    int written = 0;
    QStringList faults;
    for (const Scene &scene : kScenes) {
        const QString name = QLatin1String(scene.name);
        if (!only.isEmpty() && !only.contains(name))
            continue;
        const QList<bool> calls = scene.bothLanguages ? QList<bool> { false } : languages;
        for (bool english : calls) {
            const QString lang = scene.bothLanguages ? QStringLiteral("both") : english ? QStringLiteral("en") : QStringLiteral("zh");
            QDir scratch(QDir(outDir).filePath(QStringLiteral(".scratch-") + name));
            scratch.removeRecursively();
            QDir().mkpath(scratch.path());
            if (!scene.bothLanguages)
                SwitchLanguage(english);
            InitDefaultData();
            const QStringList files = scene.render(scratch.path(), english);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (files.isEmpty())
                faults << QStringLiteral("%1 (%2): no picture").arg(name, lang);
            for (const QString &file : files) {
                const QString target = QDir(outDir).filePath(FinalName(name, file, english));
                // A scene of both languages when only one is asked for.
                if (scene.bothLanguages && parser.isSet(langOption)
                    && !target.endsWith(QLatin1Char('-') + parser.value(langOption) + QStringLiteral(".png")))
                    continue;
                QFile::remove(target);
                if (!QFile::rename(file, target)) {
                    faults << QStringLiteral("%1: not moved to %2").arg(file, target);
                    continue;
                }
                const QString fault = Fault(target);
                if (!fault.isEmpty())
                    faults << QStringLiteral("%1: %2").arg(target, fault);
                out << target << '\n';
                out.flush();
                ++written;
            }
            scratch.removeRecursively();
        }
    }
    SwitchLanguage(false);

    for (const QString &f : qAsConst(faults))
        std::fprintf(stderr, "vx9-screenshots: %s\n", qPrintable(f));
    std::fprintf(stderr, "vx9-screenshots: %d pictures in %s\n", written, qPrintable(outDir));
    return faults.isEmpty() ? 0 : 1;
}
