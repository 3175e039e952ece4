#pragma once

#include <QDialog>
#include <QList>
#include <QString>

namespace Ui {
class DelayDlg;
}
class DelayArrowWidget;
class NumSpin;
class myPushButton;

// The time-alignment panel: a button at each assigned speaker position over
// the car view selects that output; below it the selected output's delay
// (in the shared delay unit), gain, mute and phase.
class DelayDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kPositionCount = 24;

    explicit DelayDlg(QWidget *parent = nullptr);
    ~DelayDlg() override;

    void SelectChannel(int channel);
    void RefreshFromData();
    void RetranslateUi();
    void HighlightLinkGroup();
    void SetLanguagePics();

    Ui::DelayDlg *form() const { return ui; }
    int selectedChannel() const { return m_selectedChannel; }
    // The output the boxes show and edit: the window's selected output once
    // the panel has a selection, else none (-1).
    int shownChannel() const;
    // Button of speaker type 1..24.
    myPushButton *positionButton(int type) const;
    DelayArrowWidget *indicator() const { return m_arrow; }

signals:
    void openDelayDlg();
    void closeDelayDlg();
    // Gain, mute, phase or delay of outputs changed here: the strips show
    // the same items.
    void outputsEdited();
    void UpdateDelay(int);
    void CHPormpt_Clicked(int);
    // A position button asked for its output to be selected.
    void positionClicked(int channel);

public slots:
    void SLOT_DelaySpinChanged(int mDelay);
    void SLOT_CHGain_Changed(int nGain);
    void SLOT_CHGain_SliderChanged(int nGain);
    void on_QBtn_Mute_clicked();
    void on_QBtn_Phase_clicked();
    void SLOT_PhaseSpinvalueChanged(int value);
    void On_DelayUint_CurChanged(int index);
    void DelayBtnClicked();
    void on_QBtn_B_Delay_clicked();
    void on_QB_CloseDlg_clicked();
    void on_QB_minimize_clicked();

private:
    void showNoChannel();
    void unmuteButton();

    Ui::DelayDlg *ui;
    int m_selectedChannel = -1;
    DelayArrowWidget *m_arrow = nullptr;
    QList<myPushButton *> m_positionButtons;
    QList<NumSpin *> m_spareSpins;
    QString m_leftDir;
    QString m_rightDir;
    QString m_centerDir;
    QString m_passDir;
};

// The panel while it exists. Nothing reads it: a strip's speaker-type change
// reaches the panel through the window.
extern DelayDlg *g_DelayDlg;
