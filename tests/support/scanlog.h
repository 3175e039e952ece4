#pragma once

// What the link would send for the edits made so far: the change scanner
// run in-process, without a device, until it only polls the meters.

#include "bufdataproce.h"
#include "changescanner.h"
#include "deviceimage.h"
#include "requestflags.h"
#include "sharedstate.h"

#include <QObject>
#include <QStringList>

// Working image and last-sent copies in step, no flag raised: the state a
// connect's read-all leaves behind.
inline void StartInStep()
{
    InitDefaultData();
    ClearRequestFlags();
    SharedStateLock lock;
    g_SysSent = g_SysData;
    g_DevGroup = g_CurGroup;
}

// The requests of every scan up to the first meter poll, as
// "sendSYSData(6)", "sendOutputData(2,32)", ... in scan order.
inline QStringList ScanUntilIdle(int maxScans = 400)
{
    BufDataProce proc;
    QStringList seen;
    bool idle = false;
    QObject::connect(&proc, &BufDataProce::sendSYSData, [&](int id) {
        if (id == SYS_ID_LAMP)
            idle = true;
        else
            seen << QStringLiteral("sendSYSData(%1)").arg(id);
    });
    QObject::connect(&proc, &BufDataProce::sendOutputData,
                     [&](int ch, int id) { seen << QStringLiteral("sendOutputData(%1,%2)").arg(ch).arg(id); });
    QObject::connect(&proc, &BufDataProce::sendMusicData,
                     [&](int ch, int id) { seen << QStringLiteral("sendMusicData(%1,%2)").arg(ch).arg(id); });
    for (int i = 0; i < maxScans && !idle; ++i)
        proc.ScanChangedData();
    if (!idle)
        seen << QStringLiteral("never idle");
    return seen;
}
