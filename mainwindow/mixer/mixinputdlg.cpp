/*
 * Builds the mixer panel as ten MixControl rows in two columns and loads their levels. It then
 * refreshes, re-enables or retranslates the rows as a group.
 */
#include "mixinputdlg.h"
#include "mixcontrol.h"
#include "ui_mixinputdlg.h"

#include "deviceimage.h"

MixInputDlg::MixInputDlg(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::MixInputDlg)
{
    ui->setupUi(this);
    setWindowFlags(Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    for (int i = 0; i < MixControl::InputCount; ++i) {
        auto *row = new MixControl(this);
        row->SetInput(i);
        // Two columns, rows 104.5 pixels apart, the fraction dropped.
        row->move(i % 2 == 0 ? 25 : 650, 100 + (i / 2) * 209 / 2);
        row->show();
        m_rows.append(row);
    }
    InitMixData();
}

MixInputDlg::~MixInputDlg()
{
    delete ui;
}

MixControl *MixInputDlg::Row(int input) const
{
    // Returns nullptr for an input outside the built rows.
    return input >= 0 && input < m_rows.size() ? m_rows.at(input) : nullptr;
}

void MixInputDlg::InitMixData()
{
    for (MixControl *row : qAsConst(m_rows)) {
        row->SetChannel(g_CurChannel);
        row->RefreshFromData();
    }
}

void MixInputDlg::UpdateRowsEnabled()
{
    for (MixControl *row : qAsConst(m_rows))
        row->UpdateEnabled();
}

void MixInputDlg::RetranslateUi()
{
    ui->retranslateUi(this);
    for (MixControl *row : qAsConst(m_rows))
        row->RetranslateUi();
}
