#pragma once

// Mouse and rendering helpers for the EQ screen tests.

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QRect>
#include <QRectF>
#include <QTranslator>
#include <QWidget>

namespace eqtest {

inline void move(QWidget *w, const QPoint &p, Qt::MouseButtons buttons = Qt::NoButton)
{
    QMouseEvent e(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// True when the widget kept the press (did not hand it to its base class,
// which ignores it).
inline bool press(QWidget *w, const QPoint &p)
{
    QMouseEvent e(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
    return e.isAccepted();
}

inline void release(QWidget *w, const QPoint &p)
{
    QMouseEvent e(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The point a press lands on so that the grabbed marker does not jump.
inline QPoint centreOf(const QRectF &r)
{
    const int l = int(r.left()), t = int(r.top());
    const int rr = int(r.left() + r.width()), b = int(r.top() + r.height());
    return QPoint((l + rr) / 2, (t + b) / 2);
}

inline QImage render(QWidget *w)
{
    QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    w->render(&image);
    return image;
}

// A translator that gives "OFF" for "关闭" in the listed contexts.
class EnglishOff : public QTranslator
{
public:
    QString translate(const char *, const char *source, const char * = nullptr, int = -1) const override
    {
        if (QString::fromUtf8(source) == QString::fromUtf8("关闭"))
            return QStringLiteral("OFF");
        return QString();
    }
    bool isEmpty() const override { return false; }
};

} // namespace eqtest
