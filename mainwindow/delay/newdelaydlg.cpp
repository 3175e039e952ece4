/*
 * Lays out eight delay rows on a fixed-size dialog and lets the keyboard walk the focus through
 * every delay box they hold. The rows are built before the boxes are collected, so the walk covers
 * the spin boxes of each row, and Row lets a row reach its neighbours when a link group moves
 * them. Mouse presses and moves go to the drag helper first and reach the dialog only when it
 * declines them; a release always ends the drag.
 */
#include "newdelaydlg.h"
#include "ui_newdelaydlg.h"

#include "singledelayform.h"

#include "numspin.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace {
// The frames on the background are 107 wide; the step buttons reach 2 px
// past them and would be cut at 107.
constexpr int kRowWidth = 109;
constexpr int kRowHeight = 180;
constexpr int kRowPitch = 138;
}

NewDelayDlg::NewDelayDlg(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::NewDelayDlg)
{
    ui->setupUi(this);
    setFixedSize(828, 440);
    setToolTip(QString());
    setWindowTitle(tr("延时调节"));
    ui->QWidget_Title_Label->setText(tr("延时调节"));
    ui->QB_CloseDlg->setText(QString());
    setWindowFlags(Qt::WindowFlags(0xE800));
    InitRows();
    // Collected after InitRows, so the list includes the boxes of all eight rows; the walk follows
    // the order findChildren returns.
    m_spins = findChildren<NumSpin *>();
}

NewDelayDlg::~NewDelayDlg()
{
    delete ui;
}

void NewDelayDlg::InitRows()
{
    for (int i = 0; i < kRowCount; ++i) {
        auto *row = new SingleDelayForm(this);
        const bool top = i < 6;
        // Channels 0 to 5 fill the top line at y 70, and channels 6 and 7 start a second line at y
        // 260; channel 7, for instance, lands at x 138.
        row->setGeometry(kRowPitch * (top ? i : i - 6), top ? 70 : 260, kRowWidth, kRowHeight);
        row->SetChannel(i);
        row->show();
        m_rows[i] = row;
    }
}

SingleDelayForm *NewDelayDlg::Row(int channel) const
{
    // Any channel outside 0 to 7 gives null, so a caller must check the result.
    return channel >= 0 && channel < kRowCount ? m_rows[channel] : nullptr;
}

bool NewDelayDlg::KeyWalk(QKeyEvent *event)
{
    int i = -1;
    for (int k = 0; k < m_spins.size(); ++k) {
        if (m_spins[k]->hasFocus()) {
            i = k;
            break;
        }
    }
    if (i < 0)
        return false;
    const int last = m_spins.size() - 1;
    int next;
    switch (event->key()) {
    case Qt::Key_Left:
        // Both directions wrap: Left from the first box goes to the last, and Right, Return or
        // Enter from the last goes back to the first.
        next = i == 0 ? last : i - 1;
        break;
    case Qt::Key_Right:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        next = i == last ? 0 : i + 1;
        break;
    default:
        return false;
    }
    // Leaving a box commits it; an unedited box keeps its raw value.
    m_spins[next]->setFocus(Qt::OtherFocusReason);
    return true;
}

void NewDelayDlg::on_QB_CloseDlg_clicked()
{
    accept();
}

void NewDelayDlg::mousePressEvent(QMouseEvent *event)
{
    if (m_drag.press(this, event)) {
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

void NewDelayDlg::mouseMoveEvent(QMouseEvent *event)
{
    if (m_drag.move(this, event)) {
        event->accept();
        return;
    }
    QDialog::mouseMoveEvent(event);
}

void NewDelayDlg::mouseReleaseEvent(QMouseEvent *event)
{
    m_drag.release();
    QDialog::mouseReleaseEvent(event);
}
