#pragma once

// The column of controls of one output EQ band under the response graph:
// number, frequency, Q and gain boxes, gain slider and band bypass. It
// edits the band of the output `channel` shows and announces every change
// with eqChanged(band); the window carries the band to linked outputs.

#include <QWidget>

namespace Ui {
class OutEQControls;
}

class OutEQControls : public QWidget
{
    Q_OBJECT

public:
    explicit OutEQControls(QWidget *parent = nullptr);
    ~OutEQControls() override;

    void SetEQIndex(int index);
    void RefreshFromData();
    void SetFreqQEnabled(bool on);
    void SetCurBandColor(bool current);
    void FocusGainSpin();
    void UpdateByPassBtn();
    void SetGain(int value);
    void SetBandFreq(int freq);
    void SetBandWidth(int bw);

    int band = 0;
    int channel = 0;

    Ui::OutEQControls *form() const { return ui; }
    bool ByPassClicked() const { return m_byPassClicked; }

signals:
    void eqChanged(int band);
    void submit_DB_Changed();
    void mouseEntered();

public slots:
    void On_Change_EQFreq(int m_Freq);
    void On_Change_EQBW(int m_BW);
    void On_Change_EditDB(int m_dB);
    void On_ChangeSliderDB(int m_dB);
    void submit_EQ_Changed();

private slots:
    void on_QB_ByPass_clicked();

private:
    void InitDlg();
    void InitConnect();

    Ui::OutEQControls *ui;
    bool m_byPassClicked = false;
};
