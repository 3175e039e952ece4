#pragma once

#include "deviceimage.h"

#include <QWidget>

namespace Ui { class MixControl; }
class NumLabel;
class NumSpin;
class PixmapSlider;
class QPushButton;

// One mixer row: an input's level on the selected output, with an on/off
// button, a level box and a slider. Only the rows of the inputs that belong
// to the current input source can be used.
class MixControl : public QWidget
{
    Q_OBJECT
public:
    explicit MixControl(QWidget *parent = nullptr);
    ~MixControl() override;

    static constexpr int InputCount = 10;

    // The slot in an output's mix that input index drives; 0 outside 0..9.
    static int MixSlot(int index);
    // Whether input index belongs to source: 1 yes, 0 no, -1 for a source
    // code that decides nothing (the rows keep their state).
    static int UsableWith(int index, int source);

    void SetInput(int index);
    void SetChannel(int ch) { m_channel = ch; }
    void RefreshFromData();
    void UpdateEnabled();
    void SetDisabledLook(bool disabled);
    void RetranslateUi();

    int Input() const { return m_input; }
    int Channel() const { return m_channel; }
    // The level the on/off button restores on output ch (0: none kept).
    int RememberedLevel(int ch) const;
    bool IsUsable() const { return m_usable; }

    NumLabel *NameLabel() const;
    QPushButton *SwitchButton() const;
    NumSpin *LevelSpin() const;
    PixmapSlider *LevelSlider() const;

public slots:
    void On_SPMIXEdit_Changed(int nPos);
    void On_SliderMix_Changed(int nPos);
    void on_QBtn_switchOnOff_clicked(bool checked);
    void On_Spin_Clicked();
    void On_SpinFocus_Out();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setLabelText();
    void storeLevel(int level);

    Ui::MixControl *ui;
    int m_channel = -1;
    int m_input = -1;
    // Kept per output: a level switched off on one output is not another's.
    int m_remembered[OUTPUT_COUNT] = {};
    bool m_usable = true;
};
