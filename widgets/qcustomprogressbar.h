#pragma once

#include "themepicture.h"

#include <QWidget>

// The loading overlay's progress ring: a ring picture filled clockwise from
// twelve o'clock in proportion to value / max, with a caption in the middle.
class QCustomProgressbar : public QWidget
{
    Q_OBJECT
public:
    explicit QCustomProgressbar(QWidget *parent = nullptr);

    void setPersent(int value);
    void setMaxRange(int max);
    int persent() const { return m_value; }
    int maxRange() const { return m_max; }
    // The filled angle in whole degrees, 0..360 (0 for a maximum of 0 or less).
    int filledAngle() const;

public slots:
    void ResetPersent();

signals:
    void hideShade();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_angle = 0;
    int m_value = 0;
    int m_max = 100;
    ThemePicture m_back{ "Processbar/progress_back.png" };
    ThemePicture m_front{ "Processbar/progress_front.png" };
};
