#include "theme.h"
#include "globals.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QIcon> // qt_findAtNxFile: the toolkit's own lookup of "@2x" twins
#include <QRegularExpression>

namespace {

// A style sheet slices a border-image by pixels of the picture it loads,
// which on a high-density screen is the picture's @2x twin: the cuts are
// scaled to the twin, so that rims and corners keep their width. (The
// sheet is one for all screens; a second screen at another density would
// see its rims at this one's cuts.)
QString CutsForScreen(const QString &sheet)
{
    const qreal screen = qApp->devicePixelRatio();
    if (screen <= 1.0)
        return sheet;
    static const QRegularExpression rule(QStringLiteral("border-image:\\s*url\\(([^)]*)\\)((?:\\s+\\d+){4})"));
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QString out;
    int from = 0;
    for (auto it = rule.globalMatch(sheet); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        qreal ratio = 1.0;
        qt_findAtNxFile(m.captured(1).trimmed(), screen, &ratio);
        QStringList cuts;
        for (const QString &cut : m.captured(2).split(space, Qt::SkipEmptyParts))
            cuts << QString::number(qRound(cut.toInt() * ratio));
        out += sheet.midRef(from, m.capturedStart(2) - from) + QLatin1Char(' ') + cuts.join(QLatin1Char(' '));
        from = m.capturedEnd(2);
    }
    return out + sheet.midRef(from);
}

} // namespace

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
            qApp->setStyleSheet(CutsForScreen(sheet));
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
