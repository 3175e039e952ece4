#pragma once

#include <QString>
#include <QStringList>

// Renders the firmware screens with the current theme and language into
// outDir: upgrade.png (the firmware dialog with a file chosen and the device
// menu open on USB2), progress.png (the progress dialog at 40 %) and
// progress-erase.png (the same while the DSP area is erased). Needs a
// QApplication, the resources and the theme. Returns the files written.
QStringList RenderFirmwareScreens(const QString &outDir, bool english);
