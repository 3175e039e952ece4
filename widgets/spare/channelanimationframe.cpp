/*
 * Fills the whole widget in one flat colour at the opacity() that PulseWidget reports, so a
 * repaint is all the pulse needs.
 */
#include "channelanimationframe.h"

#include <QPainter>

ChannelAnimationFrame::ChannelAnimationFrame(QWidget *parent)
    : PulseWidget(120, parent)
{
}

void ChannelAnimationFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_colour);
    painter.setOpacity(opacity());
    painter.drawRect(rect());
}
