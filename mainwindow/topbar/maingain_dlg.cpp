/*
 * Keeps a slider and a number field in step on the master volume, and maps the mute button to the
 * sound-on flag. An edit in either control goes through SetMainGain, which writes to ImageEdit
 * only when the value differs and emits holdLampSync() first; the other control is then set to the
 * same value. RefreshFromData goes the other way, from the image to the controls, and writes
 * nothing.
 */
#include "maingain_dlg.h"
#include "ui_maingain_dlg.h"

#include "globals.h"
#include "imageedit.h"
#include "valueranges.h"

namespace {
constexpr int kVolumeMax = MASTER_VOLUME_RANGE.max;
} // namespace

MainGain_Dlg::MainGain_Dlg(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::MainGain_Dlg)
{
    ui->setupUi(this);
    InitDlg();
    connect(ui->QSlider_Gain, &PixmapSlider::valueChanged, this, &MainGain_Dlg::SLOT_UpdateGainToEdit);
    connect(ui->QSP_Gain, &NumSpin::spinValue_Changed, this, &MainGain_Dlg::SLOT_UpdateGainToSlider);
}

MainGain_Dlg::~MainGain_Dlg()
{
    delete ui;
}

void MainGain_Dlg::InitDlg()
{
    const QString folder = g_ThemeSubPaths[THEME_OUTPUT];
    ui->QSlider_Gain->setGroovePixmaps(folder + QStringLiteral("MainVol_Back"), folder + QStringLiteral("MainVol_Back2"));
    ui->QSlider_Gain->setHandlePixmaps(folder + QStringLiteral("Out_Gain_Thumb"), folder + QStringLiteral("Out_Gain_Thumb"));
    ui->QSlider_Gain->setMargins(0, 0, 0, 0);
    // The slider and the field share the range 0..kVolumeMax, so a value from one is always valid
    // in the other.
    ui->QSlider_Gain->setRange(0, kVolumeMax);

    ui->QSP_Gain->setSpinRange(0, kVolumeMax);
    ui->QSP_Gain->setValueType(NumType_MainVol);
    ui->QSP_Gain->setStep(1);
    ui->QSP_Gain->setOffset(MASTER_VOLUME_FLAT);
    ui->QSP_Gain->setSpecialValueText(tr("关闭"));

    // Selected means the sound is on, so the "Sel" pictures show it muted.
    ui->QButton_GainMute->setPixmaps(folder + QStringLiteral("MUTESel"), folder + QStringLiteral("MUTESelFocus"),
                                     folder + QStringLiteral("MUTENormal"), folder + QStringLiteral("MUTEFocus"));
}

void MainGain_Dlg::RefreshFromData()
{
    // A device may report more than the range: show the top, without the
    // field's modal range warning in the middle of a meter answer.
    const int volume = qBound(0, ImageEdit::MasterVolume(), kVolumeMax);
    // A device value of 200 with kVolumeMax at 60 is shown as 60; the image itself keeps 200.
    ui->QSlider_Gain->setValue(volume, false);
    ui->QSP_Gain->setSpinValue(volume);
    ui->QButton_GainMute->setSelected(ImageEdit::SoundOn(), false);
}

void MainGain_Dlg::SetMainGain(int value)
{
    // If setting the other control echoes the change back, this check finds the same value and
    // writes nothing a second time.
    if (value == ImageEdit::MasterVolume())
        return;
    emit holdLampSync();
    ImageEdit::SetMasterVolume(value);
    // Any volume change turns the sound on, because a selected button means sound on.
    ui->QButton_GainMute->setSelected(true, false);
}

void MainGain_Dlg::SLOT_UpdateGainToSlider(int mGain)
{
    SetMainGain(mGain);
    ui->QSlider_Gain->setValue(mGain, false);
}

void MainGain_Dlg::SLOT_UpdateGainToEdit(int mGain)
{
    SetMainGain(mGain);
    ui->QSP_Gain->setSpinValue(mGain);
}

void MainGain_Dlg::on_QButton_GainMute_clicked()
{
    emit holdLampSync();
    // The new state is the opposite of what the button shows now; the image is written before the
    // button follows.
    const bool soundOn = !ui->QButton_GainMute->isSelected();
    ImageEdit::SetSoundOn(soundOn);
    ui->QButton_GainMute->setSelected(soundOn, false);
}

void MainGain_Dlg::RetranslateUi()
{
    ui->Qlabel_Func_Text->setText(tr("主音量"));
    ui->QSP_Gain->setSpecialValueText(tr("关闭"));
}
