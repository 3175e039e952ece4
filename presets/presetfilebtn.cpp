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
void showError(const QString &text)
{
    ShowMsgBox(text, MsgKind_Error, MsgBtn_OK, MSG_AUTO_CLOSE_MS);
}

void showTips(const QString &text)
{
    ShowMsgBox(text, MsgKind_Info, MsgBtn_OK, MSG_AUTO_CLOSE_MS);
}

const QString &extensionOf(bool complete)
{
    return complete ? g_CompleteExt : g_SingleExt;
}

// A bound as the screens show it: signed where the scale has a 0 dB point.
QString shownNumber(int raw, const ValueUnit &unit)
{
    const double v = double(raw - unit.zero) / unit.steps;
    const QString digits = QString::number(std::abs(v), 'g', 6);
    if (v < 0)
        return QChar(0x2212) + digits;
    return (unit.zero != 0 && v > 0 ? QStringLiteral("+") : QString()) + digits;
}

// No break inside a range or before its unit: the message box wraps.
const QChar kNoBreak(0x00A0);

QString withUnit(const QString &text, const ValueUnit &unit)
{
    return *unit.name ? text + kNoBreak + QLatin1String(unit.name) : text;
}

QString rangeText(const QString &min, const QString &max)
{
    return min + kNoBreak + QChar(0x2026) + kNoBreak + max;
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
    RetranslateUi();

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

    SetDeviceActionsEnabled(true);
    mPresetPathKey = g_KeyPresetPath;
    mPresetDir = SettingsStore(g_AppPCFile).value(mPresetPathKey).toString();
    CheckPresetDir();
}

void PresetFileBtn::RetranslateUi()
{
    mOpenSingleAct->setText(tr("加载 电脑上场景文件"));
    mSaveSingleAct->setText(tr("另存为 电脑上场景文件"));
    mOpenAllAct->setText(tr("加载 整机场景"));
    mSaveAllAct->setText(tr("保存 整机场景"));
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
    for (QAction *action : { mLoadMCUAct, mSaveMCUAct, mDelMCUAct }) {
        if (action)
            action->setEnabled(enabled);
    }
    if (!enabled) {
        mReadingAllPresets = false;
        mMoreAllPresetPaths.clear();
        // The image keeps the records read so far: they are the device's.
        mLoadAllReading = false;
        mPendingLoad = {};
    }
}

QString PresetFileBtn::PresetNameOfPath(const QString &path, bool complete)
{
    QString name = QFileInfo(path).fileName();
    const QString &ext = extensionOf(complete);
    if (name.endsWith(ext, Qt::CaseInsensitive))
        name.chop(ext.size());
    return name;
}

QString PresetFileBtn::WithPresetExtension(const QString &path, bool complete)
{
    const QString &ext = extensionOf(complete);
    return path.endsWith(ext, Qt::CaseInsensitive) ? path : path + ext;
}

QString PresetFileBtn::RangeFaultText(const PresetRangeFault &fault)
{
    const FieldRule *rule = fault.range.rule;
    if (!rule)
        return QString();
    QString where;
    if (fault.group < 0)
        where = tr("系统");
    else if (fault.group == 0)
        where = QStringLiteral("CH%1").arg(fault.channel + 1);
    else
        where = tr("机器预置%1 CH%2").arg(fault.group).arg(fault.channel + 1);
    QString field = QCoreApplication::translate("ValueRanges", rule->label);
    if (rule->number >= 0)
        field = field.arg(rule->number);

    QString allowed;
    if (!rule->codes.isEmpty()) {
        QVector<int> codes = rule->codes;
        std::sort(codes.begin(), codes.end());
        QStringList list;
        for (int c : codes)
            list << QString::number(c);
        allowed = list.join(tr("、"));
    } else {
        const ValueUnit &unit = rule->unit;
        const ValueRange &r = fault.range.allowed;
        const QString raw = rangeText(QString::number(r.min), QString::number(r.max));
        allowed = unit.Converts()
            ? tr("%1，即 %2").arg(raw, withUnit(rangeText(shownNumber(r.min, unit), shownNumber(r.max, unit)), unit))
            : withUnit(raw, unit);
        if (fault.range.crossoverOrder)
            allowed = rule == &HighPassFreqRule() ? tr("%1，不高于低通频率").arg(allowed) : tr("%1，不低于高通频率").arg(allowed);
    }
    return tr("%1 %2：%3（允许 %4）").arg(where, field, QString::number(fault.range.value), allowed);
}

void PresetFileBtn::ShowLoadError(const QString &first)
{
    const QString why = RangeFaultText(mFileInfo.LastRangeFault);
    showError(why.isEmpty() ? first : first + QLatin1Char('\n') + why);
}

void PresetFileBtn::SetEffNameFromFile(const QString &path, bool complete)
{
    if (!g_USBLinked.load())
        return;
    const QString name = PresetEdit::FitGBK(PresetNameOfPath(path, complete), NAME_DEVICE_KEEPS);
    if (!PresetEdit::SetCurrentName(name))
        return;
    emit updateEffName();
    g_ReqSendEffName.store(1);
}

void PresetFileBtn::CheckPresetDir()
{
    if (mPresetDir.isEmpty() || !DirExists(mPresetDir))
        mPresetDir = QStringLiteral("/");
}

void PresetFileBtn::StorePresetDir(const QString &path)
{
    mPresetDir = QFileInfo(path).absolutePath();
    SettingsStore(g_AppPCFile).setValue(mPresetPathKey, mPresetDir);
}

void PresetFileBtn::popupmenu()
{
    mMenu->exec(mapToGlobal(QPoint(0, height())));
}

// Loads are all or nothing (the reader commits a file only when all of it
// passed), so the scanner needs no hold while the file is read: the hold is
// raised with the download request after a load that succeeded, and a
// failed load touches no flag that another operation may be waiting on.

void PresetFileBtn::OnOpenSiglePreset()
{
    mMenu->hide();   // the key may come while the menu is open
    CheckPresetDir();
    const QString path = ChooseFile({ FileChoice::Open, this, tr("打开电脑上的场景文件"), mPresetDir, g_SingleFilter });
    if (path.isEmpty())
        return;
    if (!mFileInfo.LoadPresetFile(path, true)) {
        ShowLoadError(tr("场景文件错误！"));
        return;
    }
    if (g_USBLinked.load()) {
        g_ReqDownSingleFile.store(1);
        g_ReqBulk.store(1);
    }
    SetEffNameFromFile(path, false);
    emit updateAllPanels(false);
}

void PresetFileBtn::OnOpenAllPreset()
{
    CheckPresetDir();
    const QString path = ChooseFile({ FileChoice::Open, this, tr("打开电脑上整机场景"), mPresetDir, g_CompleteFilter });
    if (path.isEmpty())
        return;
    PendingPresetFile pending;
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
    // A load chosen while another waits replaces it.
    mPendingLoad = pending;
    mPendingLoadPath = path;
    RequestAllPresetsRead();
    mLoadAllReading = true;
}

void PresetFileBtn::CommitAllPresetFile(const QString &path, const PendingPresetFile &pending)
{
    if (!mFileInfo.CommitPresetFile(pending)) {
        ShowLoadError(tr("加载整机场景错误！"));
        return;
    }
    emit holdLampSync();
    // Unlinked, nothing is queued: the next connect reads the device, and a
    // request left waiting would overwrite its six machine presets with the
    // file's.
    if (g_USBLinked.load()) {
        g_ReqDownCompleteFile.store(1);
        g_ReqBulk.store(1);
    }
    SetEffNameFromFile(path, true);
    emit updateAllPanels(false);
}

void PresetFileBtn::RequestAllPresetsRead()
{
    if (!mReadingAllPresets && !mLoadAllReading)
        g_ReqReadAllPresets.store(1);
}

void PresetFileBtn::OnSaveSiglePreset()
{
    mMenu->hide();
    CheckPresetDir();
    QString path = ChooseFile({ FileChoice::Save, this, tr("另存为电脑上的场景文件"), mPresetDir, g_SingleFilter });
    if (path.isEmpty())
        return;
    path = WithPresetExtension(path, false);
    StorePresetDir(path);
    if (mFileInfo.SavePresetFile(path, true)) {
        SetEffNameFromFile(path, false);
        showTips(tr("保存场景成功！"));
    } else {
        showError(tr("另存为电脑上场景保存错误！"));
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
        showError(tr("保存整机场景错误！"));
        return;
    }
    mAllPresetPath = path;
    RequestAllPresetsRead();
    mReadingAllPresets = true;
}

void PresetFileBtn::AllPresetsRead()
{
    // The saves first: they write what the device held, not the file.
    SaveAllPresetFile();
    if (!mLoadAllReading)
        return;
    mLoadAllReading = false;
    const PendingPresetFile pending = std::exchange(mPendingLoad, {});
    CommitAllPresetFile(mPendingLoadPath, pending);
}

void PresetFileBtn::SaveAllPresetFile()
{
    if (!mReadingAllPresets)
        return;
    mReadingAllPresets = false;
    const QStringList paths = QStringList { mAllPresetPath } + mMoreAllPresetPaths;
    mMoreAllPresetPaths.clear();
    for (const QString &path : paths) {
        if (mFileInfo.SavePresetFile(path, false)) {
            SetEffNameFromFile(path, true);
            showTips(tr("保存整机场景成功！"));
        } else {
            showError(tr("保存整机场景错误！"));
        }
    }
}

void PresetFileBtn::On_Open_ConfigPrint_Dlg()
{
    emit openCFP_Dlg();
}

void PresetFileBtn::RunMCUPresetDlg(int mode)
{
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
