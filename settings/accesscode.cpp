#include "accesscode.h"

#include "globals.h"
#include "settingsstore.h"

#include <QRegularExpression>

namespace {

QString storedCode(const QString &key, const QString &fallback)
{
    const SettingsStore settings(g_AppSetting);
    // Users write the codes under [Setting] of Setting.conf, as the README
    // shows; a code at the file's top level ([General]) is taken as well.
    QString name = g_CodeGroup + QLatin1Char('/') + key;
    if (!settings.contains(name))
        name = key;
    if (!settings.contains(name))
        return fallback;
    const QString code = settings.value(name).toString();
    if (IsAccessCode(code))
        return code;
    // The key only: the value is a secret even when it is unusable.
    qWarning("setting %s is not six letters or digits; the default applies", qPrintable(name));
    return fallback;
}

} // namespace

bool IsAccessCode(const QString &code)
{
    static const QRegularExpression re(QStringLiteral("\\A[A-Za-z0-9]{6}\\z"));
    return re.match(code).hasMatch();
}

QString FactoryResetCode()
{
    return storedCode(g_KeyResetCode, g_DefResetCode);
}

QString UnlockCode()
{
    return storedCode(g_KeyUnlockCode, g_DefUnlockCode);
}
