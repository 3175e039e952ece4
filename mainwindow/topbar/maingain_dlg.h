#pragma once

#include <QString>
#include <QWidget>

namespace Ui {
class MainGain_Dlg;
}

// The master volume of the top bar: slider, decibel field and mute button.
// It shows and edits the volume kept for the current input source; each
// edit reports holdLampSync() first.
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

signals:
    // An edit is about to change the volume or the sound-on: the device's
    // meter answers must leave them alone for a while.
    void holdLampSync();

private slots:
    void SLOT_UpdateGainToSlider(int mGain);
    void SLOT_UpdateGainToEdit(int mGain);
    void on_QButton_GainMute_clicked();

private:
    Ui::MainGain_Dlg *ui;
    QString m_Text;
};
