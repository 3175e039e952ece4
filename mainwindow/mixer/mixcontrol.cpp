/*
 * Implements one mixer row that ties a slider, a number box and an on/off button to a single mix
 * byte of the output g_CurChannel. The row's input index picks the mix slot through MixSlot, and
 * picks whether the row is usable through UsableWith and the current source. Edits in either
 * control go through ImageEdit::SetMixLevel and are mirrored into the other control only when the
 * stored byte changed. The button restores or zeroes the level, keeping a remembered value per
 * output.
 */
#include "mixcontrol.h"
#include "imageedit.h"
#include "ui_mixcontrol.h"

#include "globals.h"
#include "numspin.h"
#include "pixmapslider.h"
#include "valueranges.h"

#include <QPainter>

namespace {
constexpr int kMaxLevel = MIX_LEVEL_RANGE.max;

QString mixPicture(const char *name)
{
    return g_ThemePath + QStringLiteral("MixInput/") + QLatin1String(name);
}
}

MixControl::MixControl(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::MixControl)
{
    ui->setupUi(this);
    m_channel = -1;
    m_input = -1;
    ui->QSP_MixEdit->setSpinRange(0, kMaxLevel);
    ui->QSP_MixEdit->setValueType(NumType_Mix);
    // The form's grey on transparent; the skin's rule for the box wins.
    QPalette grey = ui->QSP_MixEdit->palette();
    grey.setColor(QPalette::Text, Qt::gray);
    grey.setColor(QPalette::Base, Qt::transparent);
    ui->QSP_MixEdit->setPalette(grey);
    PixmapSlider *slider = ui->QSlider_Mix;
    slider->setGroovePixmaps(mixPicture("Mixer_SL_Normal"), mixPicture("Mixer_SL_Sel"));
    slider->setHandlePixmaps(mixPicture("Mixer_thumb"), mixPicture("Mixer_thumb"));
    slider->setRange(0, kMaxLevel);
    slider->setFocusBuddy(ui->QSP_MixEdit);
    slider->setMargins(0, 3, 0, 0);
    connect(ui->QSP_MixEdit, &NumSpin::spinValue_Changed, this, [this](int value) { On_SPMIXEdit_Changed(value); });
    connect(slider, &PixmapSlider::valueChanged, this, &MixControl::On_SliderMix_Changed);
}

MixControl::~MixControl()
{
    delete ui;
}

NumLabel *MixControl::NameLabel() const { return ui->QLabel_MixerName; }
QPushButton *MixControl::SwitchButton() const { return ui->QBtn_switchOnOff; }
NumSpin *MixControl::LevelSpin() const { return ui->QSP_MixEdit; }
PixmapSlider *MixControl::LevelSlider() const { return ui->QSlider_Mix; }

int MixControl::MixSlot(int index)
{
    // Inputs 0..5 drive slots 2..7, inputs 6 and 7 drive slots 0 and 1, and inputs 8 and 9 drive
    // 14 and 15; e.g. input 3 drives slot 5.
    if (index >= 0 && index <= 5)
        return index + 2;
    if (index == 6 || index == 7)
        return index - 6;
    if (index == 8)
        return 14;
    if (index == 9)
        return 15;
    return 0;
}

int MixControl::UsableWith(int index, int source)
{
    switch (source) {
    // The bool comparisons convert to 1 or 0: source 1 owns rows 0..5, source 3 owns rows 6 and 7,
    // sources 2 and 5 own rows 8 and 9, and any other source returns -1.
    case 1: return index >= 0 && index <= 5;
    case 3: return index == 6 || index == 7;
    case 2:
    case 5: return index == 8 || index == 9;
    default: return -1;
    }
}

int MixControl::RememberedLevel(int ch) const
{
    return IsOutputChannel(ch) ? m_remembered[ch] : 0;
}

void MixControl::setLabelText()
{
    // Rows 0..5 are numbered 1..6 and rows 6 and 7 are numbered 1 and 2; any other input leaves
    // the label as it was.
    if (m_input >= 0 && m_input <= 5)
        ui->QLabel_MixerName->setText(tr("高电平") + QLatin1Char(' ') + QString::number(m_input + 1));
    else if (m_input == 6 || m_input == 7)
        ui->QLabel_MixerName->setText(tr("低电平") + QLatin1Char(' ') + QString::number(m_input - 5));
    else if (m_input == 8)
        ui->QLabel_MixerName->setText(tr("蓝牙左"));
    else if (m_input == 9)
        ui->QLabel_MixerName->setText(tr("蓝牙右"));
}

void MixControl::SetInput(int index)
{
    m_input = index;
    setLabelText();
}

void MixControl::RefreshFromData()
{
    // A level above the range shows as 100 and stays as the device has it.
    const int level = qMin(ImageEdit::MixLevel(g_CurChannel, MixSlot(m_input)), kMaxLevel);
    ui->QSlider_Mix->setValue(level, false);
    ui->QSP_MixEdit->setSpinValue(level);
    ui->QBtn_switchOnOff->setChecked(level != 0);
    UpdateEnabled();
}

void MixControl::UpdateEnabled()
{
    const int usable = UsableWith(m_input, ImageEdit::Source());
    // On -1 the usable flag and the look are kept, but update() still repaints, so paintEvent
    // draws the neutral outline.
    if (usable >= 0) {
        m_usable = usable == 1;
        SetDisabledLook(!m_usable);
    }
    update();
}

void MixControl::SetDisabledLook(bool disabled)
{
    ui->QSP_MixEdit->setEnabled(!disabled);
    ui->QLabel_MixerName->setEnabled(!disabled);
    PixmapSlider *slider = ui->QSlider_Mix;
    if (disabled) {
        slider->setGroovePixmaps(mixPicture("Mix_SL_Disable_Normal"), mixPicture("Mix_SL_Disable_Focus"));
        slider->setHandlePixmaps(mixPicture("Mix_thumb_Disable"), mixPicture("Mix_thumb_Disable"));
    } else {
        slider->setGroovePixmaps(mixPicture("Mixer_SL_Normal"), mixPicture("Mixer_SL_Sel"));
        slider->setHandlePixmaps(mixPicture("Mixer_thumb"), mixPicture("Mixer_thumb"));
    }
    ui->QBtn_switchOnOff->setEnabled(!disabled);
    slider->setDisabledLook(disabled);
    slider->update();
}

void MixControl::RetranslateUi()
{
    ui->QBtn_switchOnOff->setText(QString());
    // The placeholder is restored first, so an input outside 0..9 shows it rather than a stale
    // translated name.
    ui->QLabel_MixerName->setText(QStringLiteral("TextLabel"));
    setLabelText();
}

void MixControl::storeLevel(int level)
{
    ImageEdit::SetMixLevel(g_CurChannel, MixSlot(m_input), level);
}

void MixControl::On_SPMIXEdit_Changed(int nPos)
{
    // A false return means the byte already held nPos; this also stops an echo if updating the
    // slider re-enters On_SliderMix_Changed.
    if (!ImageEdit::SetMixLevel(g_CurChannel, MixSlot(m_input), nPos))
        return;
    ui->QSlider_Mix->setValue(nPos, false);
    ui->QBtn_switchOnOff->setChecked(nPos != 0);
}

void MixControl::On_SliderMix_Changed(int nPos)
{
    if (!ImageEdit::SetMixLevel(g_CurChannel, MixSlot(m_input), nPos))
        return;
    ui->QSP_MixEdit->setSpinValue(nPos);
    ui->QBtn_switchOnOff->setChecked(nPos != 0);
}

void MixControl::on_QBtn_switchOnOff_clicked(bool checked)
{
    const int ch = g_CurChannel;
    if (!IsOutputChannel(ch))
        return;
    int &remembered = m_remembered[ch];
    if (checked) {
        // Switching on with nothing remembered restores the full level kMaxLevel; switching off
        // first remembers the box's value for this output only, then zeroes the level.
        if (remembered == 0)
            remembered = kMaxLevel;
        ui->QSlider_Mix->setValue(remembered, false);
        ui->QSP_MixEdit->setSpinValue(remembered);
        storeLevel(remembered);
    } else {
        remembered = ui->QSP_MixEdit->value();
        ui->QSlider_Mix->setValue(0, false);
        ui->QSP_MixEdit->setSpinValue(0);
        storeLevel(0);
    }
    ui->QSP_MixEdit->setFocus(Qt::OtherFocusReason);
}

void MixControl::On_Spin_Clicked() {}

void MixControl::On_SpinFocus_Out() {}

void MixControl::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int usable = UsableWith(m_input, ImageEdit::Source());
    // Returning before the fill means an undecided source gets only an outline; adjusted keeps the
    // right and bottom edges inside the widget.
    if (usable < 0) {
        p.setPen(palette().color(foregroundRole()));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        return;
    }
    const QColor fill(usable ? QStringLiteral("#545454") : QStringLiteral("#454544"));
    p.fillRect(rect(), fill);
}
