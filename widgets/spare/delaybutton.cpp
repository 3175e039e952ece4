/*
 * Draws a delay tile over the push button's own painting: a framed box, the value centred left of
 * a unit column m_unitWidth pixels wide, and the unit centred in that column. updateText formats
 * the value and picks the unit text and column width, then schedules a repaint. Enter and leave
 * events change only the frame colour. A context-menu request is sent on as rightButtonClicked in
 * global coordinates.
 */
#include "delaybutton.h"

#include "conversions.h"
#include "deviceimage.h"

#include <QPainter>

DelayButton::DelayButton(QWidget *parent)
    : QPushButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    updateText();
    // customContextMenuRequested is emitted only under the Qt::CustomContextMenu policy, which the
    // owner has to set for right clicks to arrive here.
    connect(this, &QWidget::customContextMenuRequested, this, &DelayButton::CustomRightButtonClicked);
}

void DelayButton::updateText()
{
    const double v = DelayToUnit(m_channel, g_DelayUnit);
    switch (g_DelayUnit) {
    case DELAY_UNIT_MS:
        // Fixed three decimals, so 1.5 reads "1.500"; the 'g' formats below give up to six
        // significant digits with trailing zeros dropped, so 34.30 reads "34.3".
        m_valueText = QString::number(v, 'f', 3);
        m_unitText = QStringLiteral("ms");
        m_unitWidth = 13;
        break;
    case DELAY_UNIT_CM:
        m_valueText = QString::number(v, 'g', 6);
        m_unitText = QStringLiteral("cm");
        m_unitWidth = 13;
        break;
    case DELAY_UNIT_INCH:
        m_valueText = QString::number(v, 'g', 6);
        m_unitText = QStringLiteral("inch");
        m_unitWidth = 20;
        break;
    // An unknown unit keeps the previous texts and width and only repaints.
    default:
        break;
    }
    update();
}

void DelayButton::CustomRightButtonClicked(QPoint mPos)
{
    emit rightButtonClicked(mapToGlobal(mPos));
}

void DelayButton::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QColor(m_hover ? QStringLiteral("#3599ff") : QStringLiteral("#485e6e")));
    painter.setBrush(QColor(QStringLiteral("#1e252d")));
    painter.drawRect(QRect(QPoint(0, 0), QPoint(width() - 2, height() - 2)));
    QFont font;
    font.setPixelSize(10);
    painter.setFont(font);
    painter.setPen(QColor(isEnabled() ? QStringLiteral("#cdd6e1") : QStringLiteral("#5c6c7b")));
    // At width 80 in ms, the value is centred in the first 66 pixels and the unit in x 64 to 76.
    painter.drawText(QRect(0, 0, width() - m_unitWidth - 1, height()), Qt::AlignCenter, m_valueText);
    painter.setPen(QColor(QStringLiteral("#5f707f")));
    painter.drawText(QRect(width() - m_unitWidth - 3, 0, m_unitWidth, height()), Qt::AlignCenter, m_unitText);
}

void DelayButton::enterEvent(QEvent *event)
{
    // A disabled button never takes the hover colour, but leaving always clears it.
    if (isEnabled()) {
        m_hover = true;
        update();
    }
    QPushButton::enterEvent(event);
}

void DelayButton::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QPushButton::leaveEvent(event);
}
