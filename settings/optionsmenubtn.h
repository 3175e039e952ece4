#pragma once

#include <QPointer>
#include <QPushButton>

#include <functional>

class QAction;
class QDialog;
class QMenu;

// The main window's options button and its menu: the language toggle, the
// firmware update, the factory reset, the boot default source and About.
// The window is reached only through the signals below, which it connects.
class OptionsMenuBtn : public QPushButton
{
    Q_OBJECT
public:
    explicit OptionsMenuBtn(QWidget *parent = nullptr);
    ~OptionsMenuBtn() override;

    void InitMenu();
    void RetranslateUi();

    QMenu *Menu() const { return m_pMenu; }
    QDialog *UpgradeDialog() const { return m_pUpgradeDlg; }

    // Builds the firmware dialog, which has a signal openProcess() when the
    // update should start. Until one is set the menu entry opens nothing.
    using UpgradeDlgFactory = std::function<QDialog *()>;
    void SetUpgradeDlgFactory(UpgradeDlgFactory factory) { m_upgradeFactory = std::move(factory); }

signals:
    void openUpgradeDlg();
    // Start the firmware progress and the upgrade link (the window's
    // Show_UpgradeProcessDlg).
    void showUpgradeProcess();
    // Open the advanced settings dialog (the window's Show_AdvDlg).
    void openAdvancedDlg();

public slots:
    void popupmenu();
    void On_Open_Language_Dlg();
    void On_Open_Upgrade_Dlg();
    void SLOT_Show_UpgradeProcess();
    void ResetFactoryFunc();
    void On_Open_DefaultSource_Dlg();
    void ShowAboutDlg();
    void On_Open_Advanced_Dlg();

private:
    QMenu *m_pMenu = nullptr;
    QAction *m_pLanguageAct = nullptr;
    QAction *m_pUpgradeAct = nullptr;
    QAction *m_pResetAct = nullptr;
    QAction *m_pDefaultSourceAct = nullptr;
    QAction *m_pAboutAct = nullptr;
    QPointer<QDialog> m_pUpgradeDlg;
    UpgradeDlgFactory m_upgradeFactory;
};
