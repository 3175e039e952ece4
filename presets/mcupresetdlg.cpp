/*
 * Owns at most one slot dialog through a QPointer. Each open first closes and deletes the previous
 * dialog, then creates a new parentless one in the requested mode and shows it. The dialog's
 * closeDlg signal leads to SLOT_DeleteDlg, which defers the deletion. RetranslateUi and
 * RefreshLoadSaveDlg pass through to the dialog only while one is open.
 */
#include "mcupresetdlg.h"
#include "ui_mcupresetdlg.h"

#include "mcupreset_load_save_dlg.h"

MCUPresetDlg::MCUPresetDlg(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::MCUPresetDlg)
{
    ui->setupUi(this);
}

MCUPresetDlg::~MCUPresetDlg()
{
    // The slot dialog has no parent: it would outlive the panel.
    delete mLoadSaveDlg.data();
    delete ui;
}

void MCUPresetDlg::CloseLoadSaveDlg()
{
    if (!mLoadSaveDlg)
        return;
    mLoadSaveDlg->close();
    // A direct delete is used here because this path is never entered from the dialog's own
    // signal.
    delete mLoadSaveDlg.data();
    mLoadSaveDlg.clear();
}

void MCUPresetDlg::OpenLoadSaveDlg(int mode)
{
    CloseLoadSaveDlg();
    mLoadSaveDlg = new MCUPreset_Load_Save_Dlg;
    connect(mLoadSaveDlg.data(), &MCUPreset_Load_Save_Dlg::closeDlg, this, &MCUPresetDlg::SLOT_DeleteDlg);
    mLoadSaveDlg->SetDlgMode(mode);
    mLoadSaveDlg->show();
}

void MCUPresetDlg::on_QB_Read_MCUPreset_clicked()
{
    OpenLoadSaveDlg(MCUPreset_Load_Save_Dlg::ModeLoad);
}

void MCUPresetDlg::on_QB_Write_MCUPreset_clicked()
{
    OpenLoadSaveDlg(MCUPreset_Load_Save_Dlg::ModeSave);
}

void MCUPresetDlg::SLOT_DeleteDlg()
{
    // Called from the dialog's own signal: it goes once control is back in
    // the event loop.
    if (mLoadSaveDlg)
        mLoadSaveDlg->deleteLater();
    // Cleared at once so that a later CloseLoadSaveDlg or the destructor does not also delete a
    // dialog that deleteLater already owns.
    mLoadSaveDlg.clear();
}

void MCUPresetDlg::RetranslateUi()
{
    ui->MCUPresetlabel->setText(tr("预置"));
    ui->QB_Read_MCUPreset->setText(tr("调用"));
    ui->QB_Write_MCUPreset->setText(tr("存储"));
    if (mLoadSaveDlg)
        mLoadSaveDlg->RetranslateUi();
}

void MCUPresetDlg::RefreshLoadSaveDlg()
{
    if (mLoadSaveDlg)
        mLoadSaveDlg->RefreshPresetBtns();
}
