#pragma once

#include <QPixmap>
#include <QWidget>

// A rotary knob turned by dragging around its centre. The pointer angle is
// measured clockwise from straight down; a background picture stays put and
// a pointer picture (or a small bar) turns with the value.
class CustomDial : public QWidget
{
    Q_OBJECT
public:
    explicit CustomDial(QWidget *parent = nullptr);

    void setAngleRange(int a, int b);
    void setValueRange(int min, int max);
    void setValue(int v);
    void setBackground(const QString &path);
    void setPointer(const QString &path);
    void setFocusBuddy(QWidget *buddy);

    int value() const { return m_value; }
    int angle() const { return m_angle; }
    int angleMin() const { return m_angleMin; }
    int angleMax() const { return m_angleMax; }
    bool isPressing() const { return m_pressing; }

    // The angle of a pointer position in whole degrees, 0..359.
    int pointerAngle(const QPoint &pos) const;
    // The dial's two mappings, as a drag and setValue use them.
    int angleForValue(int v) const;
    int valueForAngle(int angle) const;

signals:
    void valueChanged(int value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_pressing = false;
    int m_angleMin = 0;
    int m_angleMax = 360;
    int m_value = 0;
    int m_angle = 0;
    int m_lastAngle = 0;
    int m_valueMin = 0;
    int m_valueMax = 100;
    QString m_backgroundPath;
    QString m_pointerPath;
    QPixmap m_background;
    QPixmap m_pointer;
    QWidget *m_buddy = nullptr;
};
