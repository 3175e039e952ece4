#pragma once

#include <QPushButton>
#include <QString>
#include <QTimer>

class QAction;
class QMenu;
class QWidgetAction;
class LinkMenuItem;

// The channel button of a delay row: a single left click opens, 220 ms
// later, the menu that puts the row's output into a delay link group
// (0 = none, 1..6); the button then takes the group's colour.
class DelayLinkButton : public QPushButton
{
    Q_OBJECT
public:
    static constexpr int kGroupCount = 7;
    static constexpr int kMenuDelayMs = 220;

    explicit DelayLinkButton(QWidget *parent = nullptr);

    void InitMenu();
    void RebuildMenu();
    void SetLinkStyle();

    void setChannel(int channel) { m_channel = channel; }
    QMenu *menu() const { return m_menu; }
    QWidgetAction *entry(int i) const { return m_actions[i]; }
    LinkMenuItem *entryWidget(int i) const { return m_items[i]; }
    bool isWaiting() const { return m_clickTimer.isActive(); }
    static QString GroupColour(int group);

signals:
    void mouseClicked();
    void doubleClicked();
    void rightButtonClicked(QPoint globalPos);

public slots:
    void slotTimerTimeOut();
    void SLOT_Link_Changed(QAction *mAct);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer m_clickTimer;
    QMenu *m_menu = nullptr;
    QWidgetAction *m_actions[kGroupCount] = {};
    LinkMenuItem *m_items[kGroupCount] = {};
    QString m_colours[kGroupCount];
    int m_channel = 0;
};
