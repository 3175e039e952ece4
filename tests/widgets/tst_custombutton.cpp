/*
 * Qt Test suite for CustomButton and QCustomProgressbar, run by QTEST_MAIN. initTestCase writes
 * 260 by 260 back and front ring pictures in two solid colours into a temporary theme that stays
 * for the whole run. The button tests record when each mouseClicked arrives. The timing tests use
 * ClockSteps, whose TimerClock moves the button's timers only when Advance is called, so the times
 * are exact. rightClick and repeatStops use Steps on the real clock. The ring tests set a maximum
 * and a value, grab the widget and read pixel colours at chosen points.
 */
#include "custombutton.h"
#include "qcustomprogressbar.h"
#include "testpictures.h"
#include "timerclock.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMenu>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>

// The press-and-hold button's step timing (in the test's own time), that
// every click steps, and when it stops; and the progress ring's sector,
// reset and degenerate maximum.
class TstCustomButton : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void shortClickStepsOnce();
    void holdSteps();
    void everyClickSteps_data();
    void everyClickSteps();
    void rightClick();
    void repeatStops_data();
    void repeatStops();

    void ringSector_data();
    void ringSector();
    void fullRingResets();
    void ringInWideWidget();
    void ringWithoutMaximum();

private:
    std::unique_ptr<TestPictures> m_pictures;
};

namespace {

const QColor kBack("#303030"), kFront("#30c030");

// Records, in milliseconds of real time since it was built, when each mouseClicked arrives.
struct Steps {
    explicit Steps(CustomButton &b)
    {
        QObject::connect(&b, &CustomButton::mouseClicked, [this] { at << clock.elapsed(); });
        clock.start();
    }
    QElapsedTimer clock;
    QList<qint64> at;
};

// The button's steps in the test's own time: the timers fire only when the
// clock is run forward, whatever the machine's load.
struct ClockSteps {
    // Hands TimerClock the QTimer children that the button has when this is constructed.
    explicit ClockSteps(CustomButton &b)
        : clock(b.findChildren<QTimer *>())
    {
        QObject::connect(&b, &CustomButton::mouseClicked, [this] { at << clock.Now(); });
    }
    TimerClock clock;
    QList<qint64> at;
};

} // namespace

void TstCustomButton::initTestCase()
{
    m_pictures.reset(new TestPictures);
    m_pictures->add("Processbar/progress_back.png", 260, 260, kBack);
    m_pictures->add("Processbar/progress_front.png", 260, 260, kFront);
}

void TstCustomButton::shortClickStepsOnce()
{
    CustomButton button;
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QSignalSpy pressed(&button, &QPushButton::pressed);
    // A left press must emit neither QPushButton signal; the button reports only through
    // mouseClicked.
    QSignalSpy clicked(&button, &QPushButton::clicked);
    ClockSteps steps(button);
    // The release does not cancel the first step, which still comes 100 ms
    // after the press.
    QTest::mousePress(&button, Qt::LeftButton);
    // At 50 ms the first step is not yet due, so the release comes first.
    steps.clock.Advance(50);
    QTest::mouseRelease(&button, Qt::LeftButton);
    QVERIFY(!button.isDown());
    steps.clock.Advance(1000);
    QCOMPARE(steps.at, QList<qint64>{ 100 });
    QCOMPARE(pressed.count() + clicked.count(), 0);
}

void TstCustomButton::holdSteps()
{
    CustomButton button;
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    ClockSteps steps(button);
    QTest::mousePress(&button, Qt::LeftButton);
    steps.clock.Advance(450);
    QTest::mouseRelease(&button, Qt::LeftButton);
    steps.clock.Advance(1000);
    // At 100, 200 and 400 ms; none after the release.
    QCOMPARE(steps.at, (QList<qint64>{ 100, 200, 400 }));
}

void TstCustomButton::everyClickSteps_data()
{
    QTest::addColumn<int>("clicks");
    QTest::addColumn<int>("apart");   // ms from press to press
    QTest::addColumn<QList<qint64>>("at");
    // A click before the last one's first step takes that step at once.
    QTest::newRow("8 clicks 40 ms apart") << 8 << 40 << QList<qint64>{ 40, 80, 120, 160, 200, 240, 280, 380 };
    // The same pattern 70 ms apart: the last press is at 490, so its step comes at 590.
    QTest::newRow("8 clicks 70 ms apart") << 8 << 70 << QList<qint64>{ 70, 140, 210, 280, 350, 420, 490, 590 };
    // Each click's step is due at 100 ms, the moment of the next press, so the steps fall every
    // 100 ms.
    QTest::newRow("10 clicks 100 ms apart") << 10 << 100
        << QList<qint64>{ 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000 };
    // Presses at 0, 150 and 300 each get their own step 100 ms later, at 100, 250 and 400; the 20
    // ms hold ends each press before a second step.
    QTest::newRow("3 clicks 150 ms apart") << 3 << 150 << QList<qint64>{ 100, 250, 400 };
}

void TstCustomButton::everyClickSteps()
{
    QFETCH(int, clicks);
    QFETCH(int, apart);
    QFETCH(QList<qint64>, at);
    CustomButton button;
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    ClockSteps steps(button);
    // Each press is held 20 ms, well short of the 100 ms first step.
    const int held = 20;
    for (int i = 0; i < clicks; ++i) {
        // A mouse sends a second press soon after a click as a double click.
        if (i % 2 == 0)
            QTest::mousePress(&button, Qt::LeftButton);
        else
            QTest::mouseDClick(&button, Qt::LeftButton);
        steps.clock.Advance(held);
        QTest::mouseRelease(&button, Qt::LeftButton);
        steps.clock.Advance(apart - held);
    }
    steps.clock.Advance(1000);
    QCOMPARE(steps.at, at);
}

void TstCustomButton::rightClick()
{
    CustomButton button;
    button.move(300, 200);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    Steps steps(button);
    QSignalSpy right(&button, &CustomButton::rightButtonClicked);
    const QPoint at(5, 6);
    QTest::mouseClick(&button, Qt::RightButton, Qt::NoModifier, at);
    // Waits past the 100 ms at which a left press would take its first step.
    QTest::qWait(300);
    QCOMPARE(steps.at.size(), 0);
    QCOMPARE(right.count(), 1);
    // The signal carries the click point in global coordinates; the move to (300, 200) makes these
    // differ from the local point.
    QCOMPARE(right.at(0).at(0).toPoint(), button.mapToGlobal(at));
}

void TstCustomButton::repeatStops_data()
{
    QTest::addColumn<QString>("cause");
    QTest::newRow("hidden") << "hide";
    QTest::newRow("disabled") << "disable";
    QTest::newRow("modal box opens") << "modal";
    QTest::newRow("popup opens") << "popup";
    QTest::newRow("window deactivated") << "deactivate";
}

void TstCustomButton::repeatStops()
{
    // A press whose release never arrives must not keep stepping.
    QFETCH(QString, cause);
    QWidget window;
    auto *button = new CustomButton(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Steps steps(*button);
    QTest::mousePress(button, Qt::LeftButton);
    // This runs on real time, so the generous limit allows for a loaded machine.
    QTRY_COMPARE_WITH_TIMEOUT(steps.at.size(), 2, 5000);   // 100 and 200 ms

    QDialog modal;
    // The dialog and menu are declared before the branches, so they stay open until the checks
    // below.
    QMenu menu;
    menu.addAction(QStringLiteral("x"));
    if (cause == QLatin1String("hide")) {
        button->hide();
    } else if (cause == QLatin1String("disable")) {
        button->setEnabled(false);
    } else if (cause == QLatin1String("modal")) {
        modal.setWindowModality(Qt::ApplicationModal);
        modal.show();
    } else if (cause == QLatin1String("popup")) {
        menu.popup(window.mapToGlobal(QPoint(0, 0)));
    } else {
        QEvent deactivate(QEvent::WindowDeactivate);
        QApplication::sendEvent(button, &deactivate);
    }
    const int before = steps.at.size();
    QTest::qWait(450);   // two more periods
    QVERIFY(!button->isRepeating());
    // Allows at most one step after the cause, not the two that 450 ms of repeating would give.
    QVERIFY2(steps.at.size() <= before + 1, qPrintable(QString::number(steps.at.size())));
}

void TstCustomButton::ringSector_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("max");
    QTest::addColumn<QList<bool>>("filled");   // at 45, 135, 225, 315 degrees clockwise from 12

    QTest::newRow("0") << 0 << 100 << QList<bool>{ false, false, false, false };
    QTest::newRow("25 of 100") << 25 << 100 << QList<bool>{ true, false, false, false };
    QTest::newRow("50 of 100") << 50 << 100 << QList<bool>{ true, true, false, false };
    // 10 of 21 is about 171 degrees: past 135 but short of 225.
    QTest::newRow("10 of 21") << 10 << 21 << QList<bool>{ true, true, false, false };
    // 99 of 100 is 356.4 degrees, past the last probe at 315.
    QTest::newRow("99 of 100") << 99 << 100 << QList<bool>{ true, true, true, true };
    QTest::newRow("beyond the maximum") << 150 << 100 << QList<bool>{ true, true, true, true };
    QTest::newRow("negative") << -5 << 100 << QList<bool>{ false, false, false, false };
}

void TstCustomButton::ringSector()
{
    QFETCH(int, value);
    QFETCH(int, max);
    QFETCH(QList<bool>, filled);
    QCustomProgressbar ring;
    ring.resize(260, 260);
    ring.setMaxRange(max);
    ring.setPersent(value);
    const QImage img = ring.grab().toImage();
    // Each probe lies 80 pixels along both axes from the centre (130, 130), on a diagonal inside
    // the ring.
    const QPoint probes[] = { { 210, 50 }, { 210, 210 }, { 50, 210 }, { 50, 50 } };
    for (int i = 0; i < 4; ++i)
        QCOMPARE(img.pixelColor(probes[i]), filled[i] ? kFront : kBack);
    if (value == 25 && max == 100) {
        QCOMPARE(ring.filledAngle(), 90);
        // The sector runs from twelve to three o'clock.
        QCOMPARE(img.pixelColor(135, 20), kFront);
        // At y 20, x 135 is just right of twelve o'clock and x 125 just left of it; at x 240, y
        // 125 is just above three o'clock and y 135 just below it.
        QCOMPARE(img.pixelColor(125, 20), kBack);
        QCOMPARE(img.pixelColor(240, 125), kFront);
        QCOMPARE(img.pixelColor(240, 135), kBack);
    }
}

void TstCustomButton::fullRingResets()
{
    QCustomProgressbar ring;
    ring.resize(260, 260);
    ring.setPersent(100);
    QCOMPARE(ring.filledAngle(), 360);
    QCOMPARE(ring.grab().toImage().pixelColor(50, 50), kFront);
    // Once full, the value returns to 0 by itself; this runs on real time, with up to 5 s allowed.
    QTRY_COMPARE_WITH_TIMEOUT(ring.persent(), 0, 5000);
    QCOMPARE(ring.grab().toImage().pixelColor(50, 50), kBack);
}

void TstCustomButton::ringInWideWidget()
{
    QCustomProgressbar ring;
    ring.resize(300, 260);
    ring.setPersent(99);
    const QImage img = ring.grab().toImage();
    // In a 300-wide widget the ring keeps a 260 square at the left: x 250 lies on its front
    // picture, while x 280, beyond the square, shows neither picture.
    QCOMPARE(img.pixelColor(250, 130), kFront);
    QVERIFY(img.pixelColor(280, 130) != kFront && img.pixelColor(280, 130) != kBack);
    // The caption is centred in (20, 20, 220, 220): on an empty ring every
    // pixel of the ring square that is not the back picture is caption.
    ring.setPersent(0);
    const QImage empty = ring.grab().toImage();
    int left = 300, right = -1, top = 260, bottom = -1;
    for (int y = 0; y < 260; ++y)
        for (int x = 0; x < 260; ++x)
            if (empty.pixelColor(x, y) != kBack) {
                left = qMin(left, x);
                right = qMax(right, x);
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
    QVERIFY(right > left);
    QVERIFY(left >= 20 && right < 240 && top >= 20 && bottom < 240);
    QVERIFY2(qAbs((left + right) / 2 - 130) <= 3, qPrintable(QStringLiteral("%1..%2").arg(left).arg(right)));
    QVERIFY2(qAbs((top + bottom) / 2 - 130) <= 4, qPrintable(QStringLiteral("%1..%2").arg(top).arg(bottom)));
}

void TstCustomButton::ringWithoutMaximum()
{
    for (int max : { 0, -10 }) {
        QCustomProgressbar ring;
        ring.resize(260, 260);
        ring.setMaxRange(max);
        ring.setPersent(7);
        // A maximum of zero or below gives no sector whatever the value, and no front pixel
        // anywhere in the grab.
        QCOMPARE(ring.filledAngle(), 0);
        const QImage img = ring.grab().toImage();
        QCOMPARE(countColour(img, kFront), 0);
        QCOMPARE(img.pixelColor(50, 50), kBack);
    }
}

QTEST_MAIN(TstCustomButton)
#include "tst_custombutton.moc"
