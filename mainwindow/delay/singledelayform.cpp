/*
 * Binds one output's delay to three spin boxes and a slider that all hold the same raw value, each
 * box set to its own value type. Every edit, from any control, runs through edit(): it writes the
 * output record, sets the other controls to the new value and passes the change to the outputs
 * linked with this one, refreshing their rows in the enclosing dialog. A row starts with channel
 * -1; edits and refreshes are skipped while its channel is not an output channel.
 */
#include "singledelayform.h"
#include "ui_singledelayform.h"

#include "newdelaydlg.h"

#include "globals.h"
#include "imageedit.h"
#include "valueranges.h"

SingleDelayForm::SingleDelayForm(QWidget *parent)
    : QWidget(parent)
    , m_picDir(g_ThemePath + QStringLiteral("Delay_Uint/"))
    , ui(new Ui::SingleDelayForm)
{
    ui->setupUi(this);
    connect(ui->QBtn_CH_DelayBTN, &DelayLinkButton::mouseClicked, this, &SingleDelayForm::Click_CH_DelayBTN);

    const struct {
        NumSpin *spin;
        int kind;
        void (SingleDelayForm::*slot)(int);
    } boxes[] = {
        { ui->QSpin_DelayMS, NumType_DelayMS, &SingleDelayForm::SLOT_SpinMSDelayChanged },
        { ui->QSpin_DelayINCH, NumType_DelayInch, &SingleDelayForm::SLOT_SpinINCHDelayChanged },
        { ui->QSpin_DelayCM, NumType_DelayCM, &SingleDelayForm::SLOT_SpinCMDelayChanged },
    };
    // All three boxes and the slider share the range 0 to DELAY_RANGE.max, so one raw value is
    // valid in every control.
    for (const auto &box : boxes) {
        box.spin->setSpinRange(0, DELAY_RANGE.max);
        box.spin->setValueType(box.kind);
        connect(box.spin, &NumSpin::spinValue_Changed, this, box.slot);
    }

    connect(ui->QBtn_Delay_Add, &CustomButton::mouseClicked, this, &SingleDelayForm::SLOT_DelayAdd);
    connect(ui->QBtn_Delay_Redu, &CustomButton::mouseClicked, this, &SingleDelayForm::SLOT_DelayRedu);

    ui->QSlider_Delay->setRange(0, DELAY_RANGE.max);
    ui->QSlider_Delay->setGroovePixmaps(m_picDir + QStringLiteral("Delay_SL_Focus"),
                                        m_picDir + QStringLiteral("Delay_SL_Normal"));
    ui->QSlider_Delay->setHandlePixmaps(m_picDir + QStringLiteral("Delay_Thumb"),
                                        m_picDir + QStringLiteral("Delay_Thumb"));
    ui->QSlider_Delay->setMargins(2, 1, 0, 2);
    connect(ui->QSlider_Delay, &PixmapSlider::valueChanged, this, &SingleDelayForm::SLOT_SliderDelayChanged);
}

SingleDelayForm::~SingleDelayForm()
{
    delete ui;
}

void SingleDelayForm::SetChannel(int channel)
{
    m_channel = channel;
    ui->QBtn_CH_DelayBTN->setChannel(channel);
    ui->QBtn_CH_DelayBTN->setText(QStringLiteral("CH") + QString::number(channel + 1));
    // Order matters: the button needs its channel before SetLinkStyle reads that channel's group,
    // and the checked state and values are read only once the channel is known.
    ui->QBtn_CH_DelayBTN->SetLinkStyle();
    Click_CH_DelayBTN();
    RefreshFromData();
}

void SingleDelayForm::RefreshFromData()
{
    // A row without an output channel keeps whatever its controls already show.
    if (!IsOutputChannel(m_channel))
        return;
    const int delay = ImageEdit::Output(m_channel).delay;
    ui->QSpin_DelayCM->setSpinValue(delay);
    ui->QSpin_DelayINCH->setSpinValue(delay);
    ui->QSpin_DelayMS->setSpinValue(delay);
    ui->QSlider_Delay->setValue(delay, false);
}

void SingleDelayForm::Click_CH_DelayBTN()
{
    // Checked exactly when the output sits in a link group other than 0; it runs again after each
    // menu choice through the button's mouseClicked.
    ui->QBtn_CH_DelayBTN->setChecked(IsOutputChannel(m_channel) && g_DelayLinkGroup[m_channel] != 0);
}

void SingleDelayForm::edit(int nDelay, const QObject *source)
{
    if (!IsOutputChannel(m_channel))
        return;
    const int old = ImageEdit::Output(m_channel).delay;
    // An unchanged value (a box left as it was) moves nobody.
    if (nDelay == old)
        return;
    // The difference, not the new value, is what ShiftDelayGroup receives: moving from 100 to 130
    // stores 30.
    m_lastChange = nDelay - old;
    ImageEdit::EditOutput(m_channel, [nDelay](OutputData &out) { out.delay = static_cast<uint16_t>(nDelay); });
    // The control that made the edit is skipped, so its own value is not set back while it is
    // being changed.
    for (NumSpin *spin : { ui->QSpin_DelayCM, ui->QSpin_DelayINCH, ui->QSpin_DelayMS }) {
        if (spin != source)
            spin->setSpinValue(nDelay);
    }
    if (ui->QSlider_Delay != source)
        ui->QSlider_Delay->setValue(nDelay, false);
    ShiftLinkedDelays(m_channel);
}

void SingleDelayForm::ShiftLinkedDelays(int channel)
{
    // ShiftDelayGroup returns the channels it moved, and only their rows are refreshed.
    const QVector<int> shifted = ImageEdit::ShiftDelayGroup(channel, m_lastChange);
    // Rows are refreshed only inside the dialog that holds them.
    auto *dialog = qobject_cast<NewDelayDlg *>(parentWidget());
    if (!dialog)
        return;
    for (int i : shifted) {
        if (SingleDelayForm *row = dialog->Row(i))
            row->RefreshFromData();
    }
}

void SingleDelayForm::SLOT_SpinMSDelayChanged(int nDelay)
{
    edit(nDelay, ui->QSpin_DelayMS);
}

void SingleDelayForm::SLOT_SpinINCHDelayChanged(int nDelay)
{
    edit(nDelay, ui->QSpin_DelayINCH);
}

void SingleDelayForm::SLOT_SpinCMDelayChanged(int nDelay)
{
    edit(nDelay, ui->QSpin_DelayCM);
}

void SingleDelayForm::SLOT_SliderDelayChanged(int nDelay)
{
    edit(nDelay, ui->QSlider_Delay);
}

void SingleDelayForm::SLOT_DelayAdd()
{
    // Only the slider is stepped here; the record changes only if the slider reports the step
    // through valueChanged, which leads to edit().
    ui->QSlider_Delay->stepUp();
}

void SingleDelayForm::SLOT_DelayRedu()
{
    ui->QSlider_Delay->stepDown();
}
