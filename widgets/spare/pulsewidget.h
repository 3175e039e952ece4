#pragma once

#include <QWidget>

class QTimer;

// The pulse that ChannelAnimationFrame and SignalWidget share: a counter
// that walks 10, 9, ... 2, 2, 3, ... 10, 10, 9, ... one step a tick, shown
// as the painter's opacity (counter / 10). The timer runs only while the
// widget is animated and shown.
class PulseWidget : public QWidget
{
    Q_OBJECT
public:
    void setAnimated(bool on);
    bool isRunning() const;
    int counter() const { return m_counter; }

public slots:
    void nextAnimationFrame();

protected:
    PulseWidget(int intervalMs, QWidget *parent);
    qreal opacity() const { return m_counter * 0.1; }
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

    QTimer *timer;

private:
    int m_interval;
    int m_counter = 10;
    bool m_falling = false;
    bool m_animated = false;
};
