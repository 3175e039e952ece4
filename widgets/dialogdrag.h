#pragma once

#include <QPoint>

class QMouseEvent;
class QWidget;

// Dragging a frameless dialog by the strip at its top: a left press with a
// local y of at most lastRow starts it, moves with a button held follow the
// cursor, the release ends it. Each returns whether it acted, so the dialog
// decides what else the event does.
class DialogDrag
{
public:
    explicit DialogDrag(int lastRow = 24) : m_lastRow(lastRow) {}

    bool press(QWidget *window, QMouseEvent *event);
    bool move(QWidget *window, QMouseEvent *event);
    void release() { m_dragging = false; }
    bool dragging() const { return m_dragging; }
    int lastRow() const { return m_lastRow; }

private:
    int m_lastRow;
    bool m_dragging = false;
    QPoint m_offset;   // press position relative to the window's position
};
