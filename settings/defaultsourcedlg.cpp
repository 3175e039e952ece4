/*
 * Lets the user choose the boot input source. Combo entries map by index to BOOT_SOURCE_CODES, and
 * a pick writes its code through SettingsImage::SetBootSource. The stored code is shown with
 * signals blocked, so showing it never writes it back. A language change retranslates the form and
 * shows the stored source again.
 */
#include "defaultsourcedlg.h"
#include "ui_defaultsourcedlg.h"

#include "settingsimage.h"

#include "globals.h"
#include "language.h"
#include "valueranges.h"

#include <QMouseEvent>
#include <QSignalBlocker>

#include <algorithm>

DefaultSourceDlg::DefaultSourceDlg(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::DefaultSourceDlg)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui->QWidget_Title_Label->hide();
    ui->QB_CloseDlg->hide();
    ui->QCombo_DefSource->setPixmaps(g_ThemeSubPaths[THEME_PUBLIC] + QStringLiteral("InputSource_Normal"),
                                     g_ThemeSubPaths[THEME_PUBLIC] + QStringLiteral("InputSource_Focus"));
    ShowStoredSource();
    connect(SetLanguage::instance(), &SetLanguage::LanguageChaned, this, &DefaultSourceDlg::RetranslateUi);
}

DefaultSourceDlg::~DefaultSourceDlg()
{
    delete ui;
}

uint8_t DefaultSourceDlg::CodeOfIndex(int index)
{
    // An index outside 0 to BOOT_SOURCE_COUNT−1, such as −1 from an emptied combo, gives code 0.
    return index >= 0 && index < BOOT_SOURCE_COUNT ? BOOT_SOURCE_CODES[index] : 0;
}

int DefaultSourceDlg::IndexOfCode(int code)
{
    const auto *end = BOOT_SOURCE_CODES + BOOT_SOURCE_COUNT;
    const auto *at = std::find(BOOT_SOURCE_CODES, end, code);
    // Returns the position of the code in the table, for example 2 for the third code. A code not
    // in the table shows entry 0.
    return at == end ? 0 : int(at - BOOT_SOURCE_CODES);
}

void DefaultSourceDlg::ShowStoredSource()
{
    // Showing the stored code is no choice: a code without an entry shows
    // entry 0 and stays as it is.
    const QSignalBlocker blocker(ui->QCombo_DefSource);
    ui->QCombo_DefSource->setCurrentIndex(IndexOfCode(SettingsImage::BootSource()));
}

void DefaultSourceDlg::RetranslateUi()
{
    {
        // Blocked so that retranslating the form cannot write a source.
        const QSignalBlocker blocker(ui->QCombo_DefSource);
        ui->retranslateUi(this);
    }
    // Shows the stored entry again after the form has been retranslated.
    ShowStoredSource();
}

void DefaultSourceDlg::on_QCombo_DefSource_currentIndexChanged(int index)
{
    // Fires on any change of entry, including changes made in code while signals are not blocked.
    SettingsImage::SetBootSource(CodeOfIndex(index));
}

void DefaultSourceDlg::on_QCombo_DefSource_activated(int index)
{
    // activated also fires when the user picks the entry already shown, which currentIndexChanged
    // does not, so the code is written either way.
    SettingsImage::SetBootSource(CodeOfIndex(index));
}

void DefaultSourceDlg::on_QB_CloseDlg_clicked()
{
    close();
}

void DefaultSourceDlg::mousePressEvent(QMouseEvent *event)
{
    m_drag.press(this, event);
    QDialog::mousePressEvent(event);
}

void DefaultSourceDlg::mouseMoveEvent(QMouseEvent *event)
{
    m_drag.move(this, event);
    QDialog::mouseMoveEvent(event);
}

void DefaultSourceDlg::mouseReleaseEvent(QMouseEvent *event)
{
    m_drag.release();
    QDialog::mouseReleaseEvent(event);
}
