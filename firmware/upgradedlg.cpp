/*
 * Lets the user pick a firmware file, parses it while the normal link still runs, and hands a
 * chosen device to the upgrade. The path is kept in the edit, in g_HexFilePath and g_HexFileDir,
 * and in the settings after each pick. The update button parses the file, and on success the
 * images are committed to shared state. It then lists the HID devices and either starts at once or
 * puts a device menu on the button. Both routes end in StartWith, which stores the device list and
 * index, drops the normal link and emits openProcess. m_nTagFamily carries the tag family from one
 * parse to the next.
 */
#include "upgradedlg.h"
#include "ui_upgradedlg.h"

#include "conversions.h"
#include "devicelink.h"
#include "filechooser.h"
#include "globals.h"
#include "linkstate.h"
#include "qmsgbox.h"
#include "settingsstore.h"
#include "sharedstate.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>

UpgradeDlg::UpgradeDlg(DeviceLink *link, QWidget *parent) : QDialog(parent), ui(new Ui::UpgradeDlg), m_link(link)
{
    ui->setupUi(this);
    // The locale codec stays as it is: file paths with Chinese characters
    // keep working, and device texts go through the GBK codec explicitly.
    setWindowFlags(Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    ShowLastHexFile();
}

UpgradeDlg::~UpgradeDlg()
{
    delete ui;
}

void UpgradeDlg::ShowLastHexFile()
{
    ui->m_EHexFile->setText(g_HexFilePath);
    ui->QWidget_Title_Label->hide();
    ui->QB_CloseDlg->hide();
}

int UpgradeDlg::FindPanelTag(const QByteArray &file)
{
    // Updates m_nTagFamily when a panel tag is found, so the two tag checks below then use that
    // family.
    return FirmwareFile::FindPanelTag(file, &m_nTagFamily);
}

bool UpgradeDlg::IsDspTagAt0(const QByteArray &file) const
{
    return FirmwareFile::IsDspTagAt0(file, m_nTagFamily);
}

bool UpgradeDlg::IsMcuTagAt(const QByteArray &file, int offset) const
{
    return FirmwareFile::IsMcuTagAt(file, offset, m_nTagFamily);
}

bool UpgradeDlg::ParseFirmwareFile()
{
    const QString path = ui->m_EHexFile->text();
    if (!QFileInfo::exists(path)) {
        ShowMsgBox(tr("文件不存在！"), MsgKind_Warn, MsgBtn_OK, MSG_AUTO_CLOSE_MS);
        return false;
    }
    QFile file(path);
    if (!IsRegularFile(path) || !file.open(QIODevice::ReadOnly)) {
        ShowMsgBox(tr("更新固件错误!"), MsgKind_Error, MsgBtn_OK, MSG_AUTO_CLOSE_MS);
        g_HexFilePath.clear();
        return false;
    }
    // Never more than one byte past the cap is read.
    const QByteArray bytes = file.read(FirmwareFile::MaxFileSize + 1);
    file.close();

    FirmwareImages images;
    const FirmwareFile::Result result = FirmwareFile::Parse(bytes, &m_nTagFamily, &images);
    switch (result) {
    case FirmwareFile::Result::Ok:
        FirmwareFile::Commit(images);
        return true;
    case FirmwareFile::Result::TooShort:
        ShowMsgBox(tr("更新固件错误!"), MsgKind_Error, MsgBtn_OK, MSG_AUTO_CLOSE_MS);
        g_HexFilePath.clear();
        return false;
    case FirmwareFile::Result::TooLarge:
        ShowMsgBox(tr("固件文件过大！"), MsgKind_Error, MsgBtn_OK, MSG_AUTO_CLOSE_MS);
        return false;
    case FirmwareFile::Result::NoSection:
        FirmwareFile::ResetTransferState();
        ShowMsgBox(tr("更新固件错误!"), MsgKind_Error, MsgBtn_OK, MSG_AUTO_CLOSE_MS);
        return false;
    case FirmwareFile::Result::ImageTooShort:
        FirmwareFile::ResetTransferState();
        ShowMsgBox(tr("固件文件中的映像不完整！"), MsgKind_Error, MsgBtn_OK, MSG_AUTO_CLOSE_MS);
        return false;
    }
    return false;
}

void UpgradeDlg::on_m_bBrowse_clicked()
{
    // A remembered folder that no longer exists falls back to the root for the chooser.
    if (!QFileInfo(g_HexFileDir).isDir())
        g_HexFileDir = QStringLiteral("/");
    FileChoice choice;
    choice.parent = this;
    choice.caption = tr("请选择固件文件");
    choice.dir = g_HexFileDir;
    choice.filter = QStringLiteral("files(*.bin);;All files (*.*)");
    const QString path = ChooseFile(choice);
    // A cancelled choice warns only when no file was picked before; otherwise the previous path
    // stays chosen.
    if (path.isEmpty()) {
        if (g_HexFilePath.isEmpty())
            ShowMsgBox(tr("请选择固件文件"), MsgKind_Warn, MsgBtn_OK, MSG_AUTO_CLOSE_MS);
        return;
    }
    // Refused like a file that cannot be read; the last file stays chosen.
    if (!IsRegularFile(path)) {
        ShowMsgBox(tr("更新固件错误!"), MsgKind_Error, MsgBtn_OK, MSG_AUTO_CLOSE_MS);
        return;
    }
    m_HexFile = path;
    g_HexFilePath = path;
    g_HexFileDir = QFileInfo(path).absolutePath();
    ui->m_EHexFile->setText(path);
    // The path and its folder go to the settings file under their keys, as well as to the globals
    // that ShowLastHexFile puts in the edit.
    SettingsStore settings(g_AppPCFile);
    settings.setValue(g_KeyHexName, g_HexFilePath);
    settings.setValue(g_KeyHexPath, g_HexFileDir);
}

void UpgradeDlg::on_QButton_Upgrade_clicked()
{
    if (ui->m_EHexFile->text().isEmpty()) {
        ShowMsgBox(tr("请选择固件文件"), MsgKind_Warn, MsgBtn_OK, MSG_AUTO_CLOSE_MS);
        return;
    }
    // Refused files and a missing device leave the normal link as it was.
    if (!ParseFirmwareFile())
        return;
    // The file is parsed before the devices are listed, so a refused file never gets here. An
    // empty list leaves the just-committed images in place.
    const QStringList paths = ListHidDevices();
    if (paths.isEmpty()) {
        ShowMsgBox(tr("没有连接可以打开！"), MsgKind_Warn, MsgBtn_OK, MSG_AUTO_CLOSE_MS);
        return;
    }
    if (paths.size() == 1) {
        StartWith(paths, 0);
        return;
    }
    // Several: the next press of the button opens the choice.
    delete m_pDeviceMenu;
    m_pDeviceMenu = new QMenu(this);
    for (int i = 0; i < paths.size(); ++i) {
        QAction *action = m_pDeviceMenu->addAction(QStringLiteral("USB%1").arg(i + 1));
        // The path itself: the list may change before the choice.
        action->setData(paths.at(i));
    }
    connect(m_pDeviceMenu, &QMenu::triggered, this, &UpgradeDlg::On_Select_USB);
    ui->QButton_Upgrade->setMenu(m_pDeviceMenu);
}

void UpgradeDlg::On_Select_USB(QAction *mAct)
{
    if (!mAct)
        return;
    const QString path = mAct->data().toString();
    // The file is parsed again at the choice, since it may have changed after the menu was built.
    if (!ParseFirmwareFile())
        return;
    QStringList paths = ListHidDevices();
    int index = paths.indexOf(path);
    if (index < 0) {
        // Gone since the menu was made; the upgrade link then fails to open
        // and says so.
        paths.append(path);
        index = paths.size() - 1;
    }
    StartWith(paths, index);
}

void UpgradeDlg::StartWith(const QStringList &paths, int index)
{
    {
        SharedStateLock lock;
        // The index set below points into this list, so both are in place before openProcess goes
        // out.
        g_ReopenPathList = paths;
    }
    g_UpDeviceIndex = index;
    if (m_link)
        m_link->Unlink(false);
    g_UpgradeRunning = 0;
    emit openProcess();
}

void UpgradeDlg::on_QButton_Cancle_clicked()
{
    close();
}

void UpgradeDlg::on_QB_CloseDlg_clicked()
{
    close();
}

void UpgradeDlg::mousePressEvent(QMouseEvent *event)
{
    // Each mouse event goes to m_drag first and then to QDialog's own handler.
    m_drag.press(this, event);
    QDialog::mousePressEvent(event);
}

void UpgradeDlg::mouseMoveEvent(QMouseEvent *event)
{
    m_drag.move(this, event);
    QDialog::mouseMoveEvent(event);
}

void UpgradeDlg::mouseReleaseEvent(QMouseEvent *event)
{
    m_drag.release();
    QDialog::mouseReleaseEvent(event);
}
