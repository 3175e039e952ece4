#pragma once

// A part of a widget with the popups open over it (menus, drop-down lists:
// windows of their own), as one picture. The part is in the widget's
// coordinates and grows to take in every popup; the rest is dark.

#include <QAbstractItemView>
#include <QColor>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QRect>
#include <QWidget>

// A widget shown on its own, as it first paints; hidden again after.
inline QImage ShownShot(QWidget *w)
{
    w->show();
    QCoreApplication::processEvents();
    const QImage shot = w->grab().toImage();
    w->hide();
    return shot;
}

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

// Opens the box's list and returns it. The offscreen platform's screen is
// 800 x 600: a list that does not fit there is pushed inside it, over other
// controls; it goes below its box, where a real screen has room.
inline QWidget *OpenList(QComboBox *box)
{
    box->showPopup();
    QWidget *list = box->view()->window();
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        list->move(box->mapToGlobal(QPoint(0, box->height())));
    QCoreApplication::processEvents();
    return list;
}
