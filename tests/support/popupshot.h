#pragma once

// A part of a widget with the popups open over it (menus, drop-down lists:
// windows of their own), as one picture. The part is in the widget's
// coordinates and grows to take in every popup; the rest is dark.

#include <QColor>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QRect>
#include <QWidget>

inline QImage ShotWithPopups(QWidget *base, const QList<QWidget *> &popups, QRect part = QRect())
{
    if (part.isNull())
        part = base->rect();
    const QPoint origin = base->mapToGlobal(part.topLeft());
    QRect all(origin, part.size());
    for (QWidget *w : popups)
        all |= w->geometry();
    QImage out(all.size(), QImage::Format_ARGB32);
    out.fill(QColor("#101010"));
    QPainter p(&out);
    p.drawPixmap(origin - all.topLeft(), base->grab(part));
    for (QWidget *w : popups)
        p.drawPixmap(w->geometry().topLeft() - all.topLeft(), w->grab());
    return out;
}
