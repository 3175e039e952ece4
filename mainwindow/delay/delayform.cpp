/*
 * Edits the current output's delay with a spin box and a slider that mirror each other, step
 * buttons that move the slider, and three buttons that set the shared g_DelayUnit. Both value
 * slots ignore a current channel that is not an output and a value equal to the stored delay. They
 * write through ImageEdit::EditOutput and then update the other control, so an echo stops at the
 * equality check. RefreshFromData loads the stored delay, and ShowUnit marks the unit button and
 * switches the box's display unit.
 */
#include "delayform.h"
#include "ui_delayform.h"

#include "globals.h"
#include "imageedit.h"
#include "valueranges.h"

DelayForm::DelayForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::DelayForm)
    , m_sliderDir(g_ThemePath + QStringLiteral("HLP/"))
    , m_unitDir(g_ThemePath + QStringLiteral("Delay_Uint/"))
{
    ui->setupUi(this);

    // The box and the slider share the range 0..DELAY_RANGE.max, so a value from one always fits
    // the other.
    ui->QSP_Delay->setSpinRange(0, DELAY_RANGE.max);
    ui->QSP_Delay->setValueType(g_DelayUnit);

    // The theme has none of these pictures: the slider then has no size
    // and the buttons show their plain face; stepping still works.
    ui->QSlider_Delay->setRange(0, DELAY_RANGE.max);
    ui->QSlider_Delay->setGroovePixmaps(m_sliderDir + QStringLiteral("HLP_Slider_Normal"),
                                        m_sliderDir + QStringLiteral("HLP_Slider_Active"));
    ui->QSlider_Delay->setHandlePixmaps(g_ThemePath + QStringLiteral("Output/Out_Gain_Thumb"),
                                        g_ThemePath + QStringLiteral("Output/Out_Gain_Thumb"));
    ui->QSlider_Delay->setMargins(1, 3, 5, 0);

    // Each unit button gets its picture set from the named base and white text on its plain face,
    // black when focused or selected.
    const struct {
        myPushButton *button;
        const char *picture;
    } units[] = {
        { ui->QBtn_Uint_CM, "CM_Unit" },
        { ui->QBtn_Uint_MS, "MS_Unit" },
        { ui->QBtn_Uint_INCH, "Inch_Unit" },
    };
    for (const auto &unit : units) {
        const QString base = m_unitDir + QLatin1String(unit.picture);
        unit.button->setPixmaps(base + QStringLiteral("_Normal"), base + QStringLiteral("_Focus"),
                                base + QStringLiteral("_Sel"));
        unit.button->setTextColors(QColor(QStringLiteral("#fff")), QColor(QStringLiteral("#000")),
                                   QColor(QStringLiteral("#000")));
        unit.button->setTextTop(-2);
    }
    ui->QBtn_Uint_CM->setTextLeft(2);

    connect(ui->QSP_Delay, &NumSpin::spinValue_Changed, this, &DelayForm::SLOT_SpinDelayChanged);
    connect(ui->QSlider_Delay, &PixmapSlider::valueChanged, this, &DelayForm::SLOT_SliderDelayChanged);
    connect(ui->QBtn_DelayAdd, &CustomButton::mouseClicked, this, &DelayForm::SLOT_DelayAdd);
    connect(ui->QBtn_DelayRedu, &CustomButton::mouseClicked, this, &DelayForm::SLOT_DelayRedu);
    RetranslateUi();
}

DelayForm::~DelayForm()
{
    delete ui;
}

void DelayForm::RefreshFromData()
{
    // With no output selected, the controls keep their old values and only the unit is updated.
    if (IsOutputChannel(g_CurChannel)) {
        const int delay = ImageEdit::Output(g_CurChannel).delay;
        ui->QSP_Delay->setSpinValue(delay);
        ui->QSlider_Delay->setValue(delay, false);
    }
    ShowUnit();
}

void DelayForm::ShowUnit()
{
    myPushButton *selected = nullptr;
    switch (g_DelayUnit) {
    case DELAY_UNIT_CM: selected = ui->QBtn_Uint_CM; break;
    case DELAY_UNIT_MS: selected = ui->QBtn_Uint_MS; break;
    case DELAY_UNIT_INCH: selected = ui->QBtn_Uint_INCH; break;
    default: break;
    }
    // An unknown unit leaves the buttons as they were but is still passed to the box.
    if (selected) {
        for (myPushButton *b : { ui->QBtn_Uint_CM, ui->QBtn_Uint_MS, ui->QBtn_Uint_INCH })
            b->setSelected(b == selected, true);
    }
    ui->QSP_Delay->setValueType(g_DelayUnit, true);
}

void DelayForm::RetranslateUi()
{
    for (QPushButton *b : { static_cast<QPushButton *>(ui->QBtn_DelayRedu), static_cast<QPushButton *>(ui->QBtn_DelayAdd),
                            static_cast<QPushButton *>(ui->QBtn_Uint_CM), static_cast<QPushButton *>(ui->QBtn_Uint_MS),
                            static_cast<QPushButton *>(ui->QBtn_Uint_INCH) })
        b->setText(QString());
    ui->Qlabel_Func_Text->setText(tr("延时："));
    ui->QBtn_Uint_CM->setTexts(tr("厘米"), QString());
    ui->QBtn_Uint_MS->setTexts(tr("毫秒"), QString());
    ui->QBtn_Uint_INCH->setTexts(tr("英寸"), QString());
}

void DelayForm::setDelay(int mDelay)
{
    // Does not check g_CurChannel itself; both callers do that first.
    ImageEdit::EditOutput(g_CurChannel, [mDelay](OutputData &out) { out.delay = static_cast<uint16_t>(mDelay); });
}

void DelayForm::SLOT_SpinDelayChanged(int mDelay)
{
    if (!IsOutputChannel(g_CurChannel) || ImageEdit::Output(g_CurChannel).delay == mDelay)
        return;
    setDelay(mDelay);
    ui->QSlider_Delay->setValue(mDelay, false);
}

void DelayForm::SLOT_SliderDelayChanged(int mDelay)
{
    if (!IsOutputChannel(g_CurChannel) || ImageEdit::Output(g_CurChannel).delay == mDelay)
        return;
    setDelay(mDelay);
    ui->QSP_Delay->setSpinValue(mDelay);
}

void DelayForm::SLOT_DelayAdd()
{
    // Steps act on the slider only; the edit follows whatever the slider then reports to
    // SLOT_SliderDelayChanged.
    ui->QSlider_Delay->stepUp();
}

void DelayForm::SLOT_DelayRedu()
{
    ui->QSlider_Delay->stepDown();
}

void DelayForm::on_QBtn_Uint_CM_clicked()
{
    // Only this form's controls follow the new shared unit here.
    g_DelayUnit = DELAY_UNIT_CM;
    ShowUnit();
}

void DelayForm::on_QBtn_Uint_MS_clicked()
{
    g_DelayUnit = DELAY_UNIT_MS;
    ShowUnit();
}

void DelayForm::on_QBtn_Uint_INCH_clicked()
{
    g_DelayUnit = DELAY_UNIT_INCH;
    ShowUnit();
}
