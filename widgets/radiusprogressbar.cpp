/*
 * Paints a bar from two theme pictures: the back stretched over the widget and the front cropped
 * to the filled width. Each repaint emits the percentage with two decimals. Its own value and
 * maximum drive the drawing; only the range is passed to QProgressBar.
 */
#include "radiusprogressbar.h"

#include "globals.h"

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
    // Example: maximum 200 gives a factor of 0.5, so value 37 shows as 18.50%.
    return QStringLiteral("%1%").arg(m_value * m_factor, 0, 'f', 2);
}

int RadiusProgressBar::frontWidth() const
{
    if (m_max <= 0)
        return 0;
    // Width times value over maximum, clamped to the widget: 50 of 200 on a 300-pixel bar is 75.
    return int(qBound<qint64>(0, qint64(width()) * m_value / m_max, width()));
}

void RadiusProgressBar::loadPictures()
{
    // The theme is chosen at start-up; load once per theme root.
    if (m_loadedFrom == g_ThemePath)
        return;
    m_loadedFrom = g_ThemePath;
    m_back = QPixmap(g_ThemePath + QStringLiteral("Processbar/radius_back"));
    m_front = QPixmap(g_ThemePath + QStringLiteral("Processbar/radius_front"));
}

void RadiusProgressBar::paintEvent(QPaintEvent *)
{
    loadPictures();
    const QString text = percentText();
    QPainter painter(this);
    if (!m_back.isNull())
        painter.drawPixmap(rect(), m_back);
    const int w = frontWidth();
    if (w > 0 && !m_front.isNull()) {
        const QRect part(0, 0, w, height());
        painter.drawPixmap(part, m_front, part);
    }
    emit showCurPos(text);
}
