#include "ccfstatic.h"
#include "eqfilter.h"
#include "mypushbutton.h"
#include "pixmapslider.h"
#include "qmsgbox.h"
#include "radiusprogressbar.h"
#include "themepicture.h"

#include "deviceimage.h"
#include "globals.h"
#include "resources.h"
#include "theme.h"

#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QtTest>

#include <functional>
#include <memory>

// At 200 % the controls take the theme pictures' @2x twins and draw them
// pixel for pixel: a grab of the control shows the twin itself, not the
// picture enlarged. The EQ graph, which draws its own picture, draws it in
// device pixels too.
class TstHighDpi : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void loadsTwin_data();
    void loadsTwin();
    void controlShowsTwin_data();
    void controlShowsTwin();
    void graphDrawnInDevicePixels();

private:
    QTemporaryDir m_dir;
};

namespace {

QString theme(const char *name)
{
    return g_ThemePath + QLatin1String(name);
}

// The twin of a theme picture, read as a plain image (device pixels).
QImage twin(const char *name)
{
    QString path = theme(name);
    if (path.endsWith(QLatin1String(".png")))
        path.insert(path.size() - 4, QLatin1String("@2x"));
    else
        path += QLatin1String("@2x");
    return QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// What a control built from twins shows, in device pixels; parts laid
// over each other as the control paints them.
struct Expected
{
    QImage image;
    QRect ignored; // device pixels left out (a part with soft edges on top)
};

using Build = std::function<QWidget *(Expected &)>;

void overlay(QImage &onto, const QRect &part, const QImage &picture)
{
    QPainter p(&onto);
    p.drawImage(part.topLeft(), picture, part);
}

} // namespace

Q_DECLARE_METATYPE(Build)

void TstHighDpi::initTestCase()
{
    QCOMPARE(qApp->devicePixelRatio(), 2.0);
    InitVx9Resources();
    LoadTheme(0);
    QCOMPARE(g_ThemePath, QStringLiteral(":/Theme/Default/"));
    QImage plain(10, 10, QImage::Format_ARGB32);
    plain.fill(Qt::red);
    QVERIFY(plain.save(m_dir.filePath(QStringLiteral("Plain")), "PNG"));
}

void TstHighDpi::loadsTwin_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("highDpiPixmaps");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("button face") << theme("Button/TY_Btn_Normal") << true << QSize(80, 24) << 2.0;
    QTest::newRow("named with .png") << theme("Processbar/progress_back.png") << true << QSize(260, 260) << 2.0;
    QTest::newRow("window face") << theme("Face/CH_Main") << true << QSize(1280, 730) << 2.0;
    QTest::newRow("car view") << theme("Sound/Left/L_Hight_Sel") << true << QSize(24, 35) << 2.0;
    QTest::newRow("high-DPI pixmaps off") << theme("Button/TY_Btn_Normal") << false << QSize(80, 24) << 1.0;
    QTest::newRow("no twin") << m_dir.filePath(QStringLiteral("Plain")) << true << QSize(10, 10) << 1.0;
}

void TstHighDpi::loadsTwin()
{
    QFETCH(QString, path);
    QFETCH(bool, highDpiPixmaps);
    QFETCH(QSize, size);
    QFETCH(qreal, ratio);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, highDpiPixmaps);
    const QPixmap picture = LoadPicture(path);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QCOMPARE(picture.devicePixelRatio(), ratio);
    QCOMPARE(PictureSize(picture), size);
    QCOMPARE(picture.size(), size * ratio);
}

void TstHighDpi::controlShowsTwin_data()
{
    QTest::addColumn<Build>("build");

    QTest::newRow("picture button") << Build([](Expected &e) {
        auto *b = new myPushButton;
        b->setPixmaps(theme("Button/LinkUSB_Normal"), theme("Button/LinkUSB_Focus"), theme("Button/LinkUSB_Sel"));
        e.image = twin("Button/LinkUSB_Normal");
        return b;
    });
    // The fill is drawn in part: its twin must be cut at the same place.
    QTest::newRow("channel gain slider") << Build([](Expected &e) {
        auto *s = new PixmapSlider;
        s->setRange(0, 600);
        s->setGroovePixmaps(theme("Output/SLGAINBack2"), theme("Output/SLGAINBack"));
        s->setHandlePixmaps(theme("Output/Out_Gain_Thumb"), theme("Output/Out_Gain_Thumb"));
        s->setMargins(11, 4, 0, 4);
        s->setValue(230, false);
        e.image = twin("Output/SLGAINBack2");
        s->grab(); // lays out the handle
        const QRect handle = s->handleRect();
        const int centre = handle.left() + handle.width() / 2;
        overlay(e.image, QRect(0, 0, 2 * centre, e.image.height()), twin("Output/SLGAINBack"));
        e.ignored = QRect(handle.topLeft() * 2, handle.size() * 2);
        return s;
    });
    QTest::newRow("picture progress bar") << Build([](Expected &e) {
        auto *bar = new RadiusProgressBar;
        bar->setFixedSize(500, 20);
        bar->setMaxRange(100);
        bar->setValue(37);
        e.image = twin("Processbar/radius_back");
        overlay(e.image, QRect(0, 0, 2 * bar->frontWidth(), 40), twin("Processbar/radius_front"));
        return bar;
    });
    // A style sheet border-image, cut into nine parts.
    QTest::newRow("message box button") << Build([](Expected &e) {
        auto *box = new QMsgBox(nullptr, QStringLiteral("text"), MsgKind_Info, MsgBtn_OK, 0);
        box->show();
        auto *next = box->findChild<QPushButton *>(QStringLiteral("QB_next"));
        next->setText(QString());
        next->clearFocus();
        e.image = twin("Button/TY_Btn_Normal");
        return next;
    });
}

void TstHighDpi::controlShowsTwin()
{
    QFETCH(Build, build);
    Expected expected;
    QWidget *control = build(expected);
    std::unique_ptr<QWidget> owner(control->window());
    QVERIFY(!expected.image.isNull());

    const QPixmap shot = control->grab();
    QCOMPARE(shot.devicePixelRatio(), 2.0);
    const QImage got = shot.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(got.size(), expected.image.size());
    // Only where the twins cover the control completely: elsewhere the
    // background shows through.
    int compared = 0, differing = 0;
    for (int y = 0; y < got.height(); ++y) {
        for (int x = 0; x < got.width(); ++x) {
            const QRgb want = expected.image.pixel(x, y);
            if (qAlpha(want) != 255 || expected.ignored.contains(x, y))
                continue;
            ++compared;
            differing += got.pixel(x, y) != want;
        }
    }
    QVERIFY(compared > got.width() * got.height() / 4);
    QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1 of %2 pixels differ from the twins").arg(differing).arg(compared)));
}

// The EQ graph composes its picture in layers of its own. At 200 % they
// hold device pixels, so text and curve edges show detail finer than a
// logical pixel; a layer drawn at 100 % and enlarged would give every 2x2
// block of device pixels one colour.
void TstHighDpi::graphDrawnInDevicePixels()
{
    InitDefaultData();
    g_CurGroup.output[0].bands[17].gain = 660;   // a curve with slopes
    const QRect geometry(222, 160, 1052, 291);   // as in the main window
    CCFStatic graph;
    graph.resize(geometry.size());
    graph.SetupGraph(geometry, EQFilter::KindOutput, 0);
    graph.UpdateCurve(-1);

    const QPixmap shot = graph.grab();
    QCOMPARE(shot.devicePixelRatio(), 2.0);
    const QImage got = shot.toImage();
    QCOMPARE(got.size(), geometry.size() * 2);
    int blocks = 0, detailed = 0;
    for (int y = 0; y + 1 < got.height(); y += 2) {
        for (int x = 0; x + 1 < got.width(); x += 2) {
            const QRgb p = got.pixel(x, y);
            ++blocks;
            detailed += got.pixel(x + 1, y) != p || got.pixel(x, y + 1) != p || got.pixel(x + 1, y + 1) != p;
        }
    }
    QVERIFY2(detailed > blocks / 100,
             qPrintable(QStringLiteral("%1 of %2 blocks of 2x2 device pixels hold more than one colour")
                            .arg(detailed).arg(blocks)));
}

int main(int argc, char *argv[])
{
    // A screen at 200 %, taken as the program takes it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", "2");
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication app(argc, argv);
    TstHighDpi test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_highdpi.moc"
