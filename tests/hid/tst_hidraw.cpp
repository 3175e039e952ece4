// The hidraw backend on emulated nodes (run through umockdev-wrapper): the
// enumeration by the USB device's ids, the exclusive open, reports byte for
// byte, time limits, Close() from another thread, a write the kernel keeps,
// empty reads, the device leaving, a new device at the node it left, and the
// udev monitor.

#include "hidrawbed.h"

#include "hidtransport.h"
#include "linksession.h"
#include "simbus.h"

#include "globals.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

namespace {

// Slack on a time limit for a loaded machine.
constexpr int kLateMs = 1000;
// A blocked call's own limit. Woken, it ends well before it; a call that
// ran to it would also end with a time-out, not the result asserted.
constexpr int kBlockedMs = 20000;

QByteArray Pattern(int seed)
{
    QByteArray data(64, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(seed == 0 ? 0 : seed == 1 ? 0xFF : (seed * 37 + i * 11) & 0xFF);
    return data;
}

// A 65-byte output report: report id 0, then the data.
QByteArray Report(const QByteArray &data)
{
    return QByteArray(1, '\0') + data;
}

const uint8_t *Bytes(const QByteArray &b)
{
    return reinterpret_cast<const uint8_t *>(b.constData());
}

} // namespace

class ChangeReceiver : public QObject
{
    Q_OBJECT
public:
    QList<QPair<QString, bool>> changes;

public slots:
    void onDeviceChanged(QString path, bool arrived) { changes.append({ path, arrived }); }
};

class TstHidraw : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_bus;   // an empty simulated bus: only the emulated nodes are present
    std::unique_ptr<HidrawBed> m_bed;
    QString m_node;

    static QSet<int> eventDescriptors()
    {
        QSet<int> fds;
        const QDir dir(QStringLiteral("/proc/self/fd"));
        for (const QString &name : dir.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            if (QFile::symLinkTarget(dir.filePath(name)).endsWith(QLatin1String("anon_inode:[eventfd]")))
                fds.insert(name.toInt());
        }
        return fds;
    }

    HidHandle Open()
    {
        QString error;
        HidHandle h = HidOpenExclusive(m_node, &error);
        if (!h)
            qWarning("open %s: %s", qPrintable(m_node), qPrintable(error));
        return h;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_bus.isValid());
        qputenv(SimBus::kBusEnv, QFile::encodeName(m_bus.path()));
        m_bed = std::make_unique<HidrawBed>();
    }

    void cleanupTestCase()
    {
        m_bed.reset();
    }

    void init()
    {
        QSettings(g_SettingsOrg, g_AppUSB).clear();
        g_DevicePath.clear();
        g_DevicePathList.clear();
        m_node = m_bed->Plug();
        QVERIFY(!m_node.isEmpty());
    }

    void cleanup()
    {
        CloseHidDevice();
        m_bed->ReleaseWrites();
        m_bed->Unplug();
    }

    void enumerationListsOnlyTheVx9_data()
    {
        QTest::addColumn<int>("release");
        QTest::newRow("version 0x0200") << 0x0200;
        QTest::newRow("version 0x0201") << 0x0201;
    }
    void enumerationListsOnlyTheVx9()
    {
        QFETCH(int, release);
        if (release != 0x0200)
            m_node = m_bed->Plug(uint16_t(release));
        const bool wanted = release == 0x0200;

        const QList<HidDeviceInfo> all = HidEnumerate();
        QCOMPARE(all.size(), 2);
        QCOMPARE(all[0].path, HidrawBed::OtherNode());
        QCOMPARE(all[0].vendorId, 0x046d);
        QCOMPARE(all[0].productId, 0xc52b);
        QCOMPARE(all[0].version, 0x1211);
        QCOMPARE(all[1].path, m_node);
        QCOMPARE(all[1].vendorId, 0x0483);
        QCOMPARE(all[1].productId, 0x5750);
        QCOMPARE(all[1].version, release);
        HidDeviceInfo info;
        QVERIFY(HidQueryAttributes(m_node, &info));
        QCOMPARE(info.path, m_node);
        QCOMPARE(info.version, release);

        QCOMPARE(EnumHidDevices(), wanted);
        QCOMPARE(g_DevicePathList, wanted ? QStringList { m_node } : QStringList());
        QCOMPARE(AutoConnectUSB(), wanted);
        QCOMPARE(g_DevicePath, wanted ? m_node : QString());
    }

    void exclusiveOpenHolds()
    {
        HidHandle first = Open();
        QVERIFY(first);
        QString error;
        QVERIFY(!HidOpenExclusive(m_node, &error));
        QCOMPARE(error, QStringLiteral("device in use"));
        QVERIFY(!AutoConnectUSB());
        // Close() releases the device at once, though the handle lives on.
        first->Close();
        QVERIFY(Open());
    }

    void reportsRoundTripByteExact()
    {
        HidHandle h = Open();
        QVERIFY(h);
        for (int seed = 0; seed < 3; ++seed) {
            const QByteArray out = Report(Pattern(seed));
            QCOMPARE(h->WriteReport(Bytes(out), 1000), HidIo::Ok);
            QByteArray written;
            QVERIFY(m_bed->TakeOutput(&written, 2000));
            QCOMPARE(written.toHex(), out.toHex());
        }
        // Reports one after another keep their bounds.
        for (int seed = 0; seed < 3; ++seed)
            QVERIFY(m_bed->PutInput(Pattern(seed + 3)));
        for (int seed = 0; seed < 3; ++seed) {
            uint8_t rep[65];
            std::memset(rep, 0xAB, sizeof rep);
            QCOMPARE(h->ReadReport(rep, 2000), HidIo::Ok);
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(rep), 65).toHex(), Report(Pattern(seed + 3)).toHex());
        }
    }

    // All of it, however many reports wait.
    void openDropsInputFromBeforeIt()
    {
        for (int seed = 5; seed < 8; ++seed)
            QVERIFY(m_bed->PutInput(Pattern(seed)));
        QVERIFY(AutoConnectUSB());
        uint8_t rep[65];
        QCOMPARE(HidCurrentHandle()->ReadReport(rep, 200), HidIo::Timeout);
    }

    void readTimesOutOnTime()
    {
        HidHandle h = Open();
        QVERIFY(h);
        uint8_t rep[65];
        std::memset(rep, 0xAB, sizeof rep);
        QElapsedTimer t;
        t.start();
        QCOMPARE(h->ReadReport(rep, 300), HidIo::Timeout);
        const qint64 ms = t.elapsed();
        QVERIFY2(ms >= 300 && ms < 300 + kLateMs, qPrintable(QString::number(ms)));
        QCOMPARE(int(rep[0]), 0xAB);
    }

    void closeFromAnotherThreadWakesABlockedCall_data()
    {
        QTest::addColumn<bool>("write");
        QTest::newRow("read") << false;
        QTest::newRow("write the kernel keeps") << true;
    }
    void closeFromAnotherThreadWakesABlockedCall()
    {
        QFETCH(bool, write);
        HidHandle h = Open();
        QVERIFY(h);
        if (write)
            m_bed->HoldNextWrite(4000);
        std::atomic<int> result { -1 };
        std::thread blocked([&] {
            uint8_t rep[65] = {};
            result = int(write ? h->WriteReport(rep, kBlockedMs) : h->ReadReport(rep, kBlockedMs));
        });
        if (write)
            QVERIFY(m_bed->WaitWriteHeld(5000));
        else
            QTest::qWait(100);   // into its wait
        QElapsedTimer t;
        t.start();
        h->Close();
        blocked.join();
        QVERIFY2(t.elapsed() < kBlockedMs / 2, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(HidIo(result.load()), HidIo::Closed);
        if (write) {
            // Never Ok after the close, however the kernel ends the write.
            m_bed->ReleaseWrites();
            QCOMPARE(h->FinishWrite(1000), HidIo::Closed);
        }
    }

    void writeTheKernelKeepsEndsWithinItsLimit_data()
    {
        QTest::addColumn<bool>("closeMeanwhile");
        QTest::newRow("the kernel takes it late") << false;
        QTest::newRow("closed meanwhile") << true;
    }
    void writeTheKernelKeepsEndsWithinItsLimit()
    {
        QFETCH(bool, closeMeanwhile);
        HidHandle h = Open();
        QVERIFY(h);
        m_bed->HoldNextWrite(4000);
        const QByteArray first = Report(Pattern(7));
        const QByteArray second = Report(Pattern(8));
        QElapsedTimer t;
        t.start();
        QCOMPARE(h->WriteReport(Bytes(first), 300), HidIo::Timeout);
        const qint64 ms = t.elapsed();
        QVERIFY2(ms >= 300 && ms < 300 + kLateMs, qPrintable(QString::number(ms)));
        QVERIFY(m_bed->HeldWrites() == 1);

        // Nothing can pass the report still in the kernel.
        t.restart();
        QCOMPARE(h->WriteReport(Bytes(second), 300), HidIo::Timeout);
        QVERIFY2(t.elapsed() < 100, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(h->FinishWrite(50), HidIo::Timeout);

        if (closeMeanwhile)
            h->Close();
        m_bed->ReleaseWrites();
        QCOMPARE(h->FinishWrite(2000), closeMeanwhile ? HidIo::Closed : HidIo::Ok);
        if (closeMeanwhile) {
            QCOMPARE(h->WriteReport(Bytes(second), 300), HidIo::Closed);
            return;
        }
        // Then the next report goes out, once.
        QCOMPARE(h->WriteReport(Bytes(second), 1000), HidIo::Ok);
        QByteArray written;
        QVERIFY(m_bed->TakeOutput(&written, 2000));
        QCOMPARE(written.toHex(), second.toHex());
        QVERIFY(!m_bed->TakeOutput(&written, 100));
    }

    // The writer thread shares the handle's descriptors; once the handle
    // has gone they close when nothing is left in the kernel, also with a
    // writer that sits idle. Its event descriptors stand for them all: the
    // emulation opens and closes descriptors of its own at any time.
    void droppedHandleClosesItsDescriptors_data()
    {
        QTest::addColumn<bool>("held");
        QTest::newRow("writer idle") << false;
        QTest::newRow("write in the kernel") << true;
    }
    void droppedHandleClosesItsDescriptors()
    {
        QFETCH(bool, held);
        const QSet<int> before = eventDescriptors();
        HidHandle h = Open();
        QVERIFY(h);
        const QSet<int> own = eventDescriptors() - before;
        QVERIFY(!own.isEmpty());
        const QByteArray out = Report(Pattern(4));
        if (held) {
            m_bed->HoldNextWrite(4000);
            QCOMPARE(h->WriteReport(Bytes(out), 100), HidIo::Timeout);
        } else {
            QCOMPARE(h->WriteReport(Bytes(out), 1000), HidIo::Ok);
        }
        h.reset();
        if (held) {
            QCOMPARE(eventDescriptors() & own, own);   // the write still holds them
            m_bed->ReleaseWrites();
        }
        QTRY_VERIFY2((eventDescriptors() & own).isEmpty(),
                     qPrintable(QStringLiteral("%1 of the handle's %2 event descriptors still open")
                                    .arg((eventDescriptors() & own).size()).arg(own.size())));
    }

    void emptyReadIsAnError()
    {
        HidHandle h = Open();
        QVERIFY(h);
        m_bed->SetEmptyReads(true);
        QVERIFY(m_bed->PutInput(Pattern(9)));   // wakes the reader
        uint8_t rep[65];
        std::memset(rep, 0xAB, sizeof rep);
        QCOMPARE(h->ReadReport(rep, 1000), HidIo::Error);
        QCOMPARE(int(rep[0]), 0xAB);
    }

    void unplugFailsABlockedReadAndTheWritesAfter()
    {
        HidHandle h = Open();
        QVERIFY(h);
        std::atomic<int> result { -1 };
        std::thread reader([&] {
            uint8_t rep[65];
            result = int(h->ReadReport(rep, kBlockedMs));
        });
        QTest::qWait(100);   // into its wait
        QElapsedTimer t;
        t.start();
        m_bed->Unplug();
        reader.join();
        QVERIFY2(t.elapsed() < kBlockedMs / 2, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(HidIo(result.load()), HidIo::Error);
        uint8_t rep[65] = {};
        QCOMPARE(h->WriteReport(rep, 1000), HidIo::Error);
        QVERIFY(!HidOpenExclusive(m_node));
        QVERIFY(ListHidDevices().isEmpty());
    }

    // The kernel gives the node of a device that left to the next one, as
    // to a device back from its restart into the loader. A removal notice
    // of the first, handled once the second is open at the node, must leave
    // the second linked; while the first is still the one open, the same
    // notice is of the device in use.
    void removalNoticeAfterANewDeviceTookTheNode_data()
    {
        QTest::addColumn<bool>("reopened");
        QTest::newRow("the new device open: kept") << true;
        QTest::newRow("the device that left still open: unlinked") << false;
    }
    void removalNoticeAfterANewDeviceTookTheNode()
    {
        QFETCH(bool, reopened);
        QVERIFY(AutoConnectUSB());
        g_USBLinked = 1;   // as the link's start sets it
        m_bed->Unplug();
        QCOMPARE(m_bed->PlugAtLastNode(), m_node);
        if (reopened)
            QVERIFY(ReopenHidDevice());
        const DeviceChangeAction action = DecideDeviceChange(CurrentDeviceChange(m_node, false));
        const DeviceChangeAction expected = reopened ? DeviceChangeAction::Nothing : DeviceChangeAction::Unlink;
        QVERIFY2(action == expected, reopened ? "the notice would close the device open now"
                                              : "the notice leaves the device that left linked");
    }

    void arrivalAndRemovalComeAsOneNoticeEach()
    {
        QVERIFY(RegisterHidNotify());
        ChangeReceiver receiver;
        connect(HidNotifier(), &HidDeviceNotifier::deviceChanged, &receiver, &ChangeReceiver::onDeviceChanged,
                Qt::QueuedConnection);
        const QString first = m_node;
        m_bed->Unplug();
        QTRY_COMPARE_WITH_TIMEOUT(receiver.changes.size(), 1, 5000);
        m_node = m_bed->Plug();
        QTRY_COMPARE_WITH_TIMEOUT(receiver.changes.size(), 2, 5000);
        QVERIFY(OpenArrivedDevice(m_node));
        const QString second = m_node;
        m_bed->Unplug();
        // The notices come in order: a second one for any change above would
        // come ahead of the next plug's.
        m_node = m_bed->Plug();
        QTRY_VERIFY_WITH_TIMEOUT(receiver.changes.size() >= 4, 5000);
        const QList<QPair<QString, bool>> expected { { first, false }, { second, true }, { second, false },
                                                     { m_node, true } };
        QCOMPARE(receiver.changes, expected);
    }
};

int main(int argc, char *argv[])
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    TstHidraw t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_hidraw.moc"
