#include "custombutton.h"

#include "heldpress.h"

#include <QMouseEvent>

CustomButton::CustomButton(QWidget *parent)
    : QPushButton(parent)
{
    // The steps change a delay the user watches: keep them on time.
    firstTimer.setTimerType(Qt::PreciseTimer);
    repeatTimer.setTimerType(Qt::PreciseTimer);
    connect(&firstTimer, &QTimer::timeout, this, &CustomButton::slotTimerTimeOut);
    connect(&repeatTimer, &QTimer::timeout, this, &CustomButton::SLOT_PressTimeOut);
}

void CustomButton::slotTimerTimeOut()
{
    firstTimer.stop();
    emit mouseClicked();
}

void CustomButton::SLOT_PressTimeOut()
{
    // A release that never arrives (a popup or a modal box took the mouse)
    // must not keep stepping the value.
    if (HeldPressLost(this)) {
        repeatTimer.stop();
        return;
    }
    emit mouseClicked();
}

void CustomButton::stopAll()
{
    firstTimer.stop();
    repeatTimer.stop();
}

void CustomButton::mousePressEvent(QMouseEvent *event)
{
    // The toolkit's press handling is left out on purpose: the button never
    // looks pressed and never emits pressed() or clicked().
    if (event->button() != Qt::LeftButton)
        return;
    // A click before the last one's first step: restarting the timers
    // would drop that step, so it comes now.
    if (firstTimer.isActive())
        slotTimerTimeOut();
    firstTimer.start(kFirstStepMs);
    repeatTimer.start(kRepeatMs);
}

void CustomButton::mouseReleaseEvent(QMouseEvent *event)
{
    QPushButton::mouseReleaseEvent(event);
    if (event->button() == Qt::RightButton)
        emit rightButtonClicked(mapToGlobal(event->localPos().toPoint()));
    // The first step of a short click still comes 100 ms after the press.
    repeatTimer.stop();
}

bool CustomButton::event(QEvent *event)
{
    if (EndsHeldPress(event, this) || event->type() == QEvent::FocusOut)
        repeatTimer.stop();
    return QPushButton::event(event);
}

void CustomButton::hideEvent(QHideEvent *event)
{
    stopAll();
    QPushButton::hideEvent(event);
}

void CustomButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        stopAll();
    QPushButton::changeEvent(event);
}
