#pragma once

#include "dialogdrag.h"

#include <QDialog>

namespace Ui { class Msg_LinkCH_Dlg; }

// Asks in which direction the left and right outputs of each pair are made
// equal before they are linked. It writes nothing; the caller reads the
// direction after an accepted exec().
class Msg_LinkCH_Dlg : public QDialog
{
    Q_OBJECT
public:
    explicit Msg_LinkCH_Dlg(QWidget *parent = nullptr);
    ~Msg_LinkCH_Dlg() override;

    // 0 copies left to right, 1 right to left.
    int Direction() const { return m_direction; }
    bool IsDragging() const { return m_drag.dragging(); }

public slots:
    void on_QRB_LeftToRight_clicked();
    void on_QRB_RightToLeft_clicked();
    void on_QB_next_clicked();
    void on_QB_skip_clicked();
    void on_QB_CloseDlg_clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Ui::Msg_LinkCH_Dlg *ui;
    int m_direction = 0;
    DialogDrag m_drag { 29 };   // the top 30 rows
};
