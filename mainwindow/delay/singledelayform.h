#pragma once

#include <QString>
#include <QWidget>

namespace Ui {
class SingleDelayForm;
}

// One row of the delay adjustment dialog: an output's delay in ms, inch and
// cm (one raw value, three boxes), a vertical slider with step buttons, and
// the channel button that sets the output's delay link group.
class SingleDelayForm : public QWidget
{
    Q_OBJECT
public:
    explicit SingleDelayForm(QWidget *parent = nullptr);
    ~SingleDelayForm() override;

    void SetChannel(int channel);
    void RefreshFromData();
    void ShiftLinkedDelays(int channel);

    Ui::SingleDelayForm *form() const { return ui; }
    int lastChange() const { return m_lastChange; }

public slots:
    void Click_CH_DelayBTN();
    void SLOT_SpinMSDelayChanged(int nDelay);
    void SLOT_SpinINCHDelayChanged(int nDelay);
    void SLOT_SpinCMDelayChanged(int nDelay);
    void SLOT_SliderDelayChanged(int nDelay);
    void SLOT_DelayAdd();
    void SLOT_DelayRedu();

private:
    // source is the control that was edited; the others follow silently.
    void edit(int nDelay, const QObject *source);

    QString m_picDir;
    Ui::SingleDelayForm *ui;
    int m_channel = -1;
    int m_lastChange = 0;
};
