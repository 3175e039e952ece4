/*
 * Edits one EQ band (band) of one output (channel) through a frequency spin, a bandwidth spin, a
 * gain spin, a gain slider and a bypass button. Each setter compares with the image, writes only
 * that output through ImageEdit::EditOutput and emits eqChanged(band). Gain edits also refresh the
 * bypass button and emit submit_DB_Changed(). The gain spin and slider mirror each other. The
 * bypass button saves the gain it replaces with the flat gain in g_EQByPassGroup, so the next
 * click can put it back.
 */
#include "outeqcontrols.h"
#include "ui_outeqcontrols.h"

#include "globals.h"
#include "imageedit.h"
#include "valueranges.h"

namespace {

constexpr int kFlatGain = EQ_GAIN_FLAT;

// A band outside 0..OUT_BAND_COUNT-1 gives a value-initialised EQBand instead of an array read.
EQBand bandOf(int channel, int band)
{
    if (band < 0 || band >= OUT_BAND_COUNT)
        return EQBand {};
    return ImageEdit::Output(channel).bands[band];
}

} // namespace

OutEQControls::OutEQControls(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::OutEQControls)
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
    InitDlg();
    InitConnect();
}

OutEQControls::~OutEQControls()
{
    delete ui;
}

void OutEQControls::InitDlg()
{
    const QString folder = g_ThemeSubPaths[THEME_OUTPUT];

    ui->QSpin_Freq->setValueType(NumType_EQFreq);
    ui->QSpin_Freq->setSpinRange(EQ_FREQ_RANGE.min, EQ_FREQ_RANGE.max);
    ui->QSpin_Freq->setStep(1);

    ui->QSpin_EQBW->setSpinRange(EQ_BW_RANGE.min, EQ_BW_RANGE.max);
    ui->QSpin_EQBW->setValueType(NumType_Q);
    ui->QSpin_EQBW->setStep(1);

    ui->QSpin_EQDB->setValueType(NumType_EQGain);
    ui->QSpin_EQDB->setSpinRange(EQ_GAIN_RANGE.min, EQ_GAIN_RANGE.max);
    ui->QSpin_EQDB->setStep(10);
    ui->QSpin_EQDB->setOffset(EQ_GAIN_FLAT);

    ui->QSlider_DB->setRange(EQ_GAIN_RANGE.min, EQ_GAIN_RANGE.max);
    ui->QSlider_DB->setGroovePixmaps(folder + QLatin1String("EQ2"), folder + QLatin1String("EQ"));
    ui->QSlider_DB->setHandlePixmaps(folder + QLatin1String("EQ_Thumb"), folder + QLatin1String("EQ_Thumb"));
    ui->QSlider_DB->setMargins(2, 3, 0, 3);

    ui->QB_ByPass->setPixmaps(folder + QLatin1String("EQByPass_Normal"), folder + QLatin1String("EQByPass_Normal"),
                              folder + QLatin1String("EQByPass_Sel"), folder + QLatin1String("EQByPass_Sel"));

    ui->QLabel_EQ_Number->setTextColor(QStringLiteral("#babbba"));
}

void OutEQControls::InitConnect()
{
    connect(ui->QSpin_Freq, SIGNAL(spinValue_Changed(int)), this, SLOT(On_Change_EQFreq(int)));
    connect(ui->QSpin_EQBW, SIGNAL(spinValue_Changed(int)), this, SLOT(On_Change_EQBW(int)));
    connect(ui->QSpin_EQDB, SIGNAL(spinValue_Changed(int)), this, SLOT(On_Change_EditDB(int)));
    connect(ui->QSlider_DB, &PixmapSlider::valueChanged, this, &OutEQControls::On_ChangeSliderDB);
}

// The label is one-based: index 0 shows 1. The controls keep the previous band's values until
// RefreshFromData runs.
void OutEQControls::SetEQIndex(int index)
{
    band = index;
    ui->QLabel_EQ_Number->setText(QString::number(index + 1));
}

// If the spins or slider report these writes, the setters find each value equal to the image and
// return, so a refresh stores nothing.
void OutEQControls::RefreshFromData()
{
    const EQBand b = bandOf(channel, band);
    ui->QSpin_EQBW->setSpinValue(b.bw);
    ui->QSpin_EQDB->setSpinValue(b.gain);
    ui->QSpin_Freq->setSpinValue(b.freq);
    ui->QSlider_DB->setValue(b.gain, false);
    UpdateByPassBtn();
}

void OutEQControls::SetFreqQEnabled(bool on)
{
    ui->QSpin_Freq->setEnabled(on);
    ui->QSpin_EQBW->setEnabled(on);
}

void OutEQControls::SetCurBandColor(bool current)
{
    // The window calls this after every band edit; a new style sheet each
    // time would re-polish the label for nothing.
    const QString colour = current ? QStringLiteral("#e9b050") : QStringLiteral("#babbba");
    if (ui->QLabel_EQ_Number->textColor() != colour)
        ui->QLabel_EQ_Number->setTextColor(colour);
}

void OutEQControls::FocusGainSpin()
{
    ui->QSpin_EQDB->setFocus(Qt::OtherFocusReason);
}

// Derived from the stored gain alone: selected whenever the gain differs from the flat gain,
// whatever was last clicked.
void OutEQControls::UpdateByPassBtn()
{
    ui->QB_ByPass->setSelected(bandOf(channel, band).gain != kFlatGain, true);
}

// eqChanged is emitted after the image write, so a receiver reading the image sees the new gain.
// submit_DB_Changed comes after the bypass button has been brought up to date.
void OutEQControls::SetGain(int value)
{
    if (value == bandOf(channel, band).gain)
        return;
    ImageEdit::EditOutput(channel, [&](OutputData &o) { o.bands[band].gain = uint16_t(value); });
    emit eqChanged(band);
    UpdateByPassBtn();
    emit submit_DB_Changed();
}

void OutEQControls::SetBandFreq(int freq)
{
    if (freq == bandOf(channel, band).freq)
        return;
    ImageEdit::EditOutput(channel, [&](OutputData &o) { o.bands[band].freq = uint16_t(freq); });
    emit eqChanged(band);
}

void OutEQControls::SetBandWidth(int bw)
{
    if (bw == bandOf(channel, band).bw)
        return;
    ImageEdit::EditOutput(channel, [&](OutputData &o) { o.bands[band].bw = uint16_t(bw); });
    emit eqChanged(band);
}

// The value is written back into the spin after it is stored; if that write re-emits,
// SetBandFreq's equality test makes it a no-op.
void OutEQControls::On_Change_EQFreq(int m_Freq)
{
    SetBandFreq(m_Freq);
    ui->QSpin_Freq->setSpinValue(m_Freq);
}

void OutEQControls::On_Change_EQBW(int m_BW)
{
    SetBandWidth(m_BW);
}

// The gain is stored once and then the other control is moved. If that control reports the change,
// SetGain returns on the equal gain.
void OutEQControls::On_Change_EditDB(int m_dB)
{
    SetGain(m_dB);
    ui->QSlider_DB->setValue(m_dB, false);
}

// Slider-side twin of On_Change_EditDB.
void OutEQControls::On_ChangeSliderDB(int m_dB)
{
    SetGain(m_dB);
    ui->QSpin_EQDB->setSpinValue(m_dB);
}

// Announces the current band again without changing the image.
void OutEQControls::submit_EQ_Changed()
{
    emit eqChanged(band);
}

// If the button reports selected, the current gain is saved in g_EQByPassGroup and the band is set
// to the flat gain; otherwise the saved gain is written back. Afterwards both gain controls and
// the button are set from the stored result.
void OutEQControls::on_QB_ByPass_clicked()
{
    m_byPassClicked = true;
    if (band < 0 || band >= OUT_BAND_COUNT || channel < 0 || channel >= OUTPUT_COUNT)
        return;
    // The kept gain is a UI-side backup, not part of the device image.
    EQBand &kept = g_EQByPassGroup.output[channel].bands[band];
    int gain;
    if (ui->QB_ByPass->isSelected()) {
        kept.gain = bandOf(channel, band).gain;
        gain = kFlatGain;
    } else {
        gain = kept.gain;
    }
    ImageEdit::EditOutput(channel, [&](OutputData &o) { o.bands[band].gain = uint16_t(gain); });
    ui->QSpin_EQDB->setSpinValue(gain);
    ui->QSlider_DB->setValue(gain, false);
    UpdateByPassBtn();
    emit eqChanged(band);
}
