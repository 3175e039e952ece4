#pragma once

#include <QList>
#include <QWidget>

namespace Ui {
class InputSourceDlg;
}
class QPushButton;

// The input-source selector of the top bar. A choice is written to the
// device image (the scanner sends it) between holdLampSync() and
// sourceChosen(); showing the device's source never writes anything.
class InputSourceDlg : public QWidget
{
    Q_OBJECT
public:
    explicit InputSourceDlg(QWidget *parent = nullptr);
    ~InputSourceDlg() override;

    void InitDlg();
    void ShowSource();
    void RetranslateUi();
    // Shows source button position 0..3 in the selector; nothing uses it.
    void ShowButtonSource(int position);

signals:
    // A choice is about to change the source: the device's meter answers
    // must leave it alone for a while.
    void holdLampSync();
    // The chosen source is in the image: the master volume and the mixer
    // rows follow it.
    void sourceChosen();

private slots:
    void on_Qcom_InputSource_currentIndexChanged(int index);
    void on_Qcom_MixerSource_currentIndexChanged(int index);
    void SLOT_Source_Changed();

private:
    Ui::InputSourceDlg *ui;
    QList<QPushButton *> m_SourceBtns;
};
