/*
 * Runs the time-alignment panel. RefreshFromData rebuilds the position buttons from each output's
 * speaker type and loads the shown output's bass phase, mute, phase, gain and delay into the
 * controls. SelectChannel and HighlightLinkGroup then mark the selected output and its linked
 * outputs. Edits go through ImageEdit: gain, mute and phase to every linked output, delay and bass
 * phase to the one output, and all but the bass-phase edit emit outputsEdited. Each editing slot
 * first asks shownChannel, and with no output it clears the boxes or does nothing.
 */
#include "delaydlg.h"
#include "ui_delaydlg.h"

#include "delayarrowwidget.h"
#include "imageedit.h"
#include "valueranges.h"

#include "globals.h"
#include "language.h"

#include <QSignalBlocker>

// Set by the constructor and cleared by the destructor only while it still points at that panel.
DelayDlg *g_DelayDlg = nullptr;

namespace {
constexpr int kGainMax = CH_GAIN_RANGE.max;

// Combo order is milliseconds, centimetres, inches, and any other unit falls to index 0.
// On_DelayUint_CurChanged maps back by adding the index to DELAY_UNIT_MS, so the two agree only
// while the three unit constants are consecutive in that order.
int unitIndex(int unit)
{
    switch (unit) {
    case DELAY_UNIT_CM: return 1;
    case DELAY_UNIT_INCH: return 2;
    default: return 0;
    }
}

// Pictures of the rows of g_DelayPicTable, in its order.
const char *const kPositionPictures[] = {
    "L_Hight", "L_Gen", "R_Hight", "R_Gen", "C_Hight", "C_Gen", "L_Pass", "R_Pass", "Pass",
};
} // namespace

DelayDlg::DelayDlg(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::DelayDlg)
{
    ui->setupUi(this);
    g_DelayDlg = this;
    // Frameless with the system-menu and min/max hints but no window type:
    // inside the main window the panel is a plain child widget.
    setWindowFlags(Qt::WindowFlags(0xE800));

    // The bass-phase box stays hidden, yet RefreshFromData loads it and its signal still edits the
    // output.
    ui->QSP_Phase->setValueType(NumType_BassPhase);
    ui->QSP_Phase->setSpinRange(20, 200);
    ui->QSP_Phase->setOffset(20);
    ui->QSP_Phase->hide();
    ui->QSP_Phase->setRangeWarning(false);

    m_leftDir = g_ThemePath + QStringLiteral("Sound/Left/");
    m_rightDir = g_ThemePath + QStringLiteral("Sound/Right/");
    m_centerDir = g_ThemePath + QStringLiteral("Sound/Center/");
    m_passDir = g_ThemePath + QStringLiteral("Sound/Pass/");

    SetLanguagePics();

    ui->QSP_CH_Gain->setValueType(NumType_CHVolume);
    // The box and the slider share the range 0..kGainMax, so a value from either always fits the
    // other.
    ui->QSP_CH_Gain->setSpinRange(0, kGainMax);
    ui->QSP_CH_Gain->setStep(10);
    ui->QSP_CH_Gain->setOffset(CH_GAIN_FLAT);
    ui->QSP_CH_Gain->setSpecialValueText(tr("关闭"));

    const QString output = g_ThemePath + QStringLiteral("Output/");
    ui->QSlider_CH_Gain->setGroovePixmaps(output + QStringLiteral("SLGAINBack"), output + QStringLiteral("SLGAINBack2"));
    ui->QSlider_CH_Gain->setHandlePixmaps(output + QStringLiteral("Out_Gain_Thumb"),
                                          output + QStringLiteral("Out_Gain_Thumb"));
    ui->QSlider_CH_Gain->setRange(0, kGainMax);
    ui->QSlider_CH_Gain->setMargins(0, 1, 0, 0);
    connect(ui->QSlider_CH_Gain, &PixmapSlider::valueChanged, this, &DelayDlg::SLOT_CHGain_SliderChanged);

    // The delay box shows the stored value in the shared g_DelayUnit; the stored range is
    // 0..DELAY_RANGE.max.
    ui->QSP_CH_Delay->setValueType(g_DelayUnit);
    ui->QSP_CH_Delay->setSpinRange(0, DELAY_RANGE.max);
    connect(ui->QSP_CH_Delay, &NumSpin::spinValue_Changed, this, &DelayDlg::SLOT_DelaySpinChanged);

    ui->QWidget_Title_Label->hide();
    ui->QB_minimize->hide();
    ui->QB_CloseDlg->hide();

    ui->QCOMBOX_DelayUint->setPixmaps(g_ThemePath + QStringLiteral("Delay_Uint/Delay_Group_Normal"),
                                      g_ThemePath + QStringLiteral("Delay_Uint/Delay_Group_Focus"));
    ui->QBtn_Mute->setPixmaps(output + QStringLiteral("MUTENormal"), output + QStringLiteral("MUTEFocus"),
                              output + QStringLiteral("MUTESel"), output + QStringLiteral("MUTESel"));

    // Texts and the unit items; the selector is connected only after it
    // shows the current unit.
    RetranslateUi();
    // Connected after RetranslateUi has set the current index, so that setup does not run
    // On_DelayUint_CurChanged.
    connect(ui->QCOMBOX_DelayUint, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DelayDlg::On_DelayUint_CurChanged);

    // Widgets are found by their names, numbered 1..24, and stored so that type n sits at index
    // n-1, which positionButton relies on. The results are used with no null check, so the form
    // must hold all 24 of each. This panel only ever hides the spare spins.
    for (int n = 1; n <= kPositionCount; ++n) {
        auto *spin = findChild<NumSpin *>(QStringLiteral("QSP_Delay_%1").arg(n));
        auto *button = findChild<myPushButton *>(QStringLiteral("QBtn_CHDelay_%1").arg(n));
        m_spareSpins.append(spin);
        m_positionButtons.append(button);
        spin->setValueType(g_DelayUnit);
        spin->setSpinRange(0, DELAY_RANGE.max);
        spin->hide();
        connect(button, &QPushButton::clicked, this, &DelayDlg::DelayBtnClicked);
    }

    // One folder per picture row, in the same order as kPositionPictures: rows 0-1 left, 2-3
    // right, 4-5 centre, 6-8 pass. The loop needs g_DelayPicTable to have no more than these nine
    // rows.
    const QString *folders[] = { &m_leftDir, &m_leftDir, &m_rightDir, &m_rightDir, &m_centerDir,
                                 &m_centerDir, &m_passDir, &m_passDir, &m_passDir };
    for (int row = 0; row < g_DelayPicTable.size(); ++row) {
        const QString base = *folders[row] + QLatin1String(kPositionPictures[row]);
        // Each row lists the speaker types that share one picture set; types with no button are
        // skipped.
        for (int type : g_DelayPicTable[row]) {
            if (myPushButton *button = positionButton(type))
                button->setPixmaps(base + QStringLiteral("_Normal"), base + QStringLiteral("_Focus"),
                                   base + QStringLiteral("_Sel"));
        }
    }

    connect(ui->QSP_Phase, &NumSpin::spinValue_Changed, this, &DelayDlg::SLOT_PhaseSpinvalueChanged);
    connect(ui->QSP_CH_Gain, &NumSpin::spinValue_Changed, this, &DelayDlg::SLOT_CHGain_Changed);

    m_arrow = new DelayArrowWidget(this);
    m_arrow->move(724, 90);
    // m_selectedChannel is still -1 here, so the tile starts with no name and no values.
    m_arrow->SetChannel(m_selectedChannel);
    m_arrow->hide();

    // Until the first refresh nothing of the image is shown.
    for (myPushButton *button : qAsConst(m_positionButtons))
        button->hide();
    showNoChannel();
}

DelayDlg::~DelayDlg()
{
    if (g_DelayDlg == this)
        g_DelayDlg = nullptr;
    delete ui;
}

myPushButton *DelayDlg::positionButton(int type) const
{
    // Type 0 and anything past the list give null; e.g. type 3 gives index 2.
    return type >= 1 && type <= m_positionButtons.size() ? m_positionButtons[type - 1] : nullptr;
}

int DelayDlg::shownChannel() const
{
    // Both checks are needed: until the panel has a selection it shows nothing, even when the
    // window has a current output.
    return IsOutputChannel(m_selectedChannel) && IsOutputChannel(g_CurChannel) ? g_CurChannel : -1;
}

void DelayDlg::SetLanguagePics()
{
    const QString output = g_ThemePath + QStringLiteral("Output/");
    if (!IsEnglishUi())
        ui->QBtn_Phase->setPixmaps(output + QStringLiteral("CH_Pol_Normal"), output + QStringLiteral("CH_Pol_Focus"),
                                   output + QStringLiteral("Sel_CH_Pol_Normal"),
                                   output + QStringLiteral("Sel_CH_Pol_Normal"));
    else
        ui->QBtn_Phase->setPixmaps(output + QStringLiteral("EN_Pol_Normal"), output + QStringLiteral("EN_Pol_Focus"),
                                   output + QStringLiteral("EN_Sel_Pol_Normal"),
                                   output + QStringLiteral("EN_Sel_Pol_Normal"));
}

void DelayDlg::showNoChannel()
{
    ui->QSP_CH_Delay->clear();
    ui->QSP_CH_Gain->clear();
    ui->QSP_Phase->clear();
    ui->QBtn_Mute->setSelected(false, true);
    ui->QBtn_Phase->setSelected(false, true);
}

void DelayDlg::RefreshFromData()
{
    for (myPushButton *button : qAsConst(m_positionButtons)) {
        button->setSelected(false, true);
        button->hide();
    }
    for (NumSpin *spin : qAsConst(m_spareSpins))
        spin->hide();

    // Every button was hidden first, so a position whose type no output uses any more disappears;
    // this loop shows one button per assigned type and stores the output index in route.
    const SysData sys = ImageEdit::System();
    for (int i = 0; i < OUTPUT_COUNT; ++i) {
        // Two outputs of one type: the later one owns the button.
        if (myPushButton *button = positionButton(sys.speaker_type[i])) {
            button->route = i;
            button->show();
        }
    }

    const int ch = shownChannel();
    if (ch < 0) {
        showNoChannel();
    } else {
        const OutputData out = ImageEdit::Output(ch);
        ui->QSP_Phase->setSpinValue(out.bass_phase);
        // Selected means muted and the stored field is 0 when muted, so mute 0 selects the button;
        // the click handler writes 1 when it switches the output on.
        ui->QBtn_Mute->setSelected(out.mute == 0, true);
        ui->QBtn_Phase->setSelected(out.phase != 0, true);
        ui->QSP_CH_Gain->setSpinValue(out.gain);
        ui->QSlider_CH_Gain->setValue(out.gain, false);
        ui->QSP_CH_Delay->setSpinValue(out.delay);
    }
    // The loop above cleared every selection, so the linked group is marked again.
    HighlightLinkGroup();
}

void DelayDlg::SelectChannel(int channel)
{
    m_selectedChannel = channel;
    for (myPushButton *button : qAsConst(m_positionButtons))
        button->setSelected(IsOutputChannel(channel) && button->route == channel, true);
    HighlightLinkGroup();
}

void DelayDlg::HighlightLinkGroup()
{
    // Before the first selection (none) nothing is highlighted.
    const QVector<int> outputs = ImageEdit::LinkedOutputs(m_selectedChannel);
    // Only adds selections and never removes one; SelectChannel and RefreshFromData deselect
    // first.
    for (myPushButton *button : qAsConst(m_positionButtons)) {
        if (outputs.contains(button->route))
            button->setSelected(true, true);
    }
}

void DelayDlg::RetranslateUi()
{
    setWindowTitle(tr("延时设置"));
    ui->QWidget_Title_Label->setText(tr("延时设置"));
    ui->QB_minimize->setText(QString());
    ui->QB_CloseDlg->setText(QString());
    {
        // Refilled without signals, so a choice made right after a language
        // switch is applied like any other.
        const QSignalBlocker blocker(ui->QCOMBOX_DelayUint);
        ui->QCOMBOX_DelayUint->clear();
        ui->QCOMBOX_DelayUint->addItems({ tr("毫秒"), tr("厘米"), tr("英寸") });
        ui->QCOMBOX_DelayUint->setCurrentIndex(unitIndex(g_DelayUnit));
    }
    ui->QBtn_Phase->setText(QString());
    ui->QBtn_Mute->setText(QString());
    ui->QBtn_B_Delay->setText(tr("延时"));
    SetLanguagePics();
    ui->QSP_CH_Gain->setSpecialValueText(tr("关闭"));
    // The boxes of an unshown output are cleared again after the special text was replaced.
    if (shownChannel() < 0)
        showNoChannel();
}

void DelayDlg::SLOT_DelaySpinChanged(int mDelay)
{
    const int ch = shownChannel();
    if (ch < 0) {
        showNoChannel();
        return;
    }
    // A value equal to the stored one is neither written nor announced.
    if (ImageEdit::Output(ch).delay != mDelay) {
        ImageEdit::EditOutput(ch, [mDelay](OutputData &out) { out.delay = static_cast<uint16_t>(mDelay); });
        emit outputsEdited();
    }
}

void DelayDlg::unmuteButton()
{
    // The edit switched the outputs on; a muted look would lie.
    if (ui->QBtn_Mute->isSelected())
        ui->QBtn_Mute->setSelected(false, true);
}

void DelayDlg::SLOT_CHGain_Changed(int nGain)
{
    const int ch = shownChannel();
    if (ch < 0) {
        showNoChannel();
        return;
    }
    // If the slider's update of this box comes back into this slot, this check ends it, because
    // the gain already matches.
    if (ImageEdit::Output(ch).gain == nGain)
        return;
    ImageEdit::EditLinkedOutputs(ch, [nGain](OutputData &out) { out.gain = static_cast<uint16_t>(nGain); }, true);
    ui->QSlider_CH_Gain->setValue(nGain, false);
    unmuteButton();
    emit outputsEdited();
}

void DelayDlg::SLOT_CHGain_SliderChanged(int nGain)
{
    const int ch = shownChannel();
    if (ch < 0)
        return;
    // No equality check here, so every slider move writes and emits; the box it updates stops at
    // SLOT_CHGain_Changed's check.
    ImageEdit::EditLinkedOutputs(ch, [nGain](OutputData &out) { out.gain = static_cast<uint16_t>(nGain); }, true);
    ui->QSP_CH_Gain->setSpinValue(nGain);
    unmuteButton();
    emit outputsEdited();
}

void DelayDlg::on_QBtn_Mute_clicked()
{
    const int ch = shownChannel();
    if (ch < 0)
        return;
    // Selected means muted: a click on a selected button switches on.
    const bool wasMuted = ui->QBtn_Mute->isSelected();
    // wasMuted true writes 1 (on) to every linked output; false writes 0 (muted).
    ImageEdit::EditLinkedOutputs(ch, [wasMuted](OutputData &out) { out.mute = wasMuted ? 1 : 0; });
    ui->QBtn_Mute->setSelected(!wasMuted, true);
    emit outputsEdited();
}

void DelayDlg::on_QBtn_Phase_clicked()
{
    const int ch = shownChannel();
    if (ch < 0)
        return;
    // The new state is the opposite of the button's current look, and inverted is stored as 1.
    const bool inverted = !ui->QBtn_Phase->isSelected();
    ImageEdit::EditLinkedOutputs(ch, [inverted](OutputData &out) { out.phase = inverted ? 1 : 0; });
    ui->QBtn_Phase->setSelected(inverted, true);
    emit outputsEdited();
}

void DelayDlg::SLOT_PhaseSpinvalueChanged(int value)
{
    const int ch = shownChannel();
    if (ch < 0) {
        showNoChannel();
        return;
    }
    // Bass-phase edits emit no outputsEdited.
    if (ImageEdit::Output(ch).bass_phase != value)
        ImageEdit::EditOutput(ch, [value](OutputData &out) { out.bass_phase = static_cast<uint8_t>(value); });
}

void DelayDlg::On_DelayUint_CurChanged(int index)
{
    // Index -1 (an empty selector) and any index past inches are ignored.
    if (index < 0 || index > 2)
        return;
    const int unit = DELAY_UNIT_MS + index;
    if (unit == g_DelayUnit)
        return;
    g_DelayUnit = unit;
    // Only the shared unit and this delay box change; a cleared box is cleared again so it does
    // not show a value in the new unit.
    ui->QSP_CH_Delay->setValueType(unit, true);
    if (shownChannel() < 0)
        ui->QSP_CH_Delay->clear();
}

void DelayDlg::DelayBtnClicked()
{
    const auto *button = qobject_cast<const myPushButton *>(sender());
    // Hidden buttons keep their last route, so this check only drops a route that is not an
    // output.
    if (!button || !IsOutputChannel(button->route))
        return;
    emit positionClicked(button->route);
}

void DelayDlg::on_QBtn_B_Delay_clicked()
{
    emit openDelayDlg();
}

void DelayDlg::on_QB_CloseDlg_clicked()
{
    // The signal goes out before the panel closes.
    emit closeDelayDlg();
    close();
}

void DelayDlg::on_QB_minimize_clicked()
{
    showMinimized();
}
