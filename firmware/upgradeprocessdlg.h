#pragma once

// The progress of a firmware update: a frameless modal dialog with a bar
// and a status line, run by the main window while the transfer goes on. It
// follows the DeviceLink's progress and closes when the link ends the
// update, successful or failed, never on a count alone.

#include "dialogdrag.h"

#include <QDialog>
#include <QString>

class DeviceLink;
namespace Ui {
class UpgradeProcessDlg;
}

class UpgradeProcessDlg : public QDialog
{
    Q_OBJECT
public:
    explicit UpgradeProcessDlg(DeviceLink *link = nullptr, QWidget *parent = nullptr);
    ~UpgradeProcessDlg() override;

    void InitDlg();
    // A status text of the transfer ("擦除中...", "连接Usb").
    void SetHexProcess(const QString &text);
    // The running number of answers: busy for the first two, then the bar
    // counts up to the step total and the line shows the percentage.
    void SetHexPersent(int step);

    Ui::UpgradeProcessDlg *Form() const { return ui; }

public slots:
    void on_QB_CloseDlg_clicked();
    // Escape and every other close: refused while an update runs.
    void reject() override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    Ui::UpgradeProcessDlg *ui;
    double m_dPercentFactor = 0.0;
    int m_nSteps = 0;
    DialogDrag m_drag { 149 };   // the top 150 rows
};
