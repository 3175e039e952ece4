#pragma once

#include <QPushButton>
#include <QTimer>

// A button that steps a value while it is held: a left press gives a first
// mouseClicked() after 100 ms, then one every 200 ms until the press ends.
// A press that comes before the last one's first step takes that step at
// once, so every click steps once.
class CustomButton : public QPushButton
{
    Q_OBJECT
public:
    static constexpr int kFirstStepMs = 100;
    static constexpr int kRepeatMs = 200;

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

    // Children, so that a test can find them and run them on its own clock.
    QTimer firstTimer{ this };
    QTimer repeatTimer{ this };
};
