/*
 * Holds the naming and folder rules of the simulated bus: where the bus folder is, whether it is
 * private, and the format of a socket's file name. BusDir picks the folder from an environment
 * override, the runtime folder or a per-user folder in /tmp. EnsureBusDir creates the folder and
 * judges it with BusDirProblem, which IsPrivateBusDir wraps. SocketName and ParseSocketName
 * convert between a name with three 16-bit IDs and the file name.
 */
#include "simbus.h"

#include <QDir>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

namespace SimBus {

QString BusDir()
{
    // Cleaned, so "/run/x/" becomes "/run/x".
    const QString env = qEnvironmentVariable(kBusEnv);
    if (!env.isEmpty())
        return QDir::cleanPath(env);
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return QDir::cleanPath(runtime) + QStringLiteral("/vx9-simbus");
    // The user ID keeps each user's folder apart in the shared /tmp.
    return QStringLiteral("/tmp/vx9-simbus-%1").arg(uint(getuid()));
}

QString BusDirProblem(const QString &dir)
{
    // Anyone who can write the folder could plant a device there; a link
    // could be pointed elsewhere later.
    struct stat st;
    // lstat rather than stat, so a symbolic link is examined itself and not its target.
    if (lstat(QFile::encodeName(dir).constData(), &st) != 0)
        return QStringLiteral("is missing");
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("is a symbolic link");
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("is not a folder");
    // Compared with the effective user ID.
    if (st.st_uid != geteuid())
        return QStringLiteral("is owned by another user");
    // Any group or other write bit makes the folder not private.
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("is writable by others");
    return QString();
}

bool IsPrivateBusDir(const QString &dir)
{
    return BusDirProblem(dir).isEmpty();
}

bool EnsureBusDir(const QString &dir, QString *error)
{
    const QByteArray native = QFile::encodeName(dir);
    struct stat st;
    // Only a missing folder is created and given mode 0700; an existing folder's mode is judged
    // but never changed.
    if (lstat(native.constData(), &st) != 0) {
        if (!QDir().mkpath(dir)) {
            if (error)
                *error = QStringLiteral("cannot create the bus folder %1").arg(dir);
            return false;
        }
        chmod(native.constData(), 0700);
    }
    const QString problem = BusDirProblem(dir);
    if (!problem.isEmpty() && error)
        *error = QStringLiteral("the bus folder %1 is not private: it %2").arg(dir, problem);
    return problem.isEmpty();
}

static QString hex4(uint16_t v)
{
    // Pads to four lower-case hex digits: 0x1f becomes "001f".
    return QStringLiteral("%1").arg(uint(v), 4, 16, QLatin1Char('0'));
}

QString SocketName(const QString &name, const Ids &ids)
{
    // Name "pad" with IDs 0x1f, 0x2 and 0x100 gives "pad_001f_0002_0100.hid".
    return name + QLatin1Char('_') + hex4(ids.vid) + QLatin1Char('_') + hex4(ids.pid)
        + QLatin1Char('_') + hex4(ids.release) + QLatin1String(kSuffix);
}

bool ParseSocketName(const QString &fileName, Ids *ids, QString *name)
{
    // Built once. It requires exactly four lower-case hex digits per ID and a 1 to 32 character
    // name. A leading '.' is not in the name set, so hidden names fail.
    static const QRegularExpression re(QStringLiteral(
        "^([A-Za-z0-9-]{1,32})_([0-9a-f]{4})_([0-9a-f]{4})_([0-9a-f]{4})\\.hid$"));
    const QRegularExpressionMatch m = re.match(fileName);
    if (!m.hasMatch())
        return false;
    if (ids) {
        // Four hex digits always fit 16 bits, so these conversions cannot overflow.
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
    // The same name rule as the first capture of ParseSocketName.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9-]{1,32}$"));
    return re.match(name).hasMatch();
}

} // namespace SimBus
