#pragma once

#include "pulsewidget.h"

#include <QColor>

// A rectangle that pulses in and out every 120 ms a step while animated.
class ChannelAnimationFrame : public PulseWidget
{
    Q_OBJECT
public:
    explicit ChannelAnimationFrame(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_colour = QColor(QStringLiteral("#053154"));
};
