#pragma once

#include <QString>
#include <QWidget>

namespace Ui {
class MainGain_Dlg;
}

// The master volume of the top bar: slider, decibel field and mute button.
// It shows and edits the volume kept for the current input source.
class MainGain_Dlg : public QWidget
{
    Q_OBJECT
public:
    explicit MainGain_Dlg(QWidget *parent = nullptr);
    ~MainGain_Dlg() override;

    void InitDlg();
    void RefreshFromData();
    void SetMainGain(int value);
    void RetranslateUi();

private slots:
    void SLOT_UpdateGainToSlider(int mGain);
    void SLOT_UpdateGainToEdit(int mGain);
    void on_QButton_GainMute_clicked();

private:
    Ui::MainGain_Dlg *ui;
    QString m_Text;
};
