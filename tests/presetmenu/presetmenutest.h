#pragma once

// Shared pieces of the preset menu and machine-preset tests: messages and
// dialogs answered without a modal loop, the request flags as text, and the
// link's scanner and sequences run in this thread to see the frames that a
// request becomes.

#include "bufdataproce.h"
#include "changescanner.h"
#include "datacommunication.h"
#include "deviceimage.h"
#include "fitranges.h"
#include "linkstate.h"
#include "msgpresenter.h"
#include "qmsgbox.h"
#include "requestflags.h"
#include "sendqueue.h"
#include "sharedstate.h"

#include <QDialog>
#include <QRandomGenerator>
#include <QStringList>
#include <QtTest>

#include <cstring>
#include <functional>

// Every message as "kind/buttons/ms text"; other dialogs go to onDialog.
class MsgLog
{
public:
    MsgLog()
        : m_scope([this](QDialog &dialog) { return present(dialog); })
    {
    }

    QStringList messages;
    int answer = QDialog::Accepted;                  // for the message boxes
    std::function<int(QDialog &)> onDialog;         // for anything else

    static QString format(const QString &text, int kind, int buttons, int ms)
    {
        return QStringLiteral("%1/%2/%3 %4").arg(kind).arg(buttons).arg(ms).arg(text);
    }

private:
    int present(QDialog &dialog)
    {
        if (auto *box = qobject_cast<QMsgBox *>(&dialog)) {
            messages << format(box->text(), box->kind(), box->buttons(), box->autoCloseMs());
            return answer;
        }
        return onDialog ? onDialog(dialog) : int(QDialog::Rejected);
    }

    ScopedMsgPresenter m_scope;
};

// The raised request flags, in a fixed order, as "name" or "name=value".
inline QString FlagsText()
{
    QStringList raised;
    auto flag = [&](const char *name, int value, bool withValue = false) {
        if (value)
            raised << (withValue ? QStringLiteral("%1=%2").arg(QLatin1String(name)).arg(value) : QLatin1String(name));
    };
    flag("bulk", g_ReqBulk.load());
    flag("downSingle", g_ReqDownSingleFile.load());
    flag("downComplete", g_ReqDownCompleteFile.load());
    flag("readAll", g_ReqReadAllPresets.load());
    flag("sendName", g_ReqSendEffName.load());
    flag("savePreset", g_ReqSaveMCUPreset.load());
    flag("loadPreset", g_ReqLoadMCUPreset.load());
    flag("index", g_MCUPresetIndex.load(), true);
    flag("delete", g_DelMCUPresetNo.load(), true);
    flag("paramChanged", g_ParamChanged.load());
    return raised.join(QLatin1Char(' '));
}

// Defaults, no flag, images in step with their last-sent copies: what a
// connect's read-all leaves behind.
inline void FreshImage(bool linked)
{
    InitDefaultData();
    ClearRequestFlags();
    ClearSendQueue();
    SharedStateLock lock;
    g_SysSent = g_SysData;
    g_DevGroup = g_CurGroup;
    g_USBLinked = linked ? 1 : 0;
}

inline void FillRandom(void *p, size_t n, QRandomGenerator &rng)
{
    auto *bytes = static_cast<uint8_t *>(p);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = uint8_t(rng.bounded(256));
}

// Every byte a preset file carries made different, names included, within
// the ranges a file may hold, with the shadows following (as after a
// read-all).
inline void SeedImage(quint32 seed)
{
    QRandomGenerator rng(seed);
    SharedStateLock lock;
    auto seedGroup = [&](GroupData &g, const char *name) {
        FillRandom(&g.music, sizeof g.music, rng);
        FillRandom(g.output, sizeof g.output, rng);
        FitToRules(g);
        std::memset(g.group_name, 0, NAME_SIZE);
        std::memcpy(g.group_name, name, std::strlen(name));
    };
    seedGroup(g_CurGroup, seed % 2 ? "Seed A" : "Seed B");
    for (int n = 0; n < MCU_PRESET_COUNT; ++n)
        seedGroup(g_MCUPreset[n], n % 2 ? "Slot odd" : "Slot even");
    FillRandom(&g_SysData, sizeof g_SysData, rng);
    FitToRules(g_SysData);
    // Sounding, as the bulk bracket leaves the device.
    g_SysData.sound_on = 1;
    g_DevGroup = g_CurGroup;
    g_SysSent = g_SysData;
}

inline QByteArray NameBytes(const uint8_t *name, int n = NAME_SIZE)
{
    return QByteArray(reinterpret_cast<const char *>(name), n);
}

inline QByteArray CurName14()
{
    SharedStateLock lock;
    return NameBytes(g_CurGroup.group_name, 14);
}

inline QByteArray Padded(const QByteArray &bytes, int size)
{
    return bytes + QByteArray(size - bytes.size(), '\0');
}

// One frame as "W s0 g4 i7 d0 n296" (type, slot, group, id, data id,
// payload length).
inline QString DescribeFrame(const QByteArray &f)
{
    if (f.size() < 16)
        return QStringLiteral("short frame");
    const int n = uint8_t(f.at(12)) | (uint8_t(f.at(13)) << 8);
    return QStringLiteral("%1 s%2 g%3 i%4 d%5 n%6")
        .arg(uint8_t(f.at(4)) == 0xA1 ? QLatin1Char('W') : QLatin1Char('R'))
        .arg(uint8_t(f.at(6)))
        .arg(uint8_t(f.at(7)))
        .arg(uint8_t(f.at(8)))
        .arg(uint8_t(f.at(9)))
        .arg(n);
}

inline QByteArray FramePayload(const QByteArray &f)
{
    const int n = uint8_t(f.at(12)) | (uint8_t(f.at(13)) << 8);
    return f.mid(14, n);
}

// The link in this thread: scans turn flags into requests, the requests
// into the communication object's sequences, whose frames are collected.
// The idle meter poll is left out of both.
class LinkInProcess
{
public:
    LinkInProcess()
    {
        auto note = [this](const QString &s) { m_scan << s; };
        QObject::connect(&m_proc, &BufDataProce::sendSYSData, &m_comm, [=](int id) {
            if (id == SYS_ID_LAMP)
                return;
            note(QStringLiteral("sendSYSData(%1)").arg(id));
            m_comm.SendSYSID(id);
        });
        QObject::connect(&m_proc, &BufDataProce::sendOutputData, &m_comm, [=](int ch, int id) {
            note(QStringLiteral("sendOutputData(%1,%2)").arg(ch).arg(id));
            m_comm.SendOutDataID(ch, id);
        });
        QObject::connect(&m_proc, &BufDataProce::sendMusicData, &m_comm, [=](int ch, int id) {
            note(QStringLiteral("sendMusicData(%1,%2)").arg(ch).arg(id));
            m_comm.SendMusicDataID(ch, id);
        });
        QObject::connect(&m_proc, &BufDataProce::delPGGroup, &m_comm, [=](int slot) {
            note(QStringLiteral("delPGGroup(%1)").arg(slot));
            m_comm.DelPGGroupID(slot);
        });
        QObject::connect(&m_proc, &BufDataProce::sendPresetFile, &m_comm, [=] {
            note(QStringLiteral("sendPresetFile()"));
            m_comm.DownPresetFile();
        });
        QObject::connect(&m_proc, &BufDataProce::getAllUserProgrom, &m_comm, [=] {
            note(QStringLiteral("getAllUserProgrom()"));
            m_comm.GetAllUserProgroms();
        });
        QObject::connect(&m_proc, &BufDataProce::setDownMCUPreset, &m_comm, [=] {
            note(QStringLiteral("setDownMCUPreset()"));
            m_comm.DownMCUPreset();
        });
        QObject::connect(&m_proc, &BufDataProce::setUpMCUPreset, &m_comm, [=] {
            note(QStringLiteral("setUpMCUPreset()"));
            m_comm.UpMCUPreset();
        });
    }

    // Scans until a scan asks for nothing but the meters; the requests seen.
    QStringList ScanUntilIdle(int limit = 50)
    {
        m_scan.clear();
        for (int i = 0; i < limit; ++i) {
            const int before = m_scan.size();
            m_proc.ScanChangedData();
            if (m_scan.size() == before)
                break;
        }
        return m_scan;
    }

    // The frames queued so far, taken out of the queue.
    static QList<QByteArray> TakeFrames()
    {
        SharedStateLock lock;
        const QList<QByteArray> frames = g_SendList;
        ClearSendQueue();
        return frames;
    }

    static QStringList Describe(const QList<QByteArray> &frames)
    {
        QStringList d;
        for (const QByteArray &f : frames)
            d << DescribeFrame(f);
        return d;
    }

    DataCommunication &Comm() { return m_comm; }

private:
    BufDataProce m_proc;
    DataCommunication m_comm;
    QStringList m_scan;
};
