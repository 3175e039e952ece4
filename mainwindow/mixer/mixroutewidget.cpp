/*
 * Stacks the ten MixControl rows of one output vertically. On refresh it reloads their levels and
 * shows or hides rows according to the current input source.
 */
#include "mixroutewidget.h"
#include "imageedit.h"
#include "mixcontrol.h"
#include "ui_mixroutewidget.h"

MixRouteWidget::MixRouteWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::MixRouteWidget)
{
    ui->setupUi(this);
    m_channel = -1;
    for (int i = 0; i < MixControl::InputCount; ++i) {
        auto *row = new MixControl(this);
        // Rows are 90 pixels tall and 96 apart, so row 9 starts at y 874.
        row->setGeometry(0, 10 + 96 * i, 95, 90);
        row->SetInput(i);
        row->show();
        m_rows.append(row);
    }
}

MixRouteWidget::~MixRouteWidget()
{
    delete ui;
}

MixControl *MixRouteWidget::Row(int input) const
{
    return input >= 0 && input < m_rows.size() ? m_rows.at(input) : nullptr;
}

void MixRouteWidget::SetChannel(int ch)
{
    m_channel = ch;
    for (MixControl *row : qAsConst(m_rows))
        row->SetChannel(ch);
}

void MixRouteWidget::RefreshFromData()
{
    for (MixControl *row : qAsConst(m_rows))
        row->RefreshFromData();
    const int source = ImageEdit::Source();
    // Sources 1 and 3 show every row with a numbered analog tooltip; any other source hides rows
    // 2..9, and source 2 also labels rows 0 and 1 as Bluetooth left and right.
    if (source == 1 || source == 3) {
        for (int i = 0; i < m_rows.size(); ++i)
            m_rows[i]->setToolTip(tr("模拟") + QString::number(i + 1));
        for (int i = 2; i < m_rows.size(); ++i)
            m_rows[i]->show();
        return;
    }
    if (source == 2) {
        m_rows[0]->setToolTip(tr("蓝牙左"));
        m_rows[1]->setToolTip(tr("蓝牙右"));
    }
    for (int i = 2; i < m_rows.size(); ++i)
        m_rows[i]->hide();
}
