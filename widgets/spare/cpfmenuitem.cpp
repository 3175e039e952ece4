/*
 * Builds a menu row from a word-wrapped name label in a margin-free layout and a 20-pixel delete
 * button placed by hand outside it. Hover paints a blue fill behind both, a left release emits the
 * name as clicked, and the button emits it as delItem.
 */
#include "cpfmenuitem.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

CPFMenuItem::CPFMenuItem(QWidget *parent, const QString &name)
    : QWidget(parent)
    , m_name(name)
    , m_title(new QLabel(name, this))
    , m_delete(new QPushButton(this))
    , m_layout(new QHBoxLayout(this))
{
    setMinimumHeight(30);
    m_title->setWordWrap(true);
    m_title->setObjectName(QStringLiteral("CFP_MenuTitle"));
    m_delete->setFixedSize(20, 20);
    m_delete->setCursor(Qt::PointingHandCursor);
    m_delete->setObjectName(QStringLiteral("CFP_MenuDelBtn"));
    // The button is not in the layout, so it keeps this position. Because it is created after the
    // label, it is drawn over the label's left end.
    m_delete->move(0, 5);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(m_title);
    connect(m_delete, &QPushButton::clicked, this, &CPFMenuItem::On_Del_Item_Func);
}

void CPFMenuItem::On_Del_Item_Func()
{
    emit delItem(m_name);
}

void CPFMenuItem::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked(m_name);
}

void CPFMenuItem::paintEvent(QPaintEvent *)
{
    // Without hover nothing is painted and the parent's background shows through.
    if (!m_hover)
        return;
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(QStringLiteral("#4fa5ff")));
    painter.drawRect(rect());
}

void CPFMenuItem::enterEvent(QEvent *event)
{
    m_hover = true;
    update();
    QWidget::enterEvent(event);
}

void CPFMenuItem::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QWidget::leaveEvent(event);
}
