#pragma once

#include <QFont>
#include <QObject>

class QAbstractButton;
class QLabel;

// Sets single glyphs of the icon font on labels and buttons. The font is
// registered from the resources; without it the default font is used.
class IconHelper : public QObject
{
    Q_OBJECT
public:
    IconHelper();

    void setIcon(QLabel *label, QChar glyph, int pointSize);
    void setIcon(QAbstractButton *button, QChar glyph, int pointSize);

    QFont iconFont() const { return m_iconFont; }

private:
    QFont m_iconFont;
};
