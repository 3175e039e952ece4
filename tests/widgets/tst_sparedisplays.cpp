/*
 * Qt Test suite for the spare display widgets: a progress bar drawn from two pictures, a level
 * meter with a falling bar and a hold line, two pulse widgets, an icon helper and a menu row.
 * initTestCase registers the resources once and adds two solid 500 by 20 pictures in kBack and
 * kFront, which stay alive in m_pictures for the whole run. Each test builds its widget, drives it
 * through its public calls or through child timers found by object name with timerOf, then renders
 * it offscreen with render and checks pixels, signals and levels. Where a test steps a fall by
 * hand, it stops the timers first so that only its direct calls move the levels.
 */
#include "channelanimationframe.h"
#include "cpfmenuitem.h"
#include "iconhelper.h"
#include "radiusprogressbar.h"
#include "rta_progressbar.h"
#include "signalwidget.h"
#include "testpictures.h"

#include "resources.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

// The spare display pieces: the picture bar and its percentage, the level
// meter's fall, the two pulses and their timers, the icon font without its
// file, and the menu row.
class TstSpareDisplays : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void radiusBar_data();
    void radiusBar();
    void radiusBarScalesBack();

    void meterHoldsLevel_data();
    void meterHoldsLevel();
    void meterFallsStepByStep();
    void meterFallsInTime();
    void meterPaints();
    void meterWithoutRangeDrawsNothing();
    void meterTimersFollowWidget();

    void pulseCounter();
    void pulsePaints_data();
    void pulsePaints();
    void pulseTimersFollowWidget_data();
    void pulseTimersFollowWidget();

    void iconHelperKeepsDefaultFont();

    void menuRow();
    void menuRowHover();

private:
    // Owns the pictures added in initTestCase so they outlive every test function.
    std::unique_ptr<TestPictures> m_pictures;
};

namespace {

// The test compares pixels exactly against these two colours, so they must stay distinct.
const QColor kBack("#303030"), kFront("#30c030");

// Paints the widget without showing it into a transparent image of its own size, so any pixel the
// widget leaves unpainted reads alpha 0.
QImage render(QWidget &w)
{
    QImage img(w.size(), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    w.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

// Only red, green and blue are compared, each within tolerance; callers that care about alpha
// check it on their own.
bool near(const QColor &got, const QColor &want, int tolerance)
{
    return qAbs(got.red() - want.red()) <= tolerance && qAbs(got.green() - want.green()) <= tolerance
        && qAbs(got.blue() - want.blue()) <= tolerance;
}

// The timers are reached only through their object names, so renaming them in the widgets breaks
// these lookups.
QTimer *timerOf(QObject *o, const char *name)
{
    return o->findChild<QTimer *>(QLatin1String(name));
}

} // namespace

void TstSpareDisplays::initTestCase()
{
    // Resources are registered before any picture or widget exists.
    InitVx9Resources();
    m_pictures.reset(new TestPictures);
    m_pictures->add("Processbar/radius_back", 500, 20, kBack);
    m_pictures->add("Processbar/radius_front", 500, 20, kFront);
}

// front is the expected kFront width, value * 500 / max truncated: 1 of 3 gives 166, 2 of 3 gives
// 333. The width is held between 0 and 500 while the text reports the raw percentage, so 150 fills
// the bar and reads 150.00%. Without setMaxRange the width follows a maximum of 100 but the text
// reads 0.00%; a maximum of 0 or below draws no front.
void TstSpareDisplays::radiusBar_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("front");
    QTest::addColumn<QString>("text");
    QTest::newRow("25 of 100") << true << 100 << 25 << 125 << "25.00%";
    QTest::newRow("empty") << true << 100 << 0 << 0 << "0.00%";
    QTest::newRow("full") << true << 100 << 100 << 500 << "100.00%";
    QTest::newRow("1 of 3") << true << 3 << 1 << 166 << "33.33%";
    QTest::newRow("2 of 3") << true << 3 << 2 << 333 << "66.67%";
    QTest::newRow("beyond the maximum") << true << 100 << 150 << 500 << "150.00%";
    QTest::newRow("negative") << true << 100 << -5 << 0 << "-5.00%";
    QTest::newRow("maximum never set") << false << 100 << 25 << 125 << "0.00%";
    QTest::newRow("maximum 0") << true << 0 << 5 << 0 << "0.00%";
    QTest::newRow("negative maximum") << true << -4 << 5 << 0 << "0.00%";
}

// The spy is attached after setValue, so the one showCurPos counted comes from the render. Row 10
// is the middle of the 20 px bar: every column left of front must be kFront and the rest kBack.
void TstSpareDisplays::radiusBar()
{
    QFETCH(bool, set);
    QFETCH(int, max);
    QFETCH(int, value);
    QFETCH(int, front);
    QFETCH(QString, text);
    RadiusProgressBar bar;
    bar.resize(500, 20);
    QCOMPARE(bar.minimum(), 0);
    if (set)
        bar.setMaxRange(max);
    bar.setValue(value);
    QSignalSpy shown(&bar, &RadiusProgressBar::showCurPos);
    const QImage img = render(bar);
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.at(0).at(0).toString(), text);
    QCOMPARE(bar.frontWidth(), front);
    for (int x = 0; x < 500; ++x)
        QVERIFY2(img.pixelColor(x, 10) == (x < front ? kFront : kBack), qPrintable(QString::number(x)));
}

// At 250 px wide, 4 of 10 gives 100 front columns and 150 back ones, each over all 12 rows, so the
// pictures are scaled to the widget's size.
void TstSpareDisplays::radiusBarScalesBack()
{
    RadiusProgressBar bar;
    bar.resize(250, 12);
    bar.setMaxRange(10);
    bar.setValue(4);
    const QImage img = render(bar);
    QCOMPARE(countColour(img, kFront), 100 * 12);
    QCOMPARE(countColour(img, kBack), 150 * 12);
}

// stored is the level after clamping to the default range, 0 to 60 as these rows show: 70 stores
// 60 and -3 stores 0. The timers start only when there is something above zero to fall from.
void TstSpareDisplays::meterHoldsLevel_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("falls");
    QTest::newRow("above the maximum") << 70 << 60 << true;
    QTest::newRow("below the minimum") << -3 << 0 << false;
    QTest::newRow("in range") << 30 << 30 << true;
    QTest::newRow("zero") << 0 << 0 << false;
}

// The meter is shown because a hidden meter keeps its timers stopped. Level, bar and hold line all
// take the clamped value at once; the bar ticks every 20 ms and the hold line every 100 ms.
void TstSpareDisplays::meterHoldsLevel()
{
    QFETCH(int, level);
    QFETCH(int, stored);
    QFETCH(bool, falls);
    RTA_ProgressBar meter;
    meter.resize(20, 120);
    meter.show();
    QVERIFY(QTest::qWaitForWindowExposed(&meter));
    meter.setLevel(level);
    QCOMPARE(meter.level(), stored);
    QCOMPARE(meter.barLevel(), stored);
    QCOMPARE(meter.holdLevel(), stored);
    QCOMPARE(timerOf(&meter, "barTimer")->isActive(), falls);
    QCOMPARE(timerOf(&meter, "holdTimer")->isActive(), falls);
    if (falls) {
        QCOMPARE(timerOf(&meter, "barTimer")->interval(), 20);
        QCOMPARE(timerOf(&meter, "holdTimer")->interval(), 100);
    }
}

// One unit a tick each; a lower level leaves both alone, a higher one lifts
// and restarts them.
void TstSpareDisplays::meterFallsStepByStep()
{
    RTA_ProgressBar meter;
    meter.show();
    QVERIFY(QTest::qWaitForWindowExposed(&meter));
    meter.setLevel(30);
    QTimer *bar = timerOf(&meter, "barTimer");
    QTimer *hold = timerOf(&meter, "holdTimer");
    // With both timers stopped, only the calls below move the levels.
    bar->stop();
    hold->stop();
    // Each RTALine_Buffer lowers the bar by one: ten ticks take it from 30 to 20.
    for (int i = 1; i <= 10; ++i)
        meter.RTALine_Buffer();
    QCOMPARE(meter.barLevel(), 20);
    meter.setLevel(25);   // above the bar, below the hold line
    QCOMPARE(meter.barLevel(), 25);
    QCOMPARE(meter.holdLevel(), 30);
    // Lifting the bar restarts only the bar timer; the hold line at 30 is untouched.
    QVERIFY(bar->isActive());
    QVERIFY(!hold->isActive());
    // level() records the lower value while the bar stays at 25.
    meter.setLevel(10);
    QCOMPARE(meter.barLevel(), 25);
    QCOMPARE(meter.level(), 10);
    bar->stop();
    // The timer is restarted before each tick so the check after the loop shows that the tick
    // reaching 0 stops it: 25 ticks from 25.
    for (int i = 0; i < 25; ++i) {
        QVERIFY(meter.barLevel() > 0);
        bar->start();
        meter.RTALine_Buffer();
    }
    QCOMPARE(meter.barLevel(), 0);
    QVERIFY(!bar->isActive());
    // The hold line falls one unit per RTA_Buffer, so 30 ticks from 30, and its timer stops at 0.
    for (int i = 0; i < 30; ++i) {
        hold->start();
        meter.RTA_Buffer();
    }
    QCOMPARE(meter.holdLevel(), 0);
    QVERIFY(!hold->isActive());
}

// From level 30 with nothing further: the bar is empty after 600 ms, the
// hold line at the bottom after 3 s.
void TstSpareDisplays::meterFallsInTime()
{
    RTA_ProgressBar meter;
    meter.show();
    QVERIFY(QTest::qWaitForWindowExposed(&meter));
    QElapsedTimer clock;
    clock.start();
    meter.setLevel(30);
    // Lower bounds of 540 and 2800 ms leave slack under the 600 and 3000 ms that 30 ticks at 20
    // and 100 ms take.
    QTRY_COMPARE_WITH_TIMEOUT(meter.barLevel(), 0, 5000);
    const qint64 barEmpty = clock.elapsed();
    QVERIFY2(barEmpty >= 540, qPrintable(QString::number(barEmpty)));
    QVERIFY(meter.holdLevel() > 0);
    QTRY_COMPARE_WITH_TIMEOUT(meter.holdLevel(), 0, 10000);
    QVERIFY2(clock.elapsed() >= 2800, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!timerOf(&meter, "barTimer")->isActive());
    QVERIFY(!timerOf(&meter, "holdTimer")->isActive());
}

void TstSpareDisplays::meterPaints()
{
    RTA_ProgressBar meter;
    meter.resize(20, 120);
    meter.setLevel(30);   // not shown: no fall, the levels stay
    // Ten ticks bring the bar to 20; the hold line stays at 30. With the range 0 to 60 over 120
    // px, each unit is two pixels.
    for (int i = 0; i < 10; ++i)
        meter.RTALine_Buffer();
    QCOMPARE(meter.barTop(), 80);    // 120 - 20 * 2
    QCOMPARE(meter.holdTop(), 60);   // 120 - 30 * 2
    const QImage img = render(meter);
    // In column 10, rows 60 and 61 are the two-pixel white hold line, every other row above the
    // bar top at 80 is transparent, and the bar below is opaque.
    for (int y = 0; y < 120; ++y) {
        const QColor c = img.pixelColor(10, y);
        if (y == 60 || y == 61)
            QVERIFY2(c == QColor(Qt::white), qPrintable(QString::number(y)));
        else if (y < 80)
            QVERIFY2(c.alpha() == 0, qPrintable(QString::number(y)));
        else
            QVERIFY2(c.alpha() == 255, qPrintable(QString::number(y)));
    }
    // Red at the top of the widget, yellow in the middle, green at the bottom:
    // the lower part of the gradient shows.
    QVERIFY(near(img.pixelColor(10, 119), QColor("#01ff00"), 12));
    const QColor mid = img.pixelColor(10, 90);   // three quarters down
    // Three quarters down, the colour lies between yellow and green.
    QVERIFY(mid.green() > 240 && mid.red() > 60 && mid.red() < 190 && mid.blue() < 10);
    // With the range 0 to 30, level 30 fills the whole height, so the top shows red and the middle
    // yellow: the gradient spans the widget's height, not the bar's.
    meter.setRange(0, 30);
    meter.setLevel(30);
    const QImage full = render(meter);
    QVERIFY(near(full.pixelColor(10, 2), QColor("#f80000"), 12));
    QVERIFY(near(full.pixelColor(10, 60), QColor("#f6ff07"), 12));
}

void TstSpareDisplays::meterWithoutRangeDrawsNothing()
{
    // With a maximum of 0 or below, any level stores 0, the bar top sits at the bottom edge, and
    // all 20 * 120 pixels stay transparent.
    for (int max : { 0, -5 }) {
        RTA_ProgressBar meter;
        meter.resize(20, 120);
        meter.setRange(0, max);
        meter.setLevel(10);
        QCOMPARE(meter.level(), 0);
        QCOMPARE(meter.barTop(), 120);
        QCOMPARE(countColour(render(meter), QColor(Qt::transparent)), 20 * 120);
    }
}

// Hidden meters keep their levels but do not fall; a shown one falls; a
// deleted one takes its timers along.
void TstSpareDisplays::meterTimersFollowWidget()
{
    QWidget window;
    auto *meter = new RTA_ProgressBar(&window);
    // QPointer lets the end of the test see the timers being deleted.
    QPointer<QTimer> bar = timerOf(meter, "barTimer"), hold = timerOf(meter, "holdTimer");
    meter->setLevel(30);
    QVERIFY(!bar->isActive() && !hold->isActive());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(bar->isActive() && hold->isActive());
    window.hide();
    QVERIFY(!bar->isActive() && !hold->isActive());
    // While hidden, the bar keeps its level over 100 ms, five ticks' worth at 20 ms.
    const int kept = meter->barLevel();
    QTest::qWait(100);
    QCOMPARE(meter->barLevel(), kept);
    meter->setLevel(50);
    QVERIFY(!bar->isActive() && !hold->isActive());
    window.show();
    QVERIFY(bar->isActive() && hold->isActive());
    // The timers are children of the meter, so deleting it deletes them and nulls both pointers.
    delete meter;
    QVERIFY(bar.isNull() && hold.isNull());
}

void TstSpareDisplays::pulseCounter()
{
    // From 10: held one tick at each end.
    QList<int> want{ 10, 9, 8, 7, 6, 5, 4, 3, 2, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 9, 8 };
    ChannelAnimationFrame frame;
    SignalWidget dot;
    // Both widgets are driven through PulseWidget, so the sequence must match for each.
    for (PulseWidget *w : { static_cast<PulseWidget *>(&frame), static_cast<PulseWidget *>(&dot) }) {
        QCOMPARE(w->counter(), 10);
        QList<int> got;
        for (int i = 0; i < want.size(); ++i) {
            w->nextAnimationFrame();
            got << w->counter();
        }
        QCOMPARE(got, want);
    }
}

void TstSpareDisplays::pulsePaints_data()
{
    QTest::addColumn<bool>("dot");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<int>("counter");
    QTest::newRow("frame at 10") << false << 0 << 10;
    QTest::newRow("frame at 5") << false << 6 << 5;
    QTest::newRow("frame at 2") << false << 9 << 2;
    QTest::newRow("dot at 10") << true << 0 << 10;
    QTest::newRow("dot at 4") << true << 7 << 4;
}

// The whole rectangle or the inscribed ellipse, at counter / 10 opacity.
void TstSpareDisplays::pulsePaints()
{
    QFETCH(bool, dot);
    QFETCH(int, ticks);
    QFETCH(int, counter);
    std::unique_ptr<PulseWidget> w;
    if (dot)
        w.reset(new SignalWidget);
    else
        w.reset(new ChannelAnimationFrame);
    w->resize(40, 30);
    for (int i = 0; i < ticks; ++i)
        w->nextAnimationFrame();
    QCOMPARE(w->counter(), counter);
    const QImage img = render(*w);
    const QColor colour(dot ? "#05ff01" : "#053154");
    const QColor centre = img.pixelColor(20, 15);
    // The centre's alpha must be within 2 of 255 * counter / 10, e.g. counter 5 gives
    // qRound(127.5) = 128.
    QVERIFY2(qAbs(centre.alpha() - qRound(255 * counter / 10.0)) <= 2, qPrintable(QString::number(centre.alpha())));
    QVERIFY(near(QColor(centre.red(), centre.green(), centre.blue()), colour, 3));
    // The corners lie outside the inscribed ellipse, so they are transparent only for the dot; the
    // frame fills them.
    QCOMPARE(img.pixelColor(0, 0).alpha() == 0, dot);
    QCOMPARE(img.pixelColor(39, 29).alpha() == 0, dot);
}

void TstSpareDisplays::pulseTimersFollowWidget_data()
{
    QTest::addColumn<bool>("dot");
    QTest::addColumn<int>("interval");
    QTest::newRow("frame") << false << 120;
    QTest::newRow("dot") << true << 160;
}

void TstSpareDisplays::pulseTimersFollowWidget()
{
    QFETCH(bool, dot);
    QFETCH(int, interval);
    QWidget window;
    PulseWidget *w = dot ? static_cast<PulseWidget *>(new SignalWidget(&window))
                         : static_cast<PulseWidget *>(new ChannelAnimationFrame(&window));
    QPointer<QTimer> timer = timerOf(w, "animationTimer");
    QVERIFY(timer);
    // Being animated is not enough: the timer runs only once the widget is also visible.
    w->setAnimated(true);   // not shown yet
    QVERIFY(!w->isRunning());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(w->isRunning());
    QCOMPARE(timer->interval(), interval);
    // The counter drops below 10 only from the second tick on, since the first holds at 10.
    QTRY_VERIFY_WITH_TIMEOUT(w->counter() < 10, 3000);   // it pulses
    w->hide();
    QVERIFY(!w->isRunning());
    const int kept = w->counter();
    // Two intervals pass while hidden with no tick counted.
    QTest::qWait(interval * 2);
    QCOMPARE(w->counter(), kept);
    w->show();
    QVERIFY(w->isRunning());
    window.hide();   // the parent's hide reaches it too
    QVERIFY(!w->isRunning());
    window.show();
    QVERIFY(w->isRunning());
    // Once animation is off, showing the window again leaves the timer stopped; turning it back on
    // while visible starts it at once.
    w->setAnimated(false);
    QVERIFY(!w->isRunning());
    window.hide();
    window.show();
    QVERIFY(!w->isRunning());
    w->setAnimated(true);
    QVERIFY(w->isRunning());
    delete w;
    // The timer is a child of the widget and goes with it.
    QVERIFY(timer.isNull());
}

// The resources carry no icon font: the helper keeps the default font and
// still sets the glyph and its size.
void TstSpareDisplays::iconHelperKeepsDefaultFont()
{
    // The test relies on the font file being absent from the resources.
    QVERIFY(!QFile::exists(QStringLiteral(":/Theme/fontawesome-webfont.ttf")));
    auto *helper = new IconHelper;
    // The helper is parented to the application and is deleted explicitly at the end.
    QCOMPARE(helper->parent(), qApp);
    QCOMPARE(helper->iconFont().family(), QFont().family());
    QLabel label;
    helper->setIcon(&label, QChar(0xf015), 14);
    QCOMPARE(label.text(), QString(QChar(0xf015)));
    QCOMPARE(label.font().pointSize(), 14);
    QCOMPARE(label.font().family(), QFont().family());
    QPushButton button;
    helper->setIcon(&button, QChar(0xf00d), 9);
    QCOMPARE(button.text(), QString(QChar(0xf00d)));
    QCOMPARE(button.font().pointSize(), 9);
    // The null targets are passed on purpose: the test crashes if the helper touches them.
    helper->setIcon(static_cast<QLabel *>(nullptr), QChar('x'), 9);
    helper->setIcon(static_cast<QAbstractButton *>(nullptr), QChar('x'), 9);
    delete helper;
}

void TstSpareDisplays::menuRow()
{
    QWidget menu;
    auto *row = new CPFMenuItem(&menu, QStringLiteral("A"));
    row->resize(150, 30);
    menu.resize(150, 30);
    QCOMPARE(row->minimumHeight(), 30);
    auto *title = row->findChild<QLabel *>(QStringLiteral("CFP_MenuTitle"));
    auto *del = row->findChild<QPushButton *>(QStringLiteral("CFP_MenuDelBtn"));
    QVERIFY(title && del);
    QCOMPARE(title->text(), QStringLiteral("A"));
    QVERIFY(title->wordWrap());
    QCOMPARE(del->size(), QSize(20, 20));
    // The delete button sits outside the layout, which holds only the title, at (0, 5), which
    // centres its 20 px in the 30 px row.
    QCOMPARE(del->pos(), QPoint(0, 5));
    QCOMPARE(del->cursor().shape(), Qt::PointingHandCursor);
    auto *layout = qobject_cast<QHBoxLayout *>(row->layout());
    QVERIFY(layout);
    QCOMPARE(layout->count(), 1);
    QCOMPARE(layout->itemAt(0)->widget(), title);
    QCOMPARE(layout->spacing(), 0);
    QCOMPARE(layout->contentsMargins(), QMargins());
    menu.show();
    QVERIFY(QTest::qWaitForWindowExposed(&menu));

    QSignalSpy clicked(row, &CPFMenuItem::clicked);
    QSignalSpy removed(row, &CPFMenuItem::delItem);
    // A right click emits nothing; only a left click emits clicked with the title text.
    QTest::mouseClick(row, Qt::RightButton, Qt::NoModifier, QPoint(100, 15));
    QCOMPARE(clicked.count(), 0);
    QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, QPoint(100, 15));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).toString(), QStringLiteral("A"));
    // The delete button emits delItem with the title and does not add to clicked.
    QTest::mouseClick(del, Qt::LeftButton);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(0).toString(), QStringLiteral("A"));
    QCOMPARE(clicked.count(), 1);
}

void TstSpareDisplays::menuRowHover()
{
    // A row with no parent and an empty title still paints.
    CPFMenuItem row(nullptr, QString());
    row.resize(120, 30);
    QImage img = render(row);
    QCOMPARE(img.pixelColor(100, 2).alpha(), 0);
    // Enter and Leave are sent directly rather than by moving the mouse; while hovered the row
    // fills to its far corner in #4fa5ff, and otherwise it stays transparent.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&row, &enter);
    QVERIFY(row.isHover());
    img = render(row);
    QCOMPARE(img.pixelColor(100, 2), QColor("#4fa5ff"));
    QCOMPARE(img.pixelColor(119, 29), QColor("#4fa5ff"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&row, &leave);
    QVERIFY(!row.isHover());
    QCOMPARE(render(row).pixelColor(100, 2).alpha(), 0);
}

// QTEST_MAIN creates the QApplication the widgets need; the moc include is required because the
// Q_OBJECT class is declared in this file.
QTEST_MAIN(TstSpareDisplays)
#include "tst_sparedisplays.moc"
