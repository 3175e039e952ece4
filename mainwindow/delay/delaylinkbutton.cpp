#include "delaylinkbutton.h"
#include "linkmenuitem.h"

#include "deviceimage.h"

#include <QMenu>
#include <QMouseEvent>
#include <QWidgetAction>

namespace {
const char *const kColours[DelayLinkButton::kGroupCount] = {
    "#ffffff", "#57ee23", "#cef533", "#3adbe7", "#d667ff", "#fabd2a", "#3eb9ff",
};
}

DelayLinkButton::DelayLinkButton(QWidget *parent)
    : QPushButton(parent)
{
    for (int i = 0; i < kGroupCount; ++i)
        m_colours[i] = QString::fromLatin1(kColours[i]);
    setCheckable(true);
    // The keyboard would toggle the checked state past the group.
    setFocusPolicy(Qt::NoFocus);
    connect(&m_clickTimer, &QTimer::timeout, this, &DelayLinkButton::slotTimerTimeOut);
    InitMenu();
}

QString DelayLinkButton::GroupColour(int group)
{
    return QString::fromLatin1(kColours[qBound(0, group, kGroupCount - 1)]);
}

void DelayLinkButton::InitMenu()
{
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("QMenu_LinkBtn"));
    for (int i = 0; i < kGroupCount; ++i) {
        auto *action = new QWidgetAction(m_menu);
        auto *item = new LinkMenuItem;
        item->setEntry(i == 0 ? tr("取消联调") : tr("联调") + QString::number(i), m_colours[i]);
        action->setData(i);
        action->setDefaultWidget(item);
        m_menu->addAction(action);
        m_actions[i] = action;
        m_items[i] = item;
    }
    connect(m_menu, &QMenu::triggered, this, &DelayLinkButton::SLOT_Link_Changed);
}

void DelayLinkButton::RebuildMenu()
{
    disconnect(m_menu, &QMenu::triggered, this, &DelayLinkButton::SLOT_Link_Changed);
    delete m_menu;
    InitMenu();
}

void DelayLinkButton::SetLinkStyle()
{
    const int group = IsOutputChannel(m_channel) ? g_DelayLinkGroup[m_channel] : 0;
    const QString c = GroupColour(group);
    setStyleSheet(QStringLiteral("QPushButton#QBtn_CH_DelayBTN:checked{border:1px solid ") + c
                  + QStringLiteral(";color:") + c + QStringLiteral(";}"));
}

void DelayLinkButton::slotTimerTimeOut()
{
    m_clickTimer.stop();
    if (!isVisible())
        return;
    // Nothing of the button is touched once the menu returns: deleting the
    // button ends the menu's loop, and exec then comes back into a dead slot.
    m_menu->exec(mapToGlobal(QPoint(-2, height() + 2)));
}

void DelayLinkButton::SLOT_Link_Changed(QAction *mAct)
{
    if (!mAct || !IsOutputChannel(m_channel))
        return;
    g_DelayLinkGroup[m_channel] = qBound(0, mAct->data().toInt(), kGroupCount - 1);
    SetLinkStyle();
    emit mouseClicked();
}

void DelayLinkButton::mousePressEvent(QMouseEvent *event)
{
    // No toolkit press: the button never looks pressed and a click never
    // toggles it; the checked state follows the group.
    if (event->button() == Qt::LeftButton)
        m_clickTimer.start(kMenuDelayMs);
}

void DelayLinkButton::mouseReleaseEvent(QMouseEvent *event)
{
    QPushButton::mouseReleaseEvent(event);
    if (event->button() == Qt::RightButton)
        emit rightButtonClicked(mapToGlobal(event->localPos().toPoint()));
}

void DelayLinkButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    QPushButton::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) {
        m_clickTimer.stop();
        emit doubleClicked();
    }
}

void DelayLinkButton::hideEvent(QHideEvent *event)
{
    // A hidden row (its dialog closing) opens no menu later, and an open one
    // goes with it.
    m_clickTimer.stop();
    if (m_menu && m_menu->isVisible())
        m_menu->close();
    QPushButton::hideEvent(event);
}
