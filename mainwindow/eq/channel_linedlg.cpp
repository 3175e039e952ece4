/*
 * Builds one toggle button per output and turns each click into a change of that output's
 * g_CurveShown flag, then emits updateEQMap() so the graph redraws. Each button carries its output
 * index in route, and the click slot reads it back from the sender.
 */
#include "channel_linedlg.h"
#include "ui_channel_linedlg.h"

#include "deviceimage.h"
#include "globals.h"
#include "mypushbutton.h"

Channel_LineDlg::Channel_LineDlg(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::Channel_LineDlg)
{
    ui->setupUi(this);
    m_folder = g_ThemePath + QLatin1String("ChannelLine/");
    for (int i = 0; i < OUTPUT_COUNT; ++i) {
        const QString name = m_folder + QLatin1String("Ch") + QString::number(i + 1);
        auto *b = new myPushButton(this);
        b->route = i;
        b->setPixmaps(name + QLatin1String("_Normal"), name + QLatin1String("_Focus"), name + QLatin1String("_Sel"),
                      name + QLatin1String("_Sel"));
        connect(b, &QPushButton::clicked, this, &Channel_LineDlg::SLOT_Btn_Clicked);
        // Buttons are 80 pixels apart: output 3 (i = 2) sits at x = 10 + 160 = 170.
        b->move(10 + 80 * i, 8);
        b->show();
        m_buttons[i] = b;
    }
}

Channel_LineDlg::~Channel_LineDlg()
{
    delete ui;
}

void Channel_LineDlg::RetranslateUi()
{
    ui->retranslateUi(this);
}

myPushButton *Channel_LineDlg::Button(int output) const
{
    return output >= 0 && output < OUTPUT_COUNT ? m_buttons[output] : nullptr;
}

void Channel_LineDlg::SLOT_Btn_Clicked()
{
    auto *b = qobject_cast<myPushButton *>(sender());
    if (!b || b->route < 0 || b->route >= OUTPUT_COUNT)
        return;
    // The flag is copied from the button after the toggle, so it matches what the button shows
    // after the click.
    b->setSelected(!b->isSelected(), true);
    g_CurveShown[b->route] = b->isSelected() ? 1 : 0;
    emit updateEQMap();
}
