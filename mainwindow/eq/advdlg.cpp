/*
 * Sets up four spin boxes from one table of value type, range, offset and unit, loads the noise
 * gate box from the system record, and writes that box's changes back. KeyWalk moves the focus
 * round the boxes in the order findChildren returned them, wrapping at both ends.
 */
#include "advdlg.h"
#include "ui_advdlg.h"

#include "imageedit.h"

#include <QKeyEvent>

AdvDlg::AdvDlg(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::AdvDlg)
{
    ui->setupUi(this);
    // Qt::Dialog kept, so that the dialog stays a window also with a parent.
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    InitDlg();
}

AdvDlg::~AdvDlg()
{
    delete ui;
}

void AdvDlg::InitDlg()
{
    // Each row gives a box's value type, its range, its offset and an optional unit suffix; a null
    // suffix leaves the box without one.
    const struct {
        NumSpin *spin;
        int kind;
        int min, max;
        int offset;
        const char *suffix;
    } rows[] = {
        { ui->QSpin_MixerStart, NumType_MixStart, 0, 120, 120, "dBu" },
        { ui->QSpin_MainSourceDec, NumType_Attenuation, 0, 120, 120, "dB" },
        { ui->QSpin_MixDelayOpen, NumType_ReleaseTime, 2, 30, 1, "s" },
        { ui->QSpin_noise, NumType_NoiseGate, 0, 80, 120, nullptr },
    };
    for (const auto &r : rows) {
        r.spin->setValueType(r.kind);
        r.spin->setSpinRange(r.min, r.max);
        r.spin->setStep(1);
        r.spin->setOffset(r.offset);
        if (r.suffix)
            r.spin->setSuffix(QLatin1String(r.suffix));
    }
    ui->QSpin_noise->setSpecialValueText(tr("关闭"));
    ui->QSpin_noise->setSpinValue(ImageEdit::System().noise_gate);

    m_spins = findChildren<NumSpin *>();

    // String-based connections are matched by signature at run time, so a renamed slot shows up
    // only as a warning when connecting, not as a build error.
    connect(ui->QSpin_MixerStart, SIGNAL(spinValue_Changed(int)), this, SLOT(SLOT_MixerStart(int)));
    connect(ui->QSpin_MainSourceDec, SIGNAL(spinValue_Changed(int)), this, SLOT(SLOT_MainSourceDec(int)));
    connect(ui->QSpin_MixDelayOpen, SIGNAL(spinValue_Changed(int)), this, SLOT(SLOT_MixDelayOpen(int)));
    connect(ui->QSpin_noise, SIGNAL(spinValue_Changed(int)), this, SLOT(SLOT_InputNoiseFunc(int)));
}

bool AdvDlg::KeyWalk(QKeyEvent *event)
{
    const int n = m_spins.size();
    int at = -1;
    for (int i = 0; i < n; ++i) {
        if (m_spins[i]->hasFocus()) {
            at = i;
            break;
        }
    }
    if (at < 0)
        return false;
    switch (event->key()) {
    case Qt::Key_Left:
        // Adding n - 1 before the modulo keeps the index positive: with four boxes, Left from box
        // 0 goes to box 3.
        m_spins[(at + n - 1) % n]->setFocus(Qt::OtherFocusReason);
        return true;
    case Qt::Key_Right:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_spins[(at + 1) % n]->setFocus(Qt::OtherFocusReason);
        return true;
    default:
        return false;
    }
}

void AdvDlg::SLOT_MixerStart(int nNoise)
{
    Q_UNUSED(nNoise)
}

void AdvDlg::SLOT_MainSourceDec(int nNoise)
{
    Q_UNUSED(nNoise)
}

void AdvDlg::SLOT_MixDelayOpen(int nNoise)
{
    Q_UNUSED(nNoise)
}

void AdvDlg::SLOT_InputNoiseFunc(int nNoise)
{
    // Only the system part of the record is touched; the gate is assigned only when it differs,
    // and its range of 0 to 80 fits uint8_t.
    ImageEdit::Write([nNoise](GroupData &, SysData &sys) {
        if (sys.noise_gate != nNoise)
            sys.noise_gate = uint8_t(nNoise);
    });
}
