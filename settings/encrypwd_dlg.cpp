/*
 * Guards the factory reset with an access code. The entry takes letters and digits and hides them
 * as they are typed. Next, or either Enter key, checks for an empty entry, then the length, then
 * the code, then the link, and shows a warning for the first check that fails. Only an entry that
 * passes every check raises g_ReqFactoryReset and accepts the dialog. Skip and the hidden close
 * button only close it, so the flag stays as it was.
 */
#include "encrypwd_dlg.h"
#include "ui_encrypwd_dlg.h"

#include "accesscode.h"

#include "deviceimage.h"
#include "language.h"
#include "linkstate.h"
#include "qmsgbox.h"
#include "requestflags.h"

#include <QRegularExpressionValidator>
#include <QShortcut>

EncryPwd_Dlg::EncryPwd_Dlg(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::EncryPwd_Dlg)
{
    ui->setupUi(this);
    setWindowFlags(Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    QLineEdit *edit = ui->QEdit_Encry;
    // The validator admits only letters and digits, and setMaxLength(6) caps the entry, so a typed
    // code can be short but never long; the size check below then catches short codes.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9]+$")), edit));
    edit->setMaxLength(6);
    edit->setEchoMode(QLineEdit::Password);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    edit->setPalette(palette);

    ui->QWidget_Title_Label->hide();
    ui->QB_CloseDlg->hide();
    ui->QB_next->setShortcut(QKeySequence(Qt::Key_Enter));
    // Key_Enter is the keypad key, so the main Return key needs its own shortcut to reach the same
    // check.
    auto *returnKey = new QShortcut(QKeySequence(Qt::Key_Return), this);
    connect(returnKey, &QShortcut::activated, this, &EncryPwd_Dlg::on_QB_next_clicked);
    setWindowTitle(tr("输入密码恢复出厂设置"));
    connect(SetLanguage::instance(), &SetLanguage::LanguageChaned, this, &EncryPwd_Dlg::RetranslateUi);
}

EncryPwd_Dlg::~EncryPwd_Dlg()
{
    delete ui;
}

void EncryPwd_Dlg::RetranslateUi()
{
    ui->retranslateUi(this);
    setWindowTitle(tr("输入密码恢复出厂设置"));
}

void EncryPwd_Dlg::on_QB_next_clicked()
{
    const QString text = ui->QEdit_Encry->text();
    if (text.isEmpty()) {
        ShowMsgBox(tr("密码不能为空！"), MsgKind_Warn, MsgBtn_OK, 2200);
        return;
    }
    if (text.size() != 6) {
        ShowMsgBox(tr("请输入6位字符~"), MsgKind_Warn, MsgBtn_OK, 2200);
        return;
    }
    if (text != FactoryResetCode()) {
        ShowMsgBox(tr("密码错误！"), MsgKind_Warn, MsgBtn_OK, 2200);
        return;
    }
    // Closing without a device would look as if a reset had started.
    if (!g_USBLinked) {
        ShowMsgBox(tr("未找到设备！"), MsgKind_Warn, MsgBtn_OK, 2200);
        return;
    }
    g_ReqFactoryReset.store(1);
    accept();
}

void EncryPwd_Dlg::on_QB_skip_clicked()
{
    close();
}

void EncryPwd_Dlg::on_QB_CloseDlg_clicked()
{
    close();
}

void EncryPwd_Dlg::UpdateKeyStatus_TRUE()
{
    g_KeyStatus = 1;
}

void EncryPwd_Dlg::UpdateKeyStatus_FALSE()
{
    g_KeyStatus = 0;
}
