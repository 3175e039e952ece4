/*
 * Shows the software version and the device version. A timer re-reads the device version every
 * VersionRefreshMs while the dialog is open. A language change retranslates the form and re-runs
 * InitDlg.
 */
#include "aboutdlg.h"
#include "ui_aboutdlg.h"

#include "settingsimage.h"

#include "globals.h"
#include "language.h"

#include <QMouseEvent>

AboutDlg::AboutDlg(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::AboutDlg)
{
    ui->setupUi(this);
    setWindowFlags(Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    InitDlg();
    // The timer is a member, so it stops and is destroyed with the dialog.
    m_refresh.setInterval(VersionRefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, &AboutDlg::ShowDeviceVersion);
    m_refresh.start();
    connect(SetLanguage::instance(), &SetLanguage::LanguageChaned, this, &AboutDlg::RetranslateUi);
}

AboutDlg::~AboutDlg()
{
    delete ui;
}

void AboutDlg::InitDlg()
{
    ui->QWidget_Title_Label->hide();
    ui->QB_CloseDlg->hide();
    // The Chinese titles are shorter; the grid moves in to keep the pair centred.
    ui->gridLayout->setContentsMargins(IsEnglishUi() ? 0 : 20, 0, 0, 0);
    // Set in code, not in the form, so InitDlg has to run again after each retranslation.
    ui->QLabel_About_softwareVersion->setText(g_PcVersion);
    ShowDeviceVersion();
}

void AboutDlg::RetranslateUi()
{
    ui->retranslateUi(this);
    // Puts the versions and the language-dependent margin back after the form's texts are reset.
    InitDlg();
}

void AboutDlg::ShowDeviceVersion()
{
    ui->QLabel_About_DrivceVersion->setText(SettingsImage::DeviceVersion());
}

void AboutDlg::on_QB_CloseDlg_clicked()
{
    close();
}

void AboutDlg::mousePressEvent(QMouseEvent *event)
{
    m_drag.press(this, event);
    QDialog::mousePressEvent(event);
}

void AboutDlg::mouseMoveEvent(QMouseEvent *event)
{
    m_drag.move(this, event);
    QDialog::mouseMoveEvent(event);
}

void AboutDlg::mouseReleaseEvent(QMouseEvent *event)
{
    m_drag.release();
    QDialog::mouseReleaseEvent(event);
}
