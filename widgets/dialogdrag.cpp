/*
 * Drags a frameless window by its top strip, keeping the cursor's offset from the window's
 * position fixed from press to release.
 */
#include "dialogdrag.h"

#include <QMouseEvent>
#include <QWidget>

bool DialogDrag::press(QWidget *window, QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || event->pos().y() > m_lastRow)
        return false;
    m_dragging = true;
    m_offset = event->globalPos() - window->pos();
    return true;
}

bool DialogDrag::move(QWidget *window, QMouseEvent *event)
{
    if (!m_dragging || event->buttons() == Qt::NoButton)
        return false;
    window->move(event->globalPos() - m_offset);
    return true;
}
