// The crossover editor: frequency, slope and family of each side, the
// high-pass <= low-pass stop, the EQ link group, the family shown for a
// first-order slope, and the refill after a language change.

#include "comboxbtn.h"
#include "deviceimage.h"
#include "hlp_dlg.h"
#include "numspin.h"
#include "ui_hlp_dlg.h"

#include "language.h"
#include "resources.h"
#include "theme.h"

#include <QSignalSpy>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

// Returns a reference into the live group image rather than a copy, so a test's assignments change
// exactly what the dialog reads on refresh and writes on edits.
XoverData &xo(int o)
{
    return g_CurGroup.output[o].crossover;
}

// Compares every byte of the current group image with a snapshot taken earlier; a pass shows that
// nothing the dialog did changed the stored bytes.
bool imageEquals(const GroupData &before)
{
    return std::memcmp(&before, &g_CurGroup, sizeof before) == 0;
}

} // namespace

// QtTest runs init before and cleanup after each private slot, so every test starts from the
// crossover values set in init.
class TstHLPDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void form();
    void frequencyStop_data();
    void frequencyStop();
    void familyItems_data();
    void familyItems();
    void firstOrderHidesFamily();
    void oneSideTypeRefresh_data();
    void oneSideTypeRefresh();
    void storedValuesOutOfRange();
    void linkGroup();
    void familyButtons();
    void dialPositions_data();
    void dialPositions();
    void languageRefill();

private:
    // A new dialog is built in init and destroyed in cleanup, so selector state never carries from
    // one test to the next.
    std::unique_ptr<HLP_Dlg> m_dlg;
    // Valid only while m_dlg holds a dialog, that is, between init and cleanup.
    Ui::HLP_Dlg *ui() const { return m_dlg->form(); }
};

// Resources and the theme are loaded once, before any dialog exists; form() expects the 85 x 20
// selector size these load.
void TstHLPDlg::initTestCase()
{
    InitVx9Resources();
    LoadTheme(0);
}

void TstHLPDlg::cleanupTestCase()
{
    // Leaves the process on language 2, the one whose texts form() and the end of languageRefill
    // expect.
    SetLanguage::instance()->setLanguage(2);
}

void TstHLPDlg::init()
{
    InitDefaultData();
    g_CurChannel = 0;
    // Field order is high-pass frequency, family and slope, then the same three for the low-pass:
    // 80 Hz, family 2, slope 3 against 5000 Hz, family 1, slope 3.
    xo(0) = { 80, 2, 3, 5000, 1, 3 };
    xo(1) = { 300, 0, 5, 900, 0, 5 };
    // Construction alone does not show the image; RefreshFromData loads it into the boxes and
    // selectors that the tests read.
    m_dlg.reset(new HLP_Dlg);
    m_dlg->RefreshFromData();
}

void TstHLPDlg::cleanup()
{
    m_dlg.reset();
}

void TstHLPDlg::form()
{
    QCOMPARE(ui()->QSP_Hi_Freq->text(), QStringLiteral("80Hz"));
    QCOMPARE(ui()->QSP_Lo_Freq->text(), QStringLiteral("5000Hz"));
    // Slope code 3 is the fourth item; the label follows 6 dB per step, 6 x (3 + 1) = 24.
    QCOMPARE(ui()->QComBox_HiOct->currentText(), QStringLiteral("24dB/Oct"));
    // Items 0 to 7 are the slopes and item 8 is the off entry, which stores slope code 8.
    QCOMPARE(ui()->QComBox_HiOct->count(), 9);
    QCOMPARE(ui()->QComBox_HiOct->itemText(8), QString::fromUtf8("关闭"));
    // Stored family 2 selects item 1, following the item-to-code table in familyItems_data.
    QCOMPARE(ui()->QComBox_HiType->currentText(), QString::fromUtf8("贝塞尔"));
    QCOMPARE(ui()->QComBox_LoType->currentText(), QString::fromUtf8("巴特沃斯"));
    for (ComBoxBtn *c : { ui()->QComBox_HiOct, ui()->QComBox_LoOct, ui()->QComBox_HiType, ui()->QComBox_LoType }) {
        QCOMPARE(c->size(), QSize(85, 20));   // the skin's CH_Map pictures
        QVERIFY(c->lineEdit() && c->lineEdit()->isReadOnly());
        QCOMPARE(c->cursor().shape(), Qt::PointingHandCursor);
    }
    QCOMPARE(ui()->QComBox_LoOct->pos(), QPoint(118, 70));
    QCOMPARE(ui()->QComBox_HiType->pos(), QPoint(7, 115));
    QCOMPARE(ui()->QSP_Lo_Freq->geometry(), QRect(123, 23, 71, 22));
    QCOMPARE(ui()->QSP_Hi_Freq->valueType(), int(NumType_HLFreq));
}

void TstHLPDlg::frequencyStop_data()
{
    QTest::addColumn<bool>("high");
    QTest::addColumn<int>("typed");
    QTest::addColumn<int>("hp");
    QTest::addColumn<int>("lp");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("announced");   // item, or 0 for none

    // 31 is announced for a high-pass change and 32 for a low-pass one; an unchanged value
    // announces nothing. Here 20000 Hz is above the 5000 Hz low-pass, so 5000 is stored and shown.
    QTest::newRow("high-pass above the low-pass") << true << 20000 << 5000 << 5000 << "5000Hz" << 31;
    QTest::newRow("high-pass below it") << true << 1000 << 1000 << 5000 << "80Hz" << 31;
    QTest::newRow("high-pass unchanged") << true << 80 << 80 << 5000 << "80Hz" << 0;
    // 20 Hz lies below the 80 Hz high-pass, so the low-pass is raised to 80 and the box shows the
    // bound.
    QTest::newRow("low-pass below the high-pass") << false << 20 << 80 << 80 << "80Hz" << 32;
    QTest::newRow("low-pass above it") << false << 12000 << 80 << 12000 << "5000Hz" << 32;
    QTest::newRow("low-pass unchanged") << false << 5000 << 80 << 5000 << "5000Hz" << 0;
}

void TstHLPDlg::frequencyStop()
{
    QFETCH(bool, high);
    QFETCH(int, typed);
    QFETCH(int, hp);
    QFETCH(int, lp);
    QFETCH(QString, shown);
    QFETCH(int, announced);

    QSignalSpy spy(m_dlg.get(), &HLP_Dlg::hlpChanged);
    NumSpin *spin = high ? ui()->QSP_Hi_Freq : ui()->QSP_Lo_Freq;
    // The signal is emitted without setting the box text, so any text change seen afterwards comes
    // from the dialog writing the bound back.
    emit spin->spinValue_Changed(typed);   // the box's commit
    QCOMPARE(int(xo(0).hpf_freq), hp);
    QCOMPARE(int(xo(0).lpf_freq), lp);
    // A set-back shows the bound; a value within it stays as the box had it.
    QCOMPARE(spin->text(), shown);
    QCOMPARE(spy.count(), announced ? 1 : 0);
    if (announced)
        QCOMPARE(spy.at(0).at(0).toInt(), announced);
}

void TstHLPDlg::familyItems_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("code");

    // Items do not map to codes in order: item 1 stores code 2 and item 2 stores code 1.
    QTest::newRow("宁克-锐") << 0 << 0;
    QTest::newRow("贝塞尔") << 1 << 2;
    QTest::newRow("巴特沃斯") << 2 << 1;
}

void TstHLPDlg::familyItems()
{
    QFETCH(int, item);
    QFETCH(int, code);

    xo(0).hpf_type = 7;   // no item: every choice differs from it
    xo(0).lpf_type = 7;
    m_dlg->RefreshFromData();
    // Code 7 has no item, so refresh leaves no selection, and either selection below is a real
    // change.
    QCOMPARE(ui()->QComBox_HiType->currentIndex(), -1);
    QSignalSpy spy(m_dlg.get(), &HLP_Dlg::hlpChanged);
    ui()->QComBox_HiType->setCurrentIndex(item);
    ui()->QComBox_LoType->setCurrentIndex(item);
    QCOMPARE(int(xo(0).hpf_type), code);
    QCOMPARE(int(xo(0).lpf_type), code);
    QCOMPARE(spy.count(), 2);
    // The high-pass selector announces 31 and the low-pass 32, in the order they were changed.
    QCOMPARE(spy.at(0).at(0).toInt(), 31);
    QCOMPARE(spy.at(1).at(0).toInt(), 32);

    // And back: the stored code selects its item.
    m_dlg->RefreshFromData();
    QCOMPARE(ui()->QComBox_HiType->currentIndex(), item);
    // Selecting items from the stored codes during refresh announces nothing.
    QCOMPARE(spy.count(), 2);
}

void TstHLPDlg::firstOrderHidesFamily()
{
    QSignalSpy spy(m_dlg.get(), &HLP_Dlg::hlpChanged);
    ui()->QComBox_HiOct->setCurrentIndex(0);   // 6 dB/oct
    QCOMPARE(int(xo(0).hpf_slope), 0);
    QCOMPARE(int(xo(0).hpf_type), 2);            // the family stays stored
    QVERIFY(!ui()->QComBox_HiType->isEnabled());
    // A first-order slope shows the placeholder item while the stored family code stays 2.
    QCOMPARE(ui()->QComBox_HiType->currentText(), QString::fromUtf8("空"));
    QVERIFY(ui()->QComBox_LoType->isEnabled());

    ui()->QComBox_HiOct->setCurrentIndex(1);   // 12 dB/oct
    QVERIFY(ui()->QComBox_HiType->isEnabled());
    // Re-enabling restores the item of the stored code 2, not the placeholder.
    QCOMPARE(ui()->QComBox_HiType->currentIndex(), 1);
    QCOMPARE(ui()->QComBox_HiType->currentText(), QString::fromUtf8("贝塞尔"));

    ui()->QComBox_HiOct->setCurrentIndex(8);   // off keeps a family
    QCOMPARE(int(xo(0).hpf_slope), 8);
    QVERIFY(ui()->QComBox_HiType->isEnabled());
    // Three slope changes give three announcements; enabling or disabling the family selector adds
    // none.
    QCOMPARE(spy.count(), 3);

    // The same on the low-pass side.
    ui()->QComBox_LoOct->setCurrentIndex(0);
    QVERIFY(!ui()->QComBox_LoType->isEnabled());
    QCOMPARE(ui()->QComBox_LoType->currentText(), QString::fromUtf8("空"));
    // Slope code 7 is not first order, so the stored family 1 shows again.
    ui()->QComBox_LoOct->setCurrentIndex(7);
    QCOMPARE(ui()->QComBox_LoType->currentText(), QString::fromUtf8("巴特沃斯"));
    QCOMPARE(spy.last().at(0).toInt(), 32);
}

void TstHLPDlg::oneSideTypeRefresh_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<bool>("high");
    QTest::addColumn<QString>("family");   // the stored family's item
    // Item ids come from the dialog's enum; the expected text is the item for each side's family
    // stored in init.
    QTest::newRow("high-pass (31)") << int(HLP_Dlg::HighPassItem) << true << QString::fromUtf8("贝塞尔");
    QTest::newRow("low-pass (32)") << int(HLP_Dlg::LowPassItem) << false << QString::fromUtf8("巴特沃斯");
}

// The refresh of one side's family selector: a disabled one comes back with
// the stored family once its slope is no longer first order, an enabled one
// keeps what it shows, a first-order slope disables it; the other side is
// left alone.
void TstHLPDlg::oneSideTypeRefresh()
{
    QFETCH(int, item);
    QFETCH(bool, high);
    QFETCH(QString, family);
    ComBoxBtn *own = high ? ui()->QComBox_HiType : ui()->QComBox_LoType;
    ComBoxBtn *other = high ? ui()->QComBox_LoType : ui()->QComBox_HiType;
    // Sets both slopes together so that a later one-side refresh can be told apart from the other
    // side.
    const auto setSlopes = [](int slope) {
        xo(0).hpf_slope = uint8_t(slope);
        xo(0).lpf_slope = uint8_t(slope);
    };
    setSlopes(0);
    m_dlg->RefreshFromData();
    QVERIFY(!own->isEnabled() && !other->isEnabled());

    // Both slopes now leave first order, but only one side is refreshed, so the other must stay
    // disabled with the placeholder.
    setSlopes(1);
    QSignalSpy spy(m_dlg.get(), &HLP_Dlg::hlpChanged);
    const GroupData before = g_CurGroup;
    m_dlg->UpdateTypeCombo(item);
    QVERIFY2(own->isEnabled(), "the side's family selector stays disabled");
    QCOMPARE(own->currentText(), family);
    QVERIFY(!other->isEnabled());
    QCOMPARE(other->currentText(), QString::fromUtf8("空"));
    QVERIFY(imageEquals(before));

    // Enabled: another stored family is not fetched.
    (high ? xo(0).hpf_type : xo(0).lpf_type) = 0;
    m_dlg->UpdateTypeCombo(item);
    QCOMPARE(own->currentText(), family);

    setSlopes(0);
    m_dlg->UpdateTypeCombo(item);
    QVERIFY(!own->isEnabled());
    QCOMPARE(own->currentText(), QString::fromUtf8("空"));
    // Shown, not stored.
    QCOMPARE(spy.count(), 0);
}

void TstHLPDlg::storedValuesOutOfRange()
{
    // Slope codes 11 and 9 are past the nine slope items, and family codes 5 and 3 have no item,
    // so every selector is left without a selection.
    xo(0) = { 80, 5, 11, 5000, 3, 9 };
    const GroupData before = g_CurGroup;
    QSignalSpy spy(m_dlg.get(), &HLP_Dlg::hlpChanged);
    m_dlg->RefreshFromData();
    QCOMPARE(ui()->QComBox_HiOct->currentIndex(), -1);
    QCOMPARE(ui()->QComBox_LoOct->currentIndex(), -1);
    QCOMPARE(ui()->QComBox_HiType->currentIndex(), -1);
    QCOMPARE(ui()->QComBox_LoType->currentIndex(), -1);
    QCOMPARE(spy.count(), 0);
    // Refresh neither clamps nor rewrites stored values it cannot show.
    QVERIFY(imageEquals(before));
}

void TstHLPDlg::linkGroup()
{
    // With output 1's link entry set to 0, edits made on channel 0 are expected to reach output 1
    // as well.
    g_EQLinkGroup[1] = 0;
    // Copy taken before any edit, so fields that were not edited can be checked against output 1's
    // own values.
    const XoverData other = xo(1);
    ui()->QComBox_HiOct->setCurrentIndex(6);
    // Index 6 stores slope code 6 on the linked output as well as on output 0.
    QCOMPARE(int(xo(1).hpf_slope), 6);
    ui()->QComBox_LoType->setCurrentIndex(0);
    QCOMPARE(int(xo(1).lpf_type), 0);
    // The stop is checked against the selected output only: output 1's
    // low-pass of 900 Hz does not hold the high-pass back.
    emit ui()->QSP_Hi_Freq->spinValue_Changed(2000);
    QCOMPARE(int(xo(1).hpf_freq), 2000);
    // Only the edited field is copied; output 1 keeps its own low-pass, family and slope.
    QCOMPARE(int(xo(1).lpf_freq), int(other.lpf_freq));
    QCOMPARE(int(xo(1).hpf_type), int(other.hpf_type));
    QCOMPARE(int(xo(1).lpf_slope), int(other.lpf_slope));
    // Outputs of other groups stay as they were.
    QCOMPARE(int(xo(2).hpf_slope), int(g_EQEditGroup.output[2].crossover.hpf_slope));
    QCOMPARE(int(xo(2).hpf_freq), int(g_EQEditGroup.output[2].crossover.hpf_freq));
}

void TstHLPDlg::familyButtons()
{
    QSignalSpy spy(m_dlg.get(), &HLP_Dlg::hlpChanged);
    // The Butter-W button stores code 1, the same code as selector item 2.
    ui()->QBtn_Hi_ButterW->click();
    QCOMPARE(int(xo(0).hpf_type), 1);
    QVERIFY(ui()->QBtn_Hi_ButterW->isChecked());
    ui()->QBtn_Hi_LinkRil->click();
    QCOMPARE(int(xo(0).hpf_type), 0);
    // The family buttons are exclusive: checking one unchecks the other.
    QVERIFY(!ui()->QBtn_Hi_ButterW->isChecked() && ui()->QBtn_Hi_LinkRil->isChecked());
    ui()->QBtn_Lo_Bessel->click();
    QCOMPARE(int(xo(0).lpf_type), 2);
    ui()->QBtn_Lo_Bessel->click();   // unchanged: nothing announced
    // Three real changes give three announcements; the repeated Bessel click adds none.
    QCOMPARE(spy.count(), 3);
}

void TstHLPDlg::dialPositions_data()
{
    QTest::addColumn<bool>("high");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("hp");
    QTest::addColumn<int>("lp");

    // Positions run from 0 to 53. Position 31 stores 1000 Hz, and 53 lands above the 5000 Hz
    // low-pass, so it is held at 5000.
    QTest::newRow("high-pass 1000 Hz") << true << 31 << 1000 << 5000;
    QTest::newRow("high-pass past the low-pass") << true << 53 << 5000 << 5000;
    // Position 0 would put the low-pass below the 80 Hz high-pass, so 80 is stored.
    QTest::newRow("low-pass 20 Hz below the high-pass") << false << 0 << 80 << 80;
    QTest::newRow("low-pass 18 kHz") << false << 52 << 80 << 18000;
    // Positions outside 0 to 53, even far off, are ignored: no write and no announcement.
    QTest::newRow("high-pass position -1") << true << -1 << 80 << 5000;
    QTest::newRow("high-pass position 54") << true << 54 << 80 << 5000;
    QTest::newRow("low-pass position 54") << false << 54 << 80 << 5000;
    QTest::newRow("low-pass position far off") << false << 100000 << 80 << 5000;
}

void TstHLPDlg::dialPositions()
{
    QFETCH(bool, high);
    QFETCH(int, position);
    QFETCH(int, hp);
    QFETCH(int, lp);

    const GroupData before = g_CurGroup;
    QSignalSpy spy(m_dlg.get(), &HLP_Dlg::hlpChanged);
    if (high)
        m_dlg->SLOT_HiDialFreq_Changed(position);
    else
        m_dlg->SLOT_LoDialFreq_Changed(position);
    QCOMPARE(int(xo(0).hpf_freq), hp);
    QCOMPARE(int(xo(0).lpf_freq), lp);
    // Same bounds as the data rows; for any position outside them the whole image must be
    // unchanged.
    const bool inRange = position >= 0 && position <= 53;
    QCOMPARE(spy.count(), inRange ? 1 : 0);
    if (!inRange)
        QVERIFY(imageEquals(before));
}

void TstHLPDlg::languageRefill()
{
    // Low-pass slope 0 is first order, so after refresh its family selector is disabled and shows
    // the placeholder.
    xo(0).lpf_slope = 0;   // the low-pass family shows "none"
    m_dlg->RefreshFromData();
    const GroupData before = g_CurGroup;
    QSignalSpy spy(m_dlg.get(), &HLP_Dlg::hlpChanged);

    SetLanguage::instance()->setLanguage(1);
    // Refilling the selectors in the new language must neither announce nor write the image.
    m_dlg->RetranslateUi();
    QCOMPARE(spy.count(), 0);
    QVERIFY(imageEquals(before));
    // The refill must not leave the dialog busy; the choices below show that selections are stored
    // again afterwards.
    QVERIFY(!m_dlg->IsBusy());
    QCOMPARE(ui()->QComBox_HiType->count(), 3);
    QCOMPARE(ui()->QComBox_HiType->itemText(0), QStringLiteral("Link-Ril"));
    QCOMPARE(ui()->QComBox_HiType->itemText(1), QStringLiteral("Bessel"));
    QCOMPARE(ui()->QComBox_HiType->itemText(2), QStringLiteral("Butter-W"));
    QCOMPARE(ui()->QComBox_LoOct->itemText(8), QStringLiteral("OFF"));
    QCOMPARE(ui()->Qlabel_HiFreq_Text->text(), QStringLiteral("Hi-P Freq"));
    // The refilled selectors show the image, not their first item.
    QCOMPARE(ui()->QComBox_HiType->currentText(), QStringLiteral("Bessel"));
    // Index 3 still matches the stored high-pass slope code 3 after the refill.
    QCOMPARE(ui()->QComBox_HiOct->currentIndex(), 3);
    QCOMPARE(ui()->QComBox_LoType->currentText(), QStringLiteral("NULL"));
    QVERIFY(!ui()->QComBox_LoType->isEnabled());

    // A choice right after the switch is stored and announced.
    ui()->QComBox_HiType->setCurrentIndex(2);
    // Item 2 stores code 1, as in the table of familyItems_data.
    QCOMPARE(int(xo(0).hpf_type), 1);
    ui()->QComBox_HiOct->setCurrentIndex(5);
    QCOMPARE(int(xo(0).hpf_slope), 5);
    QCOMPARE(spy.count(), 2);

    SetLanguage::instance()->setLanguage(2);
    m_dlg->RetranslateUi();
    // Switching back, the selectors again follow the image, which now holds code 1, so item 2 is
    // shown.
    QCOMPARE(ui()->QComBox_HiType->currentText(), QString::fromUtf8("巴特沃斯"));
    QCOMPARE(ui()->QComBox_LoType->currentText(), QString::fromUtf8("空"));
    QCOMPARE(ui()->QComBox_HiOct->itemText(8), QString::fromUtf8("关闭"));
}

QTEST_MAIN(TstHLPDlg)
#include "tst_hlpdlg.moc"
