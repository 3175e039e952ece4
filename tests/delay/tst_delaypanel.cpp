/*
 * Tests DelayDlg, the time-alignment panel. Position buttons, one per placed speaker type, emit
 * positionClicked with the output they route to. The mute, phase, gain and delay controls edit the
 * selected output, and all but delay also reach outputs in its EQ link group. The unit combo is
 * tied to g_DelayUnit. Before SelectChannel the panel shows and writes nothing. init builds a
 * panel with a line edit that takes the focus, so that TypeAndLeave commits, and cleanup checks
 * that deleting the panel clears g_DelayDlg.
 */
#include "delayarrowwidget.h"
#include "delaydlg.h"
#include "ui_delaydlg.h"

#include "delaytesthelp.h"
#include "wholeimage.h"

#include "deviceimage.h"
#include "globals.h"
#include "imageedit.h"
#include "language.h"
#include "resources.h"
#include "theme.h"
#include "msgpresenter.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The time-alignment panel: which position buttons show and what they
// select, the edits of the selected output and what follows its EQ link
// group, the delay unit, and the panel before any selection.
class TstDelayPanel : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void positionButtons_data();
    void positionButtons();
    void sharedPlaceShowsTheHigherType();
    void selectionHighlightsTheLinkGroup();

    void editsOnALinkedPair_data();
    void editsOnALinkedPair();
    void everyUnitShowsTheSameRawAndRecommitKeepsIt();
    void unitChoiceRightAfterALanguageSwitchApplies();

    void beforeAnySelectionShowsAndWritesNothing();
    void delayButtonIsInsideThePanelAndOpensTheDialog();

    // Last: it loads the theme's pictures, which the others do without.
    void phasePicturesFollowTheLanguage_data();
    void phasePicturesFollowTheLanguage();

private:
    void setTypes(const QVector<int> &types);
    void showPanel();

    std::unique_ptr<DelayDlg> m_panel;
    // Child of the panel, deleted with it.
    QLineEdit *m_sink = nullptr;
};

void TstDelayPanel::init()
{
    InitDefaultData();
    g_DelayUnit = DELAY_UNIT_MS;
    m_panel.reset(new DelayDlg);
    // Somewhere for the focus to go, so a box commits.
    m_sink = new QLineEdit(m_panel.get());
    m_sink->setGeometry(600, 420, 40, 20);
}

void TstDelayPanel::cleanup()
{
    m_panel.reset();
    // Deleting the panel must clear the global g_DelayDlg.
    QCOMPARE(g_DelayDlg, nullptr);
}

void TstDelayPanel::setTypes(const QVector<int> &types)
{
    ImageEdit::Write([&](GroupData &, SysData &sys) {
        for (int i = 0; i < OUTPUT_COUNT; ++i)
            sys.speaker_type[i] = static_cast<uint8_t>(types.value(i));
    });
}

void TstDelayPanel::showPanel()
{
    m_panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));
}

using Routes = QMap<int, int>;   // speaker type -> output its button selects

void TstDelayPanel::positionButtons_data()
{
    QTest::addColumn<QVector<int>>("types");
    QTest::addColumn<Routes>("routes");

    QTest::newRow("defaults") << QVector<int>{ 6, 12, 15, 18, 22, 23, 19, 20 }
                              << Routes{ { 6, 0 }, { 12, 1 }, { 15, 2 }, { 18, 3 },
                                         { 22, 4 }, { 23, 5 }, { 19, 6 }, { 20, 7 } };
    // Types 0 and 27 get no button; type 1 on output 2 routes to output 2.
    QTest::newRow("types 0 and 27 have none") << QVector<int>{ 0, 27, 1, 0, 0, 0, 0, 0 }
                                              << Routes{ { 1, 2 } };
    // With two outputs of one type, the button routes to the later one, output 5.
    QTest::newRow("one type twice: the later output") << QVector<int>{ 0, 0, 8, 0, 0, 8, 0, 0 }
                                                      << Routes{ { 8, 5 } };
    QTest::newRow("every placed type") << QVector<int>{ 1, 7, 13, 16, 21, 24, 2, 14 }
                                       << Routes{ { 1, 0 }, { 7, 1 }, { 13, 2 }, { 16, 3 },
                                                  { 21, 4 }, { 24, 5 }, { 2, 6 }, { 14, 7 } };
    // Of these types, only 9 has a button.
    QTest::newRow("types past the table") << QVector<int>{ 25, 29, 30, 200, 255, 9, 0, 0 }
                                          << Routes{ { 9, 5 } };
}

void TstDelayPanel::positionButtons()
{
    QFETCH(QVector<int>, types);
    QFETCH(Routes, routes);
    setTypes(types);
    m_panel->RefreshFromData();
    showPanel();

    QSignalSpy chosen(m_panel.get(), &DelayDlg::positionClicked);
    // Every type 1..kPositionCount has a button, which is visible only while some output has that
    // type.
    for (int type = 1; type <= DelayDlg::kPositionCount; ++type) {
        myPushButton *button = m_panel->positionButton(type);
        QVERIFY(button);
        QCOMPARE(button->isVisible(), routes.contains(type));
        if (!routes.contains(type))
            continue;
        QCOMPARE(button->route, routes[type]);
        chosen.clear();
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).toInt(), routes[type]);
    }
    // Spare boxes named QSP_Delay_<n> stay hidden whatever the types.
    for (NumSpin *spare : m_panel->findChildren<NumSpin *>(QRegularExpression(QStringLiteral("^QSP_Delay_\\d+$"))))
        QVERIFY(!spare->isVisible());
}

void TstDelayPanel::sharedPlaceShowsTheHigherType()
{
    // Types 3 and 4 share the place (35, 85); 4 lies on top.
    setTypes({ 3, 4, 0, 0, 0, 0, 0, 0 });
    m_panel->RefreshFromData();
    showPanel();
    myPushButton *three = m_panel->positionButton(3);
    myPushButton *four = m_panel->positionButton(4);
    QCOMPARE(three->geometry(), four->geometry());
    QCOMPARE(three->pos(), QPoint(35, 85));
    // childAt returns the top widget there, button 4.
    QCOMPARE(m_panel->childAt(three->geometry().center()), four);
    QSignalSpy chosen(m_panel.get(), &DelayDlg::positionClicked);
    QTest::mouseClick(m_panel->childAt(three->geometry().center()), Qt::LeftButton);
    QCOMPARE(chosen.count(), 1);
    // Clicking the shared place selects output 1, where type 4 sits.
    QCOMPARE(chosen.at(0).at(0).toInt(), 1);
}

void TstDelayPanel::selectionHighlightsTheLinkGroup()
{
    g_EQLinkGroup[1] = 0;   // outputs 0 and 1 edited together
    m_panel->RefreshFromData();
    // No button is selected until SelectChannel.
    QVERIFY(!m_panel->positionButton(6)->isSelected());
    m_panel->SelectChannel(0);
    // Selecting output 0 also marks output 1's button (type 12) as its link partner; output 2's
    // type 15 stays unmarked.
    QVERIFY(m_panel->positionButton(6)->isSelected());
    QVERIFY(m_panel->positionButton(12)->isSelected());
    QVERIFY(!m_panel->positionButton(15)->isSelected());
    // A refresh keeps it; selecting another output moves it.
    m_panel->RefreshFromData();
    QVERIFY(m_panel->positionButton(12)->isSelected());
    m_panel->SelectChannel(2);
    QVERIFY(!m_panel->positionButton(6)->isSelected());
    QVERIFY(!m_panel->positionButton(12)->isSelected());
    QVERIFY(m_panel->positionButton(15)->isSelected());
}

// The four output fields the panel edits, compared one by one.
struct Fields {
    int mute, phase, gain, delay;
};
Q_DECLARE_METATYPE(Fields)

namespace {
Fields fieldsOf(int ch)
{
    const OutputData out = ImageEdit::Output(ch);
    return { out.mute, out.phase, out.gain, out.delay };
}
}

void TstDelayPanel::editsOnALinkedPair_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Fields>("selected");   // output 0 afterwards
    QTest::addColumn<Fields>("partner");    // output 1 afterwards
    // Both start muted (mute 0), phase 0, gain 600, delay 96.
    QTest::newRow("gain typed: both, and switched on") << "gain" << "-5" << Fields{ 1, 0, 550, 96 } << Fields{ 1, 0, 550, 96 };
    // 0 typed gives 600, the gain already held, so nothing is written, not even mute.
    QTest::newRow("same gain typed: nothing") << "gain" << "0" << Fields{ 0, 0, 600, 96 } << Fields{ 0, 0, 600, 96 };
    QTest::newRow("gain box left untouched: nothing") << "gain" << QString() << Fields{ 0, 0, 600, 96 } << Fields{ 0, 0, 600, 96 };
    // The slider unmutes both even at the gain they already hold.
    QTest::newRow("slider at the same gain: both switched on") << "slider" << "600" << Fields{ 1, 0, 600, 96 } << Fields{ 1, 0, 600, 96 };
    QTest::newRow("slider moved") << "slider" << "300" << Fields{ 1, 0, 300, 96 } << Fields{ 1, 0, 300, 96 };
    // 5 ms gives raw 5 × 48 = 240, on output 0 only.
    QTest::newRow("delay typed: the selected output alone") << "delay" << "5" << Fields{ 0, 0, 600, 240 } << Fields{ 0, 0, 600, 96 };
    QTest::newRow("mute click: both switched on") << "mute" << QString() << Fields{ 1, 0, 600, 96 } << Fields{ 1, 0, 600, 96 };
    QTest::newRow("phase click: both inverted") << "phase" << QString() << Fields{ 0, 1, 600, 96 } << Fields{ 0, 1, 600, 96 };
}

void TstDelayPanel::editsOnALinkedPair()
{
    QFETCH(QString, action);
    QFETCH(QString, typed);
    QFETCH(Fields, selected);
    QFETCH(Fields, partner);

    // Outputs 0 and 1 are linked; output 2 is a bystander.
    g_EQLinkGroup[1] = 0;
    for (int ch : { 0, 1, 2 })
        ImageEdit::EditOutput(ch, [](OutputData &out) {
            out.mute = 0;
            out.delay = 96;
        });
    // Output 2's whole record must stay byte for byte.
    const OutputData bystander = ImageEdit::Output(2);
    g_CurChannel = 0;
    m_panel->SelectChannel(0);
    m_panel->RefreshFromData();
    showPanel();
    Ui::DelayDlg *ui = m_panel->form();
    // The mute button is selected while mute is 0.
    QVERIFY(ui->QBtn_Mute->isSelected());

    if (action == QLatin1String("gain"))
        TypeAndLeave(ui->QSP_CH_Gain, typed, m_sink);
    else if (action == QLatin1String("delay"))
        TypeAndLeave(ui->QSP_CH_Delay, typed, m_sink);
    else if (action == QLatin1String("slider"))
        ui->QSlider_CH_Gain->setValue(typed.toInt(), true);
    else if (action == QLatin1String("mute"))
        QTest::mouseClick(ui->QBtn_Mute, Qt::LeftButton);
    else
        QTest::mouseClick(ui->QBtn_Phase, Qt::LeftButton);
    if (QTest::currentTestFailed())
        return;

    const Fields now = fieldsOf(0), other = fieldsOf(1);
    QCOMPARE(now.mute, selected.mute);
    QCOMPARE(now.phase, selected.phase);
    QCOMPARE(now.gain, selected.gain);
    QCOMPARE(now.delay, selected.delay);
    QCOMPARE(other.mute, partner.mute);
    QCOMPARE(other.phase, partner.phase);
    QCOMPARE(other.gain, partner.gain);
    QCOMPARE(other.delay, partner.delay);
    const OutputData bystanderNow = ImageEdit::Output(2);
    QVERIFY(std::memcmp(&bystander, &bystanderNow, sizeof bystander) == 0);
    // The controls show what the image holds.
    QCOMPARE(ui->QBtn_Mute->isSelected(), now.mute == 0);
    QCOMPARE(ui->QBtn_Phase->isSelected(), now.phase != 0);
    QCOMPARE(ui->QSP_CH_Gain->value(), now.gain);
    QCOMPARE(ui->QSlider_CH_Gain->value(), now.gain);
}

void TstDelayPanel::everyUnitShowsTheSameRawAndRecommitKeepsIt()
{
    g_CurChannel = 3;
    m_panel->SelectChannel(3);
    showPanel();
    Ui::DelayDlg *ui = m_panel->form();
    // Raws whose cm or inch text reads back as a neighbour, and the ends.
    QList<int> raws = MovingRaws(NumType_DelayCM, 3) + MovingRaws(NumType_DelayInch, 3);
    raws << 0 << 1 << 48 << 959 << 960;
    for (int raw : qAsConst(raws)) {
        ImageEdit::EditOutput(3, [raw](OutputData &out) { out.delay = static_cast<uint16_t>(raw); });
        m_panel->RefreshFromData();
        // Order 1, 2, 0 makes each index a change from the one before, starting from ms, so every
        // set changes the unit.
        for (int index : { 1, 2, 0 }) {
            ui->QCOMBOX_DelayUint->setCurrentIndex(index);
            // Combo index i stands for DELAY_UNIT_MS + i.
            QCOMPARE(g_DelayUnit, DELAY_UNIT_MS + index);
            QCOMPARE(ui->QSP_CH_Delay->valueType(), DELAY_UNIT_MS + index);
            QCOMPARE(ui->QSP_CH_Delay->value(), raw);
            QCOMPARE(ui->QSP_CH_Delay->text(), ui->QSP_CH_Delay->textForRaw(raw));
            const WholeImage before = WholeImage::Take();
            // Enters and leaves the box with nothing typed; the commit must leave the image as it
            // was.
            TypeAndLeave(ui->QSP_CH_Delay, QString(), m_sink);
            if (QTest::currentTestFailed())
                return;
            QVERIFY2(WholeImage::Take() == before, qPrintable(QStringLiteral("raw %1, unit %2").arg(raw).arg(index)));
        }
    }
}

void TstDelayPanel::unitChoiceRightAfterALanguageSwitchApplies()
{
    Ui::DelayDlg *ui = m_panel->form();
    ui->QCOMBOX_DelayUint->setCurrentIndex(2);
    QCOMPARE(g_DelayUnit, int(DELAY_UNIT_INCH));
    // Refills the combo with the unit texts.
    m_panel->RetranslateUi();
    // The refill shows the unit again and changes nothing.
    QCOMPARE(ui->QCOMBOX_DelayUint->count(), 3);
    QCOMPARE(ui->QCOMBOX_DelayUint->currentIndex(), 2);
    QCOMPARE(g_DelayUnit, int(DELAY_UNIT_INCH));
    QCOMPARE(ui->QSP_CH_Delay->valueType(), int(DELAY_UNIT_INCH));
    // A choice at once takes effect.
    ui->QCOMBOX_DelayUint->setCurrentIndex(1);
    QCOMPARE(g_DelayUnit, int(DELAY_UNIT_CM));
    QCOMPARE(ui->QSP_CH_Delay->valueType(), int(DELAY_UNIT_CM));
    QCOMPARE(ui->QBtn_B_Delay->text(), DelayDlg::tr("延时"));
}

void TstDelayPanel::beforeAnySelectionShowsAndWritesNothing()
{
    // The window's selected output is 0 from the start, but the panel has
    // none yet.
    g_EQLinkGroup[1] = 0;
    m_panel->RefreshFromData();
    showPanel();
    Ui::DelayDlg *ui = m_panel->form();
    // -1: nothing selected and nothing shown, though g_CurChannel is 0.
    QCOMPARE(m_panel->selectedChannel(), -1);
    QCOMPARE(m_panel->shownChannel(), -1);
    QCOMPARE(ui->QSP_CH_Delay->text(), QString());
    QCOMPARE(ui->QSP_CH_Gain->text(), QString());
    for (int type = 1; type <= DelayDlg::kPositionCount; ++type)
        QVERIFY(!m_panel->positionButton(type)->isSelected());

    // Every control is worked, and none may write the image.
    const WholeImage before = WholeImage::Take();
    TypeAndLeave(ui->QSP_CH_Gain, QStringLiteral("-10"), m_sink);
    TypeAndLeave(ui->QSP_CH_Delay, QStringLiteral("3"), m_sink);
    ui->QSlider_CH_Gain->setValue(100, true);
    QTest::mouseClick(ui->QBtn_Mute, Qt::LeftButton);
    QTest::mouseClick(ui->QBtn_Phase, Qt::LeftButton);
    ui->QCOMBOX_DelayUint->setCurrentIndex(1);
    QVERIFY(WholeImage::Take() == before);
    // The boxes stay blank after all the edits.
    QCOMPARE(ui->QSP_CH_Delay->text(), QString());
    QCOMPARE(ui->QSP_CH_Gain->text(), QString());

    // The indicator starts with none as well.
    DelayArrowWidget *arrow = m_panel->indicator();
    QCOMPARE(arrow->channel(), -1);
    QVERIFY(arrow->msText().isEmpty() && arrow->cmText().isEmpty() && arrow->inchText().isEmpty());
    QVERIFY(arrow->typeName().isEmpty());
    QVERIFY(!arrow->isVisible());
}

void TstDelayPanel::delayButtonIsInsideThePanelAndOpensTheDialog()
{
    setTypes({ 1, 2, 3, 7, 8, 9, 19, 22 });
    m_panel->RefreshFromData();
    showPanel();
    QPushButton *open = m_panel->form()->QBtn_B_Delay;
    // The button must lie within the panel's left 221 × 400 area.
    const QRect area(0, 0, 221, 400);
    QVERIFY(open->isVisible());
    QVERIFY(area.contains(open->geometry()));
    // Overlapping a visible direct child or a position button fails with that widget's name.
    for (QWidget *other : m_panel->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (other == open || other == m_sink || !other->isVisible())
            continue;
        QVERIFY2(!other->geometry().intersects(open->geometry()), qPrintable(other->objectName()));
    }
    for (int type = 1; type <= DelayDlg::kPositionCount; ++type)
        QVERIFY(!m_panel->positionButton(type)->geometry().intersects(open->geometry()));
    QSignalSpy opened(m_panel.get(), &DelayDlg::openDelayDlg);
    QTest::mouseClick(open, Qt::LeftButton);
    QCOMPARE(opened.count(), 1);
}

void TstDelayPanel::phasePicturesFollowTheLanguage_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("normal");
    QTest::addColumn<QString>("selected");
    QTest::newRow("English") << 1 << "EN_Pol_Normal" << "EN_Sel_Pol_Normal";
    QTest::newRow("Chinese") << 2 << "CH_Pol_Normal" << "Sel_CH_Pol_Normal";
}

void TstDelayPanel::phasePicturesFollowTheLanguage()
{
    QFETCH(int, language);
    QFETCH(QString, normal);
    QFETCH(QString, selected);
    const auto setLanguage = [](int l) {
        g_Language = l;
        SetLanguage::instance()->setLanguage(l);
    };
    // Compares the button's grab pixel by pixel with the theme picture; a picture that fails to
    // load never matches.
    const auto shows = [](QWidget *button, const QString &name) {
        const QImage want = QImage(g_ThemePath + QStringLiteral("Output/") + name)
                                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage got = button->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        return !want.isNull() && got == want;
    };
    // Loads the resources and theme 0 here, the reason this test runs last.
    InitVx9Resources();
    LoadTheme(0);
    m_panel.reset(new DelayDlg);
    // Switched to from the other language, as the window does.
    setLanguage(language == 1 ? 2 : 1);
    m_panel->RetranslateUi();
    setLanguage(language);
    m_panel->RetranslateUi();
    myPushButton *phase = m_panel->form()->QBtn_Phase;
    QVERIFY2(shows(phase, normal), qPrintable(normal));
    // Selects the button so that its selected picture shows.
    phase->setSelected(true, false);
    QVERIFY2(shows(phase, selected), qPrintable(selected));
    // Leaves language 2 set after each data row.
    setLanguage(2);
}

QTEST_MAIN(TstDelayPanel)
#include "tst_delaypanel.moc"
