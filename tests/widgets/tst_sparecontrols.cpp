/*
 * Tests four input widgets (a picture slider, a dial, a round gain spin box and a delay tile) by
 * sending them synthetic mouse, wheel, key and focus events and checking their values, signals and
 * painted pixels. One TestPictures instance is made in initTestCase and shared by every test. The
 * slider and dial tests build their widgets from its plain-coloured pictures, so each painted
 * pixel can be matched to a part. The delay tests write the raw delay of output channel 0 under
 * SharedStateLock and set g_DelayUnit before building or refreshing a DelayButton, then set both
 * back. Each data-driven slot has a _data slot whose rows QFETCH reads.
 */
#include "chgainspin.h"
#include "customdial.h"
#include "customslider.h"
#include "delaybutton.h"
#include "testpictures.h"

#include "deviceimage.h"
#include "sharedstate.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <memory>

// The spare input controls: the picture slider on the toolkit's slider, the
// dial, the round gain box and the delay tile. Geometry over every pixel and
// value, their texts over every raw value, painting, and held presses that
// must stop.
class TstSpareControls : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs initTestCase once before the other slots, so m_pictures is set before any test
    // uses it.
    void initTestCase();

    void sliderRoundTrip_data();
    void sliderRoundTrip();
    void sliderDragEveryPixel_data();
    void sliderDragEveryPixel();
    void sliderPaints_data();
    void sliderPaints();
    void sliderWithoutRangeOrGrooveDrawsNothing_data();
    void sliderWithoutRangeOrGrooveDrawsNothing();
    void sliderPressFocusesAndSignals();
    void sliderWheelNeedsFocus();
    void sliderPagingStops_data();
    void sliderPagingStops();

    void dialPointerAngleOnEveryPixel();
    void dialTurnFollowsPointer_data();
    void dialTurnFollowsPointer();
    void dialValueAndAngle_data();
    void dialValueAndAngle();
    void dialSteps();
    void dialAngleRange_data();
    void dialAngleRange();
    void dialPaintsTurnedBar_data();
    void dialPaintsTurnedBar();
    void dialDegenerateRanges();
    void dialPictures();

    void gainTexts_data();
    void gainTexts();
    void gainTyping_data();
    void gainTyping();
    void gainArc_data();
    void gainArc();
    void gainFocusWheelAndRightClick();

    void delayTexts_data();
    void delayTexts();
    void delayOtherUnitKeepsTexts();
    void delayPaints();
    void delayRightClick();

private:
    // Made once in initTestCase; every test adds its pictures here by name, and Slider names them
    // by width so rows with the same sizes ask for the same names.
    std::unique_ptr<TestPictures> m_pictures;
};

namespace {

// Three distinct opaque colours, so the exact colour of a painted pixel tells groove, fill and
// handle apart in the paint checks.
const QColor kGroove("#800000"), kFill("#008000"), kHandle("#000080");

// w is the width of the groove and fill pictures, which the slider takes as its own width; hw is
// the handle width; min..max is the range. The handle's left edge travels w - hw pixels, e.g. 200
// - 24 = 176.
struct SliderSetup {
    int w, hw, min, max;
};

void sendMouse(QWidget *w, QEvent::Type type, const QPoint &at, Qt::MouseButton button = Qt::LeftButton)
{
    // A release reports no buttons held; a press or move reports the given button held. A move
    // names no changed button but still carries the button in buttons(), so the widget sees a
    // drag.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, at, w->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// One notch up; whether the widget took it.
bool sendWheel(QWidget *w)
{
    // Sent at (5, 5) with no buttons and no scroll phase; acceptance is read after sendEvent
    // returns, once the widget has had its chance to ignore the event.
    QWheelEvent e(QPointF(5, 5), QPointF(w->mapToGlobal(QPoint(5, 5))), QPoint(), QPoint(0, 120), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
    return e.isAccepted();
}

void setDelay(int raw)
{
    // The lock object lives until return, so the write to channel 0's delay happens while it is
    // held; the delay tests then let DelayButton read the value through its constructor or
    // updateText.
    const SharedStateLock lock;
    g_CurGroup.output[0].delay = raw;
}

// The whole-pixel centre of a dial.
QPoint centreOf(const QWidget &w)
{
    // Integer halves: a 41-pixel dial gives (20, 20), a 401-pixel dial (200, 200).
    return QPoint(w.width() / 2, w.height() / 2);
}

// A pixel at radius r whose pointer angle is exactly a, or a null point.
QPoint pixelAtAngle(const CustomDial &dial, int a, double r)
{
    // Tries directions within ±0.3 degrees of a + 0.5, in 0.005-degree steps, so the rounded pixel
    // is likely to fall inside the whole degree a. The offset (-sin, cos) puts angle 0 straight
    // down and 90 to the left, as pointerAngle reads them. Pixels on the centre column are skipped
    // because pointerAngle gives 180 there on either side, as the (0, 15) check shows. The first
    // pixel that reads back as exactly a wins.
    for (double d = -3; d <= 3; d += 0.05) {
        const double rad = (a + 0.5 + d * 0.1) * M_PI / 180.0;
        const QPoint p = centreOf(dial) + QPointF(-std::sin(rad) * r, std::cos(rad) * r).toPoint();
        if (p.x() != dial.width() / 2 && dial.pointerAngle(p) == a)
            return p;
    }
    return QPoint();
}

bool nearColour(const QColor &got, const QColor &want, int tolerance)
{
    // Red, green and blue are each compared within the tolerance; alpha is not compared.
    return qAbs(got.red() - want.red()) <= tolerance && qAbs(got.green() - want.green()) <= tolerance
        && qAbs(got.blue() - want.blue()) <= tolerance;
}

} // namespace

// Lets QTest::addColumn and QFETCH carry SliderSetup inside a QVariant.
Q_DECLARE_METATYPE(SliderSetup)

class Slider
{
public:
    // The tag holds both widths, so picture names differ per size. All three pictures are 20 high,
    // which sliderRoundTrip expects as the slider's height.
    Slider(TestPictures &pictures, const SliderSetup &s)
    {
        const QString tag = QStringLiteral("%1_%2").arg(s.w).arg(s.hw);
        slider.setGroovePixmaps(pictures.add(tag + "_groove", s.w, 20, kGroove),
                                pictures.add(tag + "_fill", s.w, 20, kFill));
        slider.setHandlePixmaps(pictures.add(tag + "_handle", s.hw, 20, kHandle), QString());
        slider.setRange(s.min, s.max);
    }
    CustomSlider slider;
};

void TstSpareControls::initTestCase()
{
    m_pictures.reset(new TestPictures);
}

// Rows shared by sliderRoundTrip and sliderDragEveryPixel. They cover more steps than pixels (600
// over 176, about three a pixel), fewer (66 over 164), exactly one a pixel (176 over 176), a
// minimum above zero, a negative range, and 100000 steps over 311 pixels.
static void addSliders()
{
    QTest::addColumn<SliderSetup>("s");
    QTest::newRow("gain: three values a pixel") << SliderSetup{ 200, 24, 0, 600 };
    QTest::newRow("master: gaps between values") << SliderSetup{ 188, 24, 0, 66 };
    QTest::newRow("minimum above 0") << SliderSetup{ 160, 18, 480, 720 };
    QTest::newRow("one value a pixel") << SliderSetup{ 200, 24, 0, 176 };
    QTest::newRow("negative range") << SliderSetup{ 150, 10, -60, 0 };
    QTest::newRow("wide range") << SliderSetup{ 336, 25, 0, 100000 };
}

void TstSpareControls::sliderRoundTrip_data()
{
    addSliders();
}

// Position -> value -> position over every pixel of the handle's travel,
// value -> position -> value over every value.
void TstSpareControls::sliderRoundTrip()
{
    QFETCH(SliderSetup, s);
    Slider f(*m_pictures, s);
    const CustomSlider &sl = f.slider;
    // travel is the pixel span of the handle's left edge; valueAt(0) and valueAt(travel) must give
    // the two ends of the range.
    const int travel = s.w - s.hw;
    QCOMPARE(sl.size(), QSize(s.w, 20));
    QCOMPARE(sl.handleLeft(s.min), 0);
    QCOMPARE(sl.handleLeft(s.max), travel);
    QCOMPARE(sl.valueAt(0), s.min);
    QCOMPARE(sl.valueAt(travel), s.max);
    // With at least as many steps as pixels, every pixel x is some value's handle position, so
    // handleLeft(valueAt(x)) must equal x. With fewer steps (66 over 164), pixels fall between
    // values and only the value-to-pixel-to-value direction is exact.
    const bool everyPixelDrawn = s.max - s.min >= travel;
    for (int x = 0; x <= travel; ++x) {
        const int v = sl.valueAt(x);
        QVERIFY(v >= s.min && v <= s.max);
        // The smallest value whose handle sits at or right of x.
        QVERIFY2(sl.handleLeft(v) >= x, qPrintable(QStringLiteral("x %1 value %2").arg(x).arg(v)));
        // Together with the check above, valueAt(x) must be the least v with handleLeft(v) >= x:
        // the value just below it sits left of x.
        if (v > s.min)
            QVERIFY2(sl.handleLeft(v - 1) < x, qPrintable(QStringLiteral("x %1 value %2").arg(x).arg(v)));
        if (everyPixelDrawn)
            QCOMPARE(sl.handleLeft(v), x);
    }
    // handleLeft must never decrease as v grows. valueAt maps a handle position back to the
    // smallest value drawn there, so back <= v and both share a pixel. With fewer steps than
    // pixels each value must come back exactly.
    int last = -1;
    for (int v = s.min; v <= s.max; ++v) {
        const int x = sl.handleLeft(v);
        QVERIFY(x >= last);
        last = x;
        const int back = sl.valueAt(x);
        QVERIFY(back <= v);
        QCOMPARE(sl.handleLeft(back), x);
        if (!everyPixelDrawn)
            QCOMPARE(back, v);
    }
}

void TstSpareControls::sliderDragEveryPixel_data()
{
    addSliders();
}

// A press on the handle and a drag over every pixel, both ways: the value is
// the one at the handle's position, and both ends are reached.
void TstSpareControls::sliderDragEveryPixel()
{
    QFETCH(SliderSetup, s);
    Slider f(*m_pictures, s);
    CustomSlider &sl = f.slider;
    sl.setValue(s.min);
    // Grabbing at half the handle width keeps the handle's left edge at x when the pointer is at x
    // + grab, so the expected value is valueAt(x) with x held to 0..travel.
    const int grab = s.hw / 2;
    QSignalSpy changes(&sl, &QAbstractSlider::valueChanged);
    sendMouse(&sl, QEvent::MouseButtonPress, QPoint(grab, 10));
    QVERIFY(sl.isSliderDown());
    QCOMPARE(sl.value(), s.min);   // a press on the handle does not page
    QCOMPARE(changes.count(), 0);
    const int travel = s.w - s.hw;
    // Moves run 5 pixels past each end and back, so holding at min and at max is checked on both
    // sides; the return pass ends at -5, which must restore min.
    QList<int> xs;
    for (int x = -5; x <= travel + 5; ++x)
        xs << x;
    for (int x = travel + 5; x >= -5; --x)
        xs << x;
    for (int x : xs) {
        sendMouse(&sl, QEvent::MouseMove, QPoint(x + grab, 10));
        const int want = sl.valueAt(qBound(0, x, travel));
        QCOMPARE(sl.value(), want);
        QCOMPARE(sl.handleRect(sl.value()).left(), sl.handleLeft(want));
        // At travel + 5 the pointer is past the right end, so the value must be max.
        if (x == travel + 5)
            QCOMPARE(sl.value(), s.max);
    }
    QCOMPARE(sl.value(), s.min);
    sendMouse(&sl, QEvent::MouseButtonRelease, QPoint(grab, 10));
    QVERIFY(!sl.isSliderDown());
}

void TstSpareControls::sliderPaints_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("left");   // handle's left edge, 200-wide groove, 24-wide handle, 0..600
    // Expected left edges follow value * 176 / 600, cut down: 200 gives 58.67 → 58, 4 gives 1.17 →
    // 1, and 600 gives 176.
    QTest::newRow("minimum") << 0 << 0;
    QTest::newRow("a third") << 200 << 58;
    QTest::newRow("just above the minimum") << 4 << 1;
    QTest::newRow("maximum") << 600 << 176;
}

void TstSpareControls::sliderPaints()
{
    QFETCH(int, value);
    QFETCH(int, left);
    Slider f(*m_pictures, SliderSetup{ 200, 24, 0, 600 });
    f.slider.setValue(value);
    QCOMPARE(f.slider.handleLeft(value), left);
    // Along row 10 the fill picture must show left of the handle, the handle picture over its 24
    // pixels, and the groove picture to the right.
    const QImage img = f.slider.grab().toImage();
    for (int x = 0; x < 200; ++x) {
        const QColor want = x < left ? kFill : x < left + 24 ? kHandle : kGroove;
        QVERIFY2(img.pixelColor(x, 10) == want, qPrintable(QStringLiteral("x %1").arg(x)));
    }
}

void TstSpareControls::sliderWithoutRangeOrGrooveDrawsNothing_data()
{
    QTest::addColumn<bool>("groove");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    // Both an empty range (5..5) and a groove path that cannot be loaded must leave the slider
    // unpainted.
    QTest::newRow("empty range") << true << 5 << 5;
    QTest::newRow("no groove picture") << false << 0 << 100;
}

void TstSpareControls::sliderWithoutRangeOrGrooveDrawsNothing()
{
    QFETCH(bool, groove);
    QFETCH(int, min);
    QFETCH(int, max);
    CustomSlider sl;
    // The size check after setup expects 100 × 20 in both rows, including the one whose groove
    // picture cannot be loaded.
    sl.resize(100, 20);
    sl.setGroovePixmaps(groove ? m_pictures->add("g100", 100, 20, kGroove) : m_pictures->path("absent"),
                        m_pictures->add("f100", 100, 20, kFill));
    sl.setHandlePixmaps(m_pictures->add("h10", 10, 20, kHandle), QString());
    sl.setRange(min, max);
    sl.setValue(max);
    QCOMPARE(sl.size(), QSize(100, 20));
    // Rendering into a transparent image instead of using grab() leaves unpainted pixels
    // transparent, so the count of transparent pixels must equal all 100 × 20.
    QImage img(100, 20, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    sl.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    QCOMPARE(countColour(img, QColor(Qt::transparent)), 100 * 20);
    // A drag over an empty range stays put.
    sendMouse(&sl, QEvent::MouseButtonPress, QPoint(5, 10));
    sendMouse(&sl, QEvent::MouseMove, QPoint(60, 10));
    QCOMPARE(sl.value(), max);
}

void TstSpareControls::sliderPressFocusesAndSignals()
{
    QWidget window;
    // Parented to a window so it can be shown and take focus; the line edit is a second focus
    // target.
    auto *sl = new CustomSlider(&window);
    auto *buddy = new QLineEdit(&window);
    buddy->move(0, 40);
    sl->setGroovePixmaps(m_pictures->add("g200", 200, 20, kGroove), m_pictures->add("f200", 200, 20, kFill));
    sl->setHandlePixmaps(m_pictures->add("h24", 24, 20, kHandle), QString());
    sl->setRange(0, 100);
    // Default properties: focus by click only, a hand cursor, horizontal.
    QCOMPARE(sl->focusPolicy(), Qt::ClickFocus);
    QCOMPARE(sl->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(sl->orientation(), Qt::Horizontal);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The focus checks below need an active window, so the test waits for activation first.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QSignalSpy clicked(sl, &CustomSlider::sliderClicked);
    // A right press must not count as a click.
    sendMouse(sl, QEvent::MouseButtonPress, QPoint(10, 10), Qt::RightButton);
    QCOMPARE(clicked.count(), 0);
    // The press at x 10 lands on the handle at value 0 (pixels 0..23), so it must not page; the
    // release completes one sliderClicked.
    sendMouse(sl, QEvent::MouseButtonPress, QPoint(10, 10));
    sendMouse(sl, QEvent::MouseButtonRelease, QPoint(10, 10));
    QCOMPARE(clicked.count(), 1);
    QTRY_VERIFY(sl->hasFocus());
    // With a focus buddy set, the next click must pass focus to the line edit instead of the
    // slider.
    sl->setFocusBuddy(buddy, true);
    sendMouse(sl, QEvent::MouseButtonPress, QPoint(10, 10));
    sendMouse(sl, QEvent::MouseButtonRelease, QPoint(10, 10));
    QCOMPARE(clicked.count(), 2);
    QTRY_VERIFY(buddy->hasFocus());
    // Steps move by the single step: 0 → 1 → 2 → 1.
    sl->stepUp();
    sl->stepUp();
    sl->stepDown();
    QCOMPARE(sl->value(), 1);
}

void TstSpareControls::sliderWheelNeedsFocus()
{
    QWidget window;
    auto *sl = new CustomSlider(&window);
    auto *other = new QLineEdit(&window);
    other->move(0, 40);
    sl->setRange(0, 100);
    sl->setValue(50);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // With focus on the line edit, a wheel notch must be refused and the value stay at 50; once
    // the slider has focus, the same notch must change it.
    auto wheel = [&] { return sendWheel(sl); };
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    QVERIFY(!wheel());
    QCOMPARE(sl->value(), 50);
    sl->setFocus();
    QTRY_VERIFY(sl->hasFocus());
    wheel();
    QVERIFY(sl->value() != 50);
}

void TstSpareControls::sliderPagingStops_data()
{
    QTest::addColumn<QString>("cause");
    QTest::newRow("released") << "release";
    QTest::newRow("hidden") << "hide";
    QTest::newRow("disabled") << "disable";
    QTest::newRow("grab lost") << "ungrab";
    QTest::newRow("another widget grabs the mouse") << "grab";
    QTest::newRow("popup opens") << "popup";
    QTest::newRow("modal box opens") << "modal";
}

// A press beside the handle pages while held; it must stop when the press
// ends, also without a release.
void TstSpareControls::sliderPagingStops()
{
    QFETCH(QString, cause);
    QWidget window;
    auto *sl = new CustomSlider(&window);
    auto *other = new QWidget(&window);
    other->setGeometry(0, 40, 20, 20);
    sl->setGroovePixmaps(m_pictures->add("g300", 300, 20, kGroove), m_pictures->add("f300", 300, 20, kFill));
    sl->setHandlePixmaps(m_pictures->add("h20", 20, 20, kHandle), QString());
    sl->setRange(0, 100000);
    sl->setPageStep(10);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The handle at value 0 covers pixels 0..19, so a press at x 250 is beside it on the higher
    // side and must page up by the page step of 10.
    sendMouse(sl, QEvent::MouseButtonPress, QPoint(250, 10));
    QCOMPARE(sl->value(), 10);   // the first page at once
    // QTRY keeps the event loop running for up to 5 s until two more pages have landed.
    QTRY_VERIFY_WITH_TIMEOUT(sl->value() >= 30, 5000);   // then repeating

    // Made before the branch so the popup or modal box stays open through the waits below; both
    // close only when the test returns.
    QMenu menu;
    menu.addAction(QStringLiteral("x"));
    QDialog modal;
    if (cause == QLatin1String("release")) {
        sendMouse(sl, QEvent::MouseButtonRelease, QPoint(250, 10));
    } else if (cause == QLatin1String("hide")) {
        sl->hide();
    } else if (cause == QLatin1String("disable")) {
        sl->setEnabled(false);
    } else if (cause == QLatin1String("ungrab")) {
        // Sent straight to the slider, with no real grab change behind it.
        QEvent ungrab(QEvent::UngrabMouse);
        QApplication::sendEvent(sl, &ungrab);
    } else if (cause == QLatin1String("grab")) {
        // Another widget takes the mouse grab; it is released only after the waits.
        other->grabMouse();
    } else if (cause == QLatin1String("popup")) {
        menu.popup(window.mapToGlobal(QPoint(0, 0)));
    } else {
        modal.setWindowModality(Qt::ApplicationModal);
        modal.show();
    }
    QTest::qWait(60);   // one period for a check made at the next repeat
    // The value read after one period is the stopping point; 300 ms more must add nothing, and
    // isPaging must be false.
    const int stopped = sl->value();
    QTest::qWait(300);
    if (cause == QLatin1String("grab"))
        other->releaseMouse();
    QCOMPARE(sl->value(), stopped);
    QVERIFY(!sl->isPaging());
}

// Every pixel of the dial: the pointer angle points where the painter turns
// "straight down" to, clockwise on screen.
void TstSpareControls::dialPointerAngleOnEveryPixel()
{
    CustomDial dial;
    dial.resize(41, 41);
    const QPoint c = centreOf(dial);
    // One pixel beside straight down at distance 15 is about 3.8 degrees off, and both rows show
    // it cut down: 3.8 → 3 on the left, 356.2 → 356 on the right.
    QCOMPARE(dial.pointerAngle(c + QPoint(-10, 0)), 90);
    QCOMPARE(dial.pointerAngle(c + QPoint(0, -10)), 180);
    QCOMPARE(dial.pointerAngle(c + QPoint(10, 0)), 270);
    QCOMPARE(dial.pointerAngle(c + QPoint(1, 15)), 356);
    QCOMPARE(dial.pointerAngle(c + QPoint(-1, 15)), 3);
    QCOMPARE(dial.pointerAngle(c + QPoint(0, 15)), 180);   // the vertical line
    // For every other pixel, turning (0, 1) by the reported angle must point within one degree of
    // the pixel's direction from the centre. The difference is folded, so 359 and 1 count as 2
    // apart.
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 41; ++x) {
            const QPoint p(x, y);
            const QPoint d = p - c;
            if (d.x() == 0)
                continue;
            const int a = dial.pointerAngle(p);
            QVERIFY(a >= 0 && a < 360);
            const QPointF turned = QTransform().rotate(a).map(QPointF(0, 1));
            const double want = std::atan2(double(d.y()), double(d.x()));
            const double got = std::atan2(turned.y(), turned.x());
            double diff = std::fabs(want - got) * 180.0 / M_PI;
            diff = qMin(diff, 360.0 - diff);
            QVERIFY2(diff < 1.0 + 1e-9, qPrintable(QStringLiteral("(%1, %2): %3").arg(x).arg(y).arg(a)));
        }
}

void TstSpareControls::dialTurnFollowsPointer_data()
{
    QTest::addColumn<int>("angleMin");
    QTest::addColumn<int>("angleMax");
    QTest::addColumn<int>("valueMax");
    QTest::newRow("default") << 0 << 360 << 100;
    QTest::newRow("part of a turn") << 30 << 330 << 50;
    QTest::newRow("several values a degree") << 0 << 360 << 1000;
}

// A drag around the centre pixel by pixel, a full turn each way: the dial
// turns with the pointer, held to its angle range, and the value follows.
void TstSpareControls::dialTurnFollowsPointer()
{
    QFETCH(int, angleMin);
    QFETCH(int, angleMax);
    QFETCH(int, valueMax);
    CustomDial dial;
    dial.resize(401, 401);
    dial.setAngleRange(angleMin, angleMax);
    dial.setValueRange(0, valueMax);
    dial.setValue(0);
    QCOMPARE(dial.angle(), angleMin);
    QSignalSpy changes(&dial, &CustomDial::valueChanged);
    const QPoint start = pixelAtAngle(dial, 10, 190);
    QVERIFY(!start.isNull());
    sendMouse(&dial, QEvent::MouseButtonPress, start);
    QVERIFY(dial.isPressing());
    // expectAngle mirrors the dial: each move adds the change in pointer angle when it is at most
    // 20 degrees and holds the result to the angle range. Larger changes, such as the wrap from
    // 359 to 0, are dropped.
    int expectAngle = angleMin;
    int lastPointer = 10;
    int lastValue = 0;
    auto moveTo = [&](int a) {
        const QPoint p = pixelAtAngle(dial, ((a % 360) + 360) % 360, 190);
        QVERIFY2(!p.isNull(), qPrintable(QString::number(a)));
        sendMouse(&dial, QEvent::MouseMove, p);
        const int pointer = dial.pointerAngle(p);
        const int delta = pointer - lastPointer;
        lastPointer = pointer;
        if (qAbs(delta) <= 20)
            expectAngle = qBound(angleMin, expectAngle + delta, angleMax);
        QCOMPARE(dial.angle(), expectAngle);
        const int v = dial.valueForAngle(expectAngle);
        QCOMPARE(dial.value(), v);
        if (v != lastValue) {
            // Each move that changes the value must emit exactly one valueChanged carrying the new
            // value, and a move that leaves the value alone must emit none. takeFirst empties the
            // spy for the next move.
            QCOMPARE(changes.count(), 1);
            QCOMPARE(changes.takeFirst().at(0).toInt(), v);
            lastValue = v;
        } else {
            QCOMPARE(changes.count(), 0);
        }
    };
    // Pointer angles 11..359 add 349, the wrap from 359 to 0 is dropped, and 1..10 add 10, so a
    // full turn gains 359. The default range therefore stops at 359, and the 30..330 row stops at
    // 330.
    for (int a = 11; a <= 10 + 360; ++a)
        moveTo(a);
    QCOMPARE(dial.angle(), qMin(angleMax, angleMin + 359));
    // The turn back mirrors it and must return to angleMin and value 0.
    for (int a = 10 + 360; a >= 10; --a)
        moveTo(a);
    QCOMPARE(dial.angle(), angleMin);
    QCOMPARE(dial.value(), 0);
    sendMouse(&dial, QEvent::MouseButtonRelease, start);
    QVERIFY(!dial.isPressing());
}

void TstSpareControls::dialValueAndAngle_data()
{
    dialTurnFollowsPointer_data();
}

// Both mappings over every angle and value: in range, monotone, and a value
// set comes back within one angle step.
void TstSpareControls::dialValueAndAngle()
{
    QFETCH(int, angleMin);
    QFETCH(int, angleMax);
    QFETCH(int, valueMax);
    CustomDial dial;
    dial.setAngleRange(angleMin, angleMax);
    dial.setValueRange(0, valueMax);
    const int span = angleMax - angleMin;
    int last = 0;
    // valueForAngle must never decrease and must stay in 0..valueMax; the two ends must map to 0
    // and valueMax.
    for (int a = angleMin; a <= angleMax; ++a) {
        const int v = dial.valueForAngle(a);
        QVERIFY(v >= last && v <= valueMax);
        last = v;
    }
    QCOMPARE(dial.valueForAngle(angleMin), 0);
    QCOMPARE(dial.valueForAngle(angleMax), valueMax);
    // perDegree is valueMax / span rounded up: 1000 over 360 gives 3, while 100 over 360 and 50
    // over 300 give 1. For each value set, the angle must not decrease and must read back within
    // that many values.
    const int perDegree = (valueMax + span - 1) / span;
    last = angleMin;
    for (int v = 0; v <= valueMax; ++v) {
        dial.setValue(v);
        QCOMPARE(dial.value(), v);
        const int a = dial.angle();
        QVERIFY(a >= last && a <= angleMax);
        last = a;
        QVERIFY2(qAbs(dial.valueForAngle(a) - v) <= perDegree,
                 qPrintable(QStringLiteral("value %1 angle %2").arg(v).arg(a)));
    }
}

void TstSpareControls::dialSteps()
{
    CustomDial dial;
    dial.resize(401, 401);
    QSignalSpy changes(&dial, &CustomDial::valueChanged);
    // The default dial must put 50 at 180 degrees and emit no valueChanged from setValue. Value 3
    // lands on 10 degrees: 3 * 360 / 100 = 10.8, cut to 10.
    dial.setValue(50);
    QCOMPARE(dial.angle(), 180);
    QCOMPARE(changes.count(), 0);
    dial.setValue(3);
    QCOMPARE(dial.angle(), 10);
    // A move of 15 degrees from angle 10.
    sendMouse(&dial, QEvent::MouseButtonPress, pixelAtAngle(dial, 100, 190));
    sendMouse(&dial, QEvent::MouseMove, pixelAtAngle(dial, 115, 190));
    // Angle 25 must read back as value 6: 25 * 100 / 360 = 6.94, cut down.
    QCOMPARE(dial.angle(), 25);
    QCOMPARE(dial.value(), 6);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.at(0).at(0).toInt(), 6);
    // A jump of 30 degrees between two events changes nothing.
    sendMouse(&dial, QEvent::MouseMove, pixelAtAngle(dial, 145, 190));
    QCOMPARE(dial.angle(), 25);
    QCOMPARE(changes.count(), 1);
    // ... and is the new reference for the next move.
    sendMouse(&dial, QEvent::MouseMove, pixelAtAngle(dial, 150, 190));
    QCOMPARE(dial.angle(), 30);
    sendMouse(&dial, QEvent::MouseButtonRelease, pixelAtAngle(dial, 150, 190));
    // A right-button drag is no turn: the pointer counts as angle 0.
    sendMouse(&dial, QEvent::MouseButtonPress, pixelAtAngle(dial, 5, 190), Qt::RightButton);
    QVERIFY(!dial.isPressing());
}

void TstSpareControls::dialAngleRange_data()
{
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("wantMin");
    QTest::addColumn<int>("wantMax");
    // A reversed pair falls back to the full 0..360, a negative start is raised to 0, an end past
    // 360 is held to 360, and an ordinary pair is kept.
    QTest::newRow("reversed") << 30 << 20 << 0 << 360;
    QTest::newRow("negative start") << -5 << 300 << 0 << 300;
    QTest::newRow("past a turn") << 30 << 400 << 30 << 360;
    QTest::newRow("both") << 45 << 315 << 45 << 315;
}

void TstSpareControls::dialAngleRange()
{
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, wantMin);
    QFETCH(int, wantMax);
    CustomDial dial;
    dial.setAngleRange(a, b);
    QCOMPARE(dial.angleMin(), wantMin);
    QCOMPARE(dial.angleMax(), wantMax);
}

void TstSpareControls::dialPaintsTurnedBar_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QPoint>("bar");   // from the centre, where the white bar lies
    // Value 0 points the bar straight down, and each quarter of the default 0..100 range turns it
    // 90 degrees, so 25 points left.
    QTest::newRow("0: down") << 0 << QPoint(0, 9);
    QTest::newRow("25: left") << 25 << QPoint(-9, 0);
    QTest::newRow("50: up") << 50 << QPoint(0, -9);
    QTest::newRow("75: right") << 75 << QPoint(9, 0);
}

void TstSpareControls::dialPaintsTurnedBar()
{
    QFETCH(int, value);
    QFETCH(QPoint, bar);
    CustomDial dial;
    dial.resize(41, 41);
    dial.setValue(value);
    QImage img(41, 41, QImage::Format_ARGB32);
    // The black fill shows wherever the dial paints nothing: the pixel 9 from the centre along the
    // bar must be near white and the opposite pixel still black.
    img.fill(Qt::black);
    dial.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    const QPoint c(20, 20);
    QVERIFY(nearColour(img.pixelColor(c + bar), Qt::white, 30));
    QCOMPARE(img.pixelColor(c - bar), QColor(Qt::black));
}

void TstSpareControls::dialDegenerateRanges()
{
    CustomDial dial;
    dial.resize(41, 41);
    // A zero value span must keep the angle at 0 whatever value is set; a zero angle span must pin
    // the angle at 90 and make valueForAngle(90) the value minimum.
    dial.setValueRange(0, 0);
    dial.setValue(5);
    QCOMPARE(dial.angle(), 0);
    dial.setValueRange(0, 100);
    dial.setAngleRange(90, 90);
    dial.setValue(40);
    QCOMPARE(dial.angle(), 90);
    QCOMPARE(dial.valueForAngle(90), 0);
    // Paints once with the zero angle span; a drag afterwards must still leave the angle at 90.
    dial.grab();
    sendMouse(&dial, QEvent::MouseButtonPress, QPoint(5, 25));
    sendMouse(&dial, QEvent::MouseMove, QPoint(5, 26));
    QCOMPARE(dial.angle(), 90);
}

void TstSpareControls::dialPictures()
{
    const QString back = m_pictures->add("dial_back", 41, 41, kGroove);
    QImage pointer(61, 61, QImage::Format_ARGB32);
    pointer.fill(Qt::transparent);
    // The pointer picture is one column of handle colour running from the centre down to the
    // bottom edge, so value 50 (180 degrees) must move it to the top.
    for (int y = 40; y < 61; ++y)
        pointer.setPixelColor(30, y, kHandle);   // straight down from the centre
    const QString pointerPath = m_pictures->save("dial_pointer", pointer);
    CustomDial dial;
    dial.setPointer(pointerPath);
    QCOMPARE(dial.size(), QSize(61, 61));   // no background: the pointer's size
    dial.setBackground(back);
    QCOMPARE(dial.size(), QSize(41, 41));
    dial.setPointer(pointerPath);
    QCOMPARE(dial.size(), QSize(41, 41));   // the background's size wins
    dial.setValue(50);
    const QImage img = dial.grab().toImage();
    QCOMPARE(img.pixelColor(2, 20), kGroove);      // the background, scaled, stays put
    QVERIFY(img.pixelColor(20, 2) != kGroove);   // the pointer turned to the top
    // A pointer path that cannot be loaded draws no pointer, not the bar.
    CustomDial missing;
    missing.resize(41, 41);
    missing.setPointer(m_pictures->path("absent"));
    QImage none(41, 41, QImage::Format_ARGB32);
    none.fill(Qt::transparent);
    missing.render(&none, QPoint(), QRegion(), QWidget::DrawChildren);
    QCOMPARE(countColour(none, QColor(Qt::transparent)), 41 * 41);
}

void TstSpareControls::gainTexts_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::newRow("step 2, offset 10") << 2 << 10 << -101 << 101;
    QTest::newRow("channel gain tenths") << 10 << 60 << 0 << 600;
    QTest::newRow("step 3, negative offset") << 3 << -20 << -90 << 90;
    QTest::newRow("not set: the raw value") << 0 << 0 << -99 << 99;
}

// Every raw value shows value / step - offset (the division cut toward
// zero), and that text reads back as the value cut to its step.
void TstSpareControls::gainTexts()
{
    QFETCH(int, step);
    QFETCH(int, offset);
    QFETCH(int, min);
    QFETCH(int, max);
    CHGainSpin spin;
    spin.setRange(min, max);
    if (step) {
        spin.setStep(step);
        spin.setOffset(offset);
    }
    // With no step set the box must show the raw value, so the expected text uses step 1 and
    // offset 0. For step 2 and offset 10, raw -101 gives trunc(-50.5) = -50, shown as -60, which
    // reads back as -100.
    const int s = step ? step : 1;
    for (int v = min; v <= max; ++v) {
        spin.setValue(v);
        const qint64 shown = qint64(std::trunc(double(v) / s)) - offset;
        // The line edit's text and textFromValue must agree. valueFromText must return the shown
        // number plus the offset, times the step.
        QCOMPARE(spin.findChild<QLineEdit *>()->text(), QString::number(shown));
        QCOMPARE(spin.textFromValue(v), QString::number(shown));
        QCOMPARE(spin.valueFromText(QString::number(shown)), int(std::trunc(double(v) / s)) * s);
    }
    // Text that is not a number must read as offset times step, held to the range: 20, 600, -60
    // and 0 for the four rows.
    QCOMPARE(spin.valueFromText(QStringLiteral("x")), qBound(min, offset * s, max));
}

void TstSpareControls::gainTyping_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("value");
    // With step 2 and offset 10, typing n gives (n + 10) * 2: 7 → 34, -5 → 10, 99 → 218 held to
    // 100. "123" keeps only "12" → 44, and "a7" keeps only "7" → 34.
    QTest::newRow("7") << "7" << 34;
    QTest::newRow("-5") << "-5" << 10;
    QTest::newRow("two digits held to the range") << "99" << 100;
    QTest::newRow("a third digit is refused") << "123" << 44;   // 12 + 10, times 2
    QTest::newRow("letters are refused") << "a7" << 34;
}

void TstSpareControls::gainTyping()
{
    QFETCH(QString, typed);
    QFETCH(int, value);
    CHGainSpin spin;
    spin.setRange(-100, 100);
    spin.setStep(2);
    spin.setOffset(10);
    // Raw 30 shows 30 / 2 - 10 = 5; selecting all of it lets the typed text replace it before
    // Return commits.
    spin.setValue(30);
    QCOMPARE(spin.text(), QStringLiteral("5"));
    spin.findChild<QLineEdit *>()->selectAll();
    QTest::keyClicks(&spin, typed);
    QTest::keyClick(&spin, Qt::Key_Return);
    QCOMPARE(spin.value(), value);
}

void TstSpareControls::gainArc_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("max");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("angle");
    // arcAngle is value over max times 360, cut down: 2 of 7 gives 102.86 → 102. A maximum of 0 or
    // below gives 0, and disabling the box keeps the angle.
    QTest::newRow("0") << 0 << 100 << true << 0;
    QTest::newRow("25 of 100") << 25 << 100 << true << 90;
    QTest::newRow("half") << 50 << 100 << true << 180;
    QTest::newRow("full") << 100 << 100 << true << 360;
    QTest::newRow("disabled") << 50 << 100 << false << 180;
    QTest::newRow("a third of 7") << 2 << 7 << true << 102;
    QTest::newRow("maximum 0") << 0 << 0 << true << 0;
    QTest::newRow("negative maximum") << -5 << -1 << true << 0;
}

// The one-pixel arc ends 10 degrees left of straight down and grows
// clockwise from there.
void TstSpareControls::gainArc()
{
    QFETCH(int, value);
    QFETCH(int, max);
    QFETCH(bool, enabled);
    QFETCH(int, angle);
    CHGainSpin spin;
    spin.setRange(qMin(0, max), max);
    spin.setValue(value);
    spin.setEnabled(enabled);
    spin.resize(120, 100);
    QCOMPARE(spin.arcAngle(), angle);
    const QImage img = spin.grab().toImage();
    // A box with no value set gives the pixels to compare against, so only the pixels the arc
    // changes count.
    CHGainSpin plain;
    plain.setEnabled(enabled);
    plain.resize(120, 100);
    const QImage none = plain.grab().toImage();
    // Probes on the ring, in the toolkit's angles (counter-clockwise from
    // three o'clock); the arc covers 260 - angle .. 260. Along each probe's
    // ray through the one-pixel ring, the arc shows as a change from the
    // same box without one.
    for (int at : { 255, 225, 180, 100, 0, 275 }) {
        // For each probe, sample the ray at radii 48..50 around (50, 50) and keep the largest
        // colour difference and its change in blue.
        const double rad = at * M_PI / 180.0;
        int most = 0, bluer = 0;
        for (double r = 48.0; r <= 50.0; r += 0.25) {
            const QPoint p(qFloor(50 + r * std::cos(rad)), qFloor(50 - r * std::sin(rad)));
            const QColor a = img.pixelColor(p), b = none.pixelColor(p);
            const int diff = qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
            if (diff > most) {
                most = diff;
                bluer = a.blue() - b.blue();
            }
        }
        // A probe counts as covered when it lies in from..260, also checked one turn down for arcs
        // reaching past 0. At angle 360, from is -100, so probe 275 (-85 one turn down) is
        // covered; at 180, probes 100, 180, 225 and 255 are.
        const int from = 260 - angle;
        const bool covered = angle > 0 && ((at >= from && at <= 260) || (at - 360 >= from && at - 360 <= 260));
        // An uncovered probe must differ by at most 10. A covered one must differ by more, be
        // bluer, and, when enabled, differ by more than 100, so a disabled arc may be fainter.
        QVERIFY2((most > 10) == covered && (!covered || bluer > 0) && (!covered || !enabled || most > 100),
                 qPrintable(QStringLiteral("at %1 degrees: %2").arg(at).arg(most)));
    }
    // Inside the ring the inner disc.
    QCOMPARE(img.pixelColor(50, 3), QColor(26, 33, 39));
}

void TstSpareControls::gainFocusWheelAndRightClick()
{
    QWidget window;
    auto *spin = new CHGainSpin(&window);
    auto *other = new QLineEdit(&window);
    other->move(0, 60);
    spin->setRange(0, 600);
    spin->setStep(10);
    spin->setOffset(60);
    // With step 10 and offset 60, raw 300 shows 30 - 60 = -30, and one shown unit is 10 raw.
    spin->setValue(300);
    window.move(200, 150);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QSignalSpy clicked(spin, &CHGainSpin::spinClicked);
    QCOMPARE(spin->alignment(), Qt::AlignCenter);
    // No arrows drawn, none to click.
    QCOMPARE(spin->buttonSymbols(), QAbstractSpinBox::NoButtons);
    // A press near the top right corner, where arrows would sit, must leave the value alone.
    sendMouse(spin, QEvent::MouseButtonPress, QPoint(spin->width() - 3, 3));
    sendMouse(spin, QEvent::MouseButtonRelease, QPoint(spin->width() - 3, 3));
    QCOMPARE(spin->value(), 300);
    auto wheel = [&] { return sendWheel(spin); };
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    QVERIFY(!wheel());
    QCOMPARE(spin->value(), 300);
    QCOMPARE(clicked.count(), 0);
    // Taking focus through setFocus, with no mouse press, must emit spinClicked once; the wheel
    // then steps by one shown unit.
    spin->setFocus();
    QTRY_VERIFY(spin->hasFocus());
    QCOMPARE(clicked.count(), 1);
    wheel();
    QCOMPARE(spin->value(), 310);   // one shown unit
    spin->stepUp();
    QCOMPARE(spin->value(), 320);
    spin->stepDown();
    spin->stepDown();
    QCOMPARE(spin->value(), 300);
    QCOMPARE(spin->rangeMax(), 600);

    QSignalSpy right(spin, &CHGainSpin::rightButtonClicked);
    // Called directly with a local point; the signal must carry that point mapped to global
    // coordinates.
    spin->RightButtonMenuClicked(QPoint(3, 4));
    QCOMPARE(right.count(), 1);
    QCOMPARE(right.at(0).at(0).toPoint(), spin->mapToGlobal(QPoint(3, 4)));
    // The menu request reaches the slot once the owner asks for it.
    spin->setContextMenuPolicy(Qt::CustomContextMenu);
    emit spin->customContextMenuRequested(QPoint(7, 8));
    QCOMPARE(right.count(), 2);
    QCOMPARE(right.at(1).at(0).toPoint(), spin->mapToGlobal(QPoint(7, 8)));
}

void TstSpareControls::delayTexts_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("unitText");
    QTest::addColumn<int>("unitWidth");
    // The expected unitWidth is 13 for the two-letter units and 20 for "inch".
    QTest::newRow("ms") << int(DELAY_UNIT_MS) << "ms" << 13;
    QTest::newRow("cm") << int(DELAY_UNIT_CM) << "cm" << 13;
    QTest::newRow("inch") << int(DELAY_UNIT_INCH) << "inch" << 20;
}

// Every raw delay 0..960 in each unit, against the rounding worked out in
// whole numbers: 1/48 ms a step, sound at 346 m/s, half up on the digit
// after the last one kept.
void TstSpareControls::delayTexts()
{
    QFETCH(int, unit);
    QFETCH(QString, unitText);
    QFETCH(int, unitWidth);
    const int oldUnit = g_DelayUnit;
    g_DelayUnit = unit;
    DelayButton button;
    QStringList wrong;
    // Mismatches are gathered so one failing row reports every wrong raw at once. Worked rows: ms
    // raw 1 gives d 208, thousandths 21, "0.021"; cm raw 48 gives c 346, "35"; inch raw 96 gives c
    // 272, "27".
    for (qint64 raw = 0; raw <= 960; ++raw) {
        setDelay(int(raw));
        button.updateText();
        QString want;
        if (unit == DELAY_UNIT_MS) {
            // ms * 10^4 = raw * 625 / 3, cut; then half up to thousandths.
            const qint64 d = raw * 625 / 3;
            const qint64 th = raw == 960 ? 20000 : d / 10 + (d % 10 >= 5 ? 1 : 0);
            want = QStringLiteral("%1.%2").arg(th / 1000).arg(th % 1000, 3, 10, QLatin1Char('0'));
        } else if (unit == DELAY_UNIT_CM) {
            // cm * 10 = raw * 346 / 48, cut.
            const qint64 c = raw * 3460 / 480;
            want = QString::number(c / 10 + (c % 10 >= 5 ? 1 : 0));
        } else {
            // inch * 10 = raw / 48 * 0.346 * 39.3696 * 10; 20 ms adds half an inch.
            const qint64 c = (raw * 346 * 393696 + (raw == 960 ? 5 * 48000000LL : 0)) / 48000000LL;
            want = QString::number(c / 10 + (c % 10 >= 5 ? 1 : 0));
        }
        if (button.valueText() != want)
            wrong << QStringLiteral("raw %1: %2, want %3").arg(raw).arg(button.valueText(), want);
        QCOMPARE(button.unitText(), unitText);
        QCOMPARE(button.unitWidth(), unitWidth);
    }
    // Sets the unit back and the delay to 0 for the tests that follow.
    g_DelayUnit = oldUnit;
    setDelay(0);
    QCOMPARE(wrong, QStringList());
}

void TstSpareControls::delayOtherUnitKeepsTexts()
{
    const int oldUnit = g_DelayUnit;
    setDelay(96);
    // In inches, raw 96 gives c = 96 × 346 × 393696 / 48000000 = 272, shown rounded as "27".
    g_DelayUnit = DELAY_UNIT_INCH;
    DelayButton button;   // the constructor shows the delay once
    QCOMPARE(button.valueText(), QStringLiteral("27"));
    QCOMPARE(button.unitText(), QStringLiteral("inch"));
    // Unit 7 is none of the three units checked in delayTexts. updateText must then leave the last
    // texts and unit width as they were, even though the delay changed to 480.
    g_DelayUnit = 7;
    setDelay(480);
    button.updateText();
    QCOMPARE(button.valueText(), QStringLiteral("27"));
    QCOMPARE(button.unitText(), QStringLiteral("inch"));
    QCOMPARE(button.unitWidth(), 20);
    QCOMPARE(button.channel(), 0);
    g_DelayUnit = oldUnit;
    setDelay(0);
}

void TstSpareControls::delayPaints()
{
    const int oldUnit = g_DelayUnit;
    g_DelayUnit = DELAY_UNIT_MS;
    // Raw 960 in milliseconds must show "20.000".
    setDelay(960);
    QWidget window;
    auto *button = new DelayButton(&window);
    button->resize(80, 24);
    QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(button->valueText(), QStringLiteral("20.000"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto look = [&] { return button->grab().toImage(); };
    const QColor value("#cdd6e1"), unit("#5f707f");
    // The frame reaches (width - 2, height - 2): the outline runs along
    // x 0..width-1 and y 0..height-1 of the toolkit's pen.
    QImage img = look();
    QCOMPARE(img.pixelColor(40, 0), QColor("#485e6e"));
    QCOMPARE(img.pixelColor(0, 12), QColor("#485e6e"));
    QCOMPARE(img.pixelColor(3, 3), QColor("#1e252d"));
    // Inside the frame: the value text, a gap, the unit text; each drawn in
    // its colour (the brightest pixel of each), centred in its column.
    const QColor back("#1e252d");
    // Per column, count the pixels that differ from the inner background and keep the lightest
    // one. Columns 0 and 79 and rows 0 and 23 hold the frame and are left out.
    QVector<int> ink(80, 0);
    QVector<QColor> brightest(80, back);
    for (int x = 1; x < 79; ++x)
        for (int y = 1; y < 23; ++y) {
            const QColor c = img.pixelColor(x, y);
            if (c == back)
                continue;
            ++ink[x];
            if (c.lightness() > brightest[x].lightness())
                brightest[x] = c;
        }
    QList<QPair<int, int>> runs;
    // Inked columns join the current run while the gap stays within three columns; a wider gap
    // starts a new run, so the value and unit texts must form exactly two runs.
    for (int x = 1; x < 79; ++x)
        if (ink[x] && (runs.isEmpty() || runs.last().second < x - 3))
            runs.append({ x, x });
        else if (ink[x])
            runs.last().second = x;
    QCOMPARE(runs.size(), 2);
    // The value centred in (0, 0, 66, 24), the unit in (64, 0, 13, 24).
    const auto valueRun = runs.at(0), unitRun = runs.at(1);
    // Run centres are checked against 33 (half of 66) and 70 (64 plus half of 13, cut down),
    // within 3 and 2 pixels.
    QVERIFY2(valueRun.second < 66 && qAbs((valueRun.first + valueRun.second) / 2 - 33) <= 3,
             qPrintable(QStringLiteral("%1..%2").arg(valueRun.first).arg(valueRun.second)));
    QVERIFY2(unitRun.first >= 64 && unitRun.second < 77 && qAbs((unitRun.first + unitRun.second) / 2 - 70) <= 2,
             qPrintable(QStringLiteral("%1..%2").arg(unitRun.first).arg(unitRun.second)));
    auto brightestIn = [&](QPair<int, int> run) {
        QColor b = back;
        for (int x = run.first; x <= run.second; ++x)
            if (brightest[x].lightness() > b.lightness())
                b = brightest[x];
        return b;
    };
    QVERIFY(nearColour(brightestIn(valueRun), value, 8));
    QVERIFY(nearColour(brightestIn(unitRun), unit, 8));

    // Enter and Leave sent by hand must set and clear hover, and the frame pixel at (40, 0) must
    // switch colour with it.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(button, &enter);
    QVERIFY(button->isHover());
    QCOMPARE(look().pixelColor(40, 0), QColor("#3599ff"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    QVERIFY(!button->isHover());
    QCOMPARE(look().pixelColor(40, 0), QColor("#485e6e"));

    // A disabled button must ignore Enter, draw no pixel in the value colour, and still show some
    // dimmer text pixels in the value area left of x 64.
    button->setEnabled(false);
    QApplication::sendEvent(button, &enter);
    QVERIFY(!button->isHover());
    img = look();
    QCOMPARE(countColour(img, value), 0);
    int dim = 0;
    for (int y = 1; y < 23; ++y)
        for (int x = 1; x < 64; ++x)
            dim += nearColour(img.pixelColor(x, y), QColor("#5c6c7b"), 12) ? 1 : 0;
    QVERIFY(dim > 0);
    g_DelayUnit = oldUnit;
    setDelay(0);
}

void TstSpareControls::delayRightClick()
{
    DelayButton button;
    button.move(100, 100);
    QSignalSpy right(&button, &DelayButton::rightButtonClicked);
    // A menu request emitted by hand at a local point must come out of rightButtonClicked as a
    // global point; the move gives the button an offset, so the two points differ.
    button.setContextMenuPolicy(Qt::CustomContextMenu);
    emit button.customContextMenuRequested(QPoint(4, 5));
    QCOMPARE(right.count(), 1);
    QCOMPARE(right.at(0).at(0).toPoint(), button.mapToGlobal(QPoint(4, 5)));
}

// QTEST_MAIN builds the application object the widgets need and runs every private slot; the moc
// include supplies the Q_OBJECT code for the class declared in this file.
QTEST_MAIN(TstSpareControls)
#include "tst_sparecontrols.moc"
