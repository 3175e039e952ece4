#pragma once

// Test support: a theme of solid-colour pictures that a test draws itself,
// so that a test can tell which picture a control painted. While an object
// lives, g_ThemePath and g_ThemeSubPaths point at its folder.

#include "globals.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QPair>
#include <QTemporaryDir>
#include <QTranslator>

class TestPictures
{
public:
    TestPictures()
        : m_oldRoot(g_ThemePath)
    {
        for (int i = 0; i < 4; ++i)
            m_oldSub[i] = g_ThemeSubPaths[i];
        g_ThemePath = m_dir.path() + QLatin1Char('/');
        g_ThemeSubPaths[THEME_PUBLIC] = g_ThemePath + QStringLiteral("Public/");
        g_ThemeSubPaths[THEME_OUTPUT] = g_ThemePath + QStringLiteral("Output/");
        g_ThemeSubPaths[THEME_INPUTMUSIC] = g_ThemePath + QStringLiteral("InputMusic/");
        g_ThemeSubPaths[THEME_BUTTON] = g_ThemePath + QStringLiteral("Button/");
    }
    ~TestPictures()
    {
        g_ThemePath = m_oldRoot;
        for (int i = 0; i < 4; ++i)
            g_ThemeSubPaths[i] = m_oldSub[i];
    }
    TestPictures(const TestPictures &) = delete;
    TestPictures &operator=(const TestPictures &) = delete;

    // Writes a PNG under the theme-relative name (no extension, as in the
    // resources) and returns its full path.
    QString add(const QString &name, int width, int height, const QColor &colour)
    {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(colour);
        return save(name, image);
    }
    QString save(const QString &name, const QImage &image)
    {
        const QString path = g_ThemePath + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        image.save(path, "PNG");
        return path;
    }
    QString path(const QString &name) const { return g_ThemePath + name; }

private:
    QTemporaryDir m_dir;
    QString m_oldRoot;
    QString m_oldSub[4];
};

// A translator from a table, to check that texts are looked up in the
// right context without the compiled translation.
class TableTranslator : public QTranslator
{
public:
    void add(const char *context, const char *source, const QString &english)
    {
        m_table.insert(qMakePair(QString::fromUtf8(context), QString::fromUtf8(source)), english);
    }
    bool isEmpty() const override { return m_table.isEmpty(); }
    QString translate(const char *context, const char *source, const char * = nullptr,
                      int = -1) const override
    {
        return m_table.value(qMakePair(QString::fromUtf8(context), QString::fromUtf8(source)));
    }

private:
    QHash<QPair<QString, QString>, QString> m_table;
};

// Counts the colour's pixels in an image (exact match).
inline int countColour(const QImage &image, const QColor &colour)
{
    const QRgb want = colour.rgba();
    const QImage img = image.convertToFormat(QImage::Format_ARGB32);
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == want)
                ++n;
    return n;
}
