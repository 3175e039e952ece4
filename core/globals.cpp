#include "globals.h"

// Definition order is construction order (one translation unit).
QString g_OrgName = QStringLiteral("TQ");
QString g_OrgDomain = QStringLiteral("http://www.tq-audio.com");
QString g_ProductName = QStringLiteral("VX-9");
QString g_McuVersion = QStringLiteral("MPTQ-DV1.00");
QString g_PcVersion = QStringLiteral("PPTQ-DV1.01");
QString g_DevVersion;
QString g_SettingsOrg = g_OrgName + QLatin1Char(' ') + g_ProductName;
QString g_ClientCode = QString::number(44, 10);
QString g_SingleExt = QStringLiteral(".tqds");
QString g_SingleFilter = QStringLiteral("Config Files (*.tqds)");
QString g_CompleteExt = QStringLiteral(".tqda");
QString g_CompleteFilter = QStringLiteral("Config Files (*.tqda)");
QString g_ThemePath = QStringLiteral(":/Theme/");
QString g_ThemeSubPaths[4];
QList<QStringList> g_ThemeList = {
    { QStringLiteral("0"), QStringLiteral("Default"), QStringLiteral("默认皮肤"),
      QStringLiteral(":/Theme/") + QStringLiteral("Default/ThumbPic") },
    { QStringLiteral("1"), QStringLiteral("Ember"), QStringLiteral("Ember风格"),
      QStringLiteral(":/Theme/") + QStringLiteral("Default/ThumbPic") },
};
QString g_DevicePath;
QByteArray g_PanelImage;
QByteArray g_DspImage;
QByteArray g_McuImage;
QString g_CustomName = QStringLiteral("Custom");
QString g_AppUSB = QStringLiteral("USB");
QStringList g_DevicePathList;
QStringList g_ReopenPathList;
QString g_KeyName = QStringLiteral("Name");
QString g_KeyPath = QStringLiteral("Path");
QString g_AppPCFile = QStringLiteral("PC_File");
QString g_KeyHexPath = QStringLiteral("Hex_Path");
QString g_KeyHexName = QStringLiteral("Hex_Name");
QString g_HexFilePath;
QString g_HexFileDir;
QString g_KeyLang = QStringLiteral("Lang");
QString g_AppSetting = QStringLiteral("Setting");
QString SpinFocusInStyle = QStringLiteral("background:transparent");
QString SpinFocusOutStyle = QStringLiteral("background:transparent");

int g_ThemeIndex = 0;
int g_Language = 0;
