// The advanced settings dialog: the four boxes, the one stored value (the
// noise gate), and the key walk between the boxes.

#include "advdlg.h"
#include "deviceimage.h"
#include "numspin.h"
#include "ui_advdlg.h"

#include "language.h"
#include "resources.h"
#include "theme.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QtTest>

#include <cstring>
#include <memory>

// Each test gets a fresh AdvDlg, built in init over the default image with the noise gate at 55;
// cleanup destroys it, so no focus or shown state carries over.
class TstAdvDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void form();
    void boxTexts_data();
    void boxTexts();
    void onlyTheNoiseGateIsStored();
    void english();
    void keyWalk_data();
    void keyWalk();

private:
    std::unique_ptr<AdvDlg> m_dlg;
    Ui::AdvDlg *ui() const { return m_dlg->form(); }
};

void TstAdvDlg::initTestCase()
{
    // The skin is loaded once, before any dialog is built.
    InitVx9Resources();
    LoadTheme(0);
}

void TstAdvDlg::cleanupTestCase()
{
    // Restores Chinese even when english() fails part way and returns before its own restore.
    SetLanguage::instance()->setLanguage(2);
}

void TstAdvDlg::init()
{
    InitDefaultData();
    // Set before the dialog is built, because the dialog reads the image then: the first boxTexts
    // row expects -65dBu for it.
    g_SysData.noise_gate = 55;
    m_dlg.reset(new AdvDlg);
}

void TstAdvDlg::cleanup()
{
    m_dlg.reset();
}

void TstAdvDlg::form()
{
    QCOMPARE(m_dlg->windowTitle(), QString::fromUtf8("高级"));
    // Equal minimum and maximum sizes make the dialog fixed.
    QCOMPARE(m_dlg->minimumSize(), QSize(270, 153));
    QCOMPARE(m_dlg->maximumSize(), QSize(270, 153));
    QVERIFY(m_dlg->windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(m_dlg->windowFlags() & Qt::MSWindowsFixedSizeDialogHint);
    QVERIFY(m_dlg->isWindow());
    QCOMPARE(ui()->layoutWidget->geometry(), QRect(0, 10, 241, 131));
    QCOMPARE(ui()->gridLayout->columnStretch(0), 7);
    QCOMPARE(ui()->gridLayout->columnStretch(1), 3);
    QCOMPARE(ui()->label_Noise->text(), QString::fromUtf8("系统噪声门限："));
    QCOMPARE(ui()->label_Noise_4->text(), QString::fromUtf8("混音启动阀值："));
    // The walk goes through the boxes in the form's order.
    const QList<NumSpin *> order { ui()->QSpin_MixerStart, ui()->QSpin_MainSourceDec, ui()->QSpin_MixDelayOpen,
                                   ui()->QSpin_noise };
    // boxTexts and keyWalk index Spins() in this order: 0 mixer start, 1 attenuation, 2 release
    // time, 3 noise gate.
    QCOMPARE(m_dlg->Spins(), order);
}

void TstAdvDlg::boxTexts_data()
{
    // raw -1 keeps the value read from the image. Noise gate raws 55 and 80 show -65 and -40 dBu,
    // and raw 0 shows the off text. Attenuation runs the other way from mixer start: raw 120 shows
    // 0 dB.
    QTest::addColumn<int>("box");
    QTest::addColumn<int>("raw");
    QTest::addColumn<QString>("text");

    QTest::newRow("noise gate from the image") << 3 << -1 << QString("-65dBu");
    QTest::newRow("noise gate off") << 3 << 0 << QString::fromUtf8("关闭");
    QTest::newRow("noise gate top") << 3 << 80 << QString("-40dBu");
    QTest::newRow("mixer start bottom") << 0 << 0 << QString("-120dBu");
    QTest::newRow("mixer start top") << 0 << 120 << QString("0dBu");
    QTest::newRow("attenuation none") << 1 << 120 << QString("0dB");
    QTest::newRow("attenuation full") << 1 << 0 << QString("120dB");
    QTest::newRow("release time") << 2 << 30 << QString("30s");
}

void TstAdvDlg::boxTexts()
{
    QFETCH(int, box);
    QFETCH(int, raw);
    QFETCH(QString, text);

    NumSpin *spin = m_dlg->Spins().at(box);
    if (raw >= 0)
        spin->setSpinValue(raw);
    QCOMPARE(spin->text(), text);
}

void TstAdvDlg::onlyTheNoiseGateIsStored()
{
    // Snapshots of both halves of the image; the first three boxes must leave them unchanged byte
    // for byte.
    const GroupData group = g_CurGroup;
    SysData expected = g_SysData;
    for (int i = 0; i < 3; ++i) {
        NumSpin *spin = m_dlg->Spins().at(i);
        spin->setSpinValue(spin->minimum() + 3);
        // The change signal is emitted by hand, standing in for a user's edit, so that the
        // dialog's handler runs.
        emit spin->spinValue_Changed(spin->value());
    }
    QVERIFY(std::memcmp(&expected, &g_SysData, sizeof expected) == 0);

    // Then only the noise gate is stored: noise_gate alone differs, and the group stays unchanged
    // through both steps.
    ui()->QSpin_noise->setSpinValue(0);
    emit ui()->QSpin_noise->spinValue_Changed(0);
    expected.noise_gate = 0;
    QVERIFY(std::memcmp(&expected, &g_SysData, sizeof expected) == 0);
    QCOMPARE(ui()->QSpin_noise->text(), QString::fromUtf8("关闭"));
    QVERIFY(std::memcmp(&group, &g_CurGroup, sizeof group) == 0);
}

void TstAdvDlg::english()
{
    // English is set before the dialog is built, and a gate of 0 checks the translated off text.
    SetLanguage::instance()->setLanguage(1);
    g_SysData.noise_gate = 0;
    AdvDlg dlg;
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Advanced"));
    QCOMPARE(dlg.form()->label_Noise->text(), QStringLiteral("Noise threshold:"));
    QCOMPARE(dlg.form()->label_Noise_2->text(), QStringLiteral("Release time:"));
    QCOMPARE(dlg.form()->label_Noise_3->text(), QStringLiteral("Attenuation:"));
    QCOMPARE(dlg.form()->label_Noise_4->text(), QStringLiteral("Boot theshold:"));
    QCOMPARE(dlg.form()->QSpin_noise->text(), QStringLiteral("OFF"));
    SetLanguage::instance()->setLanguage(2);
}

// Return, Enter and Right move to the next box and Left to the one before, wrapping at both ends.
// Any other key, or no focused box, goes unhandled and leaves the focus where it was.
void TstAdvDlg::keyWalk_data()
{
    QTest::addColumn<int>("from");   // -1: no box has the focus
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("handled");
    QTest::addColumn<int>("to");

    QTest::newRow("Return from the last wraps") << 3 << int(Qt::Key_Return) << true << 0;
    QTest::newRow("Enter") << 1 << int(Qt::Key_Enter) << true << 2;
    QTest::newRow("Right") << 0 << int(Qt::Key_Right) << true << 1;
    QTest::newRow("Left from the first wraps") << 0 << int(Qt::Key_Left) << true << 3;
    QTest::newRow("Left") << 2 << int(Qt::Key_Left) << true << 1;
    QTest::newRow("another key") << 2 << int(Qt::Key_Up) << false << 2;
    QTest::newRow("nothing focused") << -1 << int(Qt::Key_Return) << false << -1;
}

void TstAdvDlg::keyWalk()
{
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(bool, handled);
    QFETCH(int, to);

    // A box reports focus only in an active window, so the test waits for activation first.
    m_dlg->show();
    m_dlg->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_dlg.get()));
    if (from >= 0)
        m_dlg->Spins().at(from)->setFocus(Qt::OtherFocusReason);
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    // KeyWalk is called directly with the event instead of sending it, so that its return value
    // can be checked.
    QCOMPARE(m_dlg->KeyWalk(&event), handled);
    // Afterwards exactly the target box has the focus; a target of -1 means that none does.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(m_dlg->Spins().at(i)->hasFocus(), i == to);
    if (handled)
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(m_dlg->Spins().at(to)));
}

QTEST_MAIN(TstAdvDlg)
#include "tst_advdlg.moc"
