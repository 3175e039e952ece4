#pragma once

#include "presetfile.h"

#include <QPushButton>
#include <QString>
#include <QStringList>

class QAction;
class QMenu;

// The main window's "File" button: its menu loads and saves single-preset
// files (.tqds) and complete-device files (.tqda). It owns the header record
// of the files and the folder the dialogs start in, raises the requests that
// send a loaded file to the device, and for a complete save or load first
// has the link read the six machine presets: the file is written, or the
// loaded file judged against them, when they are in. Saves and a load that
// ask while a read runs are served by that read.
//
// Calls into the main window go out as signals (holdLampSync,
// updateAllPanels), connected directly by the window.
class PresetFileBtn : public QPushButton
{
    Q_OBJECT
public:
    explicit PresetFileBtn(QWidget *parent = nullptr);
    ~PresetFileBtn() override;

    void RetranslateUi();
    // Entries that need a device ("Load/Save All Presets"). Disabling also
    // forgets the complete saves and the load still waiting for the machine
    // presets: after an unlink they never come.
    void SetDeviceActionsEnabled(bool enabled);
    // While linked: the current preset is named after the file and the name
    // is sent. complete says which extension the path may carry.
    void SetEffNameFromFile(const QString &path, bool complete);

    QMenu *Menu() const { return mMenu; }
    PresetFileInfo &FileInfo() { return mFileInfo; }
    // A complete save is waiting for the machine presets.
    bool AllPresetsReading() const { return mReadingAllPresets; }
    // A complete load is waiting for the machine presets.
    bool LoadAllReading() const { return !mPendingLoad.document.isEmpty(); }

    // What of the button's work a lost link cuts short.
    enum class Unfinished {
        None,
        Download,      // a loaded file on its way to the device: it may hold part of it, muted
        SaveAllRead,   // a complete save reading the machine presets: no file written
        LoadAllRead,   // a Load All reading the device before it judges its file: nothing loaded
    };
    Unfinished UnfinishedWork() const;
    // The line that the lost-link message adds for it; empty for None.
    static QString UnfinishedText(Unfinished work);
    // The download of a loaded file has had its last frame answered.
    void DownloadDone() { mDownloading = false; }

    // The name shown for a preset file: the file name less the kind's
    // extension, when it carries it (any case).
    static QString PresetNameOfPath(const QString &path, bool complete);
    // path with the kind's extension added unless it already ends with it.
    static QString WithPresetExtension(const QString &path, bool complete);
    // The line under a refusal that names the value: where it is, the
    // field, the value found and what the field allows. Empty for none.
    static QString RangeFaultText(const PresetRangeFault &fault);
    // The line under a refusal for the file's form. Empty for none.
    static QString FileFaultText(const PresetFileFault &fault);

signals:
    void updateControls(bool);
    void openCFP_Dlg();
    void updateEffName();
    // NVQ370::Hold_LampSync: a complete file rewrote source and volumes.
    void holdLampSync();
    // NVQ370::UpdateAllPanels(skipStrips): a file was loaded into the image.
    void updateAllPanels(bool skipStrips);

public slots:
    // The last machine-preset record of the read has arrived
    // (DataCommunication::readOutAllData, queued): the waiting saves are
    // written, then the waiting load is judged.
    void AllPresetsRead();
    // The saves' part of AllPresetsRead.
    void SaveAllPresetFile();

private slots:
    void popupmenu();
    void OnOpenSiglePreset();
    void OnSaveSiglePreset();
    void OnOpenAllPreset();
    void OnSaveAllPreset();
    void On_Open_ConfigPrint_Dlg();
    void OnLoadMCUPreset();
    void OnSaveMCUPreset();
    void OnDelMCUPreset();

private:
    void SetupMenu();
    void CheckPresetDir();
    void StorePresetDir(const QString &path);
    void RunMCUPresetDlg(int mode);
    // A refused load's message: its first line, then the reason's line.
    void ShowLoadError(const QString &first);
    // A failed save's message: its first line, then the system's reason.
    static void ShowSaveError(const QString &first, const QString &error);
    // Asks for the read of the six machine presets unless one runs.
    void RequestAllPresetsRead();
    // Judges a complete file against the image, commits and sends it.
    void CommitAllPresetFile(const QString &path, const PendingPresetFile &pending);

    QString mAllPresetPath;
    QString mPresetPathKey;
    QString mPresetDir;
    bool mMCUPresetMenu = false;
    QMenu *mMenu = nullptr;
    QAction *mSaveSingleAct = nullptr;
    QAction *mSaveAllAct = nullptr;
    QAction *mOpenSingleAct = nullptr;
    QAction *mOpenAllAct = nullptr;
    QAction *mLoadMCUAct = nullptr;
    QAction *mSaveMCUAct = nullptr;
    QAction *mDelMCUAct = nullptr;
    PresetFileInfo mFileInfo;
    // Paths chosen by further "Save All" while the read runs: written from
    // the same read.
    QStringList mMoreAllPresetPaths;
    bool mReadingAllPresets = false;
    // A loaded file's download is requested or running.
    bool mDownloading = false;
    // The complete file that waits for the read (none: empty), and its path.
    PendingPresetFile mPendingLoad;
    QString mPendingLoadPath;
};
