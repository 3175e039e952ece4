#include "simbus.h"

#include <QDir>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

namespace SimBus {

QString BusDir()
{
    const QString env = qEnvironmentVariable(kBusEnv);
    if (!env.isEmpty())
        return QDir::cleanPath(env);
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return QDir::cleanPath(runtime) + QStringLiteral("/vx9-simbus");
    return QStringLiteral("/tmp/vx9-simbus-%1").arg(uint(getuid()));
}

bool IsPrivateBusDir(const QString &dir)
{
    // Anyone who can write the folder could plant a device there.
    struct stat st;
    return lstat(QFile::encodeName(dir).constData(), &st) == 0 && S_ISDIR(st.st_mode)
        && st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool EnsureBusDir(const QString &dir)
{
    const QByteArray native = QFile::encodeName(dir);
    struct stat st;
    if (lstat(native.constData(), &st) != 0) {
        if (!QDir().mkpath(dir))
            return false;
        chmod(native.constData(), 0700);
    }
    return IsPrivateBusDir(dir);
}

static QString hex4(uint16_t v)
{
    return QStringLiteral("%1").arg(uint(v), 4, 16, QLatin1Char('0'));
}

QString SocketName(const QString &name, const Ids &ids)
{
    return name + QLatin1Char('_') + hex4(ids.vid) + QLatin1Char('_') + hex4(ids.pid)
        + QLatin1Char('_') + hex4(ids.release) + QLatin1String(kSuffix);
}

bool ParseSocketName(const QString &fileName, Ids *ids, QString *name)
{
    static const QRegularExpression re(QStringLiteral(
        "^([A-Za-z0-9-]{1,32})_([0-9a-f]{4})_([0-9a-f]{4})_([0-9a-f]{4})\\.hid$"));
    const QRegularExpressionMatch m = re.match(fileName);
    if (!m.hasMatch())
        return false;
    if (ids) {
        ids->vid = uint16_t(m.captured(2).toUInt(nullptr, 16));
        ids->pid = uint16_t(m.captured(3).toUInt(nullptr, 16));
        ids->release = uint16_t(m.captured(4).toUInt(nullptr, 16));
    }
    if (name)
        *name = m.captured(1);
    return true;
}

bool IsValidName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9-]{1,32}$"));
    return re.match(name).hasMatch();
}

} // namespace SimBus
