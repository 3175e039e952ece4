#pragma once

#include "themepicture.h"

#include <QProgressBar>

// A picture progress bar: a groove picture with the filled picture shown up
// to value / max of the width; every paint reports the percentage as text.
class RadiusProgressBar : public QProgressBar
{
    Q_OBJECT
public:
    explicit RadiusProgressBar(QWidget *parent = nullptr);

    void setMaxRange(int max);
    void setValue(int value);

    int value() const { return m_value; }
    // "25.00%" and the width of the filled part, as the next paint draws them.
    QString percentText() const;
    int frontWidth() const;

signals:
    void showCurPos(QString text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_max = 100;
    int m_value = 0;
    double m_factor = 0;
    ThemePicture m_back{ "Processbar/radius_back" };
    ThemePicture m_front{ "Processbar/radius_front" };
};
