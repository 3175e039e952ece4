#include "accesscode.h"

#include "globals.h"

#include <QRegularExpression>
#include <QSettings>

namespace {

QString storedCode(const QString &key, const QString &fallback)
{
    const QSettings settings(g_SettingsOrg, g_AppSetting);
    if (!settings.contains(key))
        return fallback;
    const QString code = settings.value(key).toString();
    if (IsAccessCode(code))
        return code;
    // The key only: the value is a secret even when it is unusable.
    qWarning("setting %s is not six letters or digits; the default applies", qPrintable(key));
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
