/*
 * Shows one output channel's strip and ties its controls to that output's record in the device
 * image. SetRouteID binds the strip to an output index, which also picks the channel button's
 * numbered pictures and the type button's channel. Values are read through ImageEdit::Output and
 * written through ImageEdit::EditOutput, both keyed by m_routeID. The selection look lives in
 * m_selectedStyle and must be reapplied after each type-button refresh, because UpdateText
 * overwrites that button's style sheet with a bare font size. The public On_ slots take values
 * from other panels and either store them in the image or only mirror them on the spin box and
 * slider.
 */
#include "ch_outroute.h"
#include "ch_map_button.h"
#include "imageedit.h"
#include "ui_ch_outroute.h"

#include "deviceimage.h"
#include "globals.h"
#include "language.h"
#include "mypushbutton.h"
#include "numspin.h"
#include "pixmapslider.h"
#include "valueranges.h"

namespace {
QString outputPicture(const char *name)
{
    return g_ThemeSubPaths[THEME_OUTPUT] + QLatin1String(name);
}
}

CH_OutRoute::CH_OutRoute(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::CH_OutRoute)
{
    // setupUi must come first: InitDlg configures the widgets it creates. m_routeID stays 0 until
    // SetRouteID.
    ui->setupUi(this);
    m_routeID = 0;
    InitDlg();
    connect(ui->QB_CH_TypeName, &CH_Map_Button::CHTypeChanged, this, &CH_OutRoute::On_CHType_Changed);
}

CH_OutRoute::~CH_OutRoute()
{
    delete ui;
}

myPushButton *CH_OutRoute::ChannelButton() const { return ui->QButton_CH; }
CH_Map_Button *CH_OutRoute::TypeButton() const { return ui->QB_CH_TypeName; }
myPushButton *CH_OutRoute::PhaseButton() const { return ui->QCH_B_Pharse; }
myPushButton *CH_OutRoute::MuteButton() const { return ui->QCH_B_Mute; }
NumSpin *CH_OutRoute::GainSpin() const { return ui->QSpin_CH_Gain; }
PixmapSlider *CH_OutRoute::GainSlider() const { return ui->QSlider_Gain; }
NumSpin *CH_OutRoute::DelaySpin() const { return ui->QSpin_CH_Delay; }

void CH_OutRoute::setPhasePictures()
{
    if (IsEnglishUi())
        ui->QCH_B_Pharse->setPixmaps(outputPicture("EN_Pol_Normal"), outputPicture("EN_Pol_Focus"),
                                     outputPicture("EN_Sel_Pol_Normal"), outputPicture("EN_Sel_Pol_Normal"));
    else
        ui->QCH_B_Pharse->setPixmaps(outputPicture("CH_Pol_Normal"), outputPicture("CH_Pol_Focus"),
                                     outputPicture("Sel_CH_Pol_Normal"), outputPicture("Sel_CH_Pol_Normal"));
}

void CH_OutRoute::InitDlg()
{
    setPhasePictures();
    ui->QCH_B_Mute->setPixmaps(outputPicture("MUTENormal"), outputPicture("MUTEFocus"), outputPicture("MUTESel"),
                               outputPicture("MUTESel"));

    // Spin and slider share CH_GAIN_RANGE so a value passed between them always fits both.
    NumSpin *gain = ui->QSpin_CH_Gain;
    gain->setValueType(NumType_CHVolume);
    gain->setSpinRange(CH_GAIN_RANGE.min, CH_GAIN_RANGE.max);
    gain->setStep(10);
    gain->setOffset(CH_GAIN_FLAT);
    gain->setSpecialValueText(tr("关闭"));

    PixmapSlider *slider = ui->QSlider_Gain;
    slider->setRange(CH_GAIN_RANGE.min, CH_GAIN_RANGE.max);
    slider->setGroovePixmaps(outputPicture("SLGAINBack2"), outputPicture("SLGAINBack"));
    slider->setHandlePixmaps(outputPicture("Out_Gain_Thumb"), outputPicture("Out_Gain_Thumb"));
    slider->setMargins(11, 4, 0, 4);

    // The unit comes from the global g_DelayUnit; RefreshDelayUnit reapplies it when the unit
    // changes.
    ui->QSpin_CH_Delay->setValueType(g_DelayUnit);
    ui->QSpin_CH_Delay->setSpinRange(DELAY_RANGE.min, DELAY_RANGE.max);

    // Both lie below the strip's part of the window; the time-alignment
    // panel is where the user sees and edits these values.
    gain->setRangeWarning(false);
    ui->QSpin_CH_Delay->setRangeWarning(false);
}

bool CH_OutRoute::isCurrent() const
{
    return m_routeID == g_CurChannel;
}

// The selected look keeps the CH_Map_Sel background even on hover, while the unselected look
// changes to CH_Map_Focus on hover. The font size follows the language.
QString CH_OutRoute::TypeButtonStyle(bool selected)
{
    const QString size = IsEnglishUi() ? QStringLiteral("10px") : QStringLiteral("12px");
    if (selected)
        return QStringLiteral("QPushButton#QB_CH_TypeName{border:none;background:url(:/Theme/Default/Output/CH_Map_Sel);"
                              "color:#000;font-size:%1;}    "
                              "QPushButton#QB_CH_TypeName:hover{color:#cdd6e1;"
                              "background:url(:/Theme/Default/Output/CH_Map_Sel);color:#000;}")
            .arg(size);
    return QStringLiteral("QPushButton#QB_CH_TypeName{border:none;background:url(:/Theme/Default/Output/CH_Map_Normal);"
                          "color:#cdd6e1;font-size:%1;}    "
                          "QPushButton#QB_CH_TypeName:hover{color:#cdd6e1;"
                          "background:url(:/Theme/Default/Output/CH_Map_Focus);color:#cdd6e1;}")
        .arg(size);
}

void CH_OutRoute::SetRouteID(int id)
{
    m_routeID = id;
    const QString base = g_ThemePath + QStringLiteral("CH_TypeName/");
    // The pictures are numbered from 1, so route 0 loads e.g. "CHTypeName_Sel_1".
    const QString n = QString::number(id + 1);
    ui->QButton_CH->setPixmaps(base + QStringLiteral("CHTypeName_Normal_") + n,
                               base + QStringLiteral("CHTypeName_Focus_") + n,
                               base + QStringLiteral("CHTypeName_Sel_") + n);
    if (isCurrent())
        SetSelectedStyle(true);
    // The channel must be set before UpdateText, which reads that channel's type; reapplyStyle
    // runs after it because UpdateText replaced the style sheet.
    ui->QB_CH_TypeName->SetChannel(id);
    ui->QB_CH_TypeName->UpdateText();
    reapplyStyle();
}

void CH_OutRoute::SetSelectedStyle(bool selected)
{
    m_selectedStyle = selected;
    ui->QButton_CH->setSelected(selected, true);
    ui->QB_CH_TypeName->setStyleSheet(TypeButtonStyle(selected));
    update();
}

// The type button's refresh leaves it a bare font size; every strip, not
// only the selected one, puts its selection look back, so the others keep
// "CH_Map_Normal" and a link-highlighted strip keeps its highlight.
void CH_OutRoute::reapplyStyle()
{
    // A strip is drawn selected if it is the current output or was last styled as selected or
    // link-highlighted. For example, after g_CurChannel moves to this route, the next refresh
    // selects it even without a SetSelectedStyle call.
    SetSelectedStyle(isCurrent() || m_selectedStyle);
}

void CH_OutRoute::RefreshFromData()
{
    ShowOutputValues();
    ui->QB_CH_TypeName->UpdateText();
    reapplyStyle();
}

void CH_OutRoute::ShowOutputValues()
{
    // The mute and phase clicks toggle from what the buttons show, so they
    // must show the image after a read or a load, not the last click.
    const OutputData out = ImageEdit::Output(m_routeID);
    // Selection is the inverse of the field: mute 0 shows selected (muted), mute nonzero shows
    // unselected.
    ui->QCH_B_Mute->setSelected(out.mute == 0, false);
    ui->QCH_B_Pharse->setSelected(out.phase != 0, false);
    ui->QSpin_CH_Gain->setSpinValue(out.gain);
    ui->QSlider_Gain->setValue(out.gain, false);
    ui->QSpin_CH_Delay->setSpinValue(out.delay);
}

void CH_OutRoute::RetranslateUi()
{
    ui->QB_CH_TypeName->RetranslateUi();
    ui->QSpin_CH_Gain->setSpecialValueText(tr("关闭"));
    setPhasePictures();
    // The type button's RetranslateUi ends in UpdateText, which drops the selection look, so it is
    // restored last.
    reapplyStyle();
}

void CH_OutRoute::SetTypeBtnEnabled(bool locked)
{
    // The flag passes through unchanged: true locks the type button against changes.
    ui->QB_CH_TypeName->SetLocked(locked);
}

void CH_OutRoute::UpdateTypeText()
{
    ui->QB_CH_TypeName->UpdateText();
    reapplyStyle();
}

void CH_OutRoute::RefreshDelayUnit()
{
    ui->QSpin_CH_Delay->setValueType(g_DelayUnit);
    // Shows the stored delay again so the spin box displays it in the new unit.
    ui->QSpin_CH_Delay->setSpinValue(ImageEdit::Output(m_routeID).delay);
}

void CH_OutRoute::on_QButton_CH_clicked()
{
    emit channelClicked(m_routeID);
}

void CH_OutRoute::on_QCH_B_Pharse_clicked()
{
    const bool s = ui->QCH_B_Pharse->isSelected();
    // The new value is the inverse of what the button shows: selected (phase on) writes 0,
    // unselected writes 1. The button then flips to match.
    ImageEdit::EditOutput(m_routeID, [s](OutputData &out) { out.phase = s ? 0 : 1; });
    ui->QCH_B_Pharse->setSelected(!s);
}

void CH_OutRoute::on_QCH_B_Mute_clicked()
{
    // A selected button means muted: the click from selected sounds again.
    const bool s = ui->QCH_B_Mute->isSelected();
    // For example, a selected button writes mute 1 and then shows unselected.
    ImageEdit::EditOutput(m_routeID, [s](OutputData &out) { out.mute = s ? 1 : 0; });
    ui->QCH_B_Mute->setSelected(!s);
}

void CH_OutRoute::On_CHType_Changed()
{
    // CH_Map_Changed has just run UpdateText, which reset the type button's style.
    reapplyStyle();
    emit typeChanged(m_routeID);
}

void CH_OutRoute::On_Change_PhaseType(int mPhaseType)
{
    ImageEdit::EditOutput(m_routeID, [mPhaseType](OutputData &out) {
        // The write is skipped when the value is unchanged; the value is narrowed to uint16_t.
        if (out.phase_type != mPhaseType)
            out.phase_type = static_cast<uint16_t>(mPhaseType);
    });
}

void CH_OutRoute::On_SPDelay_Changed(int nDelay)
{
    ImageEdit::EditOutput(m_routeID, [nDelay](OutputData &out) {
        // Only stores the value; unlike On_DialDelay_Changed, it leaves the delay spin box as it
        // is.
        if (out.delay != nDelay)
            out.delay = static_cast<uint16_t>(nDelay);
    });
}

void CH_OutRoute::On_DialDelay_Changed(int nDelay)
{
    // An equal value returns early, so a value echoed back from the spin box does not write again.
    if (ImageEdit::Output(m_routeID).delay == nDelay)
        return;
    ImageEdit::EditOutput(m_routeID, [nDelay](OutputData &out) { out.delay = static_cast<uint16_t>(nDelay); });
    ui->QSpin_CH_Delay->setSpinValue(nDelay);
}

void CH_OutRoute::On_Change_GainToSlider(int m_Gain)
{
    // Only mirrors the gain and never writes it; a gain equal to the image's, e.g. 120 against
    // 120, leaves the slider alone.
    if (ImageEdit::Output(m_routeID).gain != m_Gain)
        ui->QSlider_Gain->setValue(m_Gain, false);
}

void CH_OutRoute::On_Change_GainToSpin(int m_Gain)
{
    // The same as the slider case, but for the spin box: nothing is stored in the image.
    if (ImageEdit::Output(m_routeID).gain != m_Gain)
        ui->QSpin_CH_Gain->setSpinValue(m_Gain);
}
