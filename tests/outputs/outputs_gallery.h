#pragma once

#include <QString>
#include <QStringList>

// Pictures of the output strips, the speaker-type menu, the left/right link
// question and the mixer, drawn offscreen with the loaded theme in the
// current language (g_Language and the installed translation). Writes
// PREFIX-strips.png, PREFIX-typemenu.png, PREFIX-linkdlg.png,
// PREFIX-mixer-highlevel.png, PREFIX-mixer-bluetooth.png and
// PREFIX-mixroute.png (the mixer column no screen creates) into dir and
// returns their paths. The device image is set up for the pictures and
// left so.
QStringList RenderOutputsGallery(const QString &dir, const QString &prefix);
