#pragma once

// The crossover editor of the selected output (g_CurChannel): high-pass and
// low-pass frequency, slope and family. Every edit is written to the
// selected output and to the rest of its EQ link group, and announced with
// hlpChanged(31) for the high-pass or hlpChanged(32) for the low-pass.

#include <QWidget>

namespace Ui {
class HLP_Dlg;
}

class HLP_Dlg : public QWidget
{
    Q_OBJECT

public:
    explicit HLP_Dlg(QWidget *parent = nullptr);
    ~HLP_Dlg() override;

    void InitDlg();
    void RefreshFromData();
    void RefreshTypeCombos();
    void UpdateTypeCombo(int item);
    void RetranslateUi();

    void SetHiType(int type);
    void SetLoType(int type);

    Ui::HLP_Dlg *form() const { return ui; }
    bool IsBusy() const { return m_busy; }

    static constexpr int HighPassItem = 31;
    static constexpr int LowPassItem = 32;

signals:
    void hlpChanged(int item);

public slots:
    void SLOT_HiFreq_SpinChanged(int mHifreq);
    void SLOT_LoFreq_SpinChanged(int mLoFreq);
    void SLOT_HiDialFreq_Changed(int mHiFreq);
    void SLOT_LoDialFreq_Changed(int mLoFreq);

private slots:
    void on_QComBox_HiType_currentIndexChanged(int index);
    void on_QComBox_LoType_currentIndexChanged(int index);
    void on_QComBox_HiOct_currentIndexChanged(int index);
    void on_QComBox_LoOct_currentIndexChanged(int index);
    void on_QBtn_Hi_ButterW_clicked();
    void on_QBtn_Hi_Bessel_clicked();
    void on_QBtn_Hi_LinkRil_clicked();
    void on_QBtn_Lo_ButterW_clicked();
    void on_QBtn_Lo_Bessel_clicked();
    void on_QBtn_Lo_LinkRil_clicked();

private:
    void typeChanged(bool high, int index);
    void slopeChanged(bool high, int index);
    void refreshTypeCombo(bool high, bool onlyWhenDisabled);
    void fillTypeCombos();

    Ui::HLP_Dlg *ui;
    bool m_busy = false;
    QString m_folder;
};
