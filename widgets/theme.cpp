#include "theme.h"
#include "globals.h"

#include <QApplication>
#include <QFile>
#include <QFont>

void LoadTheme(const int &id)
{
    QString folder;
    for (const QStringList &row : g_ThemeList) {
        bool ok = false;
        if (!row.isEmpty() && row.at(0).toInt(&ok, 10) == id && ok && row.size() > 1)
            folder = row.at(1);
    }
    if (folder.isEmpty())
        return;

    QFile qss(QStringLiteral(":/Theme/%1/MainStyle.qss").arg(folder));
    if (qss.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = qss.readAll();
        const int nul = bytes.indexOf('\0');
        const QString sheet = QString::fromLatin1(nul < 0 ? bytes : bytes.left(nul));
        if (qApp)
            qApp->setStyleSheet(sheet);
        qss.close();
    }

    ApplyDefaultFont();

    g_ThemePath = QStringLiteral(":/Theme/%1/").arg(folder);
    g_ThemeSubPaths[THEME_PUBLIC] = g_ThemePath + QStringLiteral("Public/");
    g_ThemeSubPaths[THEME_OUTPUT] = g_ThemePath + QStringLiteral("Output/");
    g_ThemeSubPaths[THEME_INPUTMUSIC] = g_ThemePath + QStringLiteral("InputMusic/");
    g_ThemeSubPaths[THEME_BUTTON] = g_ThemePath + QStringLiteral("Button/");
}

void ApplyDefaultFont()
{
    const QString family = QStringLiteral("Microsoft YaHei");
    QFont::insertSubstitutions(family, { QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                                         QStringLiteral("Liberation Sans") });
    QFont font(family);
    font.setPixelSize(12);
    QApplication::setFont(font);
}
