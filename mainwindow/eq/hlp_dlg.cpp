/*
 * Edits the crossover of the output named by g_CurChannel. Spin boxes, dials, family selectors,
 * slope selectors and family buttons each read the current XoverData from the image and return
 * early when the value is unchanged. Otherwise they write through ImageEdit::EditLinkedOutputs, so
 * the output's link group follows, and emit hlpChanged with HighPassItem or LowPassItem. Frequency
 * edits are clamped so a new high-pass frequency does not exceed the low-pass one, and the
 * reverse. m_busy stops the selector handlers while RetranslateUi refills the selectors, so values
 * shown from the image are not read back as edits.
 */
#include "hlp_dlg.h"
#include "ui_hlp_dlg.h"

#include "conversions.h"
#include "globals.h"
#include "imageedit.h"
#include "valueranges.h"

#include <QSignalBlocker>

#include <algorithm>

namespace {

// Slope index compared in refreshTypeCombo; at this slope the family selector is disabled.
constexpr int kFirstOrder = 0;   // 6 dB/oct: no family

// Items of the family selectors in order, and the family code each stands for.
const char *const kTypeItems[XOVER_TYPE_COUNT] = { QT_TRANSLATE_NOOP("HLP_Dlg", "宁克-锐"),
                                                   QT_TRANSLATE_NOOP("HLP_Dlg", "贝塞尔"),
                                                   QT_TRANSLATE_NOOP("HLP_Dlg", "巴特沃斯") };
// Selector item i stores family code kItemToType[i]. The mapping is not the identity (item 1
// stores 2, item 2 stores 1), so indexes and codes must be converted through this table or
// typeToItem.
constexpr int kItemToType[XOVER_TYPE_COUNT] = { 0, 2, 1 };

// Inverse of kItemToType. A code not in the table gives -1; refreshTypeCombo then writes an empty
// text when the selector has no current item.
int typeToItem(int type)
{
    for (int i = 0; i < XOVER_TYPE_COUNT; ++i)
        if (kItemToType[i] == type)
            return i;
    return -1;
}

// Returns a copy read from the working image; handlers take it before editing, so their
// comparisons and clamps use the values as they were.
XoverData crossoverOf(int ch)
{
    return ImageEdit::Output(ch).crossover;
}

} // namespace

HLP_Dlg::HLP_Dlg(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::HLP_Dlg)
{
    ui->setupUi(this);
    InitDlg();
}

HLP_Dlg::~HLP_Dlg()
{
    delete ui;
}

// Called from the constructor. The two spins' change signals are connected by string name, so a
// renamed slot fails only at run time.
void HLP_Dlg::InitDlg()
{
    m_folder = g_ThemePath + QLatin1String("HLP/");
    m_busy = false;
    const QString normal = m_folder + QLatin1String("CH_Map_Normal");
    const QString hover = m_folder + QLatin1String("CH_Map_Focus");
    for (ComBoxBtn *c : { ui->QComBox_HiType, ui->QComBox_LoType, ui->QComBox_HiOct, ui->QComBox_LoOct })
        c->setPixmaps(normal, hover);
    for (NumSpin *s : { ui->QSP_Hi_Freq, ui->QSP_Lo_Freq }) {
        s->setSpinRange(XOVER_FREQ_RANGE.min, XOVER_FREQ_RANGE.max);
        s->setValueType(NumType_HLFreq);
    }
    connect(ui->QSP_Hi_Freq, SIGNAL(spinValue_Changed(int)), this, SLOT(SLOT_HiFreq_SpinChanged(int)));
    connect(ui->QSP_Lo_Freq, SIGNAL(spinValue_Changed(int)), this, SLOT(SLOT_LoFreq_SpinChanged(int)));
}

// Slope codes go straight into the slope selectors, so slope item i stands for slope code i.
// Families come last because their state depends on the slopes. Outside RetranslateUi these writes
// may reach the change handlers, which find the values equal to the image and return.
void HLP_Dlg::RefreshFromData()
{
    const XoverData x = crossoverOf(g_CurChannel);
    ui->QSP_Hi_Freq->setSpinValue(x.hpf_freq);
    ui->QComBox_HiOct->setCurrentIndex(x.hpf_slope);
    ui->QSP_Lo_Freq->setSpinValue(x.lpf_freq);
    ui->QComBox_LoOct->setCurrentIndex(x.lpf_slope);
    RefreshTypeCombos();
}

// With a first-order slope the selector shows the none text and is disabled, and the stored family
// is left untouched. With onlyWhenDisabled, a selector that is already enabled is left as it is,
// so only a return from first order reloads it.
void HLP_Dlg::refreshTypeCombo(bool high, bool onlyWhenDisabled)
{
    const XoverData x = crossoverOf(g_CurChannel);
    const int slope = high ? x.hpf_slope : x.lpf_slope;
    ComBoxBtn *combo = high ? ui->QComBox_HiType : ui->QComBox_LoType;
    if (slope == kFirstOrder) {
        // Shown, not selected: the stored family stays behind it.
        combo->setEditText(tr("空"));
        combo->setEnabled(false);
        return;
    }
    if (onlyWhenDisabled && combo->isEnabled())
        return;
    combo->setCurrentIndex(typeToItem(high ? x.hpf_type : x.lpf_type));
    // Coming back from the "none" text the line must show the item again,
    // also when the index itself did not change.
    combo->setEditText(combo->currentIndex() >= 0 ? combo->currentText() : QString());
    combo->setEnabled(true);
}

void HLP_Dlg::RefreshTypeCombos()
{
    refreshTypeCombo(true, false);
    refreshTypeCombo(false, false);
}

// Items other than HighPassItem and LowPassItem are ignored.
void HLP_Dlg::UpdateTypeCombo(int item)
{
    if (item == HighPassItem)
        refreshTypeCombo(true, true);
    else if (item == LowPassItem)
        refreshTypeCombo(false, true);
}

void HLP_Dlg::fillTypeCombos()
{
    for (ComBoxBtn *c : { ui->QComBox_HiType, ui->QComBox_LoType }) {
        c->clear();
        for (const char *item : kTypeItems)
            c->addItem(tr(item));
    }
}

void HLP_Dlg::RetranslateUi()
{
    // The selectors are refilled without a window in which a choice would be
    // shown but not stored: their signals are held while they change, and
    // afterwards they show what the image holds.
    m_busy = true;
    {
        const QSignalBlocker hiType(ui->QComBox_HiType);
        const QSignalBlocker loType(ui->QComBox_LoType);
        const QSignalBlocker hiOct(ui->QComBox_HiOct);
        const QSignalBlocker loOct(ui->QComBox_LoOct);
        ui->retranslateUi(this);
        fillTypeCombos();
        // Set after retranslateUi, so this label is the one left on the selector.
        ui->QComBox_HiOct->setItemText(XOVER_SLOPE_OFF, tr("关闭"));
        ui->QComBox_LoOct->setItemText(XOVER_SLOPE_OFF, tr("关闭"));
        RefreshFromData();
    }
    m_busy = false;
}

// A high-pass frequency above the low-pass one is stored as the low-pass value and written back
// into the spin. For example, with the low-pass at 2000, typing 2500 stores 2000.
void HLP_Dlg::SLOT_HiFreq_SpinChanged(int mHifreq)
{
    const int c = g_CurChannel;
    const XoverData x = crossoverOf(c);
    if (mHifreq == x.hpf_freq)
        return;
    int value = mHifreq;
    if (value > x.lpf_freq) {
        value = x.lpf_freq;
        ui->QSP_Hi_Freq->setSpinValue(value);
    }
    ImageEdit::EditLinkedOutputs(c, [value](OutputData &o) { o.crossover.hpf_freq = uint16_t(value); });
    emit hlpChanged(HighPassItem);
}

// Mirror of the high-pass slot. For example, with the high-pass at 120, typing 80 stores 120.
void HLP_Dlg::SLOT_LoFreq_SpinChanged(int mLoFreq)
{
    const int c = g_CurChannel;
    const XoverData x = crossoverOf(c);
    if (mLoFreq == x.lpf_freq)
        return;
    int value = mLoFreq;
    if (value < x.hpf_freq) {
        value = x.hpf_freq;
        ui->QSP_Lo_Freq->setSpinValue(value);
    }
    ImageEdit::EditLinkedOutputs(c, [value](OutputData &o) { o.crossover.lpf_freq = uint16_t(value); });
    emit hlpChanged(LowPassItem);
}

// While m_busy is set, or for indexes outside the table (including -1 from a cleared selector),
// nothing is stored. The index is converted to a family code before it is compared with the image.
void HLP_Dlg::typeChanged(bool high, int index)
{
    if (m_busy || index < 0 || index >= XOVER_TYPE_COUNT)
        return;
    const int type = kItemToType[index];
    const int c = g_CurChannel;
    const XoverData x = crossoverOf(c);
    if (type == (high ? x.hpf_type : x.lpf_type))
        return;
    ImageEdit::EditLinkedOutputs(c, [high, type](OutputData &o) {
        (high ? o.crossover.hpf_type : o.crossover.lpf_type) = uint8_t(type);
    });
    emit hlpChanged(high ? HighPassItem : LowPassItem);
}

// The slope is written to the selected output first, because refreshTypeCombo reads the image and
// must see the new slope. Only then is the slope copied to the linked outputs. If reloading a
// family selector raises its change signal, typeChanged finds the stored family unchanged, or an
// index of -1, and returns.
void HLP_Dlg::slopeChanged(bool high, int index)
{
    if (m_busy || index < 0)
        return;
    const int c = g_CurChannel;
    const XoverData x = crossoverOf(c);
    if (index == (high ? x.hpf_slope : x.lpf_slope))
        return;
    const auto store = [high, index](OutputData &o) {
        (high ? o.crossover.hpf_slope : o.crossover.lpf_slope) = uint8_t(index);
    };
    ImageEdit::EditOutput(c, store);
    UpdateTypeCombo(high ? HighPassItem : LowPassItem);
    RefreshTypeCombos();
    ImageEdit::EditLinkedOutputs(c, store);
    emit hlpChanged(high ? HighPassItem : LowPassItem);
}

void HLP_Dlg::on_QComBox_HiType_currentIndexChanged(int index)
{
    typeChanged(true, index);
}

void HLP_Dlg::on_QComBox_LoType_currentIndexChanged(int index)
{
    typeChanged(false, index);
}

void HLP_Dlg::on_QComBox_HiOct_currentIndexChanged(int index)
{
    slopeChanged(true, index);
}

void HLP_Dlg::on_QComBox_LoOct_currentIndexChanged(int index)
{
    slopeChanged(false, index);
}

// Takes a family code, not a selector index; the family buttons pass 1, 2 and 0. Unlike
// typeChanged it ignores m_busy and leaves the selectors as they are.
void HLP_Dlg::SetHiType(int type)
{
    const int c = g_CurChannel;
    if (type == crossoverOf(c).hpf_type)
        return;
    ImageEdit::EditLinkedOutputs(c, [type](OutputData &o) { o.crossover.hpf_type = uint8_t(type); });
    emit hlpChanged(HighPassItem);
}

void HLP_Dlg::SetLoType(int type)
{
    const int c = g_CurChannel;
    if (type == crossoverOf(c).lpf_type)
        return;
    ImageEdit::EditLinkedOutputs(c, [type](OutputData &o) { o.crossover.lpf_type = uint8_t(type); });
    emit hlpChanged(LowPassItem);
}

// The three high-pass family buttons form an exclusive group by hand: each checks itself, unchecks
// the other two and stores its code.
void HLP_Dlg::on_QBtn_Hi_ButterW_clicked()
{
    ui->QBtn_Hi_ButterW->setChecked(true);
    ui->QBtn_Hi_Bessel->setChecked(false);
    ui->QBtn_Hi_LinkRil->setChecked(false);
    SetHiType(1);
}

void HLP_Dlg::on_QBtn_Hi_Bessel_clicked()
{
    ui->QBtn_Hi_Bessel->setChecked(true);
    ui->QBtn_Hi_ButterW->setChecked(false);
    ui->QBtn_Hi_LinkRil->setChecked(false);
    SetHiType(2);
}

void HLP_Dlg::on_QBtn_Hi_LinkRil_clicked()
{
    ui->QBtn_Hi_LinkRil->setChecked(true);
    ui->QBtn_Hi_ButterW->setChecked(false);
    ui->QBtn_Hi_Bessel->setChecked(false);
    SetHiType(0);
}

// Same exclusive handling for the low-pass family buttons.
void HLP_Dlg::on_QBtn_Lo_ButterW_clicked()
{
    ui->QBtn_Lo_ButterW->setChecked(true);
    ui->QBtn_Lo_Bessel->setChecked(false);
    ui->QBtn_Lo_LinkRil->setChecked(false);
    SetLoType(1);
}

void HLP_Dlg::on_QBtn_Lo_Bessel_clicked()
{
    ui->QBtn_Lo_Bessel->setChecked(true);
    ui->QBtn_Lo_ButterW->setChecked(false);
    ui->QBtn_Lo_LinkRil->setChecked(false);
    SetLoType(2);
}

void HLP_Dlg::on_QBtn_Lo_LinkRil_clicked()
{
    ui->QBtn_Lo_LinkRil->setChecked(true);
    ui->QBtn_Lo_ButterW->setChecked(false);
    ui->QBtn_Lo_Bessel->setChecked(false);
    SetLoType(0);
}

// The dial reports an index into g_FreqList, not a frequency, and indexes outside the list are
// dropped. The frequency is limited to the low-pass one before it is stored. The spin is updated
// after the image, so if it reports the change, the spin slot finds the value already stored and
// returns.
void HLP_Dlg::SLOT_HiDialFreq_Changed(int mHiFreq)
{
    if (mHiFreq < 0 || mHiFreq >= FREQ_LIST_SIZE)
        return;
    const int c = g_CurChannel;
    const XoverData x = crossoverOf(c);
    const int f = g_FreqList[mHiFreq];
    if (f == x.hpf_freq)
        return;
    const int value = std::min<int>(f, x.lpf_freq);
    ImageEdit::EditLinkedOutputs(c, [value](OutputData &o) { o.crossover.hpf_freq = uint16_t(value); });
    ui->QSP_Hi_Freq->setSpinValue(value);
    emit hlpChanged(HighPassItem);
}

// Same as the high-pass dial, with the frequency raised to at least the high-pass one.
void HLP_Dlg::SLOT_LoDialFreq_Changed(int mLoFreq)
{
    if (mLoFreq < 0 || mLoFreq >= FREQ_LIST_SIZE)
        return;
    const int c = g_CurChannel;
    const XoverData x = crossoverOf(c);
    const int f = g_FreqList[mLoFreq];
    if (f == x.lpf_freq)
        return;
    const int value = std::max<int>(f, x.hpf_freq);
    ImageEdit::EditLinkedOutputs(c, [value](OutputData &o) { o.crossover.lpf_freq = uint16_t(value); });
    ui->QSP_Lo_Freq->setSpinValue(value);
    emit hlpChanged(LowPassItem);
}
