#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

namespace Ui {
class MCUPreset_Load_Save_Dlg;
}
class myPushButton;

// The six machine-preset slots of the device as buttons. In load mode a
// click recalls the slot, in save mode it asks for a name and stores the
// sound into the slot; a right press deletes the focused slot after a
// question. Everything goes into the device image and the request flags;
// the link sends it.
class MCUPreset_Load_Save_Dlg : public QDialog
{
    Q_OBJECT
public:
    enum Mode { ModeSave = 0, ModeLoad = 1 };

    explicit MCUPreset_Load_Save_Dlg(QWidget *parent = nullptr);
    ~MCUPreset_Load_Save_Dlg() override;

    void SetDlgMode(int mode);
    int DlgMode() const { return mMode; }
    void RetranslateUi();
    void RefreshPresetBtns();
    void SetCurPresetBtnChecked(int index);
    void LoadMCUPreset(int index);
    void SaveMCUPreset(int slot);
    void DeleteMCUPreset(int slot);

    // Slot button i is slot i + 1.
    const QList<myPushButton *> &PresetBtns() const { return mPresetBtns; }
    // The text slot button i shows.
    QString SlotText(int index) const { return mSlotTexts.value(index); }

signals:
    void closeDlg();

public slots:
    void OnClickPresetBtn();
    void on_QB_CloseDlg_clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void InitDlg();
    QString TitleOfMode() const;
    QString EmptySlotText(int slot) const;
    void SetSlotText(int index, const QString &text);

    Ui::MCUPreset_Load_Save_Dlg *ui;
    int mMode = -1;
    QList<myPushButton *> mPresetBtns;
    QString mBaseText;
    QStringList mSlotTexts;
};
