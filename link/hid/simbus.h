#pragma once

// The simulated HID bus: devices that are separate processes on this machine,
// one UNIX-domain SOCK_SEQPACKET socket each in a bus folder. The wire is
// described in docs/simulated-bus.md; this header holds the few names both
// sides agree on.

#include <QString>
#include <cstdint>

namespace SimBus {

constexpr const char *kBusEnv = "VX9_SIM_BUS";   // overrides the bus folder
constexpr const char *kSuffix = ".hid";

// Session messages: the device's first message on a new connection.
constexpr char kOpenMsg[] = "OPEN";   // the session is ours
constexpr char kBusyMsg[] = "BUSY";   // another session holds the device
constexpr int kSessionMsgLen = 4;
constexpr int kReportLen = 65;        // report id 0 and 64 data bytes
constexpr int kHandshakeMs = 1000;

struct Ids {
    uint16_t vid = 0;
    uint16_t pid = 0;
    uint16_t release = 0;
};

// $VX9_SIM_BUS, else $XDG_RUNTIME_DIR/vx9-simbus, else /tmp/vx9-simbus-<uid>.
QString BusDir();
// Creates the folder (mode 0700) when missing; false when it cannot be made
// or is not private (see IsPrivateBusDir), with the reason in error.
bool EnsureBusDir(const QString &dir, QString *error = nullptr);
// The folder is a real directory of this user that no one else can write.
// Devices in any other folder are not listed.
bool IsPrivateBusDir(const QString &dir);
// Why the folder is not private, as a predicate ("is a symbolic link", "is
// owned by another user", "is writable by others", ...); empty when it is.
QString BusDirProblem(const QString &dir);

// "<name>_<vid>_<pid>_<release>.hid" with four lower-case hex digits each.
QString SocketName(const QString &name, const Ids &ids);
// Parses a socket's file name (not the whole path); false for anything else,
// including the hidden names a device uses while it sets up.
bool ParseSocketName(const QString &fileName, Ids *ids, QString *name = nullptr);
// A device name is 1 to 32 of [A-Za-z0-9-].
bool IsValidName(const QString &name);
// Longest path a socket address can hold.
constexpr int kMaxPathLen = 107;

} // namespace SimBus
