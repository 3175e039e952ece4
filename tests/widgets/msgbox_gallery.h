#pragma once

#include <QString>
#include <QStringList>

// The program's message box in each kind and button set it shows, each with
// a text the program gives it, in the current language, into dir as
// <kind>-<buttons>.png (warn-okcancel.png, upgradefail.png, ...), and the
// spin boxes' range warning as range.png. Needs a QApplication, the resources and the theme. Returns the
// files written.
QStringList RenderMessageBoxes(const QString &dir);
