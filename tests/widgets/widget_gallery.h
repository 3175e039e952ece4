#pragma once

#include <QString>
#include <QStringList>

// A window with every control of the widget set in its states, with two
// message boxes below it and the spare controls, which no screen uses, in
// a second window beside it. Without skin the controls use pictures drawn
// here (one colour per state, labelled); with it, the loaded theme. The
// language is the caller's (english picks the texts written here). Writes
// the screen around the window and the boxes, with a list open, as out (a
// .png path; where the platform cannot grab a screen, the windows drawn
// where they are), the window alone as out-window.png and the spare window
// as out-spare.png; returns the files written.
QStringList RenderWidgetGallery(const QString &out, bool english, bool skin);
