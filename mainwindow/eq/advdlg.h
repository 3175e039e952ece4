#pragma once

// Four advanced audio settings in a small dialog. Only the system noise
// gate is stored; the other three boxes change nothing.

#include <QDialog>
#include <QList>

class NumSpin;
class QKeyEvent;

namespace Ui {
class AdvDlg;
}

class AdvDlg : public QDialog
{
    Q_OBJECT

public:
    explicit AdvDlg(QWidget *parent = nullptr);
    ~AdvDlg() override;

    void InitDlg();
    // The window's key filter hands keys on while the dialog is open:
    // Left/Right/Return/Enter walk the focus between the boxes.
    bool KeyWalk(QKeyEvent *event);

    Ui::AdvDlg *form() const { return ui; }
    const QList<NumSpin *> &Spins() const { return m_spins; }

public slots:
    void SLOT_MixerStart(int nNoise);
    void SLOT_MainSourceDec(int nNoise);
    void SLOT_MixDelayOpen(int nNoise);
    void SLOT_InputNoiseFunc(int nNoise);

private:
    Ui::AdvDlg *ui;
    QList<NumSpin *> m_spins;
};
