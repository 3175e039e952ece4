/*
 * Qt Test suite for ComBoxBtn and its ComboBoxDelegate, run by QTEST_MAIN. initTestCase installs
 * one picture theme for the whole run, with two 81 by 20 pictures in different solid colours, so a
 * grab of the button shows which one it drew. Each test builds its own ComBoxBtn. The interaction
 * tests show it and wait for it to be exposed, then close any popup after each check.
 * itemsAreCentred paints the delegate alone into an image and finds the text by its dark pixels.
 */
#include "comboxbtn.h"
#include "testpictures.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

#include <memory>

// The combo button: opening only with a choice, its read-only face, hover
// pictures, no inserted items, and centred list items.
class TstComBoxBtn : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void opensOnlyWithAChoice_data();
    void opensOnlyWithAChoice();
    void faceIsReadOnlyAndClickable();
    void hoverPicture();
    void missingPictureKeepsFormSize();
    void nothingTypedBecomesAnItem();
    void itemsAreCentred();

private:
    // Lives until the test object is destroyed; its destructor puts back the theme paths it
    // replaced.
    std::unique_ptr<TestPictures> m_pictures;
};

namespace {
// The colours differ, so a single grabbed pixel tells the normal picture from the hover one.
const QColor kNormal("#202080"), kHover("#20a020");

// Delivers the enter event straight to the widget, so hover is tested without moving a pointer.
void enter(QWidget *w)
{
    QEvent e(QEvent::Enter);
    QApplication::sendEvent(w, &e);
}
} // namespace

void TstComBoxBtn::initTestCase()
{
    m_pictures.reset(new TestPictures);
    m_pictures->add("Public/InputSource_Normal", 81, 20, kNormal);
    m_pictures->add("Public/InputSource_Focus", 81, 20, kHover);
}

void TstComBoxBtn::opensOnlyWithAChoice_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<bool>("opens");
    QTest::newRow("empty") << 0 << false;
    QTest::newRow("one") << 1 << false;
    // Only a second item gives a choice: with zero or one item the list must stay closed however
    // it is asked to open.
    QTest::newRow("two") << 2 << true;
}

void TstComBoxBtn::opensOnlyWithAChoice()
{
    QFETCH(int, items);
    QFETCH(bool, opens);
    ComBoxBtn box;
    box.setPixmaps(g_ThemeSubPaths[THEME_PUBLIC] + "InputSource_Normal",
                   g_ThemeSubPaths[THEME_PUBLIC] + "InputSource_Focus");
    for (int i = 0; i < items; ++i)
        box.addItem(QStringLiteral("源%1").arg(i));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QTest::mouseClick(box.lineEdit(), Qt::LeftButton);
    QCOMPARE(box.view()->isVisible(), opens);
    box.hidePopup();

    // The drop-down arrow beside the face text, under the face picture.
    const QPoint arrow(box.width() - 3, box.height() / 2);
    // Checks that the point lies outside the line edit, so this click reaches the combo box itself
    // and not the face.
    QVERIFY(!box.lineEdit()->geometry().contains(arrow));
    QTest::mouseClick(&box, Qt::LeftButton, Qt::NoModifier, arrow);
    QCOMPARE(box.view()->isVisible(), opens);
    box.hidePopup();
    // F4 asks the combo box to open its list from the keyboard.
    QTest::keyClick(&box, Qt::Key_F4);
    QCOMPARE(box.view()->isVisible(), opens);
    box.hidePopup();
}

void TstComBoxBtn::faceIsReadOnlyAndClickable()
{
    ComBoxBtn box;
    box.addItems({ QStringLiteral("AUX"), QStringLiteral("Bluetooth") });
    QVERIFY(box.isEditable());
    auto *face = qobject_cast<PopupLineEdit *>(box.lineEdit());
    QVERIFY(face);
    QVERIFY(face->isReadOnly());
    QCOMPARE(face->alignment(), Qt::AlignCenter);
    QCOMPARE(box.maxVisibleItems(), 20);
    QVERIFY(qobject_cast<ComboBoxDelegate *>(box.itemDelegate()));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));

    QSignalSpy clicked(face, &PopupLineEdit::clicked);
    QTest::mouseClick(face, Qt::RightButton);
    QCOMPARE(clicked.count(), 1);   // any button
    box.hidePopup();
    QTest::mouseDClick(face, Qt::LeftButton);
    QVERIFY(face->selectedText().isEmpty());
    box.hidePopup();
    QCOMPARE(box.currentText(), QStringLiteral("AUX"));
}

void TstComBoxBtn::hoverPicture()
{
    ComBoxBtn box;
    box.setPixmaps(g_ThemeSubPaths[THEME_PUBLIC] + "InputSource_Normal",
                   g_ThemeSubPaths[THEME_PUBLIC] + "InputSource_Focus");
    // The box takes the size of the normal picture written in initTestCase.
    QCOMPARE(box.size(), QSize(81, 20));
    QCOMPARE(box.styleSheet(), QStringLiteral("QComboBox{background:transparent;padding:0;}"));
    auto colourAt = [&] { return box.grab().toImage().pixelColor(2, 2); };
    QCOMPARE(colourAt(), kNormal);
    enter(&box);
    QCOMPARE(colourAt(), kHover);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&box, &leave);
    QCOMPARE(colourAt(), kNormal);

    box.setEnabled(false);
    enter(&box);
    // A disabled box ignores the enter event, so it keeps the normal picture.
    QVERIFY(!box.isHover());
    QCOMPARE(colourAt(), kNormal);
}

void TstComBoxBtn::missingPictureKeepsFormSize()
{
    ComBoxBtn box;
    box.resize(90, 24);
    box.setPixmaps(QStringLiteral("/no/such/picture"), QString());
    // With no picture that loads, the 90 by 24 size set before is kept.
    QCOMPARE(box.size(), QSize(90, 24));
}

void TstComBoxBtn::nothingTypedBecomesAnItem()
{
    ComBoxBtn box;
    box.addItems({ QStringLiteral("6dB"), QStringLiteral("12dB") });
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.setEditText(QStringLiteral("typed"));
    QTest::keyClick(box.lineEdit(), Qt::Key_Return);
    QTest::keyClicks(box.lineEdit(), QStringLiteral("more"));
    // Both Return and keypad Enter are tried, since either can commit an edit in an editable combo
    // box.
    QTest::keyClick(box.lineEdit(), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(box.count(), 2);
    QCOMPARE(box.findText(QStringLiteral("typed")), -1);
    QCOMPARE(box.insertPolicy(), QComboBox::NoInsert);
}

void TstComBoxBtn::itemsAreCentred()
{
    QStandardItemModel model;
    model.appendRow(new QStandardItem(QStringLiteral("MMMM")));
    ComboBoxDelegate delegate;
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 200, 24);
    // Asks for left and top alignment, so a centred result can only come from the delegate.
    option.displayAlignment = Qt::AlignLeft | Qt::AlignTop;
    option.palette.setColor(QPalette::Text, Qt::black);
    option.font = QFont();
    option.fontMetrics = QFontMetrics(option.font);
    option.state = QStyle::State_Enabled;

    QImage image(200, 24, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        delegate.paint(&painter, option, model.index(0, 0));
    }
    // The starting bounds lie outside the image, so the first dark pixel replaces them; with no
    // dark pixel, right stays -1 and the check below fails.
    int left = 200, right = -1, top = 24, bottom = -1;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 200; ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                left = qMin(left, x);
                right = qMax(right, x);
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
    QVERIFY(right > left);
    // The text's horizontal middle must be within 3 pixels of 100, the rect's centre: ink from 80
    // to 118 gives 99 and passes.
    QVERIFY2(qAbs((left + right) / 2 - 100) <= 3, qPrintable(QStringLiteral("%1..%2").arg(left).arg(right)));
    // The same check vertically, around 12 in the 24-pixel height.
    QVERIFY2(qAbs((top + bottom) / 2 - 12) <= 3, qPrintable(QStringLiteral("%1..%2").arg(top).arg(bottom)));
}

QTEST_MAIN(TstComBoxBtn)
#include "tst_comboxbtn.moc"
