/*
 * Drives the delay adjustment dialog and its per-output rows against the shared device image.
 * Delays are read and written through ImageEdit, and link groups through g_DelayLinkGroup. init
 * restores the default data and builds a fresh NewDelayDlg for each test. Tests that set groups or
 * delays first rebuild m_dialog so that the rows read that state. Edits arrive through the
 * slider's setValue(raw, true), the step slots, NumSpin steps, typed text committed on focus loss,
 * and KeyWalk. They are checked in the image, in every row's boxes and slider, and with WholeImage
 * snapshots where nothing may change; the link-menu tests act inside the menu's own loop through
 * whileMenuOpen.
 */
#include "delaylinkbutton.h"
#include "linkmenuitem.h"
#include "newdelaydlg.h"
#include "singledelayform.h"
#include "ui_newdelaydlg.h"
#include "ui_singledelayform.h"

#include "delaytesthelp.h"
#include "wholeimage.h"

#include "deviceimage.h"
#include "imageedit.h"
#include "language.h"
#include "msgpresenter.h"
#include "resources.h"

#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QWidgetAction>
#include <QtTest>

#include <functional>
#include <memory>

// The delay adjustment dialog: the rows' three units over one raw value,
// delay link groups that move together and stop at the ends, the key walk
// over the boxes, dragging; and the channel button with its menu.
class TstDelayDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void rowsShowOneRawInThreeUnits_data();
    void rowsShowOneRawInThreeUnits();
    void typedCentimetres();
    void linkGroupShiftsTogetherAndClamps_data();
    void linkGroupShiftsTogetherAndClamps();
    void stepButtonsStopAtTheEnds();
    void rowOutsideTheDialogShiftsWithoutRefreshing();

    void keyWalk_data();
    void keyWalk();
    void upDownAreLeftToTheBoxAndCommitOnTheWalk();
    void walkThatChangesNothingWritesNothing();
    void windowStepsReachTheImageAndTheGroup();

    void dragsOnlyFromTheTopStrip();
    void closeButtonAccepts();

    void linkMenuChoosesAGroup_data();
    void linkMenuChoosesAGroup();
    void linkButtonClicksThatOpenNoMenu();
    void linkMenuStopsWhenHiddenOrDeleted();
    void linkMenuInEnglish();

private:
    void showDialog();
    // Runs step inside the menu's own loop, once the menu is up.
    void whileMenuOpen(DelayLinkButton *button, const std::function<void(QMenu *)> &step);

    // Owned dialog: init rebuilds it, and so does any test that changes groups or delays first.
    // cleanup resets it, and linkMenuStopsWhenHiddenOrDeleted deletes it in the middle of the
    // test.
    std::unique_ptr<NewDelayDlg> m_dialog;
};

void TstDelayDialog::initTestCase()
{
    // Runs once, before the first init, so every dialog built later finds the resources loaded.
    InitVx9Resources();
}

void TstDelayDialog::init()
{
    // Runs before each test and ahead of building the dialog, so the new rows read the freshly
    // restored data and not what the previous test left behind.
    InitDefaultData();
    m_dialog.reset(new NewDelayDlg);
    m_dialog->move(100, 100);
}

void TstDelayDialog::cleanup()
{
    // May find the pointer already null when a test deleted the dialog itself; reset on null does
    // nothing.
    m_dialog.reset();
}

void TstDelayDialog::showDialog()
{
    m_dialog->show();
    // Focus-dependent steps (typing, KeyWalk) need a mapped window, so each such test waits for
    // exposure here.
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
}

namespace {
void setDelays(const QVector<int> &delays)
{
    // Writes entry i to output i, only for as many entries as the list holds. For example, { 960,
    // 959 } changes outputs 0 and 1 and leaves the other six as they were. Values are cut to
    // uint16_t.
    for (int i = 0; i < delays.size(); ++i)
        ImageEdit::EditOutput(i, [&](OutputData &out) { out.delay = static_cast<uint16_t>(delays[i]); });
}

QVector<int> delays()
{
    // Collects all OUTPUT_COUNT output delays from the image, in output order, for whole-vector
    // comparison.
    QVector<int> d;
    for (int i = 0; i < OUTPUT_COUNT; ++i)
        d << ImageEdit::Output(i).delay;
    return d;
}

Ui::SingleDelayForm *rowUi(NewDelayDlg *dialog, int ch)
{
    return dialog->Row(ch)->form();
}
} // namespace

// Raw 48 reads 1.000 ms and 960 reads 20.000, so one raw is 1/48 ms; for example, 959 / 48 =
// 19.979.
void TstDelayDialog::rowsShowOneRawInThreeUnits_data()
{
    QTest::addColumn<int>("raw");
    QTest::addColumn<QString>("ms");
    QTest::addColumn<QString>("inch");
    QTest::addColumn<QString>("cm");
    QTest::newRow("0") << 0 << "0.000" << "0" << "0";
    QTest::newRow("48") << 48 << "1.000" << "14" << "35";
    QTest::newRow("959") << 959 << "19.979" << "272" << "691";
    QTest::newRow("960") << 960 << "20.000" << "273" << "692";
    // From the device or a file: the nearest bound is shown, the image keeps
    // what it holds.
    QTest::newRow("1000, above the range") << 1000 << "20.000" << "273" << "692";
}

void TstDelayDialog::rowsShowOneRawInThreeUnits()
{
    QFETCH(int, raw);
    // Only output 7 carries the tested raw; outputs 0..6 are set to 0.
    setDelays({ 0, 0, 0, 0, 0, 0, 0, raw });
    int warnings = 0;
    // Counts the messages the dialog raises while it is built and answers each one with Yes. An
    // out-of-range raw must raise at least one, and an in-range raw none.
    ScopedMsgPresenter presenter([&](QDialog &) {
        ++warnings;
        return int(QMessageBox::Yes);
    });
    NewDelayDlg dialog;
    // The image keeps 1000 even though row 7 shows 960.
    QCOMPARE(ImageEdit::Output(7).delay, raw);
    // The rows clamp to 0..960, so 1000 shows as 960 in all three boxes and the slider.
    const int shown = qMin(raw, 960);
    QCOMPARE(warnings != 0, raw != shown);
    Ui::SingleDelayForm *ui = rowUi(&dialog, 7);
    // The row's button carries the one-based output number.
    QCOMPARE(ui->QBtn_CH_DelayBTN->text(), QStringLiteral("CH8"));
    QFETCH(QString, ms);
    QFETCH(QString, inch);
    QFETCH(QString, cm);
    QCOMPARE(ui->QSpin_DelayMS->text(), ms);
    QCOMPARE(ui->QSpin_DelayINCH->text(), inch);
    QCOMPARE(ui->QSpin_DelayCM->text(), cm);
    for (NumSpin *box : { ui->QSpin_DelayMS, ui->QSpin_DelayINCH, ui->QSpin_DelayCM })
        QCOMPARE(box->value(), shown);
    QCOMPARE(ui->QSlider_Delay->value(), shown);
    QVERIFY(ui->QSlider_Delay->isVertical());
    // Rows side by side, outputs 7 and 8 below.
    QCOMPARE(dialog.Row(5)->pos(), QPoint(690, 70));
    QCOMPARE(dialog.Row(7)->pos(), QPoint(138, 260));
}

void TstDelayDialog::typedCentimetres()
{
    showDialog();
    Ui::SingleDelayForm *ui = rowUi(m_dialog.get(), 0);
    // Types 35 cm into output 0's cm box and commits it by moving the focus to the same row's ms
    // box.
    TypeAndLeave(ui->QSpin_DelayCM, QStringLiteral("35"), ui->QSpin_DelayMS);
    // A failing QTRY_VERIFY inside the helper returns only from the helper, so the test has to
    // stop here itself.
    if (QTest::currentTestFailed())
        return;
    // Typed 35 cm commits raw 49, although raw 48 also shows as 35 cm. The ms box then reads 49 /
    // 48 = 1.021.
    QCOMPARE(ImageEdit::Output(0).delay, 49);
    QCOMPARE(ui->QSpin_DelayMS->text(), QStringLiteral("1.021"));
    QCOMPARE(ui->QSlider_Delay->value(), 49);
    QCOMPARE(m_dialog->Row(0)->lastChange(), 49);
}

// A group number of 0 means unlinked; outputs with the same nonzero number move by the edited
// output's change, each clamped to 0..960 on its own.
void TstDelayDialog::linkGroupShiftsTogetherAndClamps_data()
{
    QTest::addColumn<QVector<int>>("groups");
    QTest::addColumn<QVector<int>>("start");
    QTest::addColumn<int>("edited");
    QTest::addColumn<QVector<int>>("steps");      // new delays of the edited output, in turn
    QTest::addColumn<QVector<int>>("expected");   // all eight afterwards

    // Outputs 1 and 3 are in group 2. 500 to 600 is +100, so 900 would become 1000 and is clamped
    // to 960. Back to 500 is -100, giving 860, so the gap of 400 is lost.
    QTest::newRow("up to the top, back: the offset is not kept")
        << QVector<int>{ 0, 2, 0, 2, 0, 0, 0, 0 } << QVector<int>{ 0, 500, 0, 900, 0, 0, 0, 0 }
        << 1 << QVector<int>{ 600, 500 } << QVector<int>{ 0, 500, 0, 860, 0, 0, 0, 0 };
    // Outputs 0..2 are in group 4. 100 to 20 is -80: output 1 goes from 50 to -30, clamped to 0,
    // and output 2 to 220. Back to 100 is +80: output 1 reaches 80 and output 2 300.
    QTest::newRow("down to 0, back up")
        << QVector<int>{ 4, 4, 4, 0, 0, 0, 0, 0 } << QVector<int>{ 100, 50, 300, 0, 0, 0, 0, 0 }
        << 0 << QVector<int>{ 20, 100 } << QVector<int>{ 100, 80, 300, 0, 0, 0, 0, 0 };
    // Editing output 6 from 20 to 25 is +5, so outputs 5 and 7 follow: 15 and 35.
    QTest::newRow("three together")
        << QVector<int>{ 0, 0, 0, 0, 0, 6, 6, 6 } << QVector<int>{ 7, 7, 7, 7, 7, 10, 20, 30 }
        << 6 << QVector<int>{ 25 } << QVector<int>{ 7, 7, 7, 7, 7, 15, 25, 35 };
    // Output 0 is unlinked, so outputs 2 and 3 in group 3 stay at 10.
    QTest::newRow("group 0 shifts nobody")
        << QVector<int>{ 0, 0, 3, 3, 0, 0, 0, 0 } << QVector<int>{ 10, 10, 10, 10, 10, 10, 10, 10 }
        << 0 << QVector<int>{ 40 } << QVector<int>{ 40, 10, 10, 10, 10, 10, 10, 10 };
    QTest::newRow("another group stays")
        << QVector<int>{ 1, 1, 2, 2, 0, 0, 0, 0 } << QVector<int>{ 10, 10, 10, 10, 10, 10, 10, 10 }
        << 0 << QVector<int>{ 30 } << QVector<int>{ 30, 30, 10, 10, 10, 10, 10, 10 };
    // A step to the delay the output already holds is a change of 0, so the partner at 400 stays.
    QTest::newRow("the same value moves nobody")
        << QVector<int>{ 5, 5, 0, 0, 0, 0, 0, 0 } << QVector<int>{ 300, 400, 0, 0, 0, 0, 0, 0 }
        << 0 << QVector<int>{ 300 } << QVector<int>{ 300, 400, 0, 0, 0, 0, 0, 0 };
}

void TstDelayDialog::linkGroupShiftsTogetherAndClamps()
{
    QFETCH(QVector<int>, groups);
    QFETCH(QVector<int>, start);
    QFETCH(int, edited);
    QFETCH(QVector<int>, steps);
    QFETCH(QVector<int>, expected);

    // Written before the dialog is built, so every row's channel button reads its output's group
    // on construction.
    std::copy(groups.begin(), groups.end(), g_DelayLinkGroup);
    setDelays(start);
    NewDelayDlg dialog;
    // A button is checked exactly when its output has a nonzero group.
    for (int i = 0; i < OUTPUT_COUNT; ++i)
        QCOMPARE(rowUi(&dialog, i)->QBtn_CH_DelayBTN->isChecked(), groups[i] != 0);
    // The slider edit, as the step buttons and a drag make it.
    for (int raw : steps)
        rowUi(&dialog, edited)->QSlider_Delay->setValue(raw, true);
    // Every output is compared, so an unlinked output that moved would fail here.
    QCOMPARE(delays(), expected);
    // Every row shows its output's delay.
    for (int i = 0; i < OUTPUT_COUNT; ++i) {
        Ui::SingleDelayForm *ui = rowUi(&dialog, i);
        QCOMPARE(ui->QSpin_DelayMS->value(), expected[i]);
        QCOMPARE(ui->QSpin_DelayINCH->value(), expected[i]);
        QCOMPARE(ui->QSpin_DelayCM->value(), expected[i]);
        QCOMPARE(ui->QSlider_Delay->value(), expected[i]);
    }
}

void TstDelayDialog::stepButtonsStopAtTheEnds()
{
    // Outputs 0 and 1 are linked, at 960 and 959.
    g_DelayLinkGroup[0] = g_DelayLinkGroup[1] = 1;
    setDelays({ 960, 959 });
    NewDelayDlg dialog;
    SingleDelayForm *row = dialog.Row(0);
    // Add at 960 must leave the whole image untouched, the partner at 959 included.
    const WholeImage before = WholeImage::Take();
    row->SLOT_DelayAdd();
    QVERIFY(WholeImage::Take() == before);
    // Redu takes the group down one raw together: 960/959 becomes 959/958.
    row->SLOT_DelayRedu();
    QCOMPARE(delays().mid(0, 2), (QVector<int>{ 959, 958 }));
    setDelays({ 0, 5 });
    // The delays were written behind the dialog's back; RefreshFromData makes row 0 read 0 before
    // stepping.
    dialog.Row(0)->RefreshFromData();
    // At 0, Redu changes neither output, so the partner keeps 5 instead of going to 4.
    dialog.Row(0)->SLOT_DelayRedu();
    QCOMPARE(delays().mid(0, 2), (QVector<int>{ 0, 5 }));
}

void TstDelayDialog::rowOutsideTheDialogShiftsWithoutRefreshing()
{
    g_DelayLinkGroup[2] = g_DelayLinkGroup[4] = 3;
    QWidget host;
    // host owns the row and deletes it at the end of the test.
    auto *row = new SingleDelayForm(&host);
    // Binds the row to output 2; output 4 shares group 3 with it.
    row->SetChannel(2);
    row->form()->QSlider_Delay->setValue(100, true);
    QCOMPARE(ImageEdit::Output(2).delay, 100);
    QCOMPARE(ImageEdit::Output(4).delay, 100);
}

void TstDelayDialog::keyWalk_data()
{
    // Boxes run row by row as ms, inch, cm: 24 for eight rows, and the walk wraps at both ends.
    QTest::addColumn<int>("from");   // index in the dialog's box list
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("to");     // -1: not handled, the focus stays
    // Left from index 0 wraps round to 23, the last cm box.
    QTest::newRow("Left on the first ms box: the last cm box") << 0 << int(Qt::Key_Left) << 23;
    QTest::newRow("Return on the last: the first") << 23 << int(Qt::Key_Return) << 0;
    QTest::newRow("Enter on the last: the first") << 23 << int(Qt::Key_Enter) << 0;
    QTest::newRow("Right within a row") << 0 << int(Qt::Key_Right) << 1;
    QTest::newRow("Right to the next row") << 2 << int(Qt::Key_Right) << 3;
    QTest::newRow("Left back a row") << 3 << int(Qt::Key_Left) << 2;
    QTest::newRow("Up is the box's") << 4 << int(Qt::Key_Up) << -1;
    QTest::newRow("Down is the box's") << 4 << int(Qt::Key_Down) << -1;
    QTest::newRow("Escape is not walked") << 4 << int(Qt::Key_Escape) << -1;
}

void TstDelayDialog::keyWalk()
{
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, to);
    showDialog();
    // spins() lists the boxes in walk order, which the loop below checks against the rows.
    const QList<NumSpin *> &boxes = m_dialog->spins();
    QCOMPARE(boxes.size(), 24);
    // Row by row: ms, inch, cm.
    for (int i = 0; i < OUTPUT_COUNT; ++i) {
        QCOMPARE(boxes[3 * i], rowUi(m_dialog.get(), i)->QSpin_DelayMS);
        QCOMPARE(boxes[3 * i + 1], rowUi(m_dialog.get(), i)->QSpin_DelayINCH);
        QCOMPARE(boxes[3 * i + 2], rowUi(m_dialog.get(), i)->QSpin_DelayCM);
    }

    // One event is sent twice: first with no box focused, then with boxes[from] focused.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QVERIFY(!m_dialog->KeyWalk(&press));   // nothing focused: not handled
    boxes[from]->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(boxes[from]->hasFocus());
    // KeyWalk returns true only for keys it handles. Up, Down and Escape return false, and the
    // focus must stay on from.
    QCOMPARE(m_dialog->KeyWalk(&press), to >= 0);
    QTRY_VERIFY(boxes[to >= 0 ? to : from]->hasFocus());
}

void TstDelayDialog::upDownAreLeftToTheBoxAndCommitOnTheWalk()
{
    // Outputs 0 and 3 are linked in group 2, at 48 and 100.
    g_DelayLinkGroup[0] = g_DelayLinkGroup[3] = 2;
    setDelays({ 48, 0, 0, 100 });
    // Rebuilt so that the rows read the groups and delays just written.
    m_dialog.reset(new NewDelayDlg);
    showDialog();
    NumSpin *inch = rowUi(m_dialog.get(), 0)->QSpin_DelayINCH;
    inch->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(inch->hasFocus());
    // The window's key filter hands Up on: the dialog leaves it to the box,
    // which steps by one raw step and commits when the walk leaves it.
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    // KeyWalk declines Up, so the key is left to the focused inch box.
    QVERIFY(!m_dialog->KeyWalk(&up));
    QTest::keyClick(inch, Qt::Key_Up);
    // The box shows 49 at once, while the image still holds 48 until the box is left.
    QCOMPARE(inch->value(), 49);
    QCOMPARE(ImageEdit::Output(0).delay, 48);
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    // Walking Right moves the focus to the cm box and commits the inch box. Output 0 becomes 49,
    // and its partner moves by the same +1, to 101.
    QVERIFY(m_dialog->KeyWalk(&right));
    QTRY_VERIFY(rowUi(m_dialog.get(), 0)->QSpin_DelayCM->hasFocus());
    QCOMPARE(ImageEdit::Output(0).delay, 49);
    QCOMPARE(ImageEdit::Output(3).delay, 101);
    QCOMPARE(rowUi(m_dialog.get(), 3)->QSpin_DelayMS->value(), 101);
    QCOMPARE(rowUi(m_dialog.get(), 0)->QSpin_DelayMS->text(), QStringLiteral("1.021"));

    // Down takes the cm box back to 48 without committing; walking Left then commits it, and the
    // partner returns to 100.
    QTest::keyClick(rowUi(m_dialog.get(), 0)->QSpin_DelayCM, Qt::Key_Down);
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QVERIFY(m_dialog->KeyWalk(&left));
    QTRY_VERIFY(inch->hasFocus());
    QCOMPARE(ImageEdit::Output(0).delay, 48);
    QCOMPARE(ImageEdit::Output(3).delay, 100);
}

void TstDelayDialog::walkThatChangesNothingWritesNothing()
{
    // Delays whose cm or inch text reads back as a neighbour, in linked
    // groups, so a wrong commit would also move the partners.
    QList<int> raws = MovingRaws(NumType_DelayCM, 4) + MovingRaws(NumType_DelayInch, 4);
    // One raw per output, all eight drawn from values whose rounded text reads back as another
    // raw.
    QCOMPARE(raws.size(), 8);
    setDelays(raws.toVector());
    // Two pairs and a trio linked, with output 7 alone.
    const int groups[OUTPUT_COUNT] = { 1, 1, 2, 2, 3, 3, 3, 0 };
    std::copy(groups, groups + OUTPUT_COUNT, g_DelayLinkGroup);
    m_dialog.reset(new NewDelayDlg);
    showDialog();
    const WholeImage before = WholeImage::Take();
    const QList<NumSpin *> &boxes = m_dialog->spins();
    boxes.first()->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(boxes.first()->hasFocus());
    // Each key is pressed boxes.size() times, a full round that the check below expects to end on
    // the first box. Every box is entered and left with nothing typed, and each time it is left
    // the commit must write nothing.
    for (int key : { Qt::Key_Right, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Left }) {
        for (int step = 0; step < boxes.size(); ++step) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QVERIFY(m_dialog->KeyWalk(&press));
        }
    }
    QTRY_VERIFY(boxes.first()->hasFocus());
    // A box left unchanged must not turn its rounded text back into a neighbouring raw.
    QVERIFY(WholeImage::Take() == before);
}

void TstDelayDialog::windowStepsReachTheImageAndTheGroup()
{
    // The window's key and wheel filters step a focused box or slider of
    // the dialog through these calls.
    g_DelayLinkGroup[4] = g_DelayLinkGroup[6] = 1;
    // Outputs 4 and 6 are linked, 100 apart.
    setDelays({ 0, 0, 0, 0, 100, 0, 200, 0 });
    m_dialog.reset(new NewDelayDlg);
    Ui::SingleDelayForm *ui = rowUi(m_dialog.get(), 4);
    int expected = 100;
    for (NumSpin *box : { ui->QSpin_DelayMS, ui->QSpin_DelayINCH, ui->QSpin_DelayCM }) {
        // Each box step adds one raw to output 4, and output 6 keeps the 100 gap: 101/201,
        // 102/202, 103/203.
        box->stepValueUp();
        ++expected;
        QCOMPARE(ImageEdit::Output(4).delay, expected);
        QCOMPARE(ImageEdit::Output(6).delay, expected + 100);
    }
    // The slider step takes both back one raw, to 102 and 202, and row 6's boxes show it.
    ui->QSlider_Delay->stepDown();
    QCOMPARE(ImageEdit::Output(4).delay, expected - 1);
    QCOMPARE(ImageEdit::Output(6).delay, expected + 99);
    QCOMPARE(rowUi(m_dialog.get(), 6)->QSpin_DelayCM->value(), expected + 99);
}

void TstDelayDialog::dragsOnlyFromTheTopStrip()
{
    showDialog();
    const QPoint start = m_dialog->pos();
    // y 25 is just below the drag strip, so a press there starts no drag.
    QTest::mousePress(m_dialog.get(), Qt::LeftButton, {}, QPoint(300, 25));
    QVERIFY(!m_dialog->isDragging());
    QTest::mouseRelease(m_dialog.get(), Qt::LeftButton, {}, QPoint(300, 25));

    // y 24 is inside the strip, so this press starts a drag.
    QTest::mousePress(m_dialog.get(), Qt::LeftButton, {}, QPoint(300, 24));
    QVERIFY(m_dialog->isDragging());
    // Sent directly with the left button held. The dialog follows the cursor's offset from the
    // press point, (40, 30).
    QMouseEvent move(QEvent::MouseMove, QPointF(340, 54), m_dialog->mapToGlobal(QPoint(340, 54)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_dialog.get(), &move);
    QCOMPARE(m_dialog->pos(), start + QPoint(40, 30));
    // Releasing the button ends the drag.
    QTest::mouseRelease(m_dialog.get(), Qt::LeftButton, {}, QPoint(340, 54));
    QVERIFY(!m_dialog->isDragging());
}

void TstDelayDialog::closeButtonAccepts()
{
    // Size and frameless flag are fixed from construction, before the dialog is shown.
    QCOMPARE(m_dialog->size(), QSize(828, 440));
    QCOMPARE(m_dialog->windowFlags() & Qt::FramelessWindowHint, Qt::FramelessWindowHint);
    showDialog();
    QSignalSpy accepted(m_dialog.get(), &QDialog::accepted);
    // The close button is found by its object name; one click accepts once and hides the dialog.
    QTest::mouseClick(m_dialog->findChild<QPushButton *>(QStringLiteral("QB_CloseDlg")), Qt::LeftButton);
    QCOMPARE(accepted.count(), 1);
    QVERIFY(!m_dialog->isVisible());
}

void TstDelayDialog::whileMenuOpen(DelayLinkButton *button, const std::function<void(QMenu *)> &step)
{
    bool ran = false;
    // Polled every 10 ms because the menu runs its own event loop after the click, and the step
    // must act from inside that loop.
    QTimer poll;
    // A step may delete the menu; the timer can fire once more before the
    // wait below sees that it ran.
    QPointer<QMenu> menu = button->menu();
    connect(&poll, &QTimer::timeout, [&] {
        // ran limits the step to one call. menu is a QPointer, so a menu that is already deleted
        // reads null here.
        if (!ran && menu && menu->isVisible()) {
            ran = true;
            step(menu);
        }
    });
    poll.start(10);
    // The menu appears only after the button's delay; the timer catches it once it is visible.
    QTest::mouseClick(button, Qt::LeftButton);
    // Waits, up to the default QTRY timeout, until the step has run.
    QTRY_VERIFY(ran);
}

void TstDelayDialog::linkMenuChoosesAGroup_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("entry");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("colour");
    // entry is the menu index and also the group written; entry 0 cancels the link. colour is the
    // checked colour expected for the resulting group.
    QTest::newRow("third numbered entry") << 0 << 3 << true << "#3adbe7";
    QTest::newRow("cancel link") << 5 << 0 << false << "#ffffff";
    QTest::newRow("group 6") << 1 << 6 << true << "#3eb9ff";
}

void TstDelayDialog::linkMenuChoosesAGroup()
{
    QFETCH(int, start);
    QFETCH(int, entry);
    QFETCH(bool, checked);
    QFETCH(QString, colour);
    // Only output 2 starts with a group; the dialog is rebuilt so that its button reads it.
    g_DelayLinkGroup[2] = start;
    m_dialog.reset(new NewDelayDlg);
    showDialog();
    DelayLinkButton *button = rowUi(m_dialog.get(), 2)->QBtn_CH_DelayBTN;
    QCOMPARE(button->isChecked(), start != 0);
    QSignalSpy chosen(button, &DelayLinkButton::mouseClicked);
    QPoint shownAt;
    // Records where the menu opened and clicks the centre of the chosen entry inside it.
    whileMenuOpen(button, [&](QMenu *menu) {
        shownAt = menu->pos();
        QAction *action = button->entry(entry);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    });
    QTRY_VERIFY(!button->menu()->isVisible());
    // The menu opens 2 px left of and 2 px below the button's bottom-left corner.
    QCOMPARE(shownAt, button->mapToGlobal(QPoint(-2, button->height() + 2)));
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(g_DelayLinkGroup[2], entry);
    QCOMPARE(button->isChecked(), checked);
    // The style sheet is set even for entry 0, with white as the colour.
    QCOMPARE(button->styleSheet(), QStringLiteral("QPushButton#QBtn_CH_DelayBTN:checked{border:1px solid %1;color:%1;}").arg(colour));
    // The other rows keep their groups.
    for (int i : { 0, 1, 3, 4, 5, 6, 7 })
        QCOMPARE(g_DelayLinkGroup[i], 0);
}

void TstDelayDialog::linkButtonClicksThatOpenNoMenu()
{
    showDialog();
    DelayLinkButton *button = rowUi(m_dialog.get(), 0)->QBtn_CH_DelayBTN;
    QSignalSpy doubles(button, &DelayLinkButton::doubleClicked);
    QSignalSpy rights(button, &DelayLinkButton::rightButtonClicked);
    // A double click emits doubleClicked and leaves no menu pending.
    QTest::mouseDClick(button, Qt::LeftButton);
    QCOMPARE(doubles.count(), 1);
    QVERIFY(!button->isWaiting());
    QTest::mouseClick(button, Qt::RightButton);
    QCOMPARE(rights.count(), 1);
    QVERIFY(!button->isWaiting());
    // Waiting past the menu delay shows that neither click opened the menu or set a group.
    QTest::qWait(DelayLinkButton::kMenuDelayMs + 80);
    QVERIFY(!button->menu()->isVisible());
    QVERIFY(!button->isChecked());
    QCOMPARE(g_DelayLinkGroup[0], 0);
}

void TstDelayDialog::linkMenuStopsWhenHiddenOrDeleted()
{
    showDialog();
    DelayLinkButton *button = rowUi(m_dialog.get(), 0)->QBtn_CH_DelayBTN;
    // Hidden while waiting: no menu comes.
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(button->isWaiting());
    m_dialog->hide();
    QVERIFY(!button->isWaiting());
    QTest::qWait(DelayLinkButton::kMenuDelayMs + 80);
    QVERIFY(!button->menu()->isVisible());

    // Hidden with the menu open: the menu closes and nothing is chosen.
    showDialog();
    // Hides the dialog from inside the menu's loop.
    whileMenuOpen(button, [&](QMenu *) { m_dialog->hide(); });
    QTRY_VERIFY(!button->menu()->isVisible());
    QCOMPARE(g_DelayLinkGroup[0], 0);

    // Deleted with the menu open: the menu's loop ends, nothing is touched.
    showDialog();
    QPointer<QMenu> menu = button->menu();
    // Deletes the whole dialog from inside the menu's loop; the QPointer then shows that the menu
    // went with it.
    whileMenuOpen(button, [&](QMenu *) { m_dialog.reset(); });
    QTRY_VERIFY(menu.isNull());
    // The group is still 0, because no entry was chosen.
    QCOMPARE(g_DelayLinkGroup[0], 0);
}

void TstDelayDialog::linkMenuInEnglish()
{
    // Built under language 1, this button keeps those texts after the switch to 2, which only the
    // button built afterwards picks up.
    SetLanguage::instance()->setLanguage(1);
    DelayLinkButton english;
    SetLanguage::instance()->setLanguage(2);
    QStringList texts;
    for (int i = 0; i < DelayLinkButton::kGroupCount; ++i) {
        LinkMenuItem *item = english.entryWidget(i);
        QCOMPARE(item->size(), QSize(80, 28));
        // Each entry's data is its own index, the group it selects.
        QCOMPARE(english.entry(i)->data().toInt(), i);
        // Every label is coloured with its group's colour.
        QCOMPARE(item->label()->styleSheet(), QStringLiteral("padding-top:-2px;color:") + DelayLinkButton::GroupColour(i));
        texts << item->label()->text();
    }
    QCOMPARE(texts, (QStringList{ "Cancel Link", "Link1", "Link2", "Link3", "Link4", "Link5", "Link6" }));
    DelayLinkButton chinese;
    QCOMPARE(chinese.entryWidget(0)->label()->text(), QStringLiteral("取消联调"));
    QCOMPARE(chinese.entryWidget(4)->label()->text(), QStringLiteral("联调4"));
    QCOMPARE(chinese.menu()->objectName(), QStringLiteral("QMenu_LinkBtn"));
}

QTEST_MAIN(TstDelayDialog)
#include "tst_delaydialog.moc"
