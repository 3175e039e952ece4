#pragma once

// Process-wide names, version tags, settings keys and file-dialog texts.
// They are constants in all but name: after start-up only g_DevVersion, the
// device-path values and the firmware images change (see sharedstate.h).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

extern QString g_OrgName;
extern QString g_OrgDomain;
extern QString g_ProductName;
extern QString g_McuVersion;
extern QString g_PcVersion;
extern QString g_DevVersion;
extern QString g_SettingsOrg;
extern QString g_ClientCode;
extern QString g_SingleExt;
extern QString g_SingleFilter;
extern QString g_CompleteExt;
extern QString g_CompleteFilter;
extern QString g_ThemePath;
extern QString g_ThemeSubPaths[4];   // "Public/", "Output/", "InputMusic/", "Button/"
extern QList<QStringList> g_ThemeList; // id, folder, display name, thumbnail
extern QString g_DevicePath;
extern QByteArray g_PanelImage;
extern QByteArray g_DspImage;
extern QByteArray g_McuImage;
extern QString g_CustomName;
extern QString g_AppUSB;
extern QStringList g_DevicePathList;
extern QStringList g_ReopenPathList;
extern QString g_KeyName;
extern QString g_KeyPath;
extern QString g_AppPCFile;
extern QString g_KeyHexPath;
extern QString g_KeyHexName;
extern QString g_HexFilePath;
extern QString g_HexFileDir;
extern QString g_KeyLang;
extern QString g_AppSetting;
extern QString SpinFocusInStyle;
extern QString SpinFocusOutStyle;

extern int g_ThemeIndex;   // the theme main applies; nothing changes it
extern int g_Language;     // 0 automatic, 1 English, 2 Chinese

enum ThemeSubPath { THEME_PUBLIC = 0, THEME_OUTPUT = 1, THEME_INPUTMUSIC = 2, THEME_BUTTON = 3 };
