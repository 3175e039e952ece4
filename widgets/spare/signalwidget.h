#pragma once

#include "pulsewidget.h"

// A green dot that pulses in and out every 160 ms a step while animated.
class SignalWidget : public PulseWidget
{
    Q_OBJECT
public:
    explicit SignalWidget(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
