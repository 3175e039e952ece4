#pragma once

#include <QString>
#include <QStringList>

// The top bar panels and the loading overlay over the window's background,
// in the language that is current (the caller switches it; english picks
// the face): topbar.png (the top strip), source.png and gain.png (the two
// panels, three times the size), source-list.png (the source list open),
// gain-off.png (volume off, muted) and overlay.png, written into dir. Needs a QApplication, the resources and
// the theme. Changes the working image. Returns the files written.
QStringList RenderPanelShots(const QString &dir, bool english);
