#pragma once

#include <QEvent>
#include <QWidget>

// Events after which a held mouse press can no longer end in its own
// release: the grab went elsewhere, the window lost the input, the widget
// went away or was disabled. A control that repeats while held stops on
// any of them.
inline bool EndsHeldPress(const QEvent *event, const QWidget *widget)
{
    switch (event->type()) {
    case QEvent::UngrabMouse:
    case QEvent::WindowDeactivate:
    case QEvent::WindowBlocked:
    case QEvent::Hide:
        return true;
    case QEvent::EnabledChange:
        return !widget->isEnabled();
    default:
        return false;
    }
}
