#pragma once

#include "dialogdrag.h"

#include <QDialog>
#include <QList>

namespace Ui {
class NewDelayDlg;
}
class NumSpin;
class QKeyEvent;
class SingleDelayForm;

// The delay adjustment dialog: the delays of all eight outputs at once, one
// row each, with delay link groups that move together.
class NewDelayDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kRowCount = 8;

    explicit NewDelayDlg(QWidget *parent = nullptr);
    ~NewDelayDlg() override;

    void InitRows();
    // Moves the focus between the boxes for the window's key filter; true
    // when the key was used.
    bool KeyWalk(QKeyEvent *event);

    SingleDelayForm *Row(int channel) const;
    const QList<NumSpin *> &spins() const { return m_spins; }
    bool isDragging() const { return m_drag.dragging(); }

public slots:
    void on_QB_CloseDlg_clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    SingleDelayForm *m_rows[kRowCount] = {};
    Ui::NewDelayDlg *ui;
    DialogDrag m_drag;
    QList<NumSpin *> m_spins;
};
