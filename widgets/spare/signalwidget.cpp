/*
 * Paints the pulse as a green ellipse filling the widget at the base class's opacity, which steps
 * every 160 ms.
 */
#include "signalwidget.h"

#include <QPainter>

SignalWidget::SignalWidget(QWidget *parent)
    : PulseWidget(160, parent)
{
}

void SignalWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(QStringLiteral("#05ff01")));
    painter.setOpacity(opacity());
    painter.drawEllipse(rect());
}
