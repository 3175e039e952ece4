/*
 * Shows one entry of the link menu as a fixed 80 by 28 widget whose label fills it, with the
 * entry's text centred and both text and colour set in one call.
 */
#include "linkmenuitem.h"

#include <QLabel>

LinkMenuItem::LinkMenuItem(QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(this))
{
    setFixedSize(80, 28);
    m_label->setGeometry(rect());
    m_label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
}

void LinkMenuItem::setEntry(const QString &text, const QString &colour)
{
    m_label->setText(text);
    m_label->setStyleSheet(QStringLiteral("padding-top:-2px;color:") + colour);
}
