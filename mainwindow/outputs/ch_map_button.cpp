/*
 * Builds and runs the speaker-type menu of one output's button. InitMenu makes one checkable
 * action per type code, with the code as its data and indexed by that code in m_typeActions, and
 * places them under front, rear, center and sub submenus with disabled side titles. popupmenu
 * checks the types in use and disables conflicts before opening the menu. The menu's triggered
 * signal reaches CH_Map_Changed, which writes the chosen type into the image, redraws the label
 * from the image and emits CHTypeChanged. RetranslateUi tears the menu down and rebuilds it in the
 * new language.
 */
#include "ch_map_button.h"
#include "imageedit.h"
#include "mymenuitem.h"

#include "deviceimage.h"
#include "globals.h"
#include "language.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QWidgetAction>

namespace {
// The type names themselves are g_SpeakerTypeNames; this list only shows
// them to lupdate under this class's context.
[[maybe_unused]] const char *const kTypeNamesForLupdate[] = {
    QT_TRANSLATE_NOOP("CH_Map_Button", "空"),
    QT_TRANSLATE_NOOP("CH_Map_Button", "前左高频"),
    QT_TRANSLATE_NOOP("CH_Map_Button", "前左中频"),
    QT_TRANSLATE_NOOP("CH_Map_Button", "前左低频"),
    QT_TRANSLATE_NOOP("CH_Map_Button", "前左中高"),
    QT_TRANSLATE_NOOP("CH_Map_Button", "前左中低"),
    QT_TRANSLATE_NOOP("CH_Map_Button", "前左全频"),
    QT_TRANSLATE_NOOP("CH_Map_Button", "前右高频"),
    QT_TRANSLATE_NOOP("CH_Map_Button", "前右中频"),
    QT_TRANSLATE_NOOP("CH_Map_Button", "前右低频"),
    QT_TRANSLATE_NOOP("CH_Map_Button", "前右中高"),
    QT_TRANSLATE_NOOP("CH_Map_Button", "前右中低"),
    QT_TRANSLATE_NOOP("CH_Map_Button", "前右全频"),
    QT_TRANSLATE_NOOP("CH_Map_Button", "后左高频"),
    QT_TRANSLATE_NOOP("CH_Map_Button", "后左低频"),
    QT_TRANSLATE_NOOP("CH_Map_Button", "后左全频"),
    QT_TRANSLATE_NOOP("CH_Map_Button", "后右高频"),
    QT_TRANSLATE_NOOP("CH_Map_Button", "后右低频"),
    QT_TRANSLATE_NOOP("CH_Map_Button", "后右全频"),
    QT_TRANSLATE_NOOP("CH_Map_Button", "中置高频"),
    QT_TRANSLATE_NOOP("CH_Map_Button", "中置低频"),
    QT_TRANSLATE_NOOP("CH_Map_Button", "中置全频"),
    QT_TRANSLATE_NOOP("CH_Map_Button", "左超低"),
    QT_TRANSLATE_NOOP("CH_Map_Button", "右超低"),
    QT_TRANSLATE_NOOP("CH_Map_Button", "超低"),
};

// Indexes m_levelNames; the rear and center groups offer only Tweeter, Woofer and Full, which are
// level names 0, 2 and 5.
enum Level { Tweeter, Midrange, Woofer, MidTweeter, MidWoofer, Full };
}

CH_Map_Button::CH_Map_Button(QWidget *parent)
    : QPushButton(parent)
{
    // The click connection lives on the button and survives DeleteMenu, so only the constructor
    // makes it; a rebuild that connected again would open the menu twice per click.
    InitMenu(true);
}

QAction *CH_Map_Button::TypeAction(int type) const
{
    return type >= 0 && type < m_typeActions.size() ? m_typeActions.at(type) : nullptr;
}

QString CH_Map_Button::TypeName(int type) const
{
    return type >= 0 && type < m_typeNames.size() ? m_typeNames.at(type) : QString();
}

// The row is disabled so a side title can never be triggered as a type. Its owner menu deletes it,
// so m_titleRows only keeps the pointers.
QWidgetAction *CH_Map_Button::TitleRow(QMenu *owner, const QString &text)
{
    auto *row = new QWidgetAction(owner);
    row->setDefaultWidget(new MyMenuItem(text));
    row->setEnabled(false);
    m_titleRows.append(row);
    return row;
}

// Every action is created before any is placed, because add indexes m_typeActions by type code.
// The actions are parented to the button, so deleting the menu does not free them.
void CH_Map_Button::InitMenu(bool connectClick)
{
    m_typeNames.clear();
    for (int t = 0; t < TypeCount; ++t)
        m_typeNames << QCoreApplication::translate("CH_Map_Button", g_SpeakerTypeNames[t]);
    m_sideNames = QStringList{ tr("左"), tr("右") };
    m_levelNames = QStringList{ tr("高频"), tr("中频"), tr("低频"), tr("中高频"), tr("中低频"), tr("全频") };

    m_menu = new QMenu(this);
    m_typeActions.clear();
    for (int t = 0; t < TypeCount; ++t) {
        auto *action = new QAction(this);
        action->setData(t);
        action->setCheckable(true);
        m_typeActions.append(action);
    }
    // Entries under a side title show only the level name, since the title row gives the side; the
    // sub entries use the full type name.
    auto add = [this](QMenu *menu, int type, const QString &text) {
        m_typeActions[type]->setText(text);
        menu->addAction(m_typeActions[type]);
    };
    add(m_menu, SPK_NULL, m_typeNames.at(SPK_NULL));

    m_front = m_menu->addMenu(tr("前置"));
    m_front->addAction(TitleRow(m_front, m_sideNames.at(0)));
    // Assumes the six codes from SPK_FL_TWEETER are in the same order as m_levelNames, e.g. i = 2
    // gives SPK_FL_TWEETER + 2 with the third level name.
    for (int i = 0; i < 6; ++i)
        add(m_front, SPK_FL_TWEETER + i, m_levelNames.at(i));
    m_front->addAction(TitleRow(m_front, m_sideNames.at(1)));
    for (int i = 0; i < 6; ++i)
        add(m_front, SPK_FR_TWEETER + i, m_levelNames.at(i));

    const int rearLevels[3] = { Tweeter, Woofer, Full };
    m_rear = m_menu->addMenu(tr("后置"));
    m_rear->addAction(TitleRow(m_rear, m_sideNames.at(0)));
    for (int i = 0; i < 3; ++i)
        add(m_rear, SPK_RL_TWEETER + i, m_levelNames.at(rearLevels[i]));
    m_rear->addAction(TitleRow(m_rear, m_sideNames.at(1)));
    for (int i = 0; i < 3; ++i)
        add(m_rear, SPK_RR_TWEETER + i, m_levelNames.at(rearLevels[i]));

    m_center = m_menu->addMenu(tr("中置"));
    for (int i = 0; i < 3; ++i)
        add(m_center, SPK_C_TWEETER + i, m_levelNames.at(rearLevels[i]));

    m_sub = m_menu->addMenu(tr("超低"));
    for (int t = SPK_L_SUB; t <= SPK_SUB; ++t)
        add(m_sub, t, m_typeNames.at(t));

    m_menu->setStyleSheet(IsEnglishUi() ? QStringLiteral("font-size:9px;min-width:103px;")
                                        : QStringLiteral("font-size:12px;min-width:103px;"));
    // One connection on the top menu also handles actions chosen in its submenus; the type comes
    // from the action's data, not from the action itself.
    connect(m_menu, &QMenu::triggered, this, &CH_Map_Button::CH_Map_Changed);
    if (connectClick)
        connect(this, &QPushButton::clicked, this, &CH_Map_Button::popupmenu);
}

void CH_Map_Button::DeleteMenu()
{
    // The type actions belong to the button, not to the menu: they go too,
    // or every language switch would leave 25 behind.
    delete m_menu;   // its submenus and title rows with it
    // Nulls every menu pointer so none refers to a deleted submenu before InitMenu runs again.
    m_menu = m_front = m_rear = m_center = m_sub = nullptr;
    qDeleteAll(m_typeActions);
    m_typeActions.clear();
    m_titleRows.clear();
}

void CH_Map_Button::RetranslateUi()
{
    // The old menu and actions must be gone before InitMenu refills m_typeActions. UpdateText
    // comes last because the type names have changed.
    DeleteMenu();
    InitMenu(false);
    UpdateText();
}

void CH_Map_Button::UpdateText()
{
    // A code the menu does not offer (the device knows 25..29) shows as
    // "空" and stays in the image untouched: a mere refresh must not send.
    const int stored = ImageEdit::SpeakerType(m_channel);
    // For example, a stored 27 gives t = 0: the label shows type 0 and m_curType is 0, while the
    // image still holds 27.
    const int t = stored >= 0 && stored < TypeCount ? stored : 0;
    m_curType = t;
    setStyleSheet(IsEnglishUi() ? QStringLiteral("font-size:10px;") : QStringLiteral("font-size:12px;"));
    setText(m_typeNames.at(t));
}

void CH_Map_Button::SetLocked(bool locked)
{
    m_locked = locked;
    setCursor(locked ? Qt::ArrowCursor : Qt::PointingHandCursor);
    // A disabled button emits no clicked; popupmenu also tests m_locked for callers that open it
    // directly.
    setEnabled(!locked);
    update();
}

void CH_Map_Button::ClearChecks()
{
    for (QAction *action : qAsConst(m_typeActions)) {
        action->setChecked(false);
        action->setEnabled(true);
    }
}

void CH_Map_Button::FlagUsedTypes()
{
    // Starting from all enabled means that conflicts from an earlier popup do not carry over.
    ClearChecks();
    const SysData sys = ImageEdit::System();
    for (int i = 0; i < OUTPUT_COUNT; ++i) {
        const int t = sys.speaker_type[i];
        // Type 0 (none) and codes beyond the menu are never marked or treated as conflicting.
        if (t < 1 || t >= TypeCount)
            continue;
        m_typeActions[t]->setChecked(true);
        // This channel's own type is checked, but its conflict group stays enabled so the user can
        // still pick a neighbouring type for this output.
        if (i == m_channel)
            continue;
        for (int conflict : g_TypeGroupTable.at(t))
            if (conflict >= 0 && conflict < TypeCount)
                m_typeActions[conflict]->setEnabled(false);
    }
}

void CH_Map_Button::popupmenu()
{
    if (m_locked)
        return;
    FlagUsedTypes();
    if (m_curType != 0)
        m_typeActions[m_curType]->setChecked(true);
    // exec blocks until a choice is made or the menu closes; the menu opens at the button's
    // bottom-left corner.
    m_menu->exec(mapToGlobal(QPoint(0, height())));
}

void CH_Map_Button::CH_Map_Changed(QAction *mAct)
{
    if (!mAct)
        return;
    bool ok = false;
    const int t = mAct->data().toInt(&ok);
    // Ignores actions without a valid type code in their data. Picking the current type again
    // still writes it and emits.
    if (!ok || t < 0 || t >= TypeCount)
        return;
    ImageEdit::ApplySpeakerType(m_channel, t);
    UpdateText();
    emit CHTypeChanged();
}

void CH_Map_Button::mouseReleaseEvent(QMouseEvent *event)
{
    // The base handler runs first so that a left click still produces clicked.
    QPushButton::mouseReleaseEvent(event);
    if (event->button() == Qt::RightButton)
        emit rightButtonClicked(event->globalPos());
}

void CH_Map_Button::mouseDoubleClickEvent(QMouseEvent *event)
{
    QPushButton::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}
