/*
 * Keeps a direction choice of 0 or 1 that two checkable buttons set, and ends with accept() on
 * "next" or close() on "skip" and the close button. The constructor hides the built-in title label
 * and close button, so the window's own close button is the one shown. Mouse press, move and
 * release go to the DialogDrag member, which decides whether the press starts a move of the
 * dialog.
 */
#include "msg_linkch_dlg.h"
#include "ui_msg_linkch_dlg.h"

#include "globals.h"
#include "language.h"

#include <QMouseEvent>

Msg_LinkCH_Dlg::Msg_LinkCH_Dlg(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::Msg_LinkCH_Dlg)
{
    ui->setupUi(this);
    m_direction = 0;
    ui->QWidget_Title_Label->hide();
    ui->QB_CloseDlg->hide();
    // The English directions are longer than their buttons at the usual size.
    if (IsEnglishUi()) {
        // Only these two buttons get the smaller 11-pixel font; every other widget keeps the size
        // the form gives it.
        for (QPushButton *b : { ui->QRB_LeftToRight, ui->QRB_RightToLeft }) {
            QFont f = b->font();
            f.setPixelSize(11);
            b->setFont(f);
        }
    }
    // setWindowFlags replaces every flag the form set, so this call comes after setupUi.
    setWindowFlags(Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
}

Msg_LinkCH_Dlg::~Msg_LinkCH_Dlg()
{
    delete ui;
}

// Two checkable buttons that act as one choice: a click on the checked one
// keeps it checked.
void Msg_LinkCH_Dlg::on_QRB_LeftToRight_clicked()
{
    m_direction = 0;
    ui->QRB_LeftToRight->setChecked(true);
    ui->QRB_RightToLeft->setChecked(false);
}

void Msg_LinkCH_Dlg::on_QRB_RightToLeft_clicked()
{
    m_direction = 1;
    ui->QRB_LeftToRight->setChecked(false);
    ui->QRB_RightToLeft->setChecked(true);
}

void Msg_LinkCH_Dlg::on_QB_next_clicked()
{
    accept();
}

void Msg_LinkCH_Dlg::on_QB_skip_clicked()
{
    // Closing a visible QDialog rejects it, so the caller's exec() does not return Accepted and
    // the direction is not read.
    close();
}

void Msg_LinkCH_Dlg::on_QB_CloseDlg_clicked()
{
    close();
}

void Msg_LinkCH_Dlg::mousePressEvent(QMouseEvent *event)
{
    // The event is accepted only when the drag helper took the press, so other presses go on as
    // usual.
    if (m_drag.press(this, event))
        event->accept();
}

void Msg_LinkCH_Dlg::mouseMoveEvent(QMouseEvent *event)
{
    if (m_drag.move(this, event))
        event->accept();
}

void Msg_LinkCH_Dlg::mouseReleaseEvent(QMouseEvent *)
{
    m_drag.release();
}
