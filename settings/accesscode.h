#pragma once

// The access codes of the factory reset and of the device unlock. Each is a
// setting (keys in globals.h) with a built-in default; a stored value that
// is not six letters or digits is ignored in favour of the default, since
// no such code could be typed. The codes are compared, never shown.

#include <QString>

QString FactoryResetCode();
QString UnlockCode();

// Six characters, each A-Z, a-z or 0-9.
bool IsAccessCode(const QString &code);
