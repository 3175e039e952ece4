#pragma once

#include <QString>
#include <QWidget>

namespace Ui {
class DelayForm;
}

// A one-row editor of the selected output's delay with a slider, step
// buttons and three unit buttons. Complete, though no screen creates it.
class DelayForm : public QWidget
{
    Q_OBJECT
public:
    explicit DelayForm(QWidget *parent = nullptr);
    ~DelayForm() override;

    void RefreshFromData();
    void ShowUnit();
    void RetranslateUi();

    Ui::DelayForm *form() const { return ui; }

public slots:
    void SLOT_SpinDelayChanged(int mDelay);
    void SLOT_SliderDelayChanged(int mDelay);
    void SLOT_DelayAdd();
    void SLOT_DelayRedu();
    void on_QBtn_Uint_CM_clicked();
    void on_QBtn_Uint_MS_clicked();
    void on_QBtn_Uint_INCH_clicked();

private:
    void setDelay(int mDelay);

    Ui::DelayForm *ui;
    QString m_sliderDir;
    QString m_unitDir;
};
