#pragma once

#include "dialogdrag.h"

#include <QDialog>

#include <cstdint>

namespace Ui {
class DefaultSourceDlg;
}

// The input source the device selects when it powers up. A choice is
// written to the device image at once (the scanner sends it while linked);
// closing the dialog undoes nothing.
class DefaultSourceDlg : public QDialog
{
    Q_OBJECT
public:
    explicit DefaultSourceDlg(QWidget *parent = nullptr);
    ~DefaultSourceDlg() override;

    void RetranslateUi();

    // Entry 0 "高电平" 1, entry 1 "低电平" 3, entry 2 "播放器" 5; 0 otherwise.
    static uint8_t CodeOfIndex(int index);
    // 3 -> 1, 5 -> 2, anything else -> 0.
    static int IndexOfCode(int code);

private slots:
    void on_QCombo_DefSource_currentIndexChanged(int index);
    // A pick of the entry already shown changes no index; with a stored
    // code that no entry stands for, that entry's code is still news.
    void on_QCombo_DefSource_activated(int index);
    void on_QB_CloseDlg_clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void ShowStoredSource();

    Ui::DefaultSourceDlg *ui;
    DialogDrag m_drag;
};
