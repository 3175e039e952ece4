/*
 * Qt Test cases for myPushButton, a fixed-size button that paints one of up to six pictures chosen
 * by its hover, selected and enabled state, with state-coloured text drawn over it. initTestCase
 * registers six 40x20 single-colour pictures, one per name in kName. A pixel of a grabbed image
 * therefore tells which state picture was painted, and countColour tells which text colour
 * appears. Tests pass picture paths through setPixmaps and drive state through setSelected,
 * setEnabled and synthetic Enter and Leave events, then grab the widget. The signal tests count
 * emissions with QSignalSpy and count repaints with the PaintCounter event filter.
 */
#include "mypushbutton.h"
#include "testpictures.h"

#include <QApplication>
#include <QPixmapCache>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The state-drawn picture button: which picture and text colour each state
// paints, the fallbacks, geometry of picture and text, and its signals.
class TstMyPushButton : public QObject
{
    Q_OBJECT
private slots:
    // Registers the pictures once. Every test takes their paths from m_pictures.
    void initTestCase();

    void statePictures_data();
    void statePictures();
    void stateTextColours_data();
    void stateTextColours();
    void emptyTextsTakeButtonText();
    void pictureCentredInLargerButton();
    void noPicturesFillTextArea();
    void textRectangle();
    void setSelectedSameStateDoesNotRedraw();
    void enterWhileDisabled();
    void rightAndDoubleClicks();
    void disabledLookDrawsNoPicture();

private:
    // Keeps the registered pictures alive for the whole run.
    std::unique_ptr<TestPictures> m_pictures;
};

namespace {

// The order must match kPic and kName. In statePictures_data, each position of the given string
// also stands for the picture at that index.
enum Pic { Normal, Hover, Selected, SelHover, Disabled, DisabledSel, PicCount };
// Colours the pictures differently from every text colour the tests look for, so pixel counts of a
// text colour cannot come from a picture.
const QColor kPic[PicCount] = { QColor("#400000"), QColor("#004000"), QColor("#000040"),
                                QColor("#404000"), QColor("#004040"), QColor("#400040") };
// Btn_Focus is the picture at the Hover index and Btn_SelFocus the one at SelHover.
const char *const kName[PicCount] = { "Btn_Normal", "Btn_Focus", "Btn_Sel", "Btn_SelFocus",
                                      "Btn_Disable", "Btn_DisableSel" };

// Sends a bare Enter event, so hover can be set without a real pointer or even a shown window.
void enter(QWidget *w)
{
    QEvent e(QEvent::Enter);
    QApplication::sendEvent(w, &e);
}

// Counts paint events of a widget.
class PaintCounter : public QObject
{
public:
    // Counts only the paint events that reach the widget while the filter is installed.
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        // Returning false passes every event, paints included, on to the widget.
        return false;
    }
};

} // namespace

void TstMyPushButton::initTestCase()
{
    m_pictures.reset(new TestPictures);
    // 40x20 is the size the button is expected to take from its picture, as statePictures checks.
    for (int i = 0; i < PicCount; ++i)
        m_pictures->add(QString::fromLatin1(kName[i]), 40, 20, kPic[i]);
}

void TstMyPushButton::statePictures_data()
{
    QTest::addColumn<bool>("hover");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("given");   // which of the six paths are passed
    QTest::addColumn<int>("expected");

    // In given, a letter means that picture's path is passed, and '-' means an empty path is
    // passed in its place.
    QTest::newRow("normal") << false << false << true << "NHSXDY" << int(Normal);
    QTest::newRow("hover") << true << false << true << "NHSXDY" << int(Hover);
    QTest::newRow("selected") << false << true << true << "NHSXDY" << int(Selected);
    QTest::newRow("selected hover") << true << true << true << "NHSXDY" << int(SelHover);
    // 'NHS-DY' leaves out the selected-hover picture, so a selected, hovered button is expected to
    // paint the Selected picture instead.
    QTest::newRow("selected hover falls back to selected") << true << true << true << "NHS-DY" << int(Selected);
    QTest::newRow("disabled") << false << false << false << "NHSXDY" << int(Disabled);
    QTest::newRow("disabled selected") << false << true << false << "NHSXDY" << int(DisabledSel);
    // Without the disabled-selected picture, a disabled selected button falls back to the Disabled
    // picture.
    QTest::newRow("disabled selected falls back to disabled") << false << true << false << "NHSXD-"
                                                              << int(Disabled);
    // Without either disabled picture, a disabled button paints the Normal picture.
    QTest::newRow("disabled without disabled pictures") << false << false << false << "NHSX--" << int(Normal);
}

void TstMyPushButton::statePictures()
{
    QFETCH(bool, hover);
    QFETCH(bool, selected);
    QFETCH(bool, enabled);
    QFETCH(QString, given);
    QFETCH(int, expected);

    // Entries for '-' positions stay empty QStrings.
    QString path[PicCount];
    for (int i = 0; i < PicCount; ++i)
        if (given[i] != QLatin1Char('-'))
            path[i] = m_pictures->path(QString::fromLatin1(kName[i]));
    myPushButton button;
    // Once a myPushButton exists the pixmap cache limit is expected to be 1; QPixmapCache measures
    // its limit in kilobytes.
    QCOMPARE(QPixmapCache::cacheLimit(), 1);
    button.setPixmaps(path[0], path[1], path[2], path[3], path[4], path[5]);
    // The button takes the 40x20 size of the normal picture and is fixed at it.
    QCOMPARE(button.size(), QSize(40, 20));
    QCOMPARE(button.minimumSize(), QSize(40, 20));
    QCOMPARE(button.maximumSize(), QSize(40, 20));
    if (hover)
        enter(&button);
    // Checked before selection and enabled state change, so this isolates the effect of the Enter
    // event.
    QCOMPARE(button.isHover(), hover);
    button.setSelected(selected, true);
    button.setEnabled(enabled);
    const QImage img = button.grab().toImage();
    // The pixels at 1,1 and 38,18, near opposite corners, show that the chosen picture covers the
    // whole button.
    QCOMPARE(img.pixelColor(1, 1), kPic[expected]);
    QCOMPARE(img.pixelColor(38, 18), kPic[expected]);
}

void TstMyPushButton::stateTextColours_data()
{
    QTest::addColumn<bool>("hover");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QColor>("colour");

    // By default the text is black when normal, red on hover and white when selected. With no
    // disabled picture, a disabled button draws #434d57.
    QTest::newRow("normal") << false << false << true << QColor("#000");
    QTest::newRow("hover") << true << false << true << QColor("#F00");
    QTest::newRow("selected") << false << true << true << QColor("#FFF");
    // This row sets its own colours, and the button is expected to use the hover colour #0F0 when
    // both hovered and selected.
    QTest::newRow("selected hover takes hover colour") << true << true << true << QColor("#0F0");
    QTest::newRow("disabled, no disabled picture") << false << false << false << QColor("#434d57");
}

void TstMyPushButton::stateTextColours()
{
    QFETCH(bool, hover);
    QFETCH(bool, selected);
    QFETCH(bool, enabled);
    QFETCH(QColor, colour);

    myPushButton button;
    button.setPixmaps(m_pictures->path("Btn_Normal"), m_pictures->path("Btn_Focus"),
                      m_pictures->path("Btn_Sel"));
    button.setFontSize(14);
    // Sets HH as the normal text and II as the selected one; the 14-point size leaves enough
    // pixels in the exact text colour to count.
    button.setTexts(QStringLiteral("HH"), QStringLiteral("II"));
    if (hover && selected)
        button.setTextColors(QColor("#000"), QColor("#0F0"), QColor("#FFF"));
    if (hover)
        enter(&button);
    button.setSelected(selected, true);
    button.setEnabled(enabled);
    const QImage img = button.grab().toImage();
    // At least one pixel must have the expected colour. None may have any other state's colour,
    // and the picture colours never match these.
    QVERIFY2(countColour(img, colour) > 0, qPrintable(colour.name()));
    for (const QColor &other : { QColor("#000"), QColor("#F00"), QColor("#FFF"), QColor("#0F0"),
                                 QColor("#434d57") })
        if (other != colour)
            QCOMPARE(countColour(img, other), 0);
}

void TstMyPushButton::emptyTextsTakeButtonText()
{
    // Without texts of its own the button draws its toolkit text, CH1, in
    // both states, exactly as if both texts had been set to CH1.
    auto render = [&](bool own, bool selected) {
        myPushButton button;
        button.setPixmaps(m_pictures->path("Btn_Normal"), m_pictures->path("Btn_Focus"),
                          m_pictures->path("Btn_Sel"));
        button.setText(QStringLiteral("CH1"));
        if (own)
            button.setTexts(QStringLiteral("CH1"));
        // Selection changes here with false as the second argument.
        button.setSelected(selected, false);
        return button.grab().toImage();
    };
    for (bool selected : { false, true }) {
        const QImage a = render(false, selected);
        // The two images must be identical pixel for pixel: no own texts must render exactly like
        // own texts equal to the toolkit text.
        QCOMPARE(a, render(true, selected));
        QVERIFY(countColour(a, selected ? QColor("#FFF") : QColor("#000")) > 0);
    }
    // Normal text A and no selected text: A in both states.
    myPushButton a;
    // No hover picture, and the normal picture is used as the selected one, so only the text could
    // differ between the two states.
    a.setPixmaps(m_pictures->path("Btn_Normal"), QString(), m_pictures->path("Btn_Normal"));
    a.setTexts(QStringLiteral("A"));
    const QImage plain = a.grab().toImage();
    a.setSelected(true, false);
    // The selected colour is made black like the normal colour, so an identical image means the
    // selected state drew the same text A.
    a.setTextColors(QColor("#000"), QColor("#F00"), QColor("#000"));
    QCOMPARE(a.grab().toImage(), plain);
}

void TstMyPushButton::pictureCentredInLargerButton()
{
    myPushButton button;
    button.setPixmaps(m_pictures->path("Btn_Normal"), QString(), QString());
    button.setFixedSize(60, 30);
    const QImage img = button.grab().toImage();
    // (60 - 40) / 2 = 10 and (30 - 20) / 2 = 5: the 40x20 picture is centred in the larger button.
    QCOMPARE(button.pictureOffset(), QPoint(10, 5));
    QCOMPARE(img.pixelColor(10, 5), kPic[Normal]);
    // 49,24 is the picture's last pixel, 10 + 39 and 5 + 19. The pixels just outside it on the
    // left, top and right must differ.
    QCOMPARE(img.pixelColor(49, 24), kPic[Normal]);
    QVERIFY(img.pixelColor(9, 5) != kPic[Normal]);
    QVERIFY(img.pixelColor(10, 4) != kPic[Normal]);
    QVERIFY(img.pixelColor(50, 24) != kPic[Normal]);
}

void TstMyPushButton::noPicturesFillTextArea()
{
    myPushButton button;
    button.setPixmaps(QString(), QString(), QString());
    button.setFixedSize(30, 20);   // a missing picture leaves the form's size
    QCOMPARE(button.size(), QSize(30, 20));
    button.setStyleSheet(QString());   // its transparent sheet would hide the brush
    QPalette palette = button.palette();
    palette.setColor(QPalette::Window, QColor("#123456"));
    button.setPalette(palette);
    button.setTexts(QStringLiteral("X"));
    const QImage img = button.grab().toImage();
    // 30 * 20 = 600: every pixel has the palette's window colour, so the fill covers the whole
    // button.
    QCOMPARE(countColour(img, QColor("#123456")), 30 * 20);
}

void TstMyPushButton::textRectangle()
{
    myPushButton button;
    button.setPixmaps(m_pictures->path("Btn_Normal"), QString(), QString());
    // textRect is read after a grab, which paints the button first.
    button.grab();
    // By default the text rectangle runs from 0,0 to 40,20, the picture's size.
    QCOMPARE(button.textRect(), QRect(QPoint(0, 0), QPoint(40, 20)));
    button.setTextTop(5);
    button.setTextLeft(3);
    button.grab();
    // After setTextTop(5) the top is expected at 10, while setTextLeft(3) puts the left edge at 3.
    QCOMPARE(button.textRect().top(), 10);
    QCOMPARE(button.textRect().left(), 3);
    button.setTextHeight(15);
    button.grab();
    // setTextHeight(15) puts the bottom at 15.
    QCOMPARE(button.textRect().bottom(), 15);
}

void TstMyPushButton::setSelectedSameStateDoesNotRedraw()
{
    myPushButton button;
    button.setPixmaps(m_pictures->path("Btn_Normal"), QString(), m_pictures->path("Btn_Sel"));
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    // Selected once and events processed, so the repaint from that change is over before counting
    // starts.
    button.setSelected(true, true);
    QVERIFY(button.isSelected());
    QCoreApplication::processEvents();

    PaintCounter counter;
    button.installEventFilter(&counter);
    QSignalSpy entered(&button, &myPushButton::mouseEntered);
    // Selecting again with the same state and true is expected to emit mouseEntered once but cause
    // no paint.
    button.setSelected(true, true);
    QCoreApplication::processEvents();
    QCOMPARE(entered.count(), 1);
    QCOMPARE(counter.paints, 0);
    // A real change with false must repaint and emit nothing more. QTRY waits because the paint is
    // queued.
    button.setSelected(false, false);
    QTRY_VERIFY(counter.paints > 0);
    QCOMPARE(entered.count(), 1);
}

void TstMyPushButton::enterWhileDisabled()
{
    myPushButton button;
    button.setPixmaps(m_pictures->path("Btn_Normal"), m_pictures->path("Btn_Focus"), QString());
    QSignalSpy entered(&button, &myPushButton::mouseEntered);
    QSignalSpy left(&button, &myPushButton::mouseLeaved);
    // While disabled, Enter still emits mouseEntered but sets no hover, so the Normal picture
    // stays.
    button.setEnabled(false);
    enter(&button);
    QCOMPARE(entered.count(), 1);
    QVERIFY(!button.isHover());
    QCOMPARE(button.grab().toImage().pixelColor(1, 1), kPic[Normal]);

    // With setNoSignalWhenDisabled(true), a disabled button emits nothing on Enter, so the count
    // stays at 1.
    button.setNoSignalWhenDisabled(true);
    enter(&button);
    QCOMPARE(entered.count(), 1);

    button.setEnabled(true);
    enter(&button);
    QCOMPARE(entered.count(), 2);
    QVERIFY(button.isHover());
    // Leave clears hover and emits mouseLeaved once.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    QVERIFY(!button.isHover());
    QCOMPARE(left.count(), 1);
}

void TstMyPushButton::rightAndDoubleClicks()
{
    myPushButton button;
    button.setPixmaps(m_pictures->path("Btn_Normal"), QString(), QString());
    // Moved to a known screen position, so mapToGlobal gives a definite point to compare with the
    // signal's argument.
    button.move(200, 100);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QSignalSpy clicked(&button, &QPushButton::clicked);
    QSignalSpy right(&button, &myPushButton::rightButtonClicked);
    QSignalSpy doubled(&button, &myPushButton::doubleClicked);

    const QPoint at(7, 9);
    QTest::mouseClick(&button, Qt::RightButton, Qt::NoModifier, at);
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(right.count(), 1);
    // rightButtonClicked carries the global position of the click, not the local one.
    QCOMPARE(right.at(0).at(0).toPoint(), button.mapToGlobal(at));

    QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(right.count(), 1);

    QTest::mouseDClick(&button, Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(doubled.count(), 1);
    // A right-button double click must not emit doubleClicked.
    QTest::mouseDClick(&button, Qt::RightButton, Qt::NoModifier, at);
    QCOMPARE(doubled.count(), 1);
}

void TstMyPushButton::disabledLookDrawsNoPicture()
{
    myPushButton button;
    button.setPixmaps(m_pictures->path("Btn_Normal"), QString(), QString());
    // The disabled look disables the button, keeps the arrow cursor and paints no Normal picture
    // pixel; switching it off restores the enabled state and the picture.
    button.setDisabledLook(true);
    QVERIFY(!button.isEnabled());
    QCOMPARE(button.cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(countColour(button.grab().toImage(), kPic[Normal]), 0);
    button.setDisabledLook(false);
    QVERIFY(button.isEnabled());
    QCOMPARE(button.grab().toImage().pixelColor(1, 1), kPic[Normal]);
}

// Creates the QApplication that the widget tests need and runs the private slots.
QTEST_MAIN(TstMyPushButton)
#include "tst_mypushbutton.moc"
