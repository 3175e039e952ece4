#pragma once

#include <QDialog>
#include <QVector>

namespace Ui { class MixInputDlg; }
class MixControl;

// The mixer panel: the levels of the inputs on the selected output, one
// row per input, two columns. The window embeds it over its lower area.
class MixInputDlg : public QDialog
{
    Q_OBJECT
public:
    explicit MixInputDlg(QWidget *parent = nullptr);
    ~MixInputDlg() override;

    void UpdateRowsEnabled();
    void RetranslateUi();

    MixControl *Row(int input) const;

public slots:
    void InitMixData();

private:
    Ui::MixInputDlg *ui;
    QVector<MixControl *> m_rows;
};
