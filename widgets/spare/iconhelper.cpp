/*
 * Registers the icon font from the resources once, at construction, then applies it at a requested
 * point size to a label or button whose text becomes the single glyph.
 */
#include "iconhelper.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QLabel>

IconHelper::IconHelper()
    : QObject(qApp)
{
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/Theme/fontawesome-webfont.ttf"));
    // addApplicationFont returns -1 on failure; with no family, m_iconFont stays the default font.
    const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    if (!families.isEmpty())
        m_iconFont = QFont(families.first());
}

void IconHelper::setIcon(QLabel *label, QChar glyph, int pointSize)
{
    if (!label)
        return;
    // The size is written into the shared font, so iconFont() reports the last size used.
    m_iconFont.setPointSize(pointSize);
    label->setFont(m_iconFont);
    label->setText(glyph);
}

void IconHelper::setIcon(QAbstractButton *button, QChar glyph, int pointSize)
{
    if (!button)
        return;
    m_iconFont.setPointSize(pointSize);
    button->setFont(m_iconFont);
    button->setText(glyph);
}
