#pragma once

#include <QString>
#include <QStringList>

// Renders the preset menu and the machine-preset dialogs with the current
// theme and language into outDir: filemenu.png (the file menu open over
// the window's top strip, no device), filemenu-linked.png, slots.png (the
// slot dialog with named slots), panel.png (the Call/Store panel),
// name.png (the name dialog) and fileopen.png (the file dialog of "load"). Needs a QApplication, the resources and the
// theme. Returns the files written.
QStringList RenderPresetScreens(const QString &outDir, bool english);
