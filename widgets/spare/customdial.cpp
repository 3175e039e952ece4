/*
 * Implements a rotary knob. setValue maps a value to an angle between the angle limits, and paint
 * rotates the pointer picture, or a small bar, about the widget centre by that angle. A press
 * records the pointer's angle. Each move adds the change in angle to the current one, clamps it
 * and maps it back to a value, emitting valueChanged only when the value differs. The background
 * and pointer pictures fix the widget's size.
 */
#include "customdial.h"
#include "themepicture.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

CustomDial::CustomDial(QWidget *parent)
    : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void CustomDial::setAngleRange(int a, int b)
{
    // Each bound is taken only when b >= a and that bound lies in 0..360. For example, (30, 400)
    // sets the minimum to 30 and keeps the old maximum.
    if (b >= a && a >= 0)
        m_angleMin = a;
    if (b >= a && b <= 360)
        m_angleMax = b;
}

void CustomDial::setValueRange(int min, int max)
{
    m_valueMin = min;
    m_valueMax = max;
}

int CustomDial::angleForValue(int v) const
{
    // A maximum of 0 or less leaves the pointer at the start.
    if (m_valueMax <= 0)
        return m_angleMin;
    // The angle is proportional from the angle minimum. With angles 30..330 and maximum 100, value
    // 50 gives 30 + 50*300/100 = 180. The value minimum takes no part.
    return int(m_angleMin + qint64(v) * (m_angleMax - m_angleMin) / m_valueMax);
}

int CustomDial::valueForAngle(int angle) const
{
    const int span = m_angleMax - m_angleMin;
    const qint64 v = span > 0 ? qint64(angle - m_angleMin) * m_valueMax / span : m_valueMin;
    return int(qBound<qint64>(m_valueMin, v, qMax(m_valueMin, m_valueMax)));
}

void CustomDial::setValue(int v)
{
    m_value = v;
    m_angle = angleForValue(v);
    update();
}

void CustomDial::setBackground(const QString &path)
{
    m_backgroundPath = path;
    m_background = LoadPicture(path);
    if (!m_background.isNull())
        setFixedSize(PictureSize(m_background));
    update();
}

void CustomDial::setPointer(const QString &path)
{
    m_pointerPath = path;
    m_pointer = LoadPicture(path);
    if (m_backgroundPath.isEmpty() && !m_pointer.isNull())
        setFixedSize(PictureSize(m_pointer));
    update();
}

void CustomDial::setFocusBuddy(QWidget *buddy)
{
    m_buddy = buddy;
}

int CustomDial::pointerAngle(const QPoint &pos) const
{
    const int dx = pos.x() - width() / 2;
    const int dy = pos.y() - height() / 2;
    if (dx == 0)
        return 180;
    // Screen y grows downward: atan2(-dx, dy) is 0 straight down and grows
    // clockwise on screen.
    double a = std::atan2(double(-dx), double(dy)) * 180.0 / M_PI;
    if (a < 0)
        a += 360.0;
    return qMin(359, int(a));
}

void CustomDial::paintEvent(QPaintEvent *)
{
    m_angle = qBound(m_angleMin, m_angle, qMax(m_angleMin, m_angleMax));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!m_backgroundPath.isEmpty() && !m_background.isNull())
        painter.drawPixmap(rect(), m_background);
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(m_angle);
    painter.translate(-width() / 2.0, -height() / 2.0);
    if (!m_pointerPath.isEmpty()) {
        // A pointer that cannot be loaded draws nothing.
        if (!m_pointer.isNull())
            painter.drawPixmap(rect(), m_pointer);
        return;
    }
    QPen pen(QColor(QStringLiteral("#44888b")), 0.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    painter.setPen(pen);
    painter.setBrush(QColor(QStringLiteral("#fff")));
    const QPointF centre(width() / 2.0, height() / 2.0);
    // The bar is 4 by 16 pixels and starts 2 above the centre, so at angle 0 it points straight
    // down and the rotation swings it clockwise.
    painter.drawRoundedRect(QRectF(centre.x() - 2, centre.y() - 2, 4, 16), 120, 90, Qt::RelativeSize);
}

void CustomDial::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressing = true;
        m_lastAngle = pointerAngle(event->localPos().toPoint());
        (m_buddy ? m_buddy : this)->setFocus(Qt::OtherFocusReason);
    }
    QWidget::mousePressEvent(event);
}

void CustomDial::mouseMoveEvent(QMouseEvent *event)
{
    const int a = m_pressing ? pointerAngle(event->localPos().toPoint()) : 0;
    const int delta = a - m_lastAngle;
    m_lastAngle = a;
    // A jump is the pointer crossing straight down (359 to 0) or a stray
    // event, not a turn.
    if (delta > 20 || delta < -20)
        return;
    // Example: at angle 100, a pointer moving from 200 to 215 gives a delta of 15, so the angle
    // becomes 115 and valueForAngle maps that back to a value.
    m_angle = qBound(m_angleMin, m_angle + delta, qMax(m_angleMin, m_angleMax));
    const int v = valueForAngle(m_angle);
    if (v != m_value) {
        m_value = v;
        emit valueChanged(v);
    }
    update();
}

void CustomDial::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressing = false;
    QWidget::mouseReleaseEvent(event);
}
