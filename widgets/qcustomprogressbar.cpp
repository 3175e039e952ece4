/*
 * Draws a ring picture filled clockwise from twelve o'clock in proportion to value / max, with a
 * fixed caption in its middle. setPersent stores the value and repaints, and a value exactly at
 * the maximum is cleared 50 ms later.
 */
#include "qcustomprogressbar.h"

#include <QPainter>
#include <QTimer>

QCustomProgressbar::QCustomProgressbar(QWidget *parent)
    : QWidget(parent)
{
}

void QCustomProgressbar::setPersent(int value)
{
    m_value = value;
    if (value == m_max)
        QTimer::singleShot(50, this, &QCustomProgressbar::ResetPersent);
    update();
}

void QCustomProgressbar::setMaxRange(int max)
{
    m_max = max;
}

void QCustomProgressbar::ResetPersent()
{
    m_value = 0;
    update();
}

int QCustomProgressbar::filledAngle() const
{
    if (m_max <= 0)
        return 0;
    // Example: 25 of 100 is 90 degrees. The 64-bit product cannot overflow, and values past the
    // maximum clamp to a full ring.
    const qint64 angle = qint64(m_value) * 360 / m_max;
    return int(qBound<qint64>(0, angle, 360));
}

void QCustomProgressbar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    m_angle = filledAngle();

    const int side = qMin(width(), height());
    const QRect ring(0, 0, side, side);
    const QRect caption(20, 20, side - 40, side - 40);

    painter.setPen(Qt::NoPen);
    DrawPicturePart(painter, ring, m_back.pixmap());
    if (m_angle > 0 && !m_front.pixmap().isNull()) {
        painter.setBrush(QBrush(m_front.pixmap()));
        // Qt pies run counterclockwise in sixteenths of a degree, so starting at 90 - angle ends
        // the fill at twelve o'clock.
        painter.drawPie(ring, (90 - m_angle) * 16, m_angle * 16);
    }

    painter.setFont(QFont(QStringLiteral("Microsoft YaHei"), 11));
    painter.setPen(QColor(QStringLiteral("#DDDDDD")));
    painter.drawText(caption, Qt::AlignCenter, tr("数据处理中"));
}
