/*
 * Keeps its own value and maximum beside QProgressBar's: setValue stores m_value and repaints
 * without passing it to the base class. Painting stretches the groove picture over the widget,
 * crops the fill picture to frontWidth, then emits the percentage text.
 */
#include "radiusprogressbar.h"

#include <QPainter>

RadiusProgressBar::RadiusProgressBar(QWidget *parent)
    : QProgressBar(parent)
{
    setMinimum(0);
}

void RadiusProgressBar::setMaxRange(int max)
{
    m_max = max;
    // No maximum, no share of it.
    m_factor = max > 0 ? 100.0 / max : 0.0;
    setMaximum(max);
}

void RadiusProgressBar::setValue(int value)
{
    m_value = value;
    update();
}

QString RadiusProgressBar::percentText() const
{
    // With max 200 and value 50, the factor is 0.5 and the text is "25.00%".
    return QStringLiteral("%1%").arg(m_value * m_factor, 0, 'f', 2);
}

int RadiusProgressBar::frontWidth() const
{
    if (m_max <= 0)
        return 0;
    // The 64-bit product cannot overflow, and clamping draws out-of-range values as empty or full;
    // width 120, value 50, max 200 gives 30.
    return int(qBound<qint64>(0, qint64(width()) * m_value / m_max, width()));
}

void RadiusProgressBar::paintEvent(QPaintEvent *)
{
    const QString text = percentText();
    QPainter painter(this);
    const QPixmap &back = m_back.pixmap();
    const QPixmap &front = m_front.pixmap();
    if (!back.isNull())
        painter.drawPixmap(rect(), back);
    const int w = frontWidth();
    if (w > 0 && !front.isNull()) {
        const QRect part(0, 0, w, height());
        DrawPicturePart(painter, part, front);
    }
    emit showCurPos(text);
}
