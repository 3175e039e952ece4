/*
 * Renders three PNG screenshots of the firmware upgrade dialogs into a directory: the upgrade
 * dialog with a two-entry device menu open under its update button, then the progress dialog plain
 * and with an erase status text. Each shot is grabbed after a few event-loop passes, drawn on a
 * dark backdrop 8 pixels larger on each side, doubled in size without smoothing, and saved; the
 * paths come back in that order. The upgrade dialog reads g_HexFilePath while built, and the
 * progress dialog is built after g_UpgradeSteps is set under the shared-state lock.
 */
#include "firmware_gallery.h"

#include "firmwarestate.h"
#include "globals.h"
#include "sharedstate.h"
#include "ui_upgradedlg.h"
#include "upgradedlg.h"
#include "upgradeprocessdlg.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QPushButton>

namespace {

// Three event-loop passes so show and popup events are handled before a grab.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

QImage scaled(const QImage &image)
{
    return image.scaled(image.size() * 2, Qt::KeepAspectRatio, Qt::FastTransformation);
}

// The dialog on a dark backdrop a little larger, so its edge shows.
QImage framed(const QImage &dialog, int margin = 8)
{
    // With the default margin a 400 x 300 dialog gives a 416 x 316 image.
    QImage out(dialog.size() + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32);
    out.fill(QColor(QStringLiteral("#2a2a2a")));
    QPainter p(&out);
    p.drawImage(margin, margin, dialog);
    return out;
}

QString upgradeShot(const QString &path)
{
    // The sample path is set only for the construction, then the old value is put back.
    const QString saved = g_HexFilePath;
    g_HexFilePath = QStringLiteral("/home/user/固件/VX9_V1.02.bin");
    UpgradeDlg dlg;
    g_HexFilePath = saved;
    dlg.show();
    settle();
    // Two devices: the choice hangs from the update button.
    QMenu menu(&dlg);
    menu.addAction(QStringLiteral("USB1"));
    QAction *second = menu.addAction(QStringLiteral("USB2"));
    QPushButton *button = dlg.Form()->QButton_Upgrade;
    button->setMenu(&menu);
    menu.popup(button->mapToGlobal(QPoint(0, button->height())));
    menu.setActiveAction(second);
    settle();
    const QImage menuShot = menu.grab().toImage();
    // The menu's position in dialog coordinates, where its image is drawn on the canvas.
    const QPoint at = dlg.mapFromGlobal(menu.pos());
    QImage shot = dlg.grab().toImage();
    // Room below the dialog for the menu.
    QImage canvas(shot.width(), qMax(shot.height(), at.y() + menuShot.height()), QImage::Format_ARGB32);
    canvas.fill(QColor(QStringLiteral("#2a2a2a")));
    {
        QPainter p(&canvas);
        p.drawImage(0, 0, shot);
        p.drawImage(at, menuShot);
    }
    menu.hide();
    scaled(framed(canvas)).save(path);
    return path;
}

QString progressShot(const QString &path, bool erase)
{
    {
        SharedStateLock lock;
        // The step total is written under the lock before the dialog is built.
        g_UpgradeSteps = 6000;
    }
    UpgradeProcessDlg dlg;
    dlg.SetHexPersent(2400);
    if (erase)
        dlg.SetHexProcess(QApplication::translate("DataCommunication", "擦除中..."));
    dlg.show();
    settle();
    scaled(framed(dlg.grab().toImage())).save(path);
    return path;
}

} // namespace

QStringList RenderFirmwareScreens(const QString &outDir, bool)
{
    QDir().mkpath(outDir);
    QStringList written;
    written << upgradeShot(outDir + QStringLiteral("/upgrade.png"));
    written << progressShot(outDir + QStringLiteral("/progress.png"), false);
    written << progressShot(outDir + QStringLiteral("/progress-erase.png"), true);
    return written;
}
