#pragma once

// The firmware dialog: the user picks a ".bin" file and presses "更新"; the
// file is parsed and refused here while the normal link still runs, then
// the device is chosen (a menu on the button when there are several), the
// DeviceLink drops the normal link and openProcess() asks for the upgrade
// to start.
//
// Opened by a plain call, as the options menu does:
//     auto *dlg = new UpgradeDlg(link);
//     connect(dlg, &UpgradeDlg::openProcess, menu, &OptionsMenuBtn::SLOT_Show_UpgradeProcess,
//             Qt::QueuedConnection);
//     dlg->exec();
//     dlg->deleteLater();
// and the slot closes the dialog after 1000 ms (the dialog as the timer's
// context) and has the upgrade started. Without a link nothing is dropped.

#include "dialogdrag.h"
#include "firmwarefile.h"
#include "hidtransport.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

class DeviceLink;
class QAction;
class QMenu;
namespace Ui {
class UpgradeDlg;
}

class UpgradeDlg : public QDialog
{
    Q_OBJECT
public:
    explicit UpgradeDlg(DeviceLink *link = nullptr, QWidget *parent = nullptr);
    ~UpgradeDlg() override;

    void ShowLastHexFile();
    // Parses the file named in the path edit; true when the images and the
    // totals are ready for the transfer, false after a message.
    bool ParseFirmwareFile();
    // The parser's tag look-ups with the family this dialog holds.
    int FindPanelTag(const QByteArray &file);
    bool IsDspTagAt0(const QByteArray &file) const;
    bool IsMcuTagAt(const QByteArray &file, int offset) const;

    // The device menu on the update button while several devices are present.
    QMenu *DeviceMenu() const { return m_pDeviceMenu; }
    Ui::UpgradeDlg *Form() const { return ui; }

signals:
    // The file is parsed and a device chosen.
    void openProcess();

public slots:
    void on_m_bBrowse_clicked();
    void on_QButton_Upgrade_clicked();
    void on_QButton_Cancle_clicked();
    void on_QB_CloseDlg_clicked();
    void On_Select_USB(QAction *mAct);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // The chosen device: its normal link is dropped and the upgrade asked for.
    void StartWith(const QStringList &paths, int index);

    Ui::UpgradeDlg *ui;
    QPointer<DeviceLink> m_link;
    HID_UsbTool m_UsbTool;
    int m_nTagFamily = FirmwareFile::FamilyW;
    QString m_HexFile;
    QMenu *m_pDeviceMenu = nullptr;
    DialogDrag m_drag;
};
