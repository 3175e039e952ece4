#pragma once

// Process-wide names, version tags, settings keys and file-dialog texts.
// The fixed ones are const; of the others, after start-up only g_DevVersion,
// the device-path values and the firmware images change (see sharedstate.h).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

extern const QString g_OrgName;
extern const QString g_OrgDomain;
extern const QString g_ProductName;
extern const QString g_McuVersion;
extern const QString g_PcVersion;
extern QString g_DevVersion;
extern const QString g_SettingsOrg;
extern const QString g_ClientCode;
extern const QString g_SingleExt;
extern const QString g_SingleFilter;
extern const QString g_CompleteExt;
extern const QString g_CompleteFilter;
extern QString g_ThemePath;
extern QString g_ThemeSubPaths[4];   // "Public/", "Output/", "InputMusic/", "Button/"
extern const QList<QStringList> g_ThemeList; // id, folder, display name, thumbnail
extern QString g_DevicePath;
extern QByteArray g_PanelImage;
extern QByteArray g_DspImage;
extern QByteArray g_McuImage;
extern const QString g_CustomName;
extern const QString g_AppUSB;
extern QStringList g_DevicePathList;
extern QStringList g_ReopenPathList;
extern const QString g_KeyName;
extern const QString g_KeyPath;
extern const QString g_AppPCFile;
extern const QString g_KeyHexPath;
extern const QString g_KeyHexName;
extern QString g_HexFilePath;
extern QString g_HexFileDir;
extern const QString g_KeyLang;
extern const QString g_AppSetting;
extern const QString g_KeyPresetPath;
extern const QString SpinFocusInStyle;
extern const QString SpinFocusOutStyle;

extern const int g_ThemeIndex;   // the theme main applies
extern int g_Language;     // 0 automatic, 1 English, 2 Chinese

enum ThemeSubPath { THEME_PUBLIC = 0, THEME_OUTPUT = 1, THEME_INPUTMUSIC = 2, THEME_BUTTON = 3 };

// Access codes of the factory reset and of the device unlock, read from
// ("TQ VX-9", "Setting"), in its group g_CodeGroup or at its top level; the
// defaults apply while a key is missing. Neither value is ever written,
// logged or shown by the program.
extern const QString g_CodeGroup;
extern const QString g_KeyResetCode;
extern const QString g_DefResetCode;
extern const QString g_KeyUnlockCode;
extern const QString g_DefUnlockCode;
