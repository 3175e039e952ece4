#pragma once

#include "mcupreset_load_save_dlg.h"

#include <QPointer>
#include <QWidget>

namespace Ui {
class MCUPresetDlg;
}

// The main window's machine-preset panel: "Call" and "Store" open the
// six-slot dialog in load or save mode. It holds at most one slot dialog,
// which is parentless and not modal; each press replaces it.
class MCUPresetDlg : public QWidget
{
    Q_OBJECT
public:
    explicit MCUPresetDlg(QWidget *parent = nullptr);
    ~MCUPresetDlg() override;

    void CloseLoadSaveDlg();
    void RetranslateUi();
    void RefreshLoadSaveDlg();

    // The open slot dialog, or none.
    MCUPreset_Load_Save_Dlg *LoadSaveDlg() const { return mLoadSaveDlg; }

public slots:
    void on_QB_Read_MCUPreset_clicked();
    void on_QB_Write_MCUPreset_clicked();
    void SLOT_DeleteDlg();

private:
    void OpenLoadSaveDlg(int mode);

    Ui::MCUPresetDlg *ui;
    // Guarded: the dialog is a top-level window of its own and may be gone.
    QPointer<MCUPreset_Load_Save_Dlg> mLoadSaveDlg;
};
