/*
 * Asks for a machine-preset slot's name. SetPresetNo shows the slot number and the stored name,
 * and each edit is cut to the bytes the device keeps. Enter, Return or the next button trim the
 * name, reject an empty one, and write it as GBK into g_EnteredPresetName before accepting. Skip
 * and close reject, and the mouse handlers let the dialog be dragged.
 */
#include "savedlg.h"
#include "ui_savedlg.h"

#include "conversions.h"
#include "deviceimage.h"
#include "qmsgbox.h"

#include <QMouseEvent>
#include <QShortcut>

// Zero-filled at start. Only an accepted dialog overwrites it.
uint8_t g_EnteredPresetName[PresetEdit::kNameBufSize] = {};

SaveDlg::SaveDlg(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::SaveDlg)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    ui->QWidget_Title_Label->hide();
    ui->QB_CloseDlg->hide();
    // The keypad Enter goes through the button, and Return gets its own shortcut. Both run the
    // same check.
    ui->QB_next->setShortcut(QKeySequence(Qt::Key_Enter));
    auto *returnKey = new QShortcut(QKeySequence(Qt::Key_Return), this);
    connect(returnKey, &QShortcut::activated, this, &SaveDlg::on_QB_next_clicked);
}

SaveDlg::~SaveDlg()
{
    delete ui;
}

void SaveDlg::SetPresetNo(int slot)
{
    const QString number = tr("序号:") + QString::number(slot);
    ui->QLabel_Name->setText(number);
    setWindowTitle(number);
    // The stored name as it is, uncut: a name longer than the device keeps
    // must be shortened before it is accepted.
    QString name;
    // An invalid slot shows an empty name.
    if (PresetEdit::ValidSlot(slot))
        name = PresetEdit::SlotName(slot);
    mEditText = name;
    ui->QEdit_Name->setText(name);
    // UniqueConnection keeps repeated SetPresetNo calls from stacking the same connection.
    connect(ui->QEdit_Name, &QLineEdit::textChanged, this, &SaveDlg::SLOT_CheckEditLimit, Qt::UniqueConnection);
}

void SaveDlg::SLOT_CheckEditLimit(QString str)
{
    mEditText = PresetEdit::FitGBK(str, NAME_DEVICE_KEEPS);
    if (mEditText != str) {
        // The cursor is clamped to the shortened text. For example, cursor 15 in a text cut to 13
        // characters lands at 13.
        const int cursor = qMin(ui->QEdit_Name->cursorPosition(), mEditText.size());
        ui->QEdit_Name->setText(mEditText);
        ui->QEdit_Name->setCursorPosition(cursor);
    }
}

void SaveDlg::on_QB_next_clicked()
{
    // Trimmed first, so a name of spaces only counts as empty.
    mName = ui->QEdit_Name->text().trimmed();
    if (mName.isEmpty()) {
        ShowMsgBox(tr("名称不能为空！"), MsgKind_Warn, MsgBtn_OK, MSG_AUTO_CLOSE_MS);
        return;
    }
    // A name that fails the GBK conversion is refused, and the dialog stays open.
    if (!QStringToGBKBuf(g_EnteredPresetName, PresetEdit::kNameBufSize, mName)) {
        ShowMsgBox(tr("字符长度错误！"), MsgKind_Error, MsgBtn_OK, MSG_AUTO_CLOSE_MS);
        return;
    }
    accept();
}

void SaveDlg::on_QB_skip_clicked()
{
    reject();
}

void SaveDlg::on_QB_CloseDlg_clicked()
{
    reject();
}

void SaveDlg::mousePressEvent(QMouseEvent *event)
{
    mDrag.press(this, event);
    QDialog::mousePressEvent(event);
}

void SaveDlg::mouseMoveEvent(QMouseEvent *event)
{
    mDrag.move(this, event);
    QDialog::mouseMoveEvent(event);
}

void SaveDlg::mouseReleaseEvent(QMouseEvent *event)
{
    mDrag.release();
    QDialog::mouseReleaseEvent(event);
}
