#pragma once

#include <QPushButton>
#include <QTimer>

// A button that steps a value while it is held: a left press gives a first
// mouseClicked() after 100 ms, then one every 200 ms until the press ends.
class CustomButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CustomButton(QWidget *parent = nullptr);

    bool isRepeating() const { return repeatTimer.isActive(); }

signals:
    void mouseClicked();
    void rightButtonClicked(QPoint globalPos);
    void doubleClicked();

public slots:
    void slotTimerTimeOut();
    void SLOT_PressTimeOut();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void stopAll();

    QTimer firstTimer;
    QTimer repeatTimer;
};
