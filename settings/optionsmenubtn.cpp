/*
 * Builds the options menu once, with every action owned by the button, and pops it up under the
 * button on a click. The language entry sets g_Language before the switch, so screens that
 * retranslate read the new value. If the translation does not load it restores the old value, and
 * only a switch that loaded is saved. The firmware entry runs a dialog made by an injected
 * factory, modally. The reset entry asks first, and the boot source and About entries open modal
 * dialogs.
 */
#include "optionsmenubtn.h"

#include "aboutdlg.h"
#include "defaultsourcedlg.h"

#include "globals.h"
#include "language.h"
#include "linkstate.h"
#include "qmsgbox.h"
#include "requestflags.h"
#include "settingsstore.h"
#include "timings.h"

#include <QAction>
#include <QMenu>
#include <QTimer>

OptionsMenuBtn::OptionsMenuBtn(QWidget *parent)
    : QPushButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    InitMenu();
}

OptionsMenuBtn::~OptionsMenuBtn() = default;

void OptionsMenuBtn::InitMenu()
{
    m_pMenu = new QMenu(this);
    m_pLanguageAct = new QAction(this);
    m_pUpgradeAct = new QAction(this);
    m_pResetAct = new QAction(this);
    m_pDefaultSourceAct = new QAction(this);
    m_pAboutAct = new QAction(this);
    m_pMenu->addAction(m_pLanguageAct);
    m_pMenu->addAction(m_pUpgradeAct);
    m_pMenu->addAction(m_pResetAct);
    m_pMenu->addAction(m_pDefaultSourceAct);
    m_pMenu->addAction(m_pAboutAct);
    RetranslateUi();

    connect(m_pLanguageAct, &QAction::triggered, this, &OptionsMenuBtn::On_Open_Language_Dlg);
    connect(m_pUpgradeAct, &QAction::triggered, this, &OptionsMenuBtn::On_Open_Upgrade_Dlg);
    connect(m_pResetAct, &QAction::triggered, this, &OptionsMenuBtn::ResetFactoryFunc);
    connect(m_pDefaultSourceAct, &QAction::triggered, this, &OptionsMenuBtn::On_Open_DefaultSource_Dlg);
    connect(m_pAboutAct, &QAction::triggered, this, &OptionsMenuBtn::ShowAboutDlg);
    connect(this, &QPushButton::clicked, this, &OptionsMenuBtn::popupmenu);
}

void OptionsMenuBtn::RetranslateUi()
{
    // The first entry names the other language: "English" in Chinese,
    // "中文" in English.
    m_pLanguageAct->setText(tr("English"));
    m_pUpgradeAct->setText(tr("固件更新"));
    m_pResetAct->setText(tr("恢复出厂设置"));
    m_pDefaultSourceAct->setText(tr("开机默认音源"));
    m_pAboutAct->setText(tr("关于"));
}

void OptionsMenuBtn::popupmenu()
{
    m_pMenu->exec(mapToGlobal(QPoint(0, height())));
}

void OptionsMenuBtn::On_Open_Language_Dlg()
{
    const int previous = g_Language;
    // 2 while the interface is English, 1 otherwise: always the other language of the pair.
    const int next = IsEnglishUi() ? 2 : 1;
    // Screens read g_Language while they retranslate on the switch's signal.
    g_Language = next;
    SetLanguage *language = SetLanguage::instance();
    language->setLanguage(next);
    if (language->language() != next) {
        // The translation did not load: pictures and texts stay as they are.
        g_Language = previous;
        return;
    }
    SettingsStore(g_AppSetting).setValue(g_KeyLang, next);
}

void OptionsMenuBtn::On_Open_Upgrade_Dlg()
{
    // Nothing opens without a factory. A second open is refused while a dialog is still in its
    // modal run; the QPointer turns null once that dialog is deleted.
    if (!m_upgradeFactory || m_pUpgradeDlg)
        return;
    QDialog *dlg = m_upgradeFactory();
    if (!dlg)
        return;
    m_pUpgradeDlg = dlg;
    // By name: the dialog's class lives in the firmware library.
    connect(dlg, SIGNAL(openProcess()), this, SLOT(SLOT_Show_UpgradeProcess()), Qt::QueuedConnection);
    dlg->exec();
    dlg->deleteLater();
    m_pUpgradeDlg = nullptr;
}

void OptionsMenuBtn::SLOT_Show_UpgradeProcess()
{
    // If exec has already returned, the pointer is null by the time the queued call runs, and only
    // the signal goes out.
    if (QDialog *dlg = m_pUpgradeDlg)
        QTimer::singleShot(CurrentTimings().upgradeDialogCloseMs, dlg, &QDialog::close);
    emit showUpgradeProcess();
}

void OptionsMenuBtn::ResetFactoryFunc()
{
    // Only a return of 1 goes on; any other answer leaves the device as it is.
    if (ShowMsgBox(tr("是否恢复出厂设置？"), MsgKind_Warn, MsgBtn_YesNo, 0) != 1)
        return;
    // Once the device acknowledges it, the link reads the device again.
    if (g_USBLinked)
        g_ReqFactoryReset.store(1);
    else
        ShowMsgBox(tr("未找到设备！"), MsgKind_Warn, MsgBtn_OK, 2200);
}

void OptionsMenuBtn::On_Open_DefaultSource_Dlg()
{
    DefaultSourceDlg dlg;
    dlg.exec();
}

void OptionsMenuBtn::ShowAboutDlg()
{
    AboutDlg dlg;
    dlg.exec();
}

void OptionsMenuBtn::On_Open_Advanced_Dlg()
{
    emit openAdvancedDlg();
}
