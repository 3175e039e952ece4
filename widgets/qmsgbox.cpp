/*
 * Builds the program's modal message box. The kind picks the title and picture from a table, the
 * button code picks which of three buttons show and their labels, and an optional single-shot
 * timer closes the box. Each button records a choice before closing, accepting or rejecting, and
 * ShowMsgBox turns the dialog result or that choice into the caller's answer. Window dragging is
 * handed to a DialogDrag.
 */
#include "qmsgbox.h"
#include "msgpresenter.h"
#include "themepicture.h"
#include "ui_qmsgbox.h"

#include "globals.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QShortcut>
#include <QTimer>

namespace {

// One row of the kind table: a title marked for translation in the QMsgBox context, and a picture
// name that is appended to the theme path.
struct KindLook {
    const char *title;
    const char *picture;
};

// Index = kind; kinds outside 0..6 use row 1.
const KindLook kKinds[] = {
    { QT_TRANSLATE_NOOP("QMsgBox", "警告"), "MsgBox/Warn_ico" },
    { QT_TRANSLATE_NOOP("QMsgBox", "警告"), "MsgBox/Warn_ico" },
    { QT_TRANSLATE_NOOP("QMsgBox", "提示"), "MsgBox/Info_ico" },
    { QT_TRANSLATE_NOOP("QMsgBox", "错误"), "MsgBox/Error_ico" },
    { QT_TRANSLATE_NOOP("QMsgBox", "固件更新失败"), "MsgBox/Upgrade_fail" },
    { QT_TRANSLATE_NOOP("QMsgBox", "固件更新成功"), "MsgBox/Upgrade_success" },
    { QT_TRANSLATE_NOOP("QMsgBox", "USB连接已断开"), "MsgBox/CloseUSB" },
};

const KindLook &lookOf(int kind)
{
    const int n = int(sizeof kKinds / sizeof kKinds[0]);
    // Out-of-range kinds fall back to row 1, the warning: kind 9 or -1 gives the warning title and
    // picture.
    return kKinds[kind >= 0 && kind < n ? kind : 1];
}

// The top strip that drags the window.

} // namespace

QMsgBox::QMsgBox(QWidget *parent, const QString &text, int kind, int buttons, int autoCloseMs)
    : QDialog(parent)
    , ui(new Ui::QMsgBox)
    , m_buttons(buttons)
    , m_autoCloseMs(autoCloseMs)
    , m_kind(kind)
    , m_text(text)
{
    ui->setupUi(this);
    setWindowFlags(Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    initDialog();

    // A negative duration starts the timer at 0, so the box closes as soon as the event loop runs.
    if (m_autoCloseMs != 0) {
        // Owned by the box: it dies with it, whatever ends the box first.
        m_autoClose = new QTimer(this);
        m_autoClose->setObjectName(QStringLiteral("autoCloseTimer"));
        m_autoClose->setSingleShot(true);
        m_autoClose->setTimerType(Qt::PreciseTimer);
        // The timeout calls close, not accept, so the dialog ends rejected and the choice keeps
        // its initial 0.
        connect(m_autoClose, &QTimer::timeout, this, &QWidget::close);
        m_autoClose->start(m_autoCloseMs > 0 ? m_autoCloseMs : 0);
    }

    // Enter works through the button's shortcut. Return reaches on_QB_next_clicked directly, so it
    // answers even in the Quit set, where that button is hidden.
    ui->QB_next->setShortcut(QKeySequence(Qt::Key_Enter));
    auto *ret = new QShortcut(QKeySequence(Qt::Key_Return), this);
    ret->setContext(Qt::WindowShortcut);
    connect(ret, &QShortcut::activated, this, &QMsgBox::on_QB_next_clicked);

    if (!ui->QB_next->isHidden())
        ui->QB_next->setFocus(Qt::OtherFocusReason);
}

QMsgBox::~QMsgBox()
{
    delete ui;
}

QString QMsgBox::kindTitle(int kind)
{
    return tr(lookOf(kind).title);
}

QString QMsgBox::kindPicture(int kind)
{
    return QString::fromLatin1(lookOf(kind).picture);
}

void QMsgBox::initDialog()
{
    ui->QWidget_Title_Label->hide();
    ui->QB_CloseDlg->hide();
    initTitleIcon();
    initButtons();
    ui->QMSG_content->setText(m_text);
}

void QMsgBox::initTitleIcon()
{
    const QString title = kindTitle(m_kind);
    ui->QWidget_Title_Label->setText(title);
    setWindowTitle(title);
    ui->QMsg_ICON->setPixmap(LoadPicture(g_ThemePath + kindPicture(m_kind)));
}

void QMsgBox::initButtons()
{
    switch (m_buttons) {
    case MsgBtn_OK:
        ui->QB_skip->hide();
        ui->QB_cancel->hide();
        ui->QB_next->setText(tr("确定"));
        break;
    case MsgBtn_OKCancel:
        ui->QB_skip->hide();
        ui->QB_cancel->setText(tr("取消"));
        ui->QB_next->setText(tr("确定"));
        break;
    case MsgBtn_IgnoreOKCancel:
        ui->QB_skip->setText(tr("忽略"));
        ui->QB_cancel->setText(tr("取消"));
        ui->QB_next->setText(tr("确定"));
        break;
    case MsgBtn_YesNo:
        ui->QB_skip->hide();
        ui->QB_cancel->setText(tr("否"));
        ui->QB_next->setText(tr("是"));
        break;
    case MsgBtn_ClearDefaultCancel:
        ui->QB_skip->setText(tr("清空"));
        ui->QB_cancel->setText(tr("默认"));
        ui->QB_next->setText(tr("取消"));
        break;
    case MsgBtn_Quit:
        ui->QB_skip->setText(tr("退出"));
        ui->QB_cancel->hide();
        ui->QB_next->hide();
        break;
    default:
        break;
    }
}

void QMsgBox::on_QB_CloseDlg_clicked()
{
    close();
}

void QMsgBox::on_QB_skip_clicked()
{
    m_choice = 1;
    // Closing ends the box rejected, so only the choice of 1 carries this answer.
    close();
}

void QMsgBox::on_QB_next_clicked()
{
    m_choice = 0;
    // This is the only path that accepts, so it is the only one for which ShowMsgBox returns 1
    // outside the clear/default set.
    accept();
}

void QMsgBox::on_QB_cancel_clicked()
{
    m_choice = 2;
    reject();
}

void QMsgBox::mousePressEvent(QMouseEvent *event)
{
    if (m_drag.press(this, event))
        event->accept();
}

void QMsgBox::mouseMoveEvent(QMouseEvent *event)
{
    if (m_drag.move(this, event))
        event->accept();
}

void QMsgBox::mouseReleaseEvent(QMouseEvent *)
{
    m_drag.release();
}

void QMsgBox::keyPressEvent(QKeyEvent *event)
{
    // Escape is no answer: the box ends only by its buttons, Return/Enter,
    // the window's close control or its own timer.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

int ShowMsgBox(const QString &text, int kind, int buttons, int autoCloseMs)
{
    // The box has no parent and lives on the stack, so it, its timer and its shortcut are
    // destroyed when this returns.
    QMsgBox box(nullptr, text, kind, buttons, autoCloseMs);
    const int result = PresentDialog(box);
    if (buttons == MsgBtn_ClearDefaultCancel)
        return box.choice();
    return result == QDialog::Accepted ? 1 : 0;
}
