#pragma once

#include "valueranges.h"

#include <QPushButton>
#include <QString>
#include <QVector>

class QAction;
class QMenu;
class QWidgetAction;

// The speaker-type button of a channel strip: shows its output's type and
// offers every type in a menu, with those that another output's type
// conflicts with disabled.
class CH_Map_Button : public QPushButton
{
    Q_OBJECT
public:
    explicit CH_Map_Button(QWidget *parent = nullptr);

    static constexpr int TypeCount = SPEAKER_MENU_TYPE_COUNT;

    void SetChannel(int ch) { m_channel = ch; }
    int Channel() const { return m_channel; }
    int CurrentType() const { return m_curType; }
    bool IsLocked() const { return m_locked; }

    void UpdateText();
    void SetLocked(bool locked);
    void RetranslateUi();

    // Every action unchecked and enabled.
    void ClearChecks();
    // Checks every type in use and disables, on other outputs' behalf, each
    // type that overlaps theirs.
    void FlagUsedTypes();

    QMenu *Menu() const { return m_menu; }
    QAction *TypeAction(int type) const;
    QString TypeName(int type) const;

public slots:
    void popupmenu();
    void CH_Map_Changed(QAction *mAct);

signals:
    void CHTypeChanged();
    void doubleClicked();
    void rightButtonClicked(QPoint globalPos);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void InitMenu(bool connectClick);
    void DeleteMenu();
    QWidgetAction *TitleRow(QMenu *owner, const QString &text);

    QMenu *m_menu = nullptr;
    QMenu *m_front = nullptr;
    QMenu *m_rear = nullptr;
    QMenu *m_center = nullptr;
    QMenu *m_sub = nullptr;
    QVector<QAction *> m_typeActions;
    QVector<QWidgetAction *> m_titleRows;
    QStringList m_levelNames;   // 高频 中频 低频 中高频 中低频 全频
    QStringList m_sideNames;    // 左 右
    QStringList m_typeNames;    // types 0..24
    int m_channel = -1;
    bool m_locked = false;
    int m_curType = 0;
};
