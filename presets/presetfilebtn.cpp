/*
 * Runs the preset file menu behind a push button: a click pops up a menu whose actions pick a
 * file, read or write it through the PresetFileInfo member, and raise global request flags that
 * the link side serves. A single-preset load commits at once and asks for a download. Complete
 * loads and saves first ask for a read of every machine preset, park their paths or pending file
 * in members, and finish in AllPresetsRead when that read is in. SetDeviceActionsEnabled(false)
 * drops the parked work, and UnfinishedWork reports what a lost link cut short. Reader faults
 * become translated message lines.
 */
#include "presetfilebtn.h"

#include "filechooser.h"
#include "mcupreset_load_save_dlg.h"
#include "presetedit.h"

#include "conversions.h"
#include "deviceimage.h"
#include "globals.h"
#include "linkstate.h"
#include "msgpresenter.h"
#include "qmsgbox.h"
#include "requestflags.h"
#include "settingsstore.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
// Errors and tips use the same auto-closing box and differ only in its kind.
void showError(const QString &text)
{
    ShowMsgBox(text, MsgKind_Error, MsgBtn_OK, MSG_AUTO_CLOSE_MS);
}

void showTips(const QString &text)
{
    ShowMsgBox(text, MsgKind_Info, MsgBtn_OK, MSG_AUTO_CLOSE_MS);
}

// Complete files use g_CompleteExt and single files use g_SingleExt. The reference points at the
// global itself.
const QString &extensionOf(bool complete)
{
    return complete ? g_CompleteExt : g_SingleExt;
}

// A bound in the unit the screens use, signed where the scale has a 0 dB
// point, and "关闭" where the screens show that.
QString shownNumber(int raw, const ValueUnit &unit)
{
    // The unit's off sentinel is shown as text, not as a number.
    if (raw == unit.off)
        return OffText();
    // Raw steps become screen units around the zero point. For example, raw 30 with zero 20 and
    // steps 2 gives 5.0, and raw 10 gives −5.0.
    const double v = double(raw - unit.zero) / unit.steps;
    // Up to six significant digits with 'g', so 5.0 prints as "5" and 0.5 as "0.5". The sign is
    // added separately below.
    const QString digits = QString::number(std::abs(v), 'g', 6);
    // Negative values take the minus sign U+2212, not a hyphen.
    if (v < 0)
        return QChar(0x2212) + digits;
    // A plus sign appears only on a scale with a zero point. A value of exactly 0 stays unsigned.
    return (unit.zero != 0 && v > 0 ? QStringLiteral("+") : QString()) + digits;
}

// No break inside a range or before its unit: the message box wraps.
const QChar kNoBreak(0x00A0);

QString withUnit(const QString &text, const ValueUnit &unit)
{
    // A unit with an empty name leaves the text bare.
    return *unit.name ? text + kNoBreak + QLatin1String(unit.name) : text;
}

QString rangeText(const QString &min, const QString &max)
{
    // Joins the bounds with an ellipsis, for example "0 … 100", with no-break spaces on both
    // sides.
    return min + kNoBreak + QChar(0x2026) + kNoBreak + max;
}

QString rawRangeText(const ValueRange &r)
{
    // Bounds as the raw numbers the file and the device hold, before any unit conversion.
    return rangeText(QString::number(r.min), QString::number(r.max));
}
} // namespace

PresetFileBtn::PresetFileBtn(QWidget *parent)
    : QPushButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    SetupMenu();
}

PresetFileBtn::~PresetFileBtn() = default;

void PresetFileBtn::SetupMenu()
{
    // The menu and the actions are children of the button, so Qt deletes them with it.
    mMenu = new QMenu(this);
    mSaveSingleAct = new QAction(this);
    mSaveAllAct = new QAction(this);
    mOpenSingleAct = new QAction(this);
    mOpenAllAct = new QAction(this);
    mSaveSingleAct->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    mOpenSingleAct->setShortcuts(QKeySequence::Open);

    if (mMCUPresetMenu) {
        mLoadMCUAct = new QAction(this);
        mSaveMCUAct = new QAction(this);
        mDelMCUAct = new QAction(this);
        mMenu->addAction(mLoadMCUAct);
        mMenu->addAction(mSaveMCUAct);
        mMenu->addAction(mDelMCUAct);
        connect(mLoadMCUAct, &QAction::triggered, this, &PresetFileBtn::OnLoadMCUPreset);
        connect(mSaveMCUAct, &QAction::triggered, this, &PresetFileBtn::OnSaveMCUPreset);
        connect(mDelMCUAct, &QAction::triggered, this, &PresetFileBtn::OnDelMCUPreset);
    }
    mMenu->addAction(mOpenSingleAct);
    mMenu->addAction(mSaveSingleAct);
    mMenu->addAction(mOpenAllAct);
    mMenu->addAction(mSaveAllAct);
    // Runs only after all four file actions exist, because it sets text on each of them.
    RetranslateUi();

    // A click opens the menu under the button, through popupmenu.
    connect(this, &QPushButton::clicked, this, &PresetFileBtn::popupmenu);
    connect(mOpenSingleAct, &QAction::triggered, this, &PresetFileBtn::OnOpenSiglePreset);
    connect(mSaveSingleAct, &QAction::triggered, this, &PresetFileBtn::OnSaveSiglePreset);
    connect(mOpenAllAct, &QAction::triggered, this, &PresetFileBtn::OnOpenAllPreset);
    connect(mSaveAllAct, &QAction::triggered, this, &PresetFileBtn::OnSaveAllPreset);

    // Ctrl+S and Ctrl+O are the menu's own two actions, live through the
    // button whether the menu is open or not: one registration per key, so
    // no second shortcut makes the key ambiguous. A modal dialog over the
    // window still blocks them.
    for (QAction *action : { mOpenSingleAct, mSaveSingleAct }) {
        action->setShortcutContext(Qt::ApplicationShortcut);
        addAction(action);
    }

    // The device entries start enabled.
    SetDeviceActionsEnabled(true);
    mPresetPathKey = g_KeyPresetPath;
    // Restores the last preset folder from the settings. CheckPresetDir then falls back to "/" if
    // that folder is empty or gone.
    mPresetDir = SettingsStore(g_AppPCFile).value(mPresetPathKey).toString();
    CheckPresetDir();
}

void PresetFileBtn::RetranslateUi()
{
    mOpenSingleAct->setText(tr("加载 电脑上场景文件"));
    mSaveSingleAct->setText(tr("另存为 电脑上场景文件"));
    mOpenAllAct->setText(tr("加载 整机场景"));
    mSaveAllAct->setText(tr("保存 整机场景"));
    // The three MCU actions are created together, so testing one of them stands for all three.
    if (mLoadMCUAct) {
        mLoadMCUAct->setText(tr("加载 机器预置场景"));
        mSaveMCUAct->setText(tr("另存为 机器预置场景"));
        mDelMCUAct->setText(tr("删除 机器预置场景"));
    }
}

void PresetFileBtn::SetDeviceActionsEnabled(bool enabled)
{
    mOpenAllAct->setEnabled(enabled);
    mSaveAllAct->setEnabled(enabled);
    // The MCU actions may be null, so each one is tested.
    for (QAction *action : { mLoadMCUAct, mSaveMCUAct, mDelMCUAct }) {
        if (action)
            action->setEnabled(enabled);
    }
    // Disabling clears every parked operation. Emptying mPendingLoad makes LoadAllReading false,
    // so UnfinishedWork then reports None.
    if (!enabled) {
        mReadingAllPresets = false;
        mMoreAllPresetPaths.clear();
        mDownloading = false;
        // The image keeps the records read so far: they are the device's.
        mPendingLoad = {};
    }
}

QString PresetFileBtn::PresetNameOfPath(const QString &path, bool complete)
{
    // Only the extension of the given kind is removed, in any case. A name ending in another
    // extension is kept whole.
    QString name = QFileInfo(path).fileName();
    const QString &ext = extensionOf(complete);
    if (name.endsWith(ext, Qt::CaseInsensitive))
        name.chop(ext.size());
    return name;
}

QString PresetFileBtn::WithPresetExtension(const QString &path, bool complete)
{
    const QString &ext = extensionOf(complete);
    // The match ignores case, so a name already ending in the extension in capitals gets no second
    // copy.
    return path.endsWith(ext, Qt::CaseInsensitive) ? path : path + ext;
}

QString PresetFileBtn::RangeFaultText(const PresetRangeFault &fault)
{
    const FieldRule *rule = fault.range.rule;
    // A fault without a rule gives an empty line, so ShowLoadError shows only its first line.
    if (!rule)
        return QString();
    QString where;
    // A negative group means the system settings, 0 means the live channels, and a positive group
    // means that machine preset. Channels are zero-based, so channel 0 shows as CH1.
    if (fault.group < 0)
        where = tr("系统");
    else if (fault.group == 0)
        where = QStringLiteral("CH%1").arg(fault.channel + 1);
    else
        where = tr("机器预置%1 CH%2").arg(fault.group).arg(fault.channel + 1);
    // The label is translated in the "ValueRanges" context. When number >= 0, its %1 takes an
    // input source name or the plain number.
    QString field = QCoreApplication::translate("ValueRanges", rule->label);
    if (rule->number >= 0)
        field = field.arg(rule->sources ? InputSourceName(rule->number) : QString::number(rule->number));
    const QString value = QString::number(fault.range.value);
    const ValueUnit &unit = rule->unit;

    // A crossover value that breaks its order. For the high-pass rule, the bounding low-pass value
    // is allowed.max; otherwise the high-pass value is allowed.min.
    if (fault.range.OrderUnmet()) {
        // The other half's own range, which it is held outside of.
        const bool high = rule == &HighPassFreqRule();
        const ValueRange &r = fault.range.allowed;
        const QString other = withUnit(QString::number(high ? r.max : r.min), unit);
        const QString own = withUnit(rawRangeText(rule->range), unit);
        return (high ? tr("%1 %2：%3（须不高于低通频率，而低通频率 %4 在 %5 之外）")
                     : tr("%1 %2：%3（须不低于高通频率，而高通频率 %4 在 %5 之外）"))
            .arg(where, field, value, other, own);
    }

    QString allowed;
    // A coded field lists every allowed code instead of a range.
    if (!rule->codes.isEmpty()) {
        // Sources in the selector's order, by its names.
        QStringList list;
        for (int c : rule->codes)
            list << (rule->sources ? InputSourceName(c) : QString::number(c));
        allowed = list.join(tr("、"));
    } else {
        const ValueRange &r = fault.range.allowed;
        const QString raw = rawRangeText(r);
        // A converting unit shows both forms. For example, raw 0…100 with zero 50 and steps 2
        // reads "0 … 100，即 −25 … +25" plus the unit name.
        allowed = unit.Converts()
            ? tr("%1，即 %2").arg(raw, withUnit(rangeText(shownNumber(r.min, unit), shownNumber(r.max, unit)), unit))
            : withUnit(raw, unit);
        // A crossover field also states its order rule beside its range.
        if (fault.range.crossoverOrder)
            allowed = rule == &HighPassFreqRule() ? tr("%1，不高于低通频率").arg(allowed) : tr("%1，不低于高通频率").arg(allowed);
    }
    return tr("%1 %2：%3（允许 %4）").arg(where, field, value, allowed);
}

QString PresetFileBtn::FileFaultText(const PresetFileFault &fault)
{
    switch (fault.reason) {
    case PresetFileFault::None:
        break;
    case PresetFileFault::NotAFile:
        return tr("所选的不是普通文件");
    case PresetFileFault::ReadFailed:
        return tr("无法读取文件：%1").arg(fault.detail);
    case PresetFileFault::TooLarge:
        // Shifting right by 20 gives whole megabytes, rounded down. For example, 4194304 bytes
        // shows as 4.
        return tr("文件过大：超过 %1 MB").arg(PRESET_MAX_FILE_SIZE >> 20);
    case PresetFileFault::Empty:
        return tr("文件是空的");
    case PresetFileFault::NoText:
        return tr("文件中没有可读的场景文本");
    case PresetFileFault::CutShort:
        return tr("文件不完整：结尾被截掉了");
    case PresetFileFault::OtherKind:
        // detail holds the kind the file declares. The two known kinds point to the other menu
        // entry; any other kind is quoted.
        if (fault.detail == PresetFileInfo::SingleKind)
            return tr("这是单个场景文件，请用“加载 电脑上场景文件”");
        if (fault.detail == PresetFileInfo::CompleteKind)
            return tr("这是整机场景文件，请用“加载 整机场景”");
        return tr("文件类型不明：“%1”").arg(fault.detail);
    case PresetFileFault::OtherProduct:
        return tr("这是其他产品的文件：“%1”，不是“%2”").arg(fault.detail, g_ProductName);
    case PresetFileFault::OtherClient:
        return tr("这是其他客户的文件：客户代码“%1”，不是“%2”").arg(fault.detail, g_ClientCode);
    case PresetFileFault::MissingData:
        return tr("文件中的场景数据缺失或不完整");
    }
    // Reached for None and for any value outside the enum, giving an empty line.
    return QString();
}

void PresetFileBtn::ShowLoadError(const QString &first)
{
    // A fault in the file's form takes precedence. The range fault is shown only when the form
    // passed, and with neither fault only the first line appears.
    QString why = FileFaultText(mFileInfo.LastFileFault);
    if (why.isEmpty())
        why = RangeFaultText(mFileInfo.LastRangeFault);
    showError(why.isEmpty() ? first : first + QLatin1Char('\n') + why);
}

void PresetFileBtn::ShowSaveError(const QString &first, const QString &error)
{
    // error is the writer's own reason. When it is empty, only the first line is shown.
    showError(error.isEmpty() ? first : first + QLatin1Char('\n') + tr("无法写入文件：%1").arg(error));
}

PresetFileBtn::Unfinished PresetFileBtn::UnfinishedWork() const
{
    // Only one answer is returned, checked in this order: a waiting load, then a waiting save,
    // then a running download.
    if (LoadAllReading())
        return Unfinished::LoadAllRead;
    if (mReadingAllPresets)
        return Unfinished::SaveAllRead;
    if (mDownloading)
        return Unfinished::Download;
    return Unfinished::None;
}

QString PresetFileBtn::UnfinishedText(Unfinished work)
{
    switch (work) {
    case Unfinished::None:
        break;
    case Unfinished::Download:
        return tr("加载没有完成：设备可能只收到文件的一部分，其输出仍因传送而静音");
    case Unfinished::SaveAllRead:
        return tr("没有写入文件");
    case Unfinished::LoadAllRead:
        return tr("文件没有加载，什么也没有改变");
    }
    return QString();
}

void PresetFileBtn::SetEffNameFromFile(const QString &path, bool complete)
{
    // Unlinked, there is no device to name, so the current name stays as it is.
    if (!g_USBLinked.load())
        return;
    // The name is cut to the bytes the device keeps. complete=true strips the complete-file
    // extension.
    const QString name = PresetEdit::FitGBK(PresetNameOfPath(path, complete), NAME_DEVICE_KEEPS);
    // When SetCurrentName refuses the name, neither the panels nor the device are told.
    if (!PresetEdit::SetCurrentName(name))
        return;
    emit updateEffName();
    // A flag the link side serves. It sends the new name to the device.
    g_ReqSendEffName.store(1);
}

void PresetFileBtn::CheckPresetDir()
{
    if (mPresetDir.isEmpty() || !DirExists(mPresetDir))
        mPresetDir = QStringLiteral("/");
}

void PresetFileBtn::StorePresetDir(const QString &path)
{
    // The next dialog opens in the folder of the file just chosen. The folder is stored even if
    // the save then fails.
    mPresetDir = QFileInfo(path).absolutePath();
    SettingsStore(g_AppPCFile).setValue(mPresetPathKey, mPresetDir);
}

void PresetFileBtn::popupmenu()
{
    // The menu opens at the button's bottom-left corner, and exec returns only after the menu
    // closes.
    mMenu->exec(mapToGlobal(QPoint(0, height())));
}

// Loads are all or nothing (the reader commits a file only when all of it
// passed), so the scanner needs no hold while the file is read: the hold is
// raised with the download request after a load that succeeded, and a
// failed load touches no flag that another operation may be waiting on.

void PresetFileBtn::OnOpenSiglePreset()
{
    // The shortcut path reaches here without the menu, so the menu is closed explicitly.
    mMenu->hide();   // the key may come while the menu is open
    CheckPresetDir();
    const QString path = ChooseFile({ FileChoice::Open, this, tr("打开电脑上的场景文件"), mPresetDir, g_SingleFilter });
    if (path.isEmpty())
        return;
    if (!mFileInfo.LoadPresetFile(path, true)) {
        ShowLoadError(tr("场景文件错误！"));
        return;
    }
    // Only a linked device gets the download. Unlinked, the file stays in the image alone.
    // mDownloading stays set until DownloadDone.
    if (g_USBLinked.load()) {
        g_ReqDownSingleFile.store(1);
        g_ReqBulk.store(1);
        mDownloading = true;
    }
    SetEffNameFromFile(path, false);
    // false means skipStrips is off, so the strips are refreshed along with the other panels.
    emit updateAllPanels(false);
}

void PresetFileBtn::OnOpenAllPreset()
{
    CheckPresetDir();
    const QString path = ChooseFile({ FileChoice::Open, this, tr("打开电脑上整机场景"), mPresetDir, g_CompleteFilter });
    if (path.isEmpty())
        return;
    PendingPresetFile pending;
    // The file is only parsed into pending here. Nothing in the image changes until
    // CommitAllPresetFile.
    if (!mFileInfo.ReadPresetFile(path, false, &pending)) {
        ShowLoadError(tr("加载整机场景错误！"));
        return;
    }
    // Unlinked (the link dropped while the dialog was open) there is no
    // device to read: the file is judged against the image and not sent.
    if (!g_USBLinked.load()) {
        CommitAllPresetFile(path, pending);
        return;
    }
    // A load chosen while another waits replaces it, served by the same read.
    RequestAllPresetsRead();
    mPendingLoad = pending;
    mPendingLoadPath = path;
}

void PresetFileBtn::CommitAllPresetFile(const QString &path, const PendingPresetFile &pending)
{
    // CommitPresetFile judges the file against the image. On refusal, no flag is raised and the
    // image keeps its state.
    if (!mFileInfo.CommitPresetFile(pending)) {
        ShowLoadError(tr("加载整机场景错误！"));
        return;
    }
    // Emitted before the download is queued, since the file has rewritten the source and volumes.
    emit holdLampSync();
    // Unlinked, nothing is queued: the next connect reads the device, and a
    // request left waiting would overwrite its six machine presets with the
    // file's.
    if (g_USBLinked.load()) {
        g_ReqDownCompleteFile.store(1);
        g_ReqBulk.store(1);
        mDownloading = true;
    }
    SetEffNameFromFile(path, true);
    emit updateAllPanels(false);
}

void PresetFileBtn::RequestAllPresetsRead()
{
    // Only one read runs at a time. A waiting save or load is already served by the read in
    // flight.
    if (!mReadingAllPresets && !LoadAllReading())
        g_ReqReadAllPresets.store(1);
}

void PresetFileBtn::OnSaveSiglePreset()
{
    mMenu->hide();
    CheckPresetDir();
    QString path = ChooseFile({ FileChoice::Save, this, tr("另存为电脑上的场景文件"), mPresetDir, g_SingleFilter });
    if (path.isEmpty())
        return;
    // The extension is added before the folder is stored and the file written, so both use the
    // final name.
    path = WithPresetExtension(path, false);
    StorePresetDir(path);
    QString error;
    if (mFileInfo.SavePresetFile(path, true, &error)) {
        SetEffNameFromFile(path, false);
        showTips(tr("保存场景成功！"));
    } else {
        ShowSaveError(tr("另存为电脑上场景保存错误！"), error);
    }
}

void PresetFileBtn::OnSaveAllPreset()
{
    CheckPresetDir();
    QString path = ChooseFile({ FileChoice::Save, this, tr("保存整机场景"), mPresetDir, g_CompleteFilter });
    if (path.isEmpty()) {
        // A cancel while a read runs must not cost that save its path.
        if (!mReadingAllPresets)
            mAllPresetPath.clear();
        return;
    }
    path = WithPresetExtension(path, true);
    StorePresetDir(path);
    if (mReadingAllPresets) {
        // The running read serves this save too.
        if (path != mAllPresetPath && !mMoreAllPresetPaths.contains(path))
            mMoreAllPresetPaths << path;
        return;
    }
    if (!g_USBLinked.load()) {
        showError(tr("保存整机场景错误！") + QLatin1Char('\n') + tr("未连接设备，无法读取机器预置"));
        return;
    }
    // The order matters. RequestAllPresetsRead checks mReadingAllPresets, so setting the flag
    // first would stop the read from being requested at all.
    mAllPresetPath = path;
    RequestAllPresetsRead();
    mReadingAllPresets = true;
}

void PresetFileBtn::AllPresetsRead()
{
    // The saves first: they write what the device held, not the file.
    SaveAllPresetFile();
    if (!LoadAllReading())
        return;
    // mPendingLoad is emptied before the commit, so LoadAllReading is already false whatever the
    // commit shows or emits.
    const PendingPresetFile pending = std::exchange(mPendingLoad, {});
    CommitAllPresetFile(mPendingLoadPath, pending);
}

void PresetFileBtn::SaveAllPresetFile()
{
    // Without a waiting save this does nothing, so a second call is harmless.
    if (!mReadingAllPresets)
        return;
    // Cleared before writing, so a Save All chosen from now on starts its own read.
    mReadingAllPresets = false;
    // The first path chosen is written first, then the others in the order they were added. Each
    // file gets its own tip or error.
    const QStringList paths = QStringList { mAllPresetPath } + mMoreAllPresetPaths;
    mMoreAllPresetPaths.clear();
    for (const QString &path : paths) {
        QString error;
        if (mFileInfo.SavePresetFile(path, false, &error)) {
            SetEffNameFromFile(path, true);
            showTips(tr("保存整机场景成功！"));
        } else {
            ShowSaveError(tr("保存整机场景错误！"), error);
        }
    }
}

void PresetFileBtn::On_Open_ConfigPrint_Dlg()
{
    emit openCFP_Dlg();
}

void PresetFileBtn::RunMCUPresetDlg(int mode)
{
    // The dialog lives on the stack for this call only. The three MCU slots differ only in the
    // mode number they pass.
    MCUPreset_Load_Save_Dlg dialog;
    dialog.SetDlgMode(mode);
    PresentDialog(dialog);
}

void PresetFileBtn::OnLoadMCUPreset()
{
    RunMCUPresetDlg(1);
}

void PresetFileBtn::OnSaveMCUPreset()
{
    RunMCUPresetDlg(2);
}

void PresetFileBtn::OnDelMCUPreset()
{
    RunMCUPresetDlg(3);
}
