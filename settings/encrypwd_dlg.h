#pragma once

#include <QDialog>

namespace Ui {
class EncryPwd_Dlg;
}

// Asks for the factory-reset access code (accesscode.h) before it raises
// the reset. No screen opens it yet; a caller may use it in place of the
// options menu's plain question.
class EncryPwd_Dlg : public QDialog
{
    Q_OBJECT
public:
    explicit EncryPwd_Dlg(QWidget *parent = nullptr);
    ~EncryPwd_Dlg() override;

    void RetranslateUi();

public slots:
    void on_QB_next_clicked();
    void on_QB_skip_clicked();
    void on_QB_CloseDlg_clicked();
    void UpdateKeyStatus_TRUE();
    void UpdateKeyStatus_FALSE();

private:
    Ui::EncryPwd_Dlg *ui;
};
