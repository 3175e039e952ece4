#pragma once

#include "dialogdrag.h"

#include <QDialog>
#include <QTimer>

namespace Ui {
class AboutDlg;
}

// The software's and the device's versions.
class AboutDlg : public QDialog
{
    Q_OBJECT
public:
    explicit AboutDlg(QWidget *parent = nullptr);
    ~AboutDlg() override;

    void InitDlg();
    void RetranslateUi();

    // The device line follows the link while the dialog is open, so a
    // device that has gone is never shown.
    static constexpr int VersionRefreshMs = 500;

private slots:
    void on_QB_CloseDlg_clicked();
    void ShowDeviceVersion();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Ui::AboutDlg *ui;
    DialogDrag m_drag;
    QTimer m_refresh;
};
