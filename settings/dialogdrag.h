#pragma once

#include <QPoint>

class QMouseEvent;
class QWidget;

// Dragging a small dialog by the strip at its top: a left press with a local
// y of at most StripHeight starts it, moves with a button held follow the
// cursor, the release ends it.
class DialogDrag
{
public:
    static constexpr int StripHeight = 24;

    void press(QWidget *window, QMouseEvent *event);
    void move(QWidget *window, QMouseEvent *event);
    void release();
    bool dragging() const { return m_dragging; }

private:
    bool m_dragging = false;
    QPoint m_offset;   // press position relative to the window's position
};
