/*
 * Tests a slider widget drawn from groove, fill and handle pictures. The Slider helper builds one
 * from a Setup using solid-colour pictures from a single TestPictures store. Each test then either
 * drives it with synthetic mouse events from sendMouse or reads its grabbed image. The rows in
 * addScreens cover horizontal and vertical sliders, some with fewer values than track pixels and
 * some with more. Distinct colours let a grabbed pixel show whether groove, fill, normal handle or
 * focused handle was drawn there.
 */
#include "pixmapslider.h"
#include "testpictures.h"

#include <QApplication>
#include <QLineEdit>
#include <QPixmapCache>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The picture slider: geometry, click steps, dragging over every pixel,
// painting of groove, fill and handle, and the degenerate cases.
class TstPixmapSlider : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    // Each test with a _data partner runs once per row added there.
    void handleCentre_data();
    void handleCentre();
    void dragEveryPixel_data();
    void dragEveryPixel();
    void pressOnHandleKeepsValue_data();
    void pressOnHandleKeepsValue();
    void clickSteps_data();
    void clickSteps();
    void setValueHolds();
    void stepsHoldToRange();
    void disabledLookIgnoresPresses();
    void paintsFillUpToHandle_data();
    void paintsFillUpToHandle();
    void buddyTakesFocus();
    void degenerateDrawsNothing_data();
    void degenerateDrawsNothing();

private:
    // Created in initTestCase and used by every test that needs pictures, through Slider or
    // directly.
    std::unique_ptr<TestPictures> m_pictures;
};

namespace {

// Four distinct solid colours, one per picture, so a grabbed pixel tells which picture covers it.
const QColor kGroove("#800000"), kFill("#008000"), kHandle("#000080"), kFocused("#808000");

struct Setup {
    // Groove width and height, handle width and height, left/top/right/bottom margins, then the
    // value range; h >= w makes the slider vertical, as handleCentre checks.
    int w, h, hw, hh, left, top, right, bottom, min, max;
};

// The sliders of the screens.
void addScreens()
{
    // With track = length minus margins minus handle size, these rows get enough values for one
    // per pixel: channel strip (165 px, 600 values), time alignment (176, 600), EQ (109, 240) and
    // delay dialog (46, 960). Master volume (164, 66) and mixer row (311, 100) do not.
    QTest::newRow("channel strip gain") << Setup{ 200, 20, 24, 19, 11, 4, 0, 4, 0, 600 };
    QTest::newRow("time alignment gain") << Setup{ 200, 20, 24, 19, 0, 1, 0, 0, 0, 600 };
    QTest::newRow("EQ band") << Setup{ 22, 140, 18, 25, 2, 3, 0, 3, 480, 720 };
    QTest::newRow("master volume") << Setup{ 188, 20, 24, 19, 0, 0, 0, 0, 0, 66 };
    QTest::newRow("delay dialog") << Setup{ 12, 58, 9, 9, 2, 1, 0, 2, 0, 960 };
    QTest::newRow("mixer row") << Setup{ 336, 26, 25, 18, 0, 3, 0, 0, 0, 100 };
}

void sendMouse(QWidget *w, QEvent::Type type, const QPoint &at, Qt::MouseButton button)
{
    // A release carries its button but no held buttons, and a move passes NoButton as its cause
    // with the given button as held, so a move with LeftButton is a drag and one with NoButton is
    // a hover.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, at, w->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button,
                  held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

// Needed so Setup can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(Setup)

class Slider
{
public:
    Slider(TestPictures &pictures, const Setup &s)
    {
        // Names pictures by groove and handle sizes, e.g. "188x20_24x19" for master volume, so
        // setups of equal sizes ask for the same names.
        const QString tag = QStringLiteral("%1x%2_%3x%4").arg(s.w).arg(s.h).arg(s.hw).arg(s.hh);
        slider.setGroovePixmaps(pictures.add(tag + "_groove", s.w, s.h, kGroove),
                                pictures.add(tag + "_fill", s.w, s.h, kFill));
        slider.setHandlePixmaps(pictures.add(tag + "_handle", s.hw, s.hh, kHandle),
                                pictures.add(tag + "_focused", s.hw, s.hh, kFocused));
        slider.setMargins(s.left, s.top, s.right, s.bottom);
        slider.setRange(s.min, s.max);
    }
    QImage paint() { return slider.grab().toImage(); }
    PixmapSlider slider;
};

void TstPixmapSlider::initTestCase()
{
    m_pictures.reset(new TestPictures);
}

void TstPixmapSlider::handleCentre_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("centre");

    // Master volume: track = 188 - 24 = 164, so centres run from 24/2 = 12 at 0 to 12 + 164 = 176
    // at 66, with 33 at 94.
    const Setup master{ 188, 20, 24, 19, 0, 0, 0, 0, 0, 66 };
    // EQ is vertical with the top value on top: centre 3 + 25/2 = 15 at 720; track = 140 - 3 - 3 -
    // 25 = 109 gives 124 at 480; 600 lies 54.5 pixels down and the test expects 15 + 54 = 69.
    const Setup eq{ 22, 140, 18, 25, 2, 3, 0, 3, 480, 720 };
    QTest::newRow("master 0") << master << 0 << 12;
    QTest::newRow("master 33") << master << 33 << 94;
    QTest::newRow("master 66") << master << 66 << 176;
    QTest::newRow("EQ 720 top") << eq << 720 << 15;
    QTest::newRow("EQ 600") << eq << 600 << 69;
    QTest::newRow("EQ 480 bottom") << eq << 480 << 124;
}

void TstPixmapSlider::handleCentre()
{
    QFETCH(Setup, setup);
    QFETCH(int, value);
    QFETCH(int, centre);
    Slider s(*m_pictures, setup);
    QCOMPARE(s.slider.size(), QSize(setup.w, setup.h));
    QCOMPARE(s.slider.isVertical(), setup.h >= setup.w);
    // The global pixmap cache limit, which QPixmapCache gives in kilobytes, must read 1 once a
    // slider has been built.
    QCOMPARE(QPixmapCache::cacheLimit(), 1);
    s.slider.setValue(value);
    QCOMPARE(s.slider.handleCentre(value), centre);
    s.paint();
    const QRect handle = s.slider.handleRect();
    QCOMPARE(handle.size(), QSize(setup.hw, setup.hh));
    // Across the axis the handle sits against the margin; along it, it is centred on the value,
    // e.g. EQ 600 gives top 69 - 25/2 = 57.
    if (s.slider.isVertical()) {
        QCOMPARE(handle.left(), setup.left);
        QCOMPARE(handle.top(), centre - setup.hh / 2);
    } else {
        QCOMPARE(handle.top(), setup.top);
        QCOMPARE(handle.left(), centre - setup.hw / 2);
    }
}

void TstPixmapSlider::dragEveryPixel_data()
{
    QTest::addColumn<Setup>("setup");
    addScreens();
}

void TstPixmapSlider::dragEveryPixel()
{
    // Grab the handle and drag it over every pixel, past both ends and
    // back: the values stay in range, move monotonically with the pointer,
    // reach both ends, and (where the range has at least one value per
    // pixel) change on every pixel of the track.
    QFETCH(Setup, setup);
    Slider s(*m_pictures, setup);
    PixmapSlider &slider = s.slider;
    const bool vertical = slider.isVertical();
    const int length = vertical ? setup.h : setup.w;
    // start is the handle centre at the track's low-coordinate end: the min value horizontally,
    // the max value vertically.
    const int start = vertical ? setup.top + setup.hh / 2 : setup.left + setup.hw / 2;
    const int track = vertical ? setup.h - setup.top - setup.bottom - setup.hh
                               : setup.w - setup.left - setup.right - setup.hw;
    // Only rows with at least one value per track pixel must change value on every pixel; see
    // addScreens.
    const bool everyPixel = setup.max - setup.min >= track;
    auto point = [&](int along) {
        return vertical ? QPoint(setup.left + setup.hw / 2, along) : QPoint(along, setup.top + setup.hh / 2);
    };

    // Mid-range keeps the handle away from both ends before it is pressed.
    slider.setValue((setup.min + setup.max) / 2);
    s.paint();
    // Spying only from here counts just the changes made by the press and drag.
    QSignalSpy changes(&slider, &PixmapSlider::valueChanged);
    sendMouse(&slider, QEvent::MouseButtonPress, point(slider.handleCentre(slider.value())), Qt::LeftButton);
    QCOMPARE(changes.count(), 0);   // a press on the handle never steps

    // Towards larger values first: right, or up for a vertical slider.
    for (int pass = 0; pass < 2; ++pass) {
        const bool towardsMax = pass == 0;
        // Horizontal towards max and vertical towards min both run from low to high coordinates.
        // Each pass starts 5 pixels outside one end, so its first move must jump to that end's
        // value: min on the first pass, max on the second.
        const int from = (towardsMax != vertical) ? -5 : length + 5;
        const int to = (towardsMax != vertical) ? length + 5 : -5;
        const int dir = from < to ? 1 : -1;
        sendMouse(&slider, QEvent::MouseMove, point(from), Qt::LeftButton);
        QCOMPARE(slider.value(), towardsMax ? setup.min : setup.max);
        int previous = slider.value();
        // The loop includes to and stops after stepping onto it.
        for (int along = from + dir; along != to + dir; along += dir) {
            sendMouse(&slider, QEvent::MouseMove, point(along), Qt::LeftButton);
            const int v = slider.value();
            QVERIFY2(v >= setup.min && v <= setup.max, qPrintable(QString::number(v)));
            if (towardsMax)
                QVERIFY2(v >= previous, qPrintable(QStringLiteral("at %1: %2 after %3").arg(along).arg(v).arg(previous)));
            else
                QVERIFY2(v <= previous, qPrintable(QStringLiteral("at %1: %2 after %3").arg(along).arg(v).arg(previous)));
            // Positions along the track 0..T map to the whole range.
            const int q = along - start;
            // q counts pixels from start. The pixel whose value is already the entering end's
            // value is left out: q = 0 horizontally, and q = track vertically, where moving up
            // begins. E.g. for channel strip, start = 11 + 12 = 23, so each of x 24..188 must
            // raise the value.
            const bool inside = vertical ? q >= 0 && q < track : q >= 1 && q <= track;
            if (towardsMax && everyPixel && inside)
                QVERIFY2(v != previous, qPrintable(QStringLiteral("stuck at %1").arg(along)));
            previous = v;
        }
        QCOMPARE(slider.value(), towardsMax ? setup.max : setup.min);
    }
    // The release point sets no value and the following move holds no button, so the min left by
    // the second pass must stay.
    sendMouse(&slider, QEvent::MouseButtonRelease, point(0), Qt::LeftButton);
    sendMouse(&slider, QEvent::MouseMove, point(length / 2), Qt::NoButton);
    QCOMPARE(slider.value(), setup.min);   // no drag after the release
    // Every value emitted during the drag, not just the last one, must lie within the range.
    for (const QList<QVariant> &args : changes)
        QVERIFY(args.at(0).toInt() >= setup.min && args.at(0).toInt() <= setup.max);
}

void TstPixmapSlider::pressOnHandleKeepsValue_data()
{
    QTest::addColumn<Setup>("setup");
    addScreens();
}

void TstPixmapSlider::pressOnHandleKeepsValue()
{
    // A value from the device that does not sit exactly on a pixel: a press
    // on the handle and a pointer that wobbles across the axis (as a hand
    // does) must leave it alone. Moving along the axis then drags.
    QFETCH(Setup, setup);
    Slider s(*m_pictures, setup);
    PixmapSlider &slider = s.slider;
    int value = setup.min;
    // Finds the first value that does not come back through valueAt(handleCentre(value)), i.e. one
    // no pixel reproduces exactly; rows where all values come back are skipped.
    while (value <= setup.max && slider.valueAt(slider.handleCentre(value)) == value)
        ++value;
    if (value > setup.max)
        QSKIP("every value of this slider sits on a pixel");
    slider.setValue(value);
    s.paint();
    const bool vertical = slider.isVertical();
    const int c = slider.handleCentre(value);
    // across is the handle's middle on the other axis; off moves the pointer up to 2 pixels away
    // from it.
    const int across = vertical ? setup.left + setup.hw / 2 : setup.top + setup.hh / 2;
    auto point = [&](int along, int off) {
        return vertical ? QPoint(across + off, along) : QPoint(along, across + off);
    };
    QSignalSpy changes(&slider, &PixmapSlider::valueChanged);
    sendMouse(&slider, QEvent::MouseButtonPress, point(c, 0), Qt::LeftButton);
    for (int off : { 1, -1, 2, 0 })
        sendMouse(&slider, QEvent::MouseMove, point(c, off), Qt::LeftButton);
    // Neither the press nor moves that keep the same position along the axis may snap the value to
    // the one at that pixel.
    QCOMPARE(changes.count(), 0);
    QCOMPARE(slider.value(), value);

    // Larger values lie right on a horizontal slider and up on a vertical one; 10 pixels that way
    // must drag above the start value.
    const int step = vertical ? -1 : 1;   // towards larger values
    sendMouse(&slider, QEvent::MouseMove, point(c + 10 * step, 0), Qt::LeftButton);
    QVERIFY(slider.value() > value);
    sendMouse(&slider, QEvent::MouseButtonRelease, point(c + 10 * step, 0), Qt::LeftButton);
}

void TstPixmapSlider::clickSteps_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("offset");   // from the handle centre, along the axis
    QTest::addColumn<int>("expected"); // -1: no step, no signal

    const Setup master{ 188, 20, 24, 19, 0, 0, 0, 0, 0, 66 };
    const Setup eq{ 22, 140, 18, 25, 2, 3, 0, 3, 480, 720 };
    // Per these rows, a press beside the handle changes the value by one step whatever its
    // distance: 40 right of centre gives 11, 20 left gives 9.
    QTest::newRow("right of handle") << master << 10 << 40 << 11;
    QTest::newRow("left of handle") << master << 10 << -20 << 9;
    // 12 is half the 24-pixel handle: a press at centre + 12 still counts as on the handle and
    // neither steps nor signals.
    QTest::newRow("on handle edge") << master << 10 << 12 << -1;
    QTest::newRow("beside at max") << master << 66 << -40 << 65;
    // At 66 the centre is 176, and 176 + 11 is still on the handle.
    QTest::newRow("right at max") << master << 66 << 11 << -1;
    // An odd handle leaves a pixel between the top value's centre and the
    // track end: a press there steps up and the range holds it.
    const Setup mixer{ 336, 26, 25, 18, 0, 3, 0, 0, 0, 100 };
    // Centre of 100 is 12 + 311 = 323. Offset 13 is one past half the 25-pixel handle, so the
    // press steps up. The range holds the value at 100, yet valueChanged still fires once.
    QTest::newRow("past end at max") << mixer << 100 << 13 << 100;
    // Vertical: a press below the handle (larger y) steps down, one above steps up.
    QTest::newRow("EQ below handle") << eq << 600 << 30 << 599;
    QTest::newRow("EQ above handle") << eq << 600 << -30 << 601;
    QTest::newRow("EQ inside handle") << eq << 600 << 12 << -1;
    // Stepping down at min still emits valueChanged, carrying 480.
    QTest::newRow("EQ below at min") << eq << 480 << 13 << 480;
}

void TstPixmapSlider::clickSteps()
{
    QFETCH(Setup, setup);
    QFETCH(int, value);
    QFETCH(int, offset);
    QFETCH(int, expected);
    Slider s(*m_pictures, setup);
    s.slider.setValue(value);
    s.paint();
    QSignalSpy changes(&s.slider, &PixmapSlider::valueChanged);
    QSignalSpy clicked(&s.slider, &PixmapSlider::sliderClicked);
    const int c = s.slider.handleCentre(value) + offset;
    // Two pixels in from the margin across the axis, inside the groove.
    const QPoint at = s.slider.isVertical() ? QPoint(setup.left + 2, c) : QPoint(c, setup.top + 2);
    sendMouse(&s.slider, QEvent::MouseButtonPress, at, Qt::LeftButton);
    sendMouse(&s.slider, QEvent::MouseButtonRelease, at, Qt::LeftButton);
    // sliderClicked fires once per click, whether it stepped or not.
    QCOMPARE(clicked.count(), 1);
    if (expected < 0) {
        QCOMPARE(changes.count(), 0);
        QCOMPARE(s.slider.value(), value);
    } else {
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.at(0).at(0).toInt(), expected);
        QCOMPARE(s.slider.value(), expected);
    }
    // Each click here leaves the handle in its focused look.
    QVERIFY(s.slider.hasFocusedLook());
}

void TstPixmapSlider::setValueHolds()
{
    PixmapSlider slider;
    slider.setRange(0, 66);
    QSignalSpy changes(&slider, &PixmapSlider::valueChanged);
    // Out of range is clamped to 66; without the second argument nothing is emitted.
    slider.setValue(70);
    QCOMPARE(slider.value(), 66);
    QCOMPARE(changes.count(), 0);
    // With true, valueChanged fires even for an unchanged value and carries the clamped value, as
    // -4 giving 0 shows.
    slider.setValue(66, true);
    QCOMPARE(changes.count(), 1);   // even unchanged
    slider.setValue(-4, true);
    QCOMPARE(changes.takeLast().at(0).toInt(), 0);
    // With max below min the value is held at min, so 7 becomes 10.
    slider.setRange(10, 5);   // min wins
    slider.setValue(7);
    QCOMPARE(slider.value(), 10);
}

void TstPixmapSlider::stepsHoldToRange()
{
    PixmapSlider slider;
    slider.setRange(0, 2);
    QSignalSpy changes(&slider, &PixmapSlider::valueChanged);
    slider.stepUp();
    slider.stepUp();
    slider.stepUp();
    QCOMPARE(slider.value(), 2);
    slider.stepDown();
    slider.stepDown();
    slider.stepDown();
    QCOMPARE(slider.value(), 0);
    // Three up then three down in 0..2 give 1, 2, 2, 1, 0, 0; each step emits, including the two
    // held at an end.
    QCOMPARE(changes.count(), 6);
}

void TstPixmapSlider::disabledLookIgnoresPresses()
{
    Slider s(*m_pictures, Setup{ 188, 20, 24, 19, 0, 0, 0, 0, 0, 66 });
    s.slider.setValue(10);
    s.paint();
    // The disabled look shows an arrow cursor; clearing it brings back the pointing hand.
    s.slider.setDisabledLook(true);
    QCOMPARE(s.slider.cursor().shape(), Qt::ArrowCursor);
    QSignalSpy changes(&s.slider, &PixmapSlider::valueChanged);
    QSignalSpy clicked(&s.slider, &PixmapSlider::sliderClicked);
    // x = 150 lies right of the handle at value 10 (centre near 36), so an enabled slider would
    // step here.
    sendMouse(&s.slider, QEvent::MouseButtonPress, QPoint(150, 10), Qt::LeftButton);
    sendMouse(&s.slider, QEvent::MouseMove, QPoint(160, 10), Qt::LeftButton);
    QCOMPARE(s.slider.value(), 10);
    QCOMPARE(changes.count() + clicked.count(), 0);
    s.slider.setDisabledLook(false);
    QCOMPARE(s.slider.cursor().shape(), Qt::PointingHandCursor);
}

void TstPixmapSlider::paintsFillUpToHandle_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<int>("value");
    QTest::newRow("horizontal") << Setup{ 188, 20, 24, 19, 0, 0, 0, 0, 0, 66 } << 33;
    QTest::newRow("vertical") << Setup{ 22, 140, 18, 25, 2, 3, 0, 3, 480, 720 } << 600;
}

void TstPixmapSlider::paintsFillUpToHandle()
{
    QFETCH(Setup, setup);
    QFETCH(int, value);
    Slider s(*m_pictures, setup);
    s.slider.setValue(value);
    const int c = s.slider.handleCentre(value);
    const bool v = s.slider.isVertical();
    auto at = [&](int along, int across) { return v ? QPoint(across, along) : QPoint(along, across); };
    // A line beside the handle: row 19 is below the 19-pixel-high horizontal handle, and column 1
    // is left of the vertical handle, which starts at margin 2.
    const int across = v ? 1 : setup.h - 1;   // beside the handle
    const int handleAcross = v ? setup.left + setup.hw / 2 : setup.top + setup.hh / 2;

    QImage img = s.paint();
    // Fill from the start edge to one pixel before the centre.
    QCOMPARE(img.pixelColor(at(0, across)), kFill);
    // Master 33 has centre 94: fill covers x 0..93 and groove 94..187. For EQ 600 the fill covers
    // rows 0..68 from the top edge.
    QCOMPARE(img.pixelColor(at(c - 1, across)), kFill);
    QCOMPARE(img.pixelColor(at(c, across)), kGroove);
    QCOMPARE(img.pixelColor(at((v ? setup.h : setup.w) - 1, across)), kGroove);
    QCOMPARE(img.pixelColor(at(c, handleAcross)), kHandle);

    // A press shows the focused handle; the focus loss the normal one.
    QWidget window;
    // Focus needs the slider in a shown, active window.
    s.slider.setParent(&window);
    QLineEdit other(&window);
    other.move(0, 150);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    sendMouse(&s.slider, QEvent::MouseButtonPress, at(c, handleAcross), Qt::LeftButton);
    sendMouse(&s.slider, QEvent::MouseButtonRelease, at(c, handleAcross), Qt::LeftButton);
    // QTRY_VERIFY waits until the focus change has been delivered.
    QTRY_VERIFY(s.slider.hasFocus());
    QCOMPARE(s.paint().pixelColor(at(c, handleAcross)), kFocused);
    other.setFocus();
    QTRY_VERIFY(!s.slider.hasFocusedLook());
    QCOMPARE(s.paint().pixelColor(at(c, handleAcross)), kHandle);
    // window is destroyed before s and would delete its child, the slider that s holds as a
    // member; detaching first avoids destroying it twice.
    s.slider.setParent(nullptr);
}

void TstPixmapSlider::buddyTakesFocus()
{
    QWidget window;
    Slider s(*m_pictures, Setup{ 188, 20, 24, 19, 0, 0, 0, 0, 0, 66 });
    s.slider.setParent(&window);
    QLineEdit buddy(&window);
    buddy.move(0, 40);
    // With this buddy, a click hands focus to the line edit and the slider keeps its normal look.
    s.slider.setFocusBuddy(&buddy, true);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    s.paint();
    // Value 0 puts the handle at x 0..23, so x = 150 is beyond it and steps up to 1.
    QTest::mouseClick(&s.slider, Qt::LeftButton, Qt::NoModifier, QPoint(150, 10));
    QTRY_VERIFY(buddy.hasFocus());
    QVERIFY(!s.slider.hasFocusedLook());
    QCOMPARE(s.slider.value(), 1);
    s.slider.setParent(nullptr);
}

void TstPixmapSlider::degenerateDrawsNothing_data()
{
    QTest::addColumn<bool>("groove");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    // Bounds that are equal, inverted, or both 0 must draw nothing even with a real groove; a
    // groove path that yields no picture leaves the widget 0x0.
    QTest::newRow("empty range") << true << 5 << 5;
    QTest::newRow("inverted range") << true << 9 << 2;
    QTest::newRow("range never set") << true << 0 << 0;
    QTest::newRow("missing groove") << false << 0 << 66;
}

void TstPixmapSlider::degenerateDrawsNothing()
{
    QFETCH(bool, groove);
    QFETCH(int, min);
    QFETCH(int, max);
    PixmapSlider slider;
    slider.setGroovePixmaps(groove ? m_pictures->add("deg_groove", 100, 20, kGroove) : QStringLiteral("/none"),
                            m_pictures->add("deg_fill", 100, 20, kFill));
    slider.setHandlePixmaps(m_pictures->add("deg_handle", 10, 10, kHandle), QString());
    slider.setRange(min, max);
    slider.setValue(min);
    // The widget takes its size from the groove picture: 100x20, or 0x0 without one.
    QCOMPARE(slider.size(), groove ? QSize(100, 20) : QSize(0, 0));
    if (groove) {
        const QImage img = slider.grab().toImage();
        // None of the three picture colours may appear in the grab.
        QCOMPARE(countColour(img, kGroove) + countColour(img, kFill) + countColour(img, kHandle), 0);
    }
    QSignalSpy changes(&slider, &PixmapSlider::valueChanged);
    // In every degenerate case, press, drag and release emit no valueChanged.
    sendMouse(&slider, QEvent::MouseButtonPress, QPoint(80, 10), Qt::LeftButton);
    sendMouse(&slider, QEvent::MouseMove, QPoint(90, 10), Qt::LeftButton);
    sendMouse(&slider, QEvent::MouseButtonRelease, QPoint(90, 10), Qt::LeftButton);
    QCOMPARE(changes.count(), 0);
}

// The moc include is needed because TstPixmapSlider is declared with Q_OBJECT in this .cpp file.
QTEST_MAIN(TstPixmapSlider)
#include "tst_pixmapslider.moc"
