/*
 * Tests the device lock notice: its texts and entry settings, the thirty-second USB countdown with
 * its USB_Closed signal, unlocking by typing or pasting a code, the requests the scanner picks up
 * after an unlock, the model line moving focus into the entry, and the dark overlay that spares a
 * strip at the top right. Each test starts from ResetSettingsState with lock_state set to 1 in
 * both the live and the sent system data, so the lock is in force and matches what was sent.
 * Unlocking is judged by SettingsImage::LockState and g_ReqUnlock.
 */
#include "settingstest.h"

#include "nopowerfrom.h"
#include "settingsimage.h"

#include "changescanner.h"
#include "numspin.h"
#include "resources.h"
#include "theme.h"

#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

// The device lock notice: its texts, the countdown, the hidden unlock
// entry and the dark overlay.
class TstNoPowerFrom : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void construction();
    void countdown();
    void unlock_data();
    void unlock();
    void unlockGoesToTheScanner();
    void modelLineLeadsIntoTheEntry();
    void overlayLeavesTheTopRightClear_data();
    void overlayLeavesTheTopRightClear();
};

namespace {

QLabel *countdownLabel(NoPowerFrom &w)
{
    return w.findChild<QLabel *>(QStringLiteral("QLabel_UnlinkUSB"));
}

QLineEdit *codeEntry(NoPowerFrom &w)
{
    return w.findChild<QLineEdit *>(QStringLiteral("PWDlineEdit"));
}

// Invokes the slot by name through the meta-object, so a countdown step runs without waiting a
// second; QVERIFY fails if the slot is renamed.
void tick(NoPowerFrom &w)
{
    QVERIFY(QMetaObject::invokeMethod(&w, "SLOT_CountDown_Func"));
}

void setLocked()
{
    SharedStateLock lock;
    g_SysData.lock_state = 1;
    // Copying the live data into the sent copy makes the lock count as already sent, so after an
    // unlock the cleared lock state is the only block change the scanner finds.
    g_SysSent = g_SysData;
}

} // namespace

void TstNoPowerFrom::initTestCase()
{
    InitVx9Resources();
    LoadTheme(0);
}

void TstNoPowerFrom::init()
{
    ResetSettingsState();
    setLocked();
}

void TstNoPowerFrom::construction()
{
    NoPowerFrom w;
    auto *model = w.findChild<NumLabel *>(QStringLiteral("labelModel"));
    QCOMPARE(model->text(), QStringLiteral("型号：VX-9"));
    QVERIFY(model->isClickable());
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("labelPwtext"))->text(), QStringLiteral("请使用手机APP进行解锁"));
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("label_NoPowerICO"))->text(), QString());
    // Until StartCountDown the label is hidden and nothing counts, with 30 seconds ready.
    QVERIFY(countdownLabel(w)->isHidden());
    QVERIFY(!w.CountingDown());
    QCOMPARE(w.RemainingSeconds(), 30);
    QCOMPARE(codeEntry(w)->maxLength(), 6);
    QCOMPARE(codeEntry(w)->echoMode(), QLineEdit::Password);
    QCOMPARE(codeEntry(w)->focusPolicy(), Qt::StrongFocus);
    QVERIFY(codeEntry(w)->text().isEmpty());
}

// 30, 29, ... 1, then hidden with its own text back and one USB_Closed().
void TstNoPowerFrom::countdown()
{
    NoPowerFrom w;
    QSignalSpy closed(&w, &NoPowerFrom::USB_Closed);
    const QString base = QStringLiteral("USB断开倒计时：");
    w.StartCountDown();
    w.StartCountDown();   // a second start begins again, it does not stack
    QVERIFY(!countdownLabel(w)->isHidden());
    QCOMPARE(countdownLabel(w)->text(), base + QStringLiteral("30"));
    QVERIFY(w.CountingDown());
    // The notice's only QTimer, firing once a second.
    QCOMPARE(w.findChild<QTimer *>()->interval(), 1000);

    QStringList shown;
    // Twenty-nine ticks show 29 down to 1; the thirtieth then hides the label, restores its base
    // text and emits USB_Closed once.
    for (int i = 0; i < 29; ++i) {
        tick(w);
        shown << countdownLabel(w)->text().mid(base.size());
    }
    QCOMPARE(shown.first(), QStringLiteral("29"));
    QCOMPARE(shown.last(), QStringLiteral("1"));
    QCOMPARE(closed.count(), 0);
    QVERIFY(w.CountingDown());
    tick(w);
    QCOMPARE(closed.count(), 1);
    QVERIFY(!w.CountingDown());
    QVERIFY(countdownLabel(w)->isHidden());
    QCOMPARE(countdownLabel(w)->text(), base);

    // The real timer drives it too.
    w.StartCountDown();
    QTRY_COMPARE_WITH_TIMEOUT(countdownLabel(w)->text(), base + QStringLiteral("29"), 2500);
    // Stopping hides the label and restores its text like the last tick does, but emits nothing.
    w.StopCountDown();
    QVERIFY(countdownLabel(w)->isHidden());
    QCOMPARE(countdownLabel(w)->text(), base);
    QCOMPARE(closed.count(), 1);
}

// "linked" only decides whether the unlock request is raised; without a device the lock image is
// still cleared. "3748633" is cut to "374863" and refused.
void TstNoPowerFrom::unlock_data()
{
    QTest::addColumn<QString>("configured");   // empty: no key
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("paste");
    QTest::addColumn<bool>("linked");
    QTest::addColumn<bool>("counting");
    QTest::addColumn<bool>("unlocks");

    QTest::newRow("the default, typed") << "" << "374862" << false << true << true << true;
    QTest::newRow("no device: only the image") << "" << "374862" << false << false << true << true;
    QTest::newRow("no countdown running") << "" << "374862" << false << true << false << true;
    QTest::newRow("pasted") << "" << "374862" << true << true << true << true;
    QTest::newRow("five characters") << "" << "37486" << false << true << true << false;
    QTest::newRow("wrong, seventh refused") << "" << "3748633" << false << true << true << false;
    QTest::newRow("configured") << "Lk9Lk9" << "Lk9Lk9" << false << true << true << true;
    QTest::newRow("configured, case differs") << "Lk9Lk9" << "lk9lk9" << false << true << true << false;
    QTest::newRow("configured, the default no longer") << "Lk9Lk9" << "374862" << false << true << true << false;
}

void TstNoPowerFrom::unlock()
{
    QFETCH(QString, configured);
    QFETCH(QString, typed);
    QFETCH(bool, paste);
    QFETCH(bool, linked);
    QFETCH(bool, counting);
    QFETCH(bool, unlocks);

    if (!configured.isEmpty())
        QSettings(g_SettingsOrg, g_AppSetting).setValue(g_KeyUnlockCode, configured);
    g_USBLinked = linked ? 1 : 0;
    NoPowerFrom w;
    QSignalSpy closed(&w, &NoPowerFrom::USB_Closed);
    w.resize(1280, 730);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    if (counting)
        w.StartCountDown();
    QLineEdit *edit = codeEntry(w);
    edit->setFocus();
    if (paste) {
        QGuiApplication::clipboard()->setText(typed);
        edit->paste();
    } else {
        QTest::keyClicks(edit, typed);
    }

    // After a right code the entry is emptied; after a wrong one it keeps the first six characters
    // it accepted.
    QCOMPARE(int(SettingsImage::LockState()), unlocks ? 0 : 1);
    QCOMPARE(int(g_ReqUnlock), unlocks && linked ? 1 : 0);
    QCOMPARE(edit->text(), unlocks ? QString() : typed.left(6));
    // Shown as bullets only, like the factory-reset entry.
    QCOMPARE(edit->displayText().size(), edit->text().size());
    for (const QChar c : edit->text())
        QVERIFY2(!edit->displayText().contains(c), qPrintable(edit->displayText()));
    // An unlock stops the countdown and hides its label; a failed code leaves it running, and
    // neither case emits USB_Closed.
    QCOMPARE(w.CountingDown(), counting && !unlocks);
    QCOMPARE(countdownLabel(w)->isHidden(), !counting || unlocks);
    if (unlocks)
        QCOMPARE(countdownLabel(w)->text(), QStringLiteral("USB断开倒计时："));
    QCOMPARE(closed.count(), 0);
}

// The unlock request first, then block 5 with the lock state cleared.
void TstNoPowerFrom::unlockGoesToTheScanner()
{
    g_USBLinked = 1;
    NoPowerFrom w;
    codeEntry(w)->setText(QStringLiteral("374862"));
    // Each call returns the next pending change: first the unlock request, then the master block
    // with the lock cleared.
    ScanResult r = FindNextChange();
    QCOMPARE(r.count, 1);
    QCOMPARE(r.requests[0].a, int(SYS_ID_UNLOCK));
    r = FindNextChange();
    QCOMPARE(r.requests[0].a, int(SYS_ID_MASTER));
    QCOMPARE(int(SysBlock(g_SysSent, SYS_ID_MASTER)[7]), 0);
}

void TstNoPowerFrom::modelLineLeadsIntoTheEntry()
{
    NoPowerFrom w;
    w.resize(1057, 559);
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto *model = w.findChild<NumLabel *>(QStringLiteral("labelModel"));
    // The entry, the only field, may take the focus with the window.
    codeEntry(w)->clearFocus();
    QVERIFY(!codeEntry(w)->hasFocus());
    // The model line is a clickable label; the click moves the focus into the entry, which QTRY
    // waits for.
    QTest::mouseClick(model, Qt::LeftButton);
    QTRY_VERIFY(codeEntry(w)->hasFocus());
}

// Dark everywhere except the rectangle with x from 1111 and y below 40, 169 by 40 pixels at this
// width.
void TstNoPowerFrom::overlayLeavesTheTopRightClear_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<bool>("dark");

    QTest::newRow("top left") << QPoint(0, 0) << true;
    QTest::newRow("top strip at 1110") << QPoint(1110, 5) << true;
    QTest::newRow("top strip at 1111") << QPoint(1111, 5) << false;
    QTest::newRow("window buttons") << QPoint(1260, 15) << false;
    QTest::newRow("strip's last row") << QPoint(1279, 39) << false;
    QTest::newRow("below the strip") << QPoint(1279, 40) << true;
    QTest::newRow("bottom right") << QPoint(1279, 729) << true;
}

void TstNoPowerFrom::overlayLeavesTheTopRightClear()
{
    QFETCH(QPoint, at);
    QFETCH(bool, dark);

    NoPowerFrom w;
    w.resize(1280, 730);
    QImage image(w.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // Only DrawChildren is passed, without the window background, so wherever the notice
        // paints nothing the white fill stays at 255.
        w.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    // #000 at 0.8 over white leaves a fifth of it.
    const int grey = qGray(image.pixel(at));
    // A tolerance of 2 absorbs rounding in the blend and the grey conversion.
    if (dark)
        QVERIFY2(qAbs(grey - 51) <= 2, qPrintable(QString::number(grey)));
    else
        QCOMPARE(grey, 255);
}

QTEST_MAIN(TstNoPowerFrom)
#include "tst_nopowerfrom.moc"
