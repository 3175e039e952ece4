#pragma once

// Waits for the transport's notice of a device that joins or leaves the bus,
// on the notice itself, so that no later link or window gets it by surprise.

#include "hidnotifier.h"
#include "hidtransport.h"
#include "simbus.h"
#include "simdevice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QString>
#include <QtTest>

#include <functional>

namespace BusNotice {

// Runs change (a device joins or leaves the bus) and waits until the
// transport has reported it for the path that path() gives after the change
// (any path without one); a queued receiver, such as a window's or a link's,
// has it then too. Before one exists, the notice reaches none made after.
inline bool After(const std::function<void()> &change, const std::function<QString()> &path, bool arrived,
                  int timeoutMs = 5000)
{
    RegisterHidNotify();
    QSignalSpy notices(HidNotifier(), &HidDeviceNotifier::deviceChanged);
    change();
    const QString which = path ? path() : QString();
    const bool seen = QTest::qWaitFor([&] {
        for (const QList<QVariant> &notice : notices)
            if ((which.isEmpty() || notice.at(0).toString() == which) && notice.at(1).toBool() == arrived)
                return true;
        return false;
    }, timeoutMs);
    QCoreApplication::sendPostedEvents();
    return seen;
}

// Runs change (devices leave the bus folder busDir) and waits for the removal
// notice of each socket that it removed. A program killed on the way leaves
// its socket behind, which no notice will ever report: nothing is waited for
// it.
inline bool AfterLeaving(const std::function<void()> &change, const QString &busDir, int timeoutMs = 5000)
{
    const auto sockets = [&] {
        return QDir(busDir).entryList({ QLatin1String("*") + QLatin1String(SimBus::kSuffix) }, QDir::System | QDir::Files);
    };
    RegisterHidNotify();
    QSignalSpy notices(HidNotifier(), &HidDeviceNotifier::deviceChanged);
    QStringList gone = sockets();
    change();
    for (const QString &left : sockets())
        gone.removeAll(left);
    const bool seen = QTest::qWaitFor([&] {
        for (const QList<QVariant> &notice : notices)
            if (!notice.at(1).toBool())
                gone.removeAll(QFileInfo(notice.at(0).toString()).fileName());
        return gone.isEmpty();
    }, timeoutMs);
    QCoreApplication::sendPostedEvents();
    return seen;
}

// A simulated device in this process joins the bus, its arrival reported.
inline bool StartDevice(SimDevice &device, const QString &busDir)
{
    bool started = false;
    return After([&] { started = device.Start(busDir); }, [&] { return device.Path(); }, true) && started;
}

// The device stops; its removal reported when it was on the bus.
inline bool StopDevice(SimDevice &device)
{
    if (!device.State().onBus) {
        device.Stop();
        return true;
    }
    return After([&] { device.Stop(); }, [&] { return device.Path(); }, false);
}

} // namespace BusNotice
