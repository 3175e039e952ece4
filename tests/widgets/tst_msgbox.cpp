/*
 * Qt Test cases for the QMsgBox dialog and for ShowMsgBox, which builds such a box and passes it
 * to a presenter for its answer. initTestCase registers one 64x64 single-colour picture per
 * message kind, so the colour of a box's icon pixel tells which picture the kind chose. The
 * layout, kind, translation and form tests build QMsgBox directly and inspect its children by
 * object name. The answer and timer tests install a ScopedMsgPresenter whose callback receives the
 * box and drives it through answerWith. defaultPresenterRunsModally installs no presenter and
 * answers from a polling timer inside the real modal loop, and the drag tests send synthetic mouse
 * events straight to the box.
 */
#include "msgpresenter.h"
#include "qmsgbox.h"
#include "testpictures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

// The message box, ShowMsgBox's answers and the presenter it runs through.
class TstMsgBox : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the first test. The pictures it registers stay in m_pictures for the whole
    // run, and the kind tests identify the icon by comparing against them.
    void initTestCase();

    void buttonSets_data();
    void buttonSets();
    void kinds_data();
    void kinds();
    void englishTexts();
    void missingPictureLeavesIconEmpty();
    void formAndFlags();

    void answers_data();
    void answers();
    void autoCloseTimers_data();
    void autoCloseTimers();
    void closesItselfAfterItsTime();
    void defaultPresenterRunsModally();

    void drag_data();
    void drag();

private:
    // Holds the registered pictures until the test object is destroyed. It is a pointer so that
    // initTestCase, not the constructor, decides when they are made.
    std::unique_ptr<TestPictures> m_pictures;
};

namespace {

// Finds a push button by object name anywhere under the box and returns null when there is none.
// buttonSets checks the result with QVERIFY before using it.
QPushButton *button(QDialog &box, const QString &name)
{
    return box.findChild<QPushButton *>(name);
}

// Gives each picture in kKindPicture its own colour, index for index. The picture column of
// kinds_data indexes both arrays, so their order and their length of six must stay in step.
const QColor kKindColour[] = { QColor("#c00000"), QColor("#00c000"), QColor("#0000c0"),
                               QColor("#c0c000"), QColor("#00c0c0"), QColor("#c000c0") };
// Lists the names registered in initTestCase, in the same order as kKindColour. The loop there
// counts exactly six entries.
const char *const kKindPicture[] = { "MsgBox/Warn_ico", "MsgBox/Info_ico", "MsgBox/Error_ico",
                                     "MsgBox/Upgrade_fail", "MsgBox/Upgrade_success",
                                     "MsgBox/CloseUSB" };

// Shows the box without a modal loop, lets the action answer it and waits
// until it has ended.
int answerWith(QDialog &box, const std::function<void(QDialog &)> &action)
{
    // Shows the box without exec(), so control comes back to the test. The box has to be active
    // before keys are sent, or key clicks would reach no focused widget. A failed wait only warns,
    // because QVERIFY returns void and cannot be used in a function that returns int.
    box.show();
    box.activateWindow();
    if (!QTest::qWaitForWindowActive(&box))
        qWarning("message box not active");
    // The action answers the box, either through a button or key that ends it or through close().
    action(box);
    // Gives the action up to 5000 ms to hide the box. result() is read afterwards, so a box left
    // open yields whatever result it held at that moment.
    if (!QTest::qWaitFor([&] { return !box.isVisible(); }, 5000))
        qWarning("message box still open");
    return box.result();
}

} // namespace

void TstMsgBox::initTestCase()
{
    // Registered before any row runs, so the boxes built later can show these pictures, as the
    // kinds test checks by colour.
    m_pictures.reset(new TestPictures);
    for (int i = 0; i < 6; ++i)
        m_pictures->add(QString::fromLatin1(kKindPicture[i]), 64, 64, kKindColour[i]);
}

void TstMsgBox::buttonSets_data()
{
    // "-" marks a hidden button.
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QStringList>("texts");   // QB_skip, QB_cancel, QB_next

    // Each list holds the expected texts of QB_skip, QB_cancel and QB_next, in that order. Set 0
    // shows only QB_next with 确定, and set 6 shows only QB_skip with 退出.
    QTest::newRow("0 OK") << 0 << QStringList{ "-", "-", "确定" };
    QTest::newRow("1 OK Cancel") << 1 << QStringList{ "-", "取消", "确定" };
    // An empty string means the button is expected to be visible with empty text. Set 2 gives all
    // three buttons empty text.
    QTest::newRow("2 form texts") << 2 << QStringList{ "", "", "" };
    QTest::newRow("3 Ignore OK Cancel") << 3 << QStringList{ "忽略", "取消", "确定" };
    QTest::newRow("4 No Yes") << 4 << QStringList{ "-", "否", "是" };
    QTest::newRow("5 Clear Default Cancel") << 5 << QStringList{ "清空", "默认", "取消" };
    QTest::newRow("6 Quit") << 6 << QStringList{ "退出", "-", "-" };
    // Sets outside 0..6, here 9 and -1, are expected to end in the same state as set 2: all three
    // buttons shown, each with empty text.
    QTest::newRow("unknown 9") << 9 << QStringList{ "", "", "" };
    QTest::newRow("unknown -1") << -1 << QStringList{ "", "", "" };
}

void TstMsgBox::buttonSets()
{
    QFETCH(int, buttons);
    QFETCH(QStringList, texts);
    QMsgBox box(nullptr, QStringLiteral("text"), MsgKind_Info, buttons, 0);
    box.show();
    // Geometry and visibility only mean something after the window is exposed and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(&box));

    const QStringList names{ "QB_skip", "QB_cancel", "QB_next" };
    // Starts at -1, so a first shown button whose left edge is 0 still passes. Hidden buttons are
    // skipped and do not update it, so only the shown buttons are checked for order.
    int lastRight = -1;
    for (int i = 0; i < 3; ++i) {
        QPushButton *b = button(box, names[i]);
        QVERIFY(b);
        if (texts[i] == QLatin1String("-")) {
            QVERIFY2(b->isHidden(), qPrintable(names[i]));
            continue;
        }
        QVERIFY2(b->isVisible(), qPrintable(names[i]));
        QCOMPARE(b->text(), texts[i]);
        // Each shown button must be at least 80 wide and 24 high.
        QVERIFY(b->width() >= 80 && b->height() >= 24);
        // Left to right in the order skip, cancel, next.
        QVERIFY(b->geometry().left() > lastRight);
        lastRight = b->geometry().right();
    }
    // The in-box title label and the QB_CloseDlg button stay hidden for every set tested,
    // including the unknown ones.
    QVERIFY(box.findChild<QLabel *>("QWidget_Title_Label")->isHidden());
    QVERIFY(button(box, "QB_CloseDlg")->isHidden());
}

void TstMsgBox::kinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("picture");

    // Kinds outside 1..6, here -3, 0 and 7, are expected to fall back to the warning title 警告 and
    // to picture 0.
    QTest::newRow("-3") << -3 << "警告" << 0;
    QTest::newRow("0") << 0 << "警告" << 0;
    QTest::newRow("1 warn") << 1 << "警告" << 0;
    QTest::newRow("2 info") << 2 << "提示" << 1;
    QTest::newRow("3 error") << 3 << "错误" << 2;
    QTest::newRow("4 upgrade failed") << 4 << "固件更新失败" << 3;
    QTest::newRow("5 upgrade done") << 5 << "固件更新成功" << 4;
    QTest::newRow("6 USB") << 6 << "USB连接已断开" << 5;
    QTest::newRow("7") << 7 << "警告" << 0;
}

void TstMsgBox::kinds()
{
    QFETCH(int, kind);
    QFETCH(QString, title);
    QFETCH(int, picture);
    // The box is never shown, so the title, content and icon must all be set by the constructor.
    // The button set and the zero time do not change between rows.
    QMsgBox box(nullptr, QStringLiteral("消息"), kind, MsgBtn_OK, 0);
    QCOMPARE(box.windowTitle(), title);
    QCOMPARE(box.findChild<QLabel *>("QWidget_Title_Label")->text(), title);
    QCOMPARE(box.findChild<QLabel *>("QMSG_content")->text(), QStringLiteral("消息"));
    // ReturnByValue returns the pixmap itself rather than a pointer. Sampling 32,32, the centre of
    // a 64x64 picture, identifies which registered picture the box used.
    const QPixmap icon = box.findChild<QLabel *>("QMsg_ICON")->pixmap(Qt::ReturnByValue);
    QCOMPARE(icon.size(), QSize(64, 64));
    QCOMPARE(icon.toImage().pixelColor(32, 32), kKindColour[picture]);
}

void TstMsgBox::englishTexts()
{
    // Maps source texts in the QMsgBox context to English. Texts without an entry are expected to
    // stay as written.
    TableTranslator english;
    english.add("QMsgBox", "USB连接已断开", QStringLiteral("USB disconnected! "));
    english.add("QMsgBox", "确定", QStringLiteral("Yes"));
    english.add("QMsgBox", "取消", QStringLiteral("Cancel"));
    english.add("QMsgBox", "默认", QStringLiteral("Default"));
    // Installed before the boxes are made, because their texts are read straight after
    // construction with no language-change event in between.
    QCoreApplication::installTranslator(&english);

    QMsgBox usb(nullptr, QString(), MsgKind_CloseUSB, MsgBtn_OKCancel, 0);
    QCOMPARE(usb.windowTitle(), QStringLiteral("USB disconnected! "));
    // In set 1, QB_next shows the translation of 确定 and QB_cancel that of 取消.
    QCOMPARE(button(usb, "QB_next")->text(), QStringLiteral("Yes"));
    QCOMPARE(button(usb, "QB_cancel")->text(), QStringLiteral("Cancel"));
    QMsgBox clear(nullptr, QString(), MsgKind_Info, MsgBtn_ClearDefaultCancel, 0);
    // In set 5 the middle button, QB_cancel, carries 默认, so its translation Default is what shows
    // there.
    QCOMPARE(button(clear, "QB_cancel")->text(), QStringLiteral("Default"));

    // Removed so that later tests see the untranslated texts.
    QCoreApplication::removeTranslator(&english);
}

void TstMsgBox::missingPictureLeavesIconEmpty()
{
    TestPictures empty;   // a theme without pictures
    QMsgBox box(nullptr, QStringLiteral("x"), MsgKind_Error, MsgBtn_OK, 0);
    // The icon label's pixmap is expected to be null, while the window title still follows the
    // error kind.
    QVERIFY(box.findChild<QLabel *>("QMsg_ICON")->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(box.windowTitle(), QStringLiteral("错误"));
}

void TstMsgBox::formAndFlags()
{
    // A text long enough to need several lines checks that the label wraps rather than growing a
    // box whose size is fixed.
    QMsgBox box(nullptr, QStringLiteral("一段很长的提示文字，一段很长的提示文字，一段很长的提示文字"),
                MsgKind_Warn, MsgBtn_OK, 0);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QVERIFY(box.isWindow());
    QCOMPARE(box.objectName(), QStringLiteral("QMsgBox"));
    // Size, minimum and maximum are all 340x200, so the box cannot be resized.
    QCOMPARE(box.size(), QSize(340, 200));
    QCOMPARE(box.minimumSize(), QSize(340, 200));
    QCOMPARE(box.maximumSize(), QSize(340, 200));
    // The toolkit adds the title and menu hints that a close button needs.
    const Qt::WindowFlags flags = box.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::MSWindowsFixedSizeDialogHint));
    QVERIFY(!flags.testFlag(Qt::FramelessWindowHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinMaxButtonsHint));
    // The box is a top-level window, not a dialog-type or frameless one.
    QCOMPARE(box.windowType(), Qt::Window);
    auto *content = box.findChild<QLabel *>("QMSG_content");
    QVERIFY(content->wordWrap());
    QCOMPARE(content->alignment(), Qt::AlignCenter);
    // choice() is 0 before any button has been pressed.
    QCOMPARE(box.choice(), 0);
}

void TstMsgBox::answers_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("expected");

    // For set 5 the answers are 1 for Clear (QB_skip), 2 for Default (QB_cancel) and 0 for Cancel
    // (QB_next). Return answers 0 there, as Cancel does, while in sets 0 and 1 it answers 1, as OK
    // does.
    QTest::newRow("5 Clear") << 5 << "QB_skip" << 1;
    QTest::newRow("5 Default") << 5 << "QB_cancel" << 2;
    QTest::newRow("5 Cancel") << 5 << "QB_next" << 0;
    // Closing through the window's close control answers 0 in each set tested.
    QTest::newRow("5 close control") << 5 << "close" << 0;
    // The escape rows also click QB_cancel after Escape. So the expected value is that button's
    // answer: 2 (Default) in set 5 and 0 (Cancel) in set 1.
    QTest::newRow("5 Escape then Default") << 5 << "escape" << 2;
    QTest::newRow("5 Return") << 5 << "return" << 0;
    QTest::newRow("1 OK") << 1 << "QB_next" << 1;
    QTest::newRow("1 Return") << 1 << "return" << 1;
    QTest::newRow("1 keypad Enter") << 1 << "enter" << 1;
    QTest::newRow("1 Cancel") << 1 << "QB_cancel" << 0;
    QTest::newRow("1 close control") << 1 << "close" << 0;
    QTest::newRow("1 Escape then Cancel") << 1 << "escape" << 0;
    QTest::newRow("0 OK") << 0 << "QB_next" << 1;
    QTest::newRow("0 Return") << 0 << "return" << 1;
    QTest::newRow("0 close control") << 0 << "close" << 0;
    QTest::newRow("4 Yes") << 4 << "QB_next" << 1;
    QTest::newRow("4 No") << 4 << "QB_cancel" << 0;
    // Ignore in set 3 and Quit in set 6 both answer 0, the same as closing.
    QTest::newRow("3 Ignore") << 3 << "QB_skip" << 0;
    QTest::newRow("3 OK") << 3 << "QB_next" << 1;
    QTest::newRow("6 Quit") << 6 << "QB_skip" << 0;
}

void TstMsgBox::answers()
{
    QFETCH(int, buttons);
    QFETCH(QString, action);
    QFETCH(int, expected);

    // presented shows that ShowMsgBox went through the installed presenter. escapeIgnored starts
    // true and changes only in the escape branch.
    bool presented = false;
    bool escapeIgnored = true;
    // The lambda returns answerWith's result, box.result() once the box hides, and ShowMsgBox is
    // expected to return that value.
    ScopedMsgPresenter presenter([&](QDialog &box) {
        presented = true;
        return answerWith(box, [&](QDialog &b) {
            if (action == QLatin1String("close")) {
                b.close();
            } else if (action == QLatin1String("return")) {
                QTest::keyClick(&b, Qt::Key_Return);
            } else if (action == QLatin1String("enter")) {
                QTest::keyClick(&b, Qt::Key_Enter, Qt::KeypadModifier);
            } else if (action == QLatin1String("escape")) {
                QTest::keyClick(&b, Qt::Key_Escape);
                // The short wait lets a close caused by Escape be processed before visibility is
                // sampled.
                QTest::qWait(20);
                escapeIgnored = b.isVisible();
                // Clicked whatever Escape did, so the box always ends and the answer comes from
                // QB_cancel.
                QTest::mouseClick(button(b, "QB_cancel"), Qt::LeftButton);
            } else {
                // Any other action string is a button's object name.
                QTest::mouseClick(button(b, action), Qt::LeftButton);
            }
        });
    });
    // The content text and kind do not change between rows; only the button set and the action
    // vary.
    QCOMPARE(ShowMsgBox(QStringLiteral("问题"), MsgKind_Info, buttons, 0), expected);
    QVERIFY(presented);
    QVERIFY2(escapeIgnored, "Escape ended the box");
}

void TstMsgBox::autoCloseTimers_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("ms");

    // Kind 1 rows use 2200 and 2000 ms and kind 6 uses 2200, and each expects a timer with exactly
    // that interval. Kinds 4 and 5 with 0 expect no timer.
    QTest::newRow("notice 2200") << 1 << 2200;
    QTest::newRow("no device after connect 2000") << 1 << 2000;
    QTest::newRow("USB lost 2200") << 6 << 2200;
    QTest::newRow("upgrade failed stays") << 4 << 0;
    QTest::newRow("upgrade done stays") << 5 << 0;
}

void TstMsgBox::autoCloseTimers()
{
    QFETCH(int, kind);
    QFETCH(int, ms);
    // QPointer becomes null when the timer is deleted, which lets the test see that the timer
    // lived and died with the box.
    QPointer<QTimer> timer;
    ScopedMsgPresenter presenter([&](QDialog &box) {
        // The timer is found by its object name, autoCloseTimer, among the box's children.
        auto *t = box.findChild<QTimer *>("autoCloseTimer");
        timer = t;
        if (ms == 0) {
            if (t)
                qWarning("a box that stays has a timer");
            return answerWith(box, [](QDialog &b) { b.close(); });
        }
        // The timer must be running already, be single-shot, and have the interval that was passed
        // to ShowMsgBox.
        if (!t || !t->isActive() || !t->isSingleShot() || t->interval() != ms)
            qWarning("auto-close timer wrong");
        // Fire it now rather than waiting its time out.
        return answerWith(box, [t](QDialog &) { t->start(0); });
    });
    // The answer is 0 both when the fired timer closes the box and when the test closes it.
    QCOMPARE(ShowMsgBox(QStringLiteral("x"), kind, MsgBtn_OK, ms), 0);
    QVERIFY(timer.isNull());   // died with the box
}

void TstMsgBox::closesItselfAfterItsTime()
{
    QElapsedTimer clock;
    // Stays -1 unless the box hides within the 20 s wait.
    qint64 closedAfter = -1;
    ScopedMsgPresenter presenter([&](QDialog &box) {
        box.show();
        // Waits far longer than 2200 ms, so a slow run still sees the close.
        if (QTest::qWaitFor([&] { return !box.isVisible(); }, 20000))
            closedAfter = clock.elapsed();
        return box.result();
    });
    // The box's timer starts as it is made, so the clock before that.
    clock.start();
    // The time is 2200 ms, and the check accepts any close from 2190 ms on.
    QCOMPARE(ShowMsgBox(QStringLiteral("没有设备"), MsgKind_Warn, MsgBtn_OK, 2200), 0);
    QVERIFY2(closedAfter >= 0, "never closed");
    QVERIFY2(closedAfter >= 2190, qPrintable(QString::number(closedAfter)));
}

void TstMsgBox::defaultPresenterRunsModally()
{
    // No presenter installed: the real exec() runs; a timer answers the
    // box from inside its modal loop.
    bool wasModal = false;
    // Polls every 10 ms, because exec() blocks ShowMsgBox until the box is answered. Only a timer
    // can reach the box while that loop runs.
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMsgBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Stopped before the click, so the handler cannot run again while the box is ending.
        poll.stop();
        wasModal = box->isModal();
        // QB_next in the OK/Cancel set answers 1, which ShowMsgBox must return out of the real
        // modal loop.
        QTest::mouseClick(button(*box, "QB_next"), Qt::LeftButton);
    });
    poll.start(10);
    QCOMPARE(ShowMsgBox(QStringLiteral("确认？"), MsgKind_Warn, MsgBtn_OKCancel, 0), 1);
    QVERIFY(wasModal);
}

void TstMsgBox::drag_data()
{
    QTest::addColumn<int>("pressY");
    QTest::addColumn<int>("mouseButton");
    QTest::addColumn<bool>("moves");

    // Presses at y 0 and 24 drag, and at y 25 they do not, so only rows 0 to 24 start a drag. A
    // right-button press at y 10, inside that strip, must not drag either.
    QTest::newRow("y 0") << 0 << int(Qt::LeftButton) << true;
    QTest::newRow("y 24") << 24 << int(Qt::LeftButton) << true;
    QTest::newRow("y 25") << 25 << int(Qt::LeftButton) << false;
    QTest::newRow("right button") << 10 << int(Qt::RightButton) << false;
}

void TstMsgBox::drag()
{
    QFETCH(int, pressY);
    QFETCH(int, mouseButton);
    QFETCH(bool, moves);
    // The data column holds an int, so the enum is converted back here.
    const auto mb = Qt::MouseButton(mouseButton);

    QMsgBox box(nullptr, QStringLiteral("x"), MsgKind_Warn, MsgBtn_OK, 0);
    box.move(100, 100);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const QPoint start = box.pos();
    // x 150 lies inside the 340-wide box; only y varies between rows.
    const QPoint at(150, pressY);

    // Events go straight to the box with chosen global positions. This makes the expected move
    // exactly the 30,40 global delta between the press and the move.
    QMouseEvent press(QEvent::MouseButtonPress, at, box.mapToGlobal(at), mb, mb, Qt::NoModifier);
    QApplication::sendEvent(&box, &press);
    const QPoint to = at + QPoint(30, 40);
    // button() is NoButton while buttons() holds the pressed button, as in a real drag move.
    QMouseEvent move(QEvent::MouseMove, to, box.mapToGlobal(at) + QPoint(30, 40), Qt::NoButton, mb,
                     Qt::NoModifier);
    QApplication::sendEvent(&box, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, box.mapToGlobal(to), mb, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&box, &release);

    // A drag moves the box by 30,40, from start to start + (30,40); otherwise its position is
    // unchanged.
    QCOMPARE(box.pos(), moves ? start + QPoint(30, 40) : start);

    // After the release a move no longer drags.
    const QPoint later = box.pos();
    // buttons() still reports LeftButton, so only the release, not the button flags, may keep this
    // move from dragging.
    QMouseEvent stray(QEvent::MouseMove, to, box.mapToGlobal(to) + QPoint(50, 0), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&box, &stray);
    QCOMPARE(box.pos(), later);
}

// Creates the QApplication that widget tests need and runs the private slots in declaration order.
QTEST_MAIN(TstMsgBox)
#include "tst_msgbox.moc"
