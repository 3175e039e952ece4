/*
 * Checks under QtTest that the real skin fits the controls. Each picture path that a control or
 * its screen builds must load from the compiled-in theme at the expected pixel size, and the
 * sliders, picture buttons, combo faces and dial must take their size from those pictures. Message
 * boxes must pick their title, icon and buttons by kind, and range warnings and the controls' own
 * texts must come out in English. initTestCase sets up resources, theme 0 and language 1 before
 * any row runs. Several tests show real windows and grab them, so they need a platform that can
 * expose windows.
 */
#include "comboxbtn.h"
#include "cpfmenuitem.h"
#include "customdial.h"
#include "msgpresenter.h"
#include "mypushbutton.h"
#include "numspin.h"
#include "pixmapslider.h"
#include "qcustomprogressbar.h"
#include "qmsgbox.h"
#include "radiusprogressbar.h"

#include "globals.h"
#include "language.h"
#include "resources.h"
#include "theme.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

// The controls with the real skin: every picture they and their screens
// load is in the compiled-in theme under the path the controls build, at
// the size the geometry relies on; every text they translate comes out in
// English under the control's own context; the style sheet draws the
// message box buttons with their whole picture.
class TstWidgetSkin : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    // Each _data slot fills rows for the slot of the same name, which QtTest then runs once per
    // row.
    void pictures_data();
    void pictures();
    void sliders_data();
    void sliders();
    void pictureFaces_data();
    void pictureFaces();
    void msgBoxKinds_data();
    void msgBoxKinds();
    void msgBoxButtons_data();
    void msgBoxButtons();
    void rangeWarning_data();
    void rangeWarning();
    void ownTexts_data();
    void ownTexts();
    void msgBoxButtonShowsWholePicture_data();
    void msgBoxButtonShowsWholePicture();
    void spinLooksAlikeBeforeAndAfterFocus();
    void radiusBarDrawsSkin();
    void dialTakesSkinSize();
    void menuRowNameClearsDeleteButton();
};

namespace {

// Joins a file name onto the theme sub folder that g_ThemeSubPaths holds at index which, so which
// must be a valid index such as THEME_BUTTON. The names carry no suffix, so QImage has to tell the
// format from the file content.
QString sub(int which, const char *name)
{
    return g_ThemeSubPaths[which] + QLatin1String(name);
}

// Joins a name onto g_ThemePath, so it only gives a theme path after LoadTheme has set that path
// in initTestCase.
QString root(const char *name)
{
    return g_ThemePath + QLatin1String(name);
}

} // namespace

void TstWidgetSkin::initTestCase()
{
    // Resources are set up before the theme is loaded, so the resource paths the theme sets
    // already resolve.
    InitVx9Resources();
    LoadTheme(0);
    // Fixes theme 0 to the default resource folder, which every expected path below assumes.
    QCOMPARE(g_ThemePath, QStringLiteral(":/Theme/Default/"));
    // msgBoxButtonShowsWholePicture and menuRowNameClearsDeleteButton depend on this application
    // style sheet being loaded.
    QVERIFY(!qApp->styleSheet().isEmpty());
    // Language 1 is the one whose translations the English expectations below are written against.
    SetLanguage::instance()->setLanguage(1);
}

void TstWidgetSkin::cleanupTestCase()
{
    // Switches to language 2 once all tests are done.
    SetLanguage::instance()->setLanguage(2);
}

// Pictures the controls load themselves, and the ones their screens hand
// them, by the path the code builds.
void TstWidgetSkin::pictures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    // Seven rows, one for each kind 0 to 6, each built the way QMsgBox does through kindPicture.
    // The 64 by 64 size is also what msgBoxKinds expects of the icon label.
    for (int kind = 0; kind <= 6; ++kind)
        QTest::addRow("message box kind %d", kind) << g_ThemePath + QMsgBox::kindPicture(kind) << QSize(64, 64);
    // The 80 by 24 size is what msgBoxButtonShowsWholePicture requires of QB_next, so its grab
    // lines up pixel for pixel with these pictures.
    QTest::newRow("message box button") << sub(THEME_BUTTON, "TY_Btn_Normal") << QSize(80, 24);
    QTest::newRow("message box button hover") << sub(THEME_BUTTON, "TY_Btn_Focus") << QSize(80, 24);
    QTest::newRow("progress ring back") << root("Processbar/progress_back.png") << QSize(260, 260);
    QTest::newRow("progress ring front") << root("Processbar/progress_front.png") << QSize(260, 260);
    QTest::newRow("picture bar back") << root("Processbar/radius_back") << QSize(500, 20);
    QTest::newRow("picture bar front") << root("Processbar/radius_front") << QSize(500, 20);
    QTest::newRow("dial back") << sub(THEME_PUBLIC, "QDial_BK") << QSize(41, 41);
    QTest::newRow("dial pointer") << sub(THEME_PUBLIC, "QDial_Pic") << QSize(41, 41);
}

// A null image fails the row with the path as the message. The size check then runs on a picture
// that did load.
void TstWidgetSkin::pictures()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    const QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path));
    QCOMPARE(image.size(), size);
}

// The screens' sliders: orientation and handle size come from the pictures.
void TstWidgetSkin::sliders_data()
{
    QTest::addColumn<QString>("groove");
    QTest::addColumn<QString>("fill");
    QTest::addColumn<QString>("handle");
    QTest::addColumn<QString>("handleFocused");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<QSize>("grooveSize");
    QTest::addColumn<QSize>("handleSize");

    // The gain and master rows use the same thumb for the normal and the focused handle.
    const QString thumb = sub(THEME_OUTPUT, "Out_Gain_Thumb");
    QTest::newRow("channel gain") << sub(THEME_OUTPUT, "SLGAINBack") << sub(THEME_OUTPUT, "SLGAINBack2")
                                  << thumb << thumb << false << QSize(200, 20) << QSize(24, 19);
    QTest::newRow("EQ band") << sub(THEME_OUTPUT, "EQ2") << sub(THEME_OUTPUT, "EQ")
                             << sub(THEME_OUTPUT, "EQ_Thumb") << sub(THEME_OUTPUT, "EQ_Thumb")
                             << true << QSize(22, 140) << QSize(18, 25);
    QTest::newRow("master volume") << sub(THEME_OUTPUT, "MainVol_Back") << sub(THEME_OUTPUT, "MainVol_Back2")
                                   << thumb << thumb << false << QSize(188, 20) << QSize(24, 19);
    QTest::newRow("delay dialog") << root("Delay_Uint/Delay_SL_Focus") << root("Delay_Uint/Delay_SL_Normal")
                                  << root("Delay_Uint/Delay_Thumb") << root("Delay_Uint/Delay_Thumb")
                                  << true << QSize(12, 58) << QSize(9, 9);
    QTest::newRow("mixer row") << root("MixInput/Mixer_SL_Normal") << root("MixInput/Mixer_SL_Sel")
                               << root("MixInput/Mixer_thumb") << root("MixInput/Mixer_thumb")
                               << false << QSize(336, 26) << QSize(25, 18);
    QTest::newRow("mixer row disabled") << root("MixInput/Mix_SL_Disable_Normal")
                                        << root("MixInput/Mix_SL_Disable_Focus")
                                        << root("MixInput/Mix_thumb_Disable") << root("MixInput/Mix_thumb_Disable")
                                        << false << QSize(336, 26) << QSize(25, 18);
}

// Checks all four pictures load first, so a missing file is named instead of showing up as a wrong
// size.
void TstWidgetSkin::sliders()
{
    QFETCH(QString, groove);
    QFETCH(QString, fill);
    QFETCH(QString, handle);
    QFETCH(QString, handleFocused);
    QFETCH(bool, vertical);
    QFETCH(QSize, grooveSize);
    QFETCH(QSize, handleSize);
    for (const QString &path : { groove, fill, handle, handleFocused })
        QVERIFY2(!QImage(path).isNull(), qPrintable(path));
    // The expected slider size is checked against the fill picture and the handle size against the
    // focused handle. The slider below must therefore size itself from pictures of exactly these
    // sizes.
    QCOMPARE(QImage(fill).size(), grooveSize);
    QCOMPARE(QImage(handleFocused).size(), handleSize);
    // Built with no parent or layout, so its size and orientation can come only from the two
    // setters.
    PixmapSlider slider;
    slider.setGroovePixmaps(groove, fill);
    slider.setHandlePixmaps(handle, handleFocused);
    QCOMPARE(slider.size(), grooveSize);
    QCOMPARE(slider.isVertical(), vertical);
    QCOMPARE(slider.handleSize(), handleSize);
}

// Picture buttons and combo faces take their fixed size from the normal
// picture; the other state must exist at the same size.
void TstWidgetSkin::pictureFaces_data()
{
    QTest::addColumn<bool>("combo");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QSize>("size");
    QTest::newRow("input source") << true
        << QStringList{ sub(THEME_PUBLIC, "InputSource_Normal"), sub(THEME_PUBLIC, "InputSource_Focus") }
        << QSize(81, 20);
    QTest::newRow("delay group") << true
        << QStringList{ root("Delay_Uint/Delay_Group_Normal"), root("Delay_Uint/Delay_Group_Focus") }
        << QSize(47, 20);
    QTest::newRow("crossover filter") << true
        << QStringList{ root("HLP/CH_Map_Normal"), root("HLP/CH_Map_Focus") } << QSize(85, 20);
    QTest::newRow("master mute") << false
        << QStringList{ sub(THEME_OUTPUT, "MUTESel"), sub(THEME_OUTPUT, "MUTESelFocus"),
                        sub(THEME_OUTPUT, "MUTENormal"), sub(THEME_OUTPUT, "MUTEFocus") }
        << QSize(47, 21);
}

void TstWidgetSkin::pictureFaces()
{
    QFETCH(bool, combo);
    QFETCH(QStringList, paths);
    QFETCH(QSize, size);
    // Every state picture in the row must have the size the control will take, not only the one
    // the control measures.
    for (const QString &path : paths)
        QCOMPARE(QImage(path).size(), size);
    if (combo) {
        ComBoxBtn box;
        // A combo gets the first two paths, normal and focus; its fixed size must match
        // paths.at(0).
        box.setPixmaps(paths.at(0), paths.at(1));
        QCOMPARE(box.size(), size);
    } else {
        myPushButton button;
        // The button gets all four paths in order. The two empty strings leave the disabled
        // pictures unset.
        button.setPixmaps(paths.at(0), paths.at(1), paths.at(2), paths.at(3), QString(), QString());
        QCOMPARE(button.size(), size);
    }
}

void TstWidgetSkin::msgBoxKinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    // Kinds -1 and 7 lie outside 0 to 6 and are expected to fall back to the same "Warning" title
    // as kinds 0 and 1.
    QTest::newRow("-1") << -1 << QStringLiteral("Warning");
    QTest::newRow("0") << 0 << QStringLiteral("Warning");
    QTest::newRow("1") << 1 << QStringLiteral("Warning");
    QTest::newRow("2") << 2 << QStringLiteral("Tips");
    QTest::newRow("3") << 3 << QStringLiteral("Error");
    QTest::newRow("4") << 4 << QStringLiteral("Firmware update failed");
    QTest::newRow("5") << 5 << QStringLiteral("Firmware update completed");
    // The trailing space is part of the expected title and must match exactly.
    QTest::newRow("6") << 6 << QStringLiteral("USB disconnected! ");
    QTest::newRow("7") << 7 << QStringLiteral("Warning");
}

void TstWidgetSkin::msgBoxKinds()
{
    QFETCH(int, kind);
    QFETCH(QString, title);
    // The box is only constructed, never shown or executed, so title and children can be read at
    // once.
    QMsgBox box(nullptr, QStringLiteral("text"), kind, MsgBtn_OK, 0);
    QCOMPARE(box.windowTitle(), title);
    const QLabel *icon = box.findChild<QLabel *>(QStringLiteral("QMsg_ICON"));
    QVERIFY(icon);
    // A missing QMsg_ICON label fails on QVERIFY before this line dereferences it.
    QCOMPARE(icon->pixmap(Qt::ReturnByValue).size(), QSize(64, 64));
}

void TstWidgetSkin::msgBoxButtons_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QStringList>("texts");   // skip, cancel, next; "-" hidden
    // A box with only OK shows it in the next slot with the text "Yes".
    QTest::newRow("OK") << int(MsgBtn_OK) << QStringList{ "-", "-", "Yes" };
    QTest::newRow("OK cancel") << int(MsgBtn_OKCancel) << QStringList{ "-", "Cancel", "Yes" };
    QTest::newRow("ignore") << int(MsgBtn_IgnoreOKCancel) << QStringList{ "Ignore", "Cancel", "Yes" };
    QTest::newRow("yes no") << int(MsgBtn_YesNo) << QStringList{ "-", "No", "Yes" };
    // This is the only row that uses all three slots, each with its own text.
    QTest::newRow("clear default") << int(MsgBtn_ClearDefaultCancel) << QStringList{ "Clear", "Default", "Cancel" };
    // Quit goes in the skip slot and hides the other two.
    QTest::newRow("quit") << int(MsgBtn_Quit) << QStringList{ "Quit", "-", "-" };
}

void TstWidgetSkin::msgBoxButtons()
{
    QFETCH(int, buttons);
    QFETCH(QStringList, texts);
    QMsgBox box(nullptr, QStringLiteral("text"), MsgKind_Info, buttons, 0);
    // The order matches the texts column: skip, cancel, next.
    const char *names[] = { "QB_skip", "QB_cancel", "QB_next" };
    for (int i = 0; i < 3; ++i) {
        const QPushButton *b = box.findChild<QPushButton *>(QLatin1String(names[i]));
        QVERIFY(b);
        // A "-" still requires the button to exist. isHidden is used because the box is never
        // shown, so isVisible would be false for every button.
        if (texts.at(i) == QLatin1String("-")) {
            QVERIFY2(b->isHidden(), names[i]);
        } else {
            QVERIFY2(!b->isHidden(), names[i]);
            QCOMPARE(b->text(), texts.at(i));
        }
    }
}

void TstWidgetSkin::rangeWarning_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    // Each expected text is the kind's name, then "Pos data error:", then the rejected value 750.
    QTest::newRow("Q") << int(NumType_Q) << QStringLiteral("Q Pos data error:750");
    QTest::newRow("EQ freq") << int(NumType_EQFreq) << QStringLiteral("EQ Freq Pos data error:750");
    QTest::newRow("EQ gain") << int(NumType_EQGain) << QStringLiteral("EQ gain Pos data error:750");
    QTest::newRow("volume") << int(NumType_CHVolume) << QStringLiteral("Channel volume Pos data error:750");
    QTest::newRow("delay ms") << int(NumType_DelayMS) << QStringLiteral("Delay Pos data error:750");
    QTest::newRow("delay inch") << int(NumType_DelayInch) << QStringLiteral("Delay Pos data error:750");
    QTest::newRow("HL freq") << int(NumType_HLFreq) << QStringLiteral("HL-Freq Pos data error:750");
    QTest::newRow("master") << int(NumType_MainVol) << QStringLiteral("Master volume Pos data error:750");
    QTest::newRow("mixer") << int(NumType_Mix) << QStringLiteral("Mixer Pos data error:750");
    // The missing space before "Pos" is part of the expected text. The noise gate row expects no
    // name at all.
    QTest::newRow("bass phase") << int(NumType_BassPhase) << QStringLiteral("Bass phasePos data error:750");
    QTest::newRow("no name") << int(NumType_NoiseGate) << QStringLiteral("Pos data error:750");
}

void TstWidgetSkin::rangeWarning()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    QString title, shown;
    // The callback records the title and text of the dialog it is handed and answers Yes. The
    // static_cast assumes that dialog is a QMessageBox.
    ScopedMsgPresenter answer([&](QDialog &dialog) {
        auto &box = static_cast<QMessageBox &>(dialog);
        title = box.windowTitle();
        shown = box.text();
        return int(QMessageBox::Yes);
    });
    NumSpin spin;
    // The type is set before the range and the value, so the warning already knows which name to
    // use.
    spin.setValueType(kind);
    spin.setSpinRange(0, 100);
    // 750 lies outside the range 0 to 100 just set; that is what raises the warning, and the
    // number ends the text.
    spin.setSpinValue(750);
    // If no dialog was raised, title and shown stay empty and both comparisons fail.
    QCOMPARE(title, QStringLiteral("Warning"));
    QCOMPARE(shown, text);
}

// Texts that the controls translate outside the forms, in their own context.
void TstWidgetSkin::ownTexts_data()
{
    QTest::addColumn<QString>("translated");
    QTest::addColumn<QString>("english");
    // tr runs in the data function, which QtTest calls after initTestCase has switched the
    // language. The row therefore holds the text as translated in QCustomProgressbar's context.
    QTest::newRow("progress caption") << QCustomProgressbar::tr("数据处理中") << QStringLiteral("Data processing");
}

void TstWidgetSkin::ownTexts()
{
    QFETCH(QString, translated);
    QFETCH(QString, english);
    QCOMPARE(translated, english);
}

void TstWidgetSkin::msgBoxButtonShowsWholePicture_data()
{
    QTest::addColumn<bool>("hover");
    QTest::newRow("normal") << false;
    QTest::newRow("hover") << true;
}

// The plain buttons' rounded frame must not eat the edge of the picture:
// the rim of the button picture shows on every side.
void TstWidgetSkin::msgBoxButtonShowsWholePicture()
{
    QFETCH(bool, hover);
    // OK only, so QB_next is the one visible button.
    QMsgBox box(nullptr, QStringLiteral("text"), MsgKind_Info, MsgBtn_OK, 0);
    box.show();
    // Waits until the window is exposed, so the style sheet and geometry have taken effect before
    // the grab.
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    auto *next = box.findChild<QPushButton *>(QStringLiteral("QB_next"));
    QVERIFY(next);
    QCOMPARE(next->size(), QSize(80, 24));
    if (hover) {
        // (40, 12) is the centre of the 80 by 24 button. QTRY_VERIFY polls until the widget
        // reports the mouse over it, so the hover picture is drawn.
        QTest::mouseMove(next, QPoint(40, 12));
        QTRY_VERIFY(next->underMouse());
    }
    // Both images are converted to ARGB32, so pixel colours compare in the same format.
    const QImage face = next->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage picture = QImage(sub(THEME_BUTTON, hover ? "TY_Btn_Focus" : "TY_Btn_Normal"))
                               .convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(face.size(), picture.size());
    // Samples the top and bottom centre, the left and right edges at mid height (79 and 23 are the
    // last column and row), plus one pixel in from the left and from the top.
    const QPoint rim[] = { { 40, 0 }, { 40, 23 }, { 0, 12 }, { 79, 12 }, { 1, 12 }, { 40, 1 } };
    for (const QPoint &p : rim) {
        const QColor want = picture.pixelColor(p), got = face.pixelColor(p);
        // Each channel may differ by at most 2. The failure message gives the point, the grabbed
        // colour and the picture colour.
        QVERIFY2(qAbs(want.red() - got.red()) <= 2 && qAbs(want.green() - got.green()) <= 2
                     && qAbs(want.blue() - got.blue()) <= 2,
                 qPrintable(QStringLiteral("at %1,%2: %3, picture %4")
                                .arg(p.x()).arg(p.y()).arg(got.name(), want.name())));
    }
}

// A value box looks the same before it is first clicked as after: the
// panel behind it shows through.
void TstWidgetSkin::spinLooksAlikeBeforeAndAfterFocus()
{
    QWidget panel;
    panel.setObjectName(QStringLiteral("panel"));
    // The dark red background is what must show through the spin box.
    panel.setStyleSheet(QStringLiteral("QWidget#panel{background:#800000}"));
    panel.resize(200, 60);
    auto *spin = new NumSpin(&panel);
    spin->setGeometry(10, 10, 70, 22);
    spin->setSpinRange(0, 600);
    spin->setValueType(NumType_CHVolume);
    spin->setStep(10);
    spin->setOffset(600);
    spin->setSpinValue(455);
    // A second spin box gives the focus somewhere to go, so the first can lose it again.
    auto *other = new NumSpin(&panel);
    other->setGeometry(100, 10, 70, 22);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    auto look = [&] { return panel.grab(spin->geometry()).toImage(); };
    const QImage before = look();
    // Pixel (4, 5) inside the spin must already show the panel colour before the first focus.
    QCOMPARE(before.pixelColor(4, 5).name(), QStringLiteral("#800000"));
    spin->setFocus();
    QTRY_VERIFY(spin->hasFocus());
    other->setFocus();
    QTRY_VERIFY(!spin->hasFocus());
    // After focus comes and goes, the spin's area must be identical to the first grab, pixel for
    // pixel.
    QCOMPARE(look(), before);
}

// The bar shows the skin's front picture over exactly the filled share.
void TstWidgetSkin::radiusBarDrawsSkin()
{
    // empty stays at its initial value. Only quarter is set, to 25 of 100.
    RadiusProgressBar empty, quarter;
    for (RadiusProgressBar *b : { &empty, &quarter }) {
        b->resize(500, 20);
        b->setMaxRange(100);
    }
    quarter.setValue(25);
    const QImage none = empty.grab().toImage(), some = quarter.grab().toImage();
    const QImage front = QImage(root("Processbar/radius_front")).convertToFormat(QImage::Format_ARGB32);
    // x 60 lies inside the filled quarter, which covers 125 of 500 columns, so there the bar must
    // show the front picture's pixel.
    QCOMPARE(some.pixelColor(60, 10), front.pixelColor(60, 10));
    // changed ends as one past the rightmost column on row 10 where the two bars differ. A fill of
    // 25 of 100 over 500 pixels gives 125, so the fill must reach past column 100 and stop by
    // column 125.
    int changed = 0;
    for (int x = 0; x < 500; ++x)
        if (some.pixelColor(x, 10) != none.pixelColor(x, 10))
            changed = x + 1;
    QVERIFY2(changed > 100 && changed <= 125, qPrintable(QString::number(changed)));
}

void TstWidgetSkin::dialTakesSkinSize()
{
    CustomDial dial;
    // The 41 by 41 size must come from the background picture, since nothing sets a size.
    dial.setBackground(sub(THEME_PUBLIC, "QDial_BK"));
    dial.setPointer(sub(THEME_PUBLIC, "QDial_Pic"));
    QCOMPARE(dial.size(), QSize(41, 41));
    // The pointer picture points down at 0 and turns with the value.
    dial.setValue(0);
    const QImage down = dial.grab().toImage();
    dial.setValue(50);
    const QImage up = dial.grab().toImage();
    // (20, 32) lies below the centre and (20, 8) above it. Both must change between values 0 and
    // 50, so the pointer has turned away from the bottom and reached the top.
    QVERIFY(down.pixelColor(20, 32) != up.pixelColor(20, 32));
    QVERIFY(down.pixelColor(20, 8) != up.pixelColor(20, 8));
}

// With the style sheet the name starts right of the delete button, which
// shows the close picture.
void TstWidgetSkin::menuRowNameClearsDeleteButton()
{
    QWidget menu;
    // The row is a child of menu, so showing menu polishes it with the application style sheet.
    auto *row = new CPFMenuItem(&menu, QStringLiteral("WWWW"));
    row->resize(160, 30);
    menu.resize(160, 30);
    menu.show();
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    auto *title = row->findChild<QLabel *>(QStringLiteral("CFP_MenuTitle"));
    auto *del = row->findChild<QPushButton *>(QStringLiteral("CFP_MenuDelBtn"));
    QVERIFY(title && del);
    // The title is drawn alone onto a transparent image, so only pixels it paints itself have
    // alpha.
    QImage text(title->size(), QImage::Format_ARGB32);
    text.fill(Qt::transparent);
    title->render(&text, QPoint(), QRegion(), QWidget::DrawChildren);
    int leftmost = text.width();
    for (int y = 0; y < text.height(); ++y)
        for (int x = 0; x < text.width(); ++x)
            if (qAlpha(text.pixel(x, y)) > 0)
                leftmost = qMin(leftmost, x);
    // A column in the title's own coordinates is compared with the delete button's right edge in
    // row coordinates. That comparison holds only when the title starts at the row's left edge.
    // The text must start past the button and before column 40.
    QVERIFY2(leftmost >= del->geometry().right() + 1 && leftmost < 40, qPrintable(QString::number(leftmost)));
    QImage face(del->size(), QImage::Format_ARGB32);
    face.fill(Qt::transparent);
    del->render(&face, QPoint(), QRegion(), QWidget::DrawChildren);
    int drawn = 0;
    for (int y = 0; y < face.height(); ++y)
        for (int x = 0; x < face.width(); ++x)
            drawn += qAlpha(face.pixel(x, y)) > 0 ? 1 : 0;
    // More than 10 painted pixels in the delete button shows that its close picture was drawn.
    QVERIFY(drawn > 10);
}

// QTEST_MAIN creates the QApplication and runs the slots. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TstWidgetSkin)
#include "tst_widgetskin.moc"
