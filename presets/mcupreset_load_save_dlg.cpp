/*
 * Gathers the dialog's slot buttons, sorts them by object name, and keeps beside them the text
 * each one shows. Depending on the mode, a click calls LoadMCUPreset or SaveMCUPreset, and a right
 * press calls DeleteMCUPreset for the focused button. Each of these checks the USB link, edits the
 * image through PresetEdit and raises the request flags. RefreshPresetBtns then reloads the names
 * and marks the current slot. Indexes are 0-based and slots 1-based throughout.
 */
#include "mcupreset_load_save_dlg.h"
#include "ui_mcupreset_load_save_dlg.h"

#include "presetedit.h"
#include "savedlg.h"

#include "globals.h"
#include "linkstate.h"
#include "msgpresenter.h"
#include "mypushbutton.h"
#include "qmsgbox.h"
#include "requestflags.h"

#include <QMouseEvent>

#include <algorithm>

namespace {
const QColor kSlotText(QStringLiteral("#e2dadb"));
const QColor kSlotTextSelected(QStringLiteral("#fff"));
} // namespace

MCUPreset_Load_Save_Dlg::MCUPreset_Load_Save_Dlg(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::MCUPreset_Load_Save_Dlg)
{
    ui->setupUi(this);
    InitDlg();
}

MCUPreset_Load_Save_Dlg::~MCUPreset_Load_Save_Dlg()
{
    delete ui;
}

void MCUPreset_Load_Save_Dlg::InitDlg()
{
    ui->QWidget_Title_Label->hide();
    ui->QB_CloseDlg->hide();
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    mBaseText = tr("预置");

    const QString dir = g_ThemeSubPaths[THEME_BUTTON];
    mPresetBtns = findChildren<myPushButton *>();
    // findChildren gives no order promise; the slot is in the object name.
    std::sort(mPresetBtns.begin(), mPresetBtns.end(), [](const myPushButton *a, const myPushButton *b) {
        // Shorter names sort first, so with a shared prefix a name ending in "2" comes before one
        // ending in "10". A plain text compare would put "10" first and shift the slot numbers.
        return a->objectName().size() != b->objectName().size() ? a->objectName().size() < b->objectName().size()
                                                                  : a->objectName() < b->objectName();
    });
    for (myPushButton *button : mPresetBtns) {
        button->setPixmaps(dir + QStringLiteral("PG_BG_Normal"), dir + QStringLiteral("PG_BG_Focus"),
                           dir + QStringLiteral("PG_BG_Sel"), dir + QStringLiteral("PG_BG_Sel"));
        button->setTextColors(kSlotText, kSlotText, kSlotTextSelected);
        // Every slot button goes to one handler, which tells them apart by sender().
        connect(button, &QPushButton::clicked, this, &MCUPreset_Load_Save_Dlg::OnClickPresetBtn);
    }
    // The text list is grown to the button count so that SetSlotText can assign by index; it never
    // shrinks.
    while (mSlotTexts.size() < mPresetBtns.size())
        mSlotTexts << QString();
    RefreshPresetBtns();
}

QString MCUPreset_Load_Save_Dlg::TitleOfMode() const
{
    switch (mMode) {
    case ModeSave: return tr("另存为机器预置场景");
    case ModeLoad: return tr("加载机器预置场景");
    // Before SetDlgMode the mode is -1, which gives an empty title.
    default: return QString();
    }
}

QString MCUPreset_Load_Save_Dlg::EmptySlotText(int slot) const
{
    // Slot 3 shows the base text followed by "3".
    return mBaseText + QString::number(slot);
}

void MCUPreset_Load_Save_Dlg::SetSlotText(int index, const QString &text)
{
    // An index outside the button list changes nothing.
    if (index < 0 || index >= mPresetBtns.size())
        return;
    // myPushButton draws its text as plain text: names from files and the
    // device are never taken for markup.
    mPresetBtns.at(index)->setTexts(text, QString());
    mSlotTexts[index] = text;
}

void MCUPreset_Load_Save_Dlg::SetDlgMode(int mode)
{
    mMode = mode;
    const QString title = TitleOfMode();
    ui->QWidget_Title_Label->setText(title);
    setWindowTitle(title);
}

void MCUPreset_Load_Save_Dlg::RetranslateUi()
{
    ui->Qlabel_MCUFile->setText(tr("注：鼠标右键可删除内置音效。"));
    // The buttons' own text is cleared because their shown text comes from setTexts;
    // RefreshPresetBtns refills it below with the newly translated base text.
    ui->QB_CloseDlg->setText(QString());
    for (myPushButton *button : mPresetBtns)
        button->setText(QString());
    mBaseText = tr("预置");
    RefreshPresetBtns();
    setWindowTitle(TitleOfMode());
}

void MCUPreset_Load_Save_Dlg::RefreshPresetBtns()
{
    // With no link every slot shows its numbered default text and the selection is left as it was.
    const bool linked = g_USBLinked.load();
    for (int i = 0; i < mPresetBtns.size(); ++i) {
        const int slot = i + 1;
        const QString name = linked ? PresetEdit::SlotName(slot) : QString();
        SetSlotText(i, name.isEmpty() ? EmptySlotText(slot) : name);
    }
    if (linked)
        SetCurPresetBtnChecked(PresetEdit::CurPreset() - 1);
}

void MCUPreset_Load_Save_Dlg::SetCurPresetBtnChecked(int index)
{
    // index comes from the device: compared, never used to address.
    for (int i = 0; i < mPresetBtns.size(); ++i)
        mPresetBtns.at(i)->setSelected(i == index && !PresetEdit::SlotEmpty(i + 1), true);
}

void MCUPreset_Load_Save_Dlg::OnClickPresetBtn()
{
    if (!g_USBLinked.load()) {
        ShowMsgBox(tr("未连接设备！"), MsgKind_Warn, MsgBtn_OK, MSG_AUTO_CLOSE_MS);
        return;
    }
    // A sender that is not one of the slot buttons gives -1 and is ignored.
    const int index = mPresetBtns.indexOf(qobject_cast<myPushButton *>(sender()));
    if (index < 0)
        return;
    // With the mode still -1, a click does nothing.
    if (mMode == ModeLoad)
        LoadMCUPreset(index);
    else if (mMode == ModeSave)
        SaveMCUPreset(index + 1);
}

void MCUPreset_Load_Save_Dlg::LoadMCUPreset(int index)
{
    const int slot = index + 1;
    if (!PresetEdit::ValidSlot(slot))
        return;
    // Without a link the name and slot number are still copied into the image, but no request is
    // raised.
    const bool linked = g_USBLinked.load();
    if (linked)
        g_ReqBulk.store(1);
    PresetEdit::CopySlotNameToCurrent(slot);
    g_MCUPresetIndex.store(slot);
    if (linked) {
        g_ReqLoadMCUPreset.store(1);
        // Recalling an empty slot with the link up also raises the parameter-changed flag.
        if (PresetEdit::SlotEmpty(slot))
            g_ParamChanged.store(1);
    }
    // The button is marked only if its slot has a name; an empty slot leaves every button
    // deselected.
    SetCurPresetBtnChecked(index);
}

void MCUPreset_Load_Save_Dlg::SaveMCUPreset(int slot)
{
    if (!PresetEdit::ValidSlot(slot))
        return;
    {
        // The name dialog is scoped so that it is destroyed before the link is checked and the
        // slot is written.
        SaveDlg dialog;
        dialog.SetPresetNo(slot);
        if (PresentDialog(dialog) != QDialog::Accepted)
            return;
    }
    // The link may have dropped while the name dialog was open: a name kept
    // without its records sent would show a store that never happened.
    if (!g_USBLinked.load()) {
        ShowMsgBox(tr("未连接设备！"), MsgKind_Warn, MsgBtn_OK, MSG_AUTO_CLOSE_MS);
        return;
    }
    g_ReqBulk.store(1);
    // StoreSlot takes its name from g_EnteredPresetName and copies the outputs under the lock.
    PresetEdit::StoreSlot(slot, g_EnteredPresetName);
    g_MCUPresetIndex.store(slot);
    g_ReqSaveMCUPreset.store(1);
    // The refresh shows the new name and marks the slot, which StoreSlot made the current preset.
    RefreshPresetBtns();
}

void MCUPreset_Load_Save_Dlg::DeleteMCUPreset(int slot)
{
    if (!PresetEdit::ValidSlot(slot))
        return;
    const QString question = tr("是否删除第") + QString::number(slot) + tr("组预置场景？");
    // Any answer but 1, such as cancel, leaves the slot untouched.
    if (ShowMsgBox(question, MsgKind_Warn, MsgBtn_OKCancel, 0) != 1)
        return;
    if (!g_USBLinked.load()) {
        ShowMsgBox(tr("未找到设备！"), MsgKind_Warn, MsgBtn_OK, MSG_AUTO_CLOSE_MS);
        return;
    }
    // Deleting the current machine preset also raises the parameter-changed flag.
    const bool wasCurrent = PresetEdit::ClearSlotName(slot);
    g_DelMCUPresetNo.store(slot);
    RefreshPresetBtns();
    if (wasCurrent)
        g_ParamChanged.store(1);
}

void MCUPreset_Load_Save_Dlg::on_QB_CloseDlg_clicked()
{
    // The owning panel, on closeDlg, schedules this dialog for deletion.
    close();
    emit closeDlg();
}

void MCUPreset_Load_Save_Dlg::mousePressEvent(QMouseEvent *event)
{
    // Only right presses are used here; left presses on the buttons arrive as clicks.
    if (event->button() != Qt::RightButton)
        return;
    // A right press on a slot button gave it the focus and reached us.
    const int index = mPresetBtns.indexOf(qobject_cast<myPushButton *>(focusWidget()));
    if (index >= 0)
        DeleteMCUPreset(index + 1);
}
