/*
 * Defines the process-wide names, version tags, settings keys, file-dialog texts, theme table and
 * firmware image buffers that globals.h declares. The constants are const, while the device
 * version, paths and images start empty and are filled in at run time.
 */
#include "globals.h"

// Definition order is construction order (one translation unit).
const QString g_OrgName = QStringLiteral("TQ");
const QString g_OrgDomain = QStringLiteral("http://www.tq-audio.com");
const QString g_ProductName = QStringLiteral("VX-9");
const QString g_McuVersion = QStringLiteral("MPTQ-DV1.00");
const QString g_PcVersion = QStringLiteral("PPTQ-DV1.01");
QString g_DevVersion;
// Built from g_OrgName and g_ProductName, so it must stay below both; above them it would
// concatenate strings not yet constructed.
const QString g_SettingsOrg = g_OrgName + QLatin1Char(' ') + g_ProductName;
// Converted in base 10, so the code is the number's decimal digits.
const QString g_ClientCode = QString::number(44, 10);
const QString g_SingleExt = QStringLiteral(".tqds");
const QString g_SingleFilter = QStringLiteral("Config Files (*.tqds)");
const QString g_CompleteExt = QStringLiteral(".tqda");
const QString g_CompleteFilter = QStringLiteral("Config Files (*.tqda)");
QString g_ThemePath = QStringLiteral(":/Theme/");
QString g_ThemeSubPaths[4];
// Each row holds id, folder, display name and thumbnail path, and both rows take their thumbnails
// from the Default folder.
const QList<QStringList> g_ThemeList = {
    { QStringLiteral("0"), QStringLiteral("Default"), QStringLiteral("默认皮肤"),
      QStringLiteral(":/Theme/") + QStringLiteral("Default/ThumbPic") },
    { QStringLiteral("1"), QStringLiteral("Ember"), QStringLiteral("Ember风格"),
      QStringLiteral(":/Theme/") + QStringLiteral("Default/ThumbPic") },
};
QString g_DevicePath;
QByteArray g_PanelImage;
QByteArray g_DspImage;
QByteArray g_McuImage;
const QString g_CustomName = QStringLiteral("Custom");
const QString g_AppUSB = QStringLiteral("USB");
QStringList g_DevicePathList;
QStringList g_ReopenPathList;
const QString g_KeyName = QStringLiteral("Name");
const QString g_KeyPath = QStringLiteral("Path");
const QString g_AppPCFile = QStringLiteral("PC_File");
const QString g_KeyHexPath = QStringLiteral("Hex_Path");
const QString g_KeyHexName = QStringLiteral("Hex_Name");
QString g_HexFilePath;
QString g_HexFileDir;
const QString g_KeyLang = QStringLiteral("Lang");
const QString g_AppSetting = QStringLiteral("Setting");
const QString g_KeyPresetPath = QStringLiteral("Preset_Path");
const QString SpinFocusInStyle = QStringLiteral("background:transparent");
const QString SpinFocusOutStyle = QStringLiteral("background:transparent");

// Fixed at 0, so the first g_ThemeList row is the one applied.
const int g_ThemeIndex = 0;
// Stays 0 until ApplyStartupLanguage resolves it to 1 or 2.
int g_Language = 0;

const QString g_CodeGroup = QStringLiteral("Setting");
const QString g_KeyResetCode = QStringLiteral("FactoryResetCode");
const QString g_DefResetCode = QStringLiteral("471952");
const QString g_KeyUnlockCode = QStringLiteral("UnlockCode");
const QString g_DefUnlockCode = QStringLiteral("374862");
