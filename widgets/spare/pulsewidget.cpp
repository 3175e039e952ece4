/*
 * Steps the pulse counter from one owned timer, and each timeout triggers a repaint that
 * subclasses draw at the resulting opacity. setAnimated records the wish, and show and hide events
 * start or stop the timer to match, so a hidden widget never ticks.
 */
#include "pulsewidget.h"

#include <QTimer>

PulseWidget::PulseWidget(int intervalMs, QWidget *parent)
    : QWidget(parent)
    , timer(new QTimer(this))
    , m_interval(intervalMs)
{
    timer->setObjectName(QStringLiteral("animationTimer"));
    connect(timer, &QTimer::timeout, this, &PulseWidget::nextAnimationFrame);
}

void PulseWidget::setAnimated(bool on)
{
    m_animated = on;
    // start restarts a running timer, so the next step comes a full interval later.
    if (on && isVisible())
        timer->start(m_interval);
    else
        timer->stop();
}

bool PulseWidget::isRunning() const
{
    return timer->isActive();
}

void PulseWidget::nextAnimationFrame()
{
    // The turning value is held for one extra tick.
    if (m_falling) {
        // The counter stays within 2..10, giving an opacity of 0.2 to 1.0.
        if (m_counter > 2)
            --m_counter;
        else
            m_falling = false;
    } else {
        if (m_counter <= 9)
            ++m_counter;
        else
            m_falling = true;
    }
    update();
}

void PulseWidget::showEvent(QShowEvent *event)
{
    if (m_animated)
        timer->start(m_interval);
    QWidget::showEvent(event);
}

void PulseWidget::hideEvent(QHideEvent *event)
{
    timer->stop();
    QWidget::hideEvent(event);
}
