#pragma once

#include "globals.h"

#include <QPixmap>
#include <QString>

// A picture under the theme root that a control loads itself: read at the
// first paint and again only when the root changes.
class ThemePicture
{
public:
    explicit ThemePicture(const char *name)
        : m_name(QString::fromLatin1(name))
    {
    }

    const QPixmap &pixmap()
    {
        if (m_root != g_ThemePath) {
            m_root = g_ThemePath;
            m_pixmap = QPixmap(g_ThemePath + m_name);
        }
        return m_pixmap;
    }

private:
    QString m_name;
    QString m_root;
    QPixmap m_pixmap;
};
