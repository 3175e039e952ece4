#pragma once

#include <QApplication>
#include <QEvent>
#include <QWidget>

// A control that repeats while the mouse is held must stop once the press
// can no longer end in its own release.

// Events after which it cannot: the grab went elsewhere, the window lost
// the input, the widget went away or was disabled.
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

// Checked at each repeat, for what sends the widget no event: another
// widget grabbed the mouse, a popup or another window's modal box opened.
inline bool HeldPressLost(const QWidget *widget)
{
    if (!widget->isVisible() || !widget->isEnabled())
        return true;
    QWidget *grabber = QWidget::mouseGrabber();
    if (grabber && grabber != widget)
        return true;
    if (QApplication::activePopupWidget())
        return true;
    QWidget *modal = QApplication::activeModalWidget();
    return modal && modal != widget->window();
}
