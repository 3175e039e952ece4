/*
 * Holds three levels: m_level, the last clamped input; m_barLevel, the bar height; and
 * m_holdLevel, the hold line. setLevel raises the bar and hold at once and starts their timers
 * while visible. Each tick lowers its level by one and stops that timer at zero. Painting maps a
 * level to a y from the bottom at height / m_max per unit.
 */
#include "rta_progressbar.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTimer>

RTA_ProgressBar::RTA_ProgressBar(QWidget *parent)
    : QWidget(parent)
    , barTimer(new QTimer(this))
    , holdTimer(new QTimer(this))
{
    barTimer->setObjectName(QStringLiteral("barTimer"));
    holdTimer->setObjectName(QStringLiteral("holdTimer"));
    connect(holdTimer, &QTimer::timeout, this, &RTA_ProgressBar::RTA_Buffer);
    connect(barTimer, &QTimer::timeout, this, &RTA_ProgressBar::RTALine_Buffer);
}

void RTA_ProgressBar::setRange(int min, int max)
{
    m_min = min;
    m_max = max;
    update();
}

void RTA_ProgressBar::setLevel(int level)
{
    // m_min only clamps input; the scale always runs from 0 to m_max.
    if (level > m_max)
        level = m_max;
    if (level < m_min)
        level = m_min;
    m_level = level;
    // A hidden meter keeps its levels; showing it starts the fall.
    if (level > m_barLevel) {
        m_barLevel = level;
        // Restarting on each new peak delays the first fall by a full interval; a level of 0 or
        // below starts no timer.
        if (level > 0 && isVisible())
            barTimer->start(20);
    }
    if (level > m_holdLevel) {
        m_holdLevel = level;
        if (level > 0 && isVisible())
            holdTimer->start(100);
    }
    update();
}

void RTA_ProgressBar::RTA_Buffer()
{
    --m_holdLevel;
    if (m_holdLevel <= 0)
        holdTimer->stop();
    update();
}

void RTA_ProgressBar::RTALine_Buffer()
{
    --m_barLevel;
    if (m_barLevel <= 0)
        barTimer->stop();
    update();
}

int RTA_ProgressBar::topOf(int level) const
{
    if (m_max <= 0)
        return height();
    // With height 120 and max 60, the scale is 2, so level 45 puts the top at 30.
    const double scale = double(height()) / m_max;
    return height() - int(level * scale);
}

int RTA_ProgressBar::barTop() const
{
    return topOf(m_barLevel);
}

int RTA_ProgressBar::holdTop() const
{
    return topOf(m_holdLevel);
}

void RTA_ProgressBar::paintEvent(QPaintEvent *)
{
    m_width = width();
    m_height = height();
    // No range, no scale.
    if (m_max <= 0)
        return;
    m_scale = double(m_height) / m_max;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The gradient spans the whole height, so colour depends on position: red at the top, green at
    // the bottom.
    QLinearGradient gradient(0, 0, 0, m_height);
    gradient.setColorAt(0, QColor(QStringLiteral("#f80000")));
    gradient.setColorAt(0.5, QColor(QStringLiteral("#f6ff07")));
    gradient.setColorAt(1, QColor(QStringLiteral("#01ff00")));
    const int top = barTop();
    painter.fillRect(QRect(0, top, m_width, m_height - top), gradient);
    painter.setBrush(QColor(QStringLiteral("#fff")));
    // The line reaches 2 pixels down from holdTop; at level 0 it lies below the widget.
    painter.drawRect(QRect(0, holdTop(), m_width, 2));
}

void RTA_ProgressBar::showEvent(QShowEvent *event)
{
    // Resumes the fall of levels kept while hidden.
    if (m_barLevel > 0)
        barTimer->start(20);
    if (m_holdLevel > 0)
        holdTimer->start(100);
    QWidget::showEvent(event);
}

void RTA_ProgressBar::hideEvent(QHideEvent *event)
{
    barTimer->stop();
    holdTimer->stop();
    QWidget::hideEvent(event);
}
