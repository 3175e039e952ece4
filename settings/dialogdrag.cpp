/*
 * Drags a small dialog by its top strip. A press records the cursor's offset from the window, each
 * move keeps that offset, and a release ends the drag.
 */
#include "dialogdrag.h"

#include <QMouseEvent>
#include <QWidget>

void DialogDrag::press(QWidget *window, QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && event->pos().y() <= StripHeight) {
        m_dragging = true;
        m_offset = event->globalPos() - window->pos();
    }
}

void DialogDrag::move(QWidget *window, QMouseEvent *event)
{
    if (m_dragging && event->buttons() != Qt::NoButton)
        window->move(event->globalPos() - m_offset);
}

void DialogDrag::release()
{
    m_dragging = false;
}
