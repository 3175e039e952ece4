#pragma once

#include <QString>
#include <QStringList>

// The options menu open under its button, About (linked), the boot source
// question and the password dialog with a masked code, in one language, into out as <what>-<zh|en>.png. Returns the
// files written, or nothing when one could not be written.
QStringList RenderSettingsGallery(const QString &out, bool english);
