#pragma once

#include <QString>
#include <QStringList>

// The real main window against an in-process simulated device with a
// distinct state, in the language given: unlinked.png (just shown),
// loading.png (the loading overlay over the window during the read-all),
// linked.png (after it) and locked.png (the lock notice over the linked
// window), written into dir. The English window is built
// in Chinese and switched, so its pictures also show the retranslation.
// The device joins the bus of $VX9_SIM_BUS (which must be private to this
// run) on the first call and stays until the application ends. Returns the
// files written; nothing on a failed link.
QStringList RenderWindowScenes(const QString &dir, bool english);

// The window connecting to a device whose selected output holds values
// beyond every control's range: warning.png (the one range warning of the
// connect, over the window, as it opens) and linked.png (the window after,
// its controls at their nearest bounds). Says on stderr when the connect
// showed another number of warnings than one.
QStringList RenderRangeWarningScene(const QString &dir, bool english);

// The window linked to a device, loading through the file menu refused
// preset files, each refusal over the window: message.png (a band gain
// beyond what the screens set, the value named), cut.png (a complete file
// cut short) and client.png (a file of another client).
QStringList RenderPresetRefusalScene(const QString &dir, bool english);
