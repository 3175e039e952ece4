// The simulated device as the program meets it: the worked frames, the
// stored state, machine presets, fault modes and the firmware loader.

#include "hosttalk.h"
#include "hiddevice.h"
#include "simbus.h"
#include "simdevice.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>
#include <memory>

using namespace HostTalk;

// Lets SimFault be a QTest column type in faultModes_data.
Q_DECLARE_METATYPE(SimFault)

class TstSimDevice : public QObject
{
    Q_OBJECT

private:
    // One temporary directory is the bus for every test; QTemporaryDir removes it on destruction.
    QTemporaryDir m_bus;
    std::unique_ptr<SimDevice> m_dev;
    // Reset before the device in startDevice and cleanup, so the session is closed before its
    // device goes away.
    HidHandle m_h;

    // Replaces any earlier device; a failed start or a failed exclusive open logs the error text
    // and returns false for the caller's QVERIFY.
    bool startDevice(const SimDeviceConfig &cfg)
    {
        m_h.reset();
        m_dev = std::make_unique<SimDevice>(cfg);
        QString error;
        if (!m_dev->Start(m_bus.path(), &error)) {
            qWarning() << error;
            return false;
        }
        m_h = HidOpenExclusive(m_dev->Path(), &error);
        if (!m_h)
            qWarning() << error;
        return bool(m_h);
    }
    // Used after the device restarts into its loader on the same path: the old session is closed
    // and a new one opened.
    bool reopen()
    {
        m_h.reset();
        m_h = HidOpenExclusive(m_dev->Path());
        return bool(m_h);
    }
    // Builds an 0xA2 frame with an eight-byte zero payload; slot, group, id and data id go in
    // unchanged.
    static QByteArray readFrame(uint8_t slot, uint8_t group, uint8_t id, uint8_t dataId)
    {
        return Frame(0xA2, slot, group, id, dataId, QByteArray(8, '\0'));
    }
    static QByteArray payloadOf(const QByteArray &answer)
    {
        // The payload length sits little-endian in bytes 12 and 13; 0x08, 0x00 gives 8, so the
        // payload is bytes 14 to 21.
        const int n = uint8_t(answer.at(12)) | uint8_t(answer.at(13)) << 8;
        return answer.mid(14, n);
    }
    // At least 16 bytes, last byte 0xAA, and the byte before it equal to the XOR of bytes 4 up to
    // size − 3; for a 24-byte frame that is bytes 4 to 21 checked against byte 22.
    static bool wellFormed(const QByteArray &f)
    {
        if (f.size() < 16 || uint8_t(f.at(f.size() - 1)) != 0xAA)
            return false;
        uint8_t x = 0;
        for (int i = 4; i < f.size() - 2; ++i)
            x ^= uint8_t(f.at(i));
        return x == uint8_t(f.at(f.size() - 2));
    }
    // A firmware command: group 9, slot 0, data id 0, code in byte 8.
    QByteArray command(char code, const QByteArray &payload, int timeoutMs = 3000)
    {
        // Talk sends and waits up to timeoutMs for one answer; the answer is empty if none comes.
        return Talk(*m_h, Frame(0xA1, 0, 9, uint8_t(code), 0, payload), timeoutMs);
    }
    // The seed makes each image different; with seed 3 the bytes run 3, 10, 17 and so on, wrapping
    // at 251.
    static QByteArray image(int n, int seed)
    {
        QByteArray a(n, '\0');
        for (int i = 0; i < n; ++i)
            a[i] = char((i * 7 + seed) % 251);   // never 0xFF, so padding is unambiguous
        return a;
    }
    static char checksum(const QByteArray &img)
    {
        // The XOR starts at 0x12 and skips the first four bytes, which travel in the start
        // command.
        uint8_t x = 0x12;
        for (int i = 4; i < img.size(); ++i)
            x ^= uint8_t(img.at(i));
        return char(x);
    }
    // Sends an image with start block, 48-byte chunks (last one 0xFF-padded), checksum.
    bool sendImage(char start, char chunk, char finish, const QByteArray &img, char sum, QByteArray *lastAnswer)
    {
        QByteArray rest = img.mid(4);
        if (command(start, img.left(4)).mid(4, 1) != "Q")
            return false;
        while (!rest.isEmpty()) {
            QByteArray part = rest.left(48);
            rest.remove(0, 48);
            part.append(QByteArray(48 - part.size(), char(0xFF)));
            const QByteArray a = command(chunk, part);
            // Each chunk's answer must carry reply code Q and echo the chunk code in byte 8, or
            // the send stops.
            if (a.mid(4, 1) != "Q" || uint8_t(a.at(8)) != uint8_t(chunk))
                return false;
        }
        *lastAnswer = command(finish, QByteArray(1, sum));
        // Returns true whatever the finish answer says; callers check lastAnswer.
        return true;
    }

private slots:
    void initTestCase()
    {
        // Every test starts a device on this directory.
        QVERIFY(m_bus.isValid());
    }

    void cleanup()
    {
        m_h.reset();
        m_dev.reset();
    }

    void workedWriteIsAcknowledgedAndStored()
    {
        QVERIFY(startDevice({}));
        // The hand-written frame must equal what Frame builds from the same fields.
        const QByteArray write = Hex("93 93 93 EE A1 01 00 04 02 05 00 00 08 00 3F 00 6C 02 34 00 00 00 CE AA");
        QCOMPARE(write, Frame(0xA1, 0, 4, 2, 5, Hex("3F 00 6C 02 34 00 00 00")));
        int reports = 0;
        QVERIFY(Send(*m_h, write));
        const QByteArray a = Receive(*m_h, 3000, nullptr, &reports);
        QVERIFY(wellFormed(a));
        QCOMPARE(a.mid(4, 6), Hex("51 01 00 04 02 05"));
        // A short answer fits in one HID report.
        QCOMPARE(reports, 1);
        const EQBand b = m_dev->State().current.output[2].bands[5];
        // Payload pairs 3F 00, 6C 02 and 34 00, read little-endian, give 63, 620 and 52.
        QCOMPARE(int(b.freq), 63);
        QCOMPARE(int(b.gain), 620);
        QCOMPARE(int(b.bw), 52);
        QCOMPARE(m_dev->ReceivedFrames().size(), 1);
        QCOMPARE(m_dev->ReceivedFrames()[0].frame, write);
        QVERIFY(m_dev->ReceivedFrames()[0].valid);
    }

    void workedReadsAreAnswered()
    {
        QVERIFY(startDevice({}));
        const QByteArray version = Talk(*m_h, Hex("93 93 93 EE A2 01 00 09 04 00 00 00 08 00 00 00 00 00 00 00 00 00 A6 AA"));
        QVERIFY(wellFormed(version));
        QCOMPARE(version.mid(4, 6), Hex("53 01 00 09 04 00"));
        // The version text is followed by a NUL in the payload.
        QVERIFY(payloadOf(version).startsWith("MPTQ-DV1.00\0"));
        // Source 1 and six master volumes of 60: the worked answer byte for byte.
        QCOMPARE(Talk(*m_h, readFrame(0, 9, 2, 0)),
                 Hex("93 93 93 EE 53 01 00 09 02 00 00 00 08 00 01 00 3C 3C 3C 3C 3C 3C 50 AA"));
    }

    // The program takes the log as it goes, so a device polled for hours
    // keeps no history; what is taken is not seen again, nothing is lost.
    void takingTheLogEmptiesIt()
    {
        QVERIFY(startDevice({}));
        const QByteArray version = readFrame(0, 9, 4, 0);
        const QByteArray block2 = readFrame(0, 9, 2, 0);
        QVERIFY(wellFormed(Talk(*m_h, version)));
        QVERIFY(wellFormed(Talk(*m_h, block2)));
        // Returns the log in arrival order and clears it, so the later read is the only frame in
        // the second take.
        const QVector<SimFrameRecord> first = m_dev->TakeReceivedFrames();
        QCOMPARE(first.size(), 2);
        QCOMPARE(first[0].frame, version);
        QCOMPARE(first[1].frame, block2);
        QVERIFY(m_dev->ReceivedFrames().isEmpty());
        QVERIFY(wellFormed(Talk(*m_h, block2)));
        const QVector<SimFrameRecord> second = m_dev->TakeReceivedFrames();
        QCOMPARE(second.size(), 1);
        QCOMPARE(second[0].frame, block2);
    }

    void wholeRecordsRoundTrip()
    {
        QVERIFY(startDevice({}));
        OutputData rec = m_dev->State().current.output[6];
        rec.gain = 321;
        rec.delay = 480;
        rec.bands[30].freq = 18000;
        const QByteArray bytes(reinterpret_cast<const char *>(&rec), sizeof rec);
        const QByteArray write = Frame(0xA1, 0, 4, 6, 0, bytes);
        QCOMPARE(write.size(), 312);   // five reports
        QCOMPARE(Talk(*m_h, write).mid(4, 1), QByteArray("Q"));
        int reports = 0;
        // A read with data id 0x77 returns the whole record, split over five reports.
        QVERIFY(Send(*m_h, readFrame(0, 4, 6, 0x77)));
        const QByteArray a = Receive(*m_h, 3000, nullptr, &reports);
        QVERIFY(wellFormed(a));
        QCOMPARE(reports, 5);
        QCOMPARE(payloadOf(a), bytes);

        MusicData in = m_dev->State().current.music;
        in.ctrl_w2 = 77;
        const QByteArray inBytes(reinterpret_cast<const char *>(&in), sizeof in);
        QCOMPARE(Talk(*m_h, Frame(0xA1, 0, 3, 0, 0, inBytes)).mid(4, 1), QByteArray("Q"));
        QCOMPARE(payloadOf(Talk(*m_h, readFrame(0, 3, 0, 0x77))), inBytes);

        // One 8-byte item lands at its data id.
        QCOMPARE(Talk(*m_h, Frame(0xA1, 0, 4, 1, 31, Hex("00 01 2C 01 00 00 01 00"))).mid(4, 1), QByteArray("Q"));
        const OutputData o = m_dev->State().current.output[1];
        QCOMPARE(int(o.mute), 0);
        QCOMPARE(int(o.gain), 300);
        QCOMPARE(int(o.eq_mode), 1);
    }

    void machinePresetsNamesAndSystemRequests()
    {
        QVERIFY(startDevice({}));
        OutputData rec = m_dev->State().current.output[0];
        rec.gain = 111;
        const QByteArray bytes(reinterpret_cast<const char *>(&rec), sizeof rec);
        // Slot 3 writes go to presets[2], as the check below shows.
        QCOMPARE(Talk(*m_h, Frame(0xA1, 3, 4, 0, 0, bytes)).mid(4, 1), QByteArray("Q"));
        QByteArray name("Club\0\0\0\0\0\0\0\0\0\0\0\0", 16);
        QCOMPARE(Talk(*m_h, Frame(0xA1, 3, 9, 0, 0, name)).mid(4, 1), QByteArray("Q"));
        QCOMPARE(payloadOf(Talk(*m_h, readFrame(3, 9, 0, 0))), name);
        QCOMPARE(int(m_dev->State().presets[2].output[0].gain), 111);

        // A whole read of the preset leaves the current settings alone ...
        QCOMPARE(payloadOf(Talk(*m_h, readFrame(3, 4, 0, 0x77))), bytes);
        QCOMPARE(int(m_dev->State().current.output[0].gain), 600);
        // ... a read with data id 0 is how the program loads it.
        QCOMPARE(payloadOf(Talk(*m_h, readFrame(3, 4, 0, 0))), bytes);
        QCOMPARE(int(m_dev->State().current.output[0].gain), 111);

        // Group 9 system requests: id 28 counts an unlock, id 2 sets the source from its first
        // byte, and id 96 resets the current settings, source and preset names.
        QCOMPARE(Talk(*m_h, Frame(0xA1, 0, 9, 28, 0, QByteArray(8, '\0'))).mid(4, 1), QByteArray("Q"));
        QCOMPARE(m_dev->State().unlocks, 1);
        QCOMPARE(Talk(*m_h, Frame(0xA1, 0, 9, 2, 0, Hex("03 00 10 20 30 40 50 42"))).mid(4, 1), QByteArray("Q"));
        QCOMPARE(int(m_dev->State().sys.source), 3);
        QCOMPARE(Talk(*m_h, Frame(0xA1, 0, 9, 96, 0, QByteArray(8, '\0'))).mid(4, 1), QByteArray("Q"));
        const SimDeviceState s = m_dev->State();
        QCOMPARE(s.factoryResets, 1);
        QCOMPARE(int(s.sys.source), 1);
        QCOMPARE(int(s.current.output[0].gain), 600);
        QCOMPARE(int(s.presets[2].group_name[0]), 0);
    }

    void metersMoveAndCarryTheLiveValues()
    {
        QVERIFY(startDevice({}));
        const QByteArray a = payloadOf(Talk(*m_h, readFrame(0, 9, 3, 0)));
        QCOMPARE(a.size(), 30);
        QCOMPARE(int(a.at(0)), 1);     // source
        QCOMPARE(int(a.at(2)), 60);    // master volumes
        QCOMPARE(int(a.at(14)), 1);    // sound on
        QTest::qWait(150);
        const QByteArray b = payloadOf(Talk(*m_h, readFrame(0, 9, 3, 0)));
        // The first 16 bytes hold settings and stay fixed; the rest are meter values and change
        // within 150 ms.
        QCOMPARE(b.left(16), a.left(16));
        QVERIFY(b.mid(16) != a.mid(16));
    }

    void damagedFramesAreLoggedAndIgnored()
    {
        QVERIFY(startDevice({}));
        QByteArray bad = readFrame(0, 9, 4, 0);
        bad[bad.size() - 1] = char(0xAB);
        HidIo io;
        // A damaged tail gets no answer, only a timeout, yet the frame is still logged as invalid.
        QVERIFY(Talk(*m_h, bad, 300, &io).isEmpty());
        QCOMPARE(io, HidIo::Timeout);
        QCOMPARE(Talk(*m_h, readFrame(0, 9, 4, 0)).mid(4, 1), QByteArray("S"));
        const auto log = m_dev->ReceivedFrames();
        QCOMPARE(log.size(), 2);
        QVERIFY(!log[0].valid);
        QVERIFY(log[1].valid);
    }

    void faultModes_data()
    {
        QTest::addColumn<SimFault>("fault");
        QTest::newRow("no answer") << SimFault::NoAnswer;
        QTest::newRow("wrong XOR") << SimFault::BadXor;
        QTest::newRow("wrong tail") << SimFault::BadTail;
        QTest::newRow("reject") << SimFault::Reject;
        QTest::newRow("late") << SimFault::Late;
        QTest::newRow("odd reply code") << SimFault::OddReply;
    }
    void faultModes()
    {
        QFETCH(SimFault, fault);
        SimDeviceConfig cfg;
        cfg.fault = fault;
        // Late waits 400 ms for nothing, then up to 5000 ms for the answer that follows the 800 ms
        // delay.
        cfg.faultFromFrame = 2;   // the first frame is still answered well
        cfg.lateMs = 800;
        QVERIFY(startDevice(cfg));
        QVERIFY(wellFormed(Talk(*m_h, readFrame(0, 9, 4, 0))));
        HidIo io;
        QVERIFY(Send(*m_h, readFrame(0, 9, 4, 0)));
        const QByteArray early = Receive(*m_h, fault == SimFault::Late ? 400 : 1000, &io);
        switch (fault) {
        case SimFault::NoAnswer:
            QVERIFY(early.isEmpty());
            QCOMPARE(io, HidIo::Timeout);
            break;
        case SimFault::BadXor:
            QVERIFY(!wellFormed(early));
            QCOMPARE(early.back(), char(0xAA));
            break;
        case SimFault::BadTail:
            QCOMPARE(early.back(), char(0xAB));
            break;
        case SimFault::Reject:
            QVERIFY(wellFormed(early));
            QCOMPARE(early.mid(4, 1), QByteArray("R"));
            break;
        case SimFault::Late: {
            QVERIFY(early.isEmpty());
            const QByteArray late = Receive(*m_h, 5000, &io);
            QVERIFY(wellFormed(late));
            QCOMPARE(late.mid(4, 1), QByteArray("S"));
            break;
        }
        case SimFault::OddReply:
            QVERIFY(wellFormed(early));
            QCOMPARE(early.mid(4, 1), QByteArray("Z"));
            break;
        default:
            break;
        }
        // Both frames are logged, whatever the fault did to the answer.
        QCOMPARE(m_dev->ReceivedFrames().size(), 2);
    }

    void wrongVersionTextAndIds()
    {
        SimDeviceConfig cfg;
        cfg.versionText = "MPTQ-XX2.00";
        cfg.release = 0x0201;
        cfg.productId = 0x1111;
        QVERIFY(startDevice(cfg));
        // The path carries the configured product id and release, and HidQueryAttributes reads the
        // same values back.
        QVERIFY(m_dev->Path().endsWith(QStringLiteral("sim0_0483_1111_0201.hid")));
        HidDeviceInfo info;
        QVERIFY(HidQueryAttributes(m_dev->Path(), &info));
        QCOMPARE(info.productId, 0x1111);
        QCOMPARE(info.version, 0x0201);
        QVERIFY(payloadOf(Talk(*m_h, readFrame(0, 9, 4, 0))).startsWith("MPTQ-XX2.00"));
    }

    void leavesTheBusAfterNFrames()
    {
        SimDeviceConfig cfg;
        cfg.leaveAfterFrames = 2;
        QVERIFY(startDevice(cfg));
        QVERIFY(wellFormed(Talk(*m_h, readFrame(0, 9, 4, 0))));
        // leaveAfterFrames is 2, so the second frame is still answered before the device leaves.
        QVERIFY(wellFormed(Talk(*m_h, readFrame(0, 9, 4, 0))));   // answered, then gone
        QVERIFY(m_dev->WaitForBus(false, 3000));
        QVERIFY(!QFile::exists(m_dev->Path()));
        HidIo io;
        QVERIFY(Talk(*m_h, readFrame(0, 9, 4, 0), 2000, &io).isEmpty());
        // A session whose device has left ends with HidIo::Error, not a timeout.
        QVERIFY(io == HidIo::Error);
    }

    void latencyIsPerReport()
    {
        SimDeviceConfig cfg;
        cfg.latencyMs = 40;
        QVERIFY(startDevice(cfg));
        QElapsedTimer t;
        t.start();
        QVERIFY(wellFormed(Talk(*m_h, readFrame(0, 4, 0, 0x77))));   // 5 reports
        // Latency is per report: five reports at 40 ms give at least 200 ms, checked as 195 to
        // allow for timer rounding.
        QVERIFY2(t.elapsed() >= 195, qPrintable(QString::number(t.elapsed())));
        m_dev->SetLatency(0);
        t.restart();
        QVERIFY(wellFormed(Talk(*m_h, readFrame(0, 4, 0, 0x77))));
        QVERIFY(t.elapsed() < 195);
    }

    void firmwareLoaderTakesAllThreeImages()
    {
        SimDeviceConfig cfg;
        // Loader timings are shortened so the test runs quickly.
        cfg.loaderLeaveMs = 50;
        cfg.loaderRestartMs = 300;
        cfg.eraseMs = 10;
        cfg.dspImageSize = 100;
        QVERIFY(startDevice(cfg));
        const QString path = m_dev->Path();

        // '6': answered, then the device restarts into its loader on the same path.
        const QByteArray a6 = command('6', QByteArray(16, '\0'));
        QVERIFY(wellFormed(a6));
        QCOMPARE(a6.at(8), '6');
        QVERIFY(m_dev->WaitForBus(false, 3000));
        QVERIFY(m_dev->WaitForBus(true, 3000));
        QCOMPARE(m_dev->Path(), path);
        QVERIFY(m_dev->State().inLoader);
        QVERIFY(reopen());

        // 32 two-byte pairs make one 64-byte report, sent three times and counted as three connect
        // bursts.
        QByteArray burst;
        for (int i = 0; i < 32; ++i)
            burst += "C\x11";
        for (int i = 0; i < 3; ++i)
            QVERIFY(SendReport(*m_h, burst));

        QByteArray last;
        const QByteArray panel = image(101, 3);   // the last chunk: 1 byte and 47 of 0xFF
        QVERIFY(sendImage('1', '2', '3', panel, checksum(panel), &last));
        QCOMPARE(last.mid(4, 1), QByteArray("Q"));
        QCOMPARE(last.at(8), '3');

        QCOMPARE(command(':', QByteArray(16, '\0')).at(8), ':');
        const QByteArray dsp = image(100, 5);
        // The DSP image goes as two 48-byte commands, each with a four-byte header whose first
        // byte is the address and 44 image bytes, then the last 12 bytes zero-padded to 48 with no
        // header.
        for (int addr = 0; addr < 88; addr += 44) {
            QByteArray p(4, '\0');
            p[0] = char(addr);
            p += dsp.mid(addr, 44);
            QCOMPARE(command(';', p).mid(4, 1), QByteArray("Q"));
        }
        QByteArray lastDsp = dsp.mid(88);
        lastDsp.append(QByteArray(48 - lastDsp.size(), '\0'));
        QCOMPARE(command(';', lastDsp).mid(4, 1), QByteArray("Q"));

        const QByteArray mcu = image(100, 9);
        QVERIFY(sendImage('7', '8', '9', mcu, checksum(mcu), &last));
        QCOMPARE(last.mid(4, 1), QByteArray("Q"));
        QCOMPARE(last.at(8), '9');

        const SimDeviceState s = m_dev->State();
        QCOMPARE(s.connectBursts, 3);
        QCOMPARE(s.panelImage, panel);
        QVERIFY(s.panelChecksumOk);
        QCOMPARE(s.dspImage, dsp);
        QCOMPARE(s.mcuImage, mcu);
        QVERIFY(s.mcuChecksumOk);
        QVERIFY2(s.loaderErrors.isEmpty(), qPrintable(s.loaderErrors.join(QStringLiteral("; "))));
        QVERIFY(!s.inLoader);   // back to normal after '9'
        // After '9' the device answers ordinary reads again.
        QCOMPARE(Talk(*m_h, readFrame(0, 9, 4, 0)).mid(4, 1), QByteArray("S"));
    }

    void loaderRejectsAWrongChecksum()
    {
        SimDeviceConfig cfg;
        cfg.loaderLeaveMs = 20;
        cfg.loaderRestartMs = 100;
        QVERIFY(startDevice(cfg));
        command('6', QByteArray(16, '\0'));
        QVERIFY(m_dev->WaitForBus(false, 3000));
        QVERIFY(m_dev->WaitForBus(true, 3000));
        QVERIFY(reopen());
        const QByteArray panel = image(52, 1);
        QByteArray last;
        // XOR with 1 flips the low bit, so the checksum never matches; a 52-byte image is 4 start
        // bytes and one full chunk.
        QVERIFY(sendImage('1', '2', '3', panel, char(checksum(panel) ^ 1), &last));
        QCOMPARE(last.mid(4, 1), QByteArray("R"));
        QCOMPARE(last.at(8), '3');
        const SimDeviceState s = m_dev->State();
        QVERIFY(!s.panelChecksumOk);
        QCOMPARE(s.loaderErrors.size(), 1);
        // A rejected finish leaves the device in its loader with one error recorded.
        QVERIFY(s.inLoader);

        // A panel-only update ends with '9' and no MCU image: just the finish.
        const QByteArray a9 = command('9', QByteArray(1, '\x5A'));
        QCOMPARE(a9.mid(4, 1), QByteArray("Q"));
        QCOMPARE(a9.at(8), '9');
        QVERIFY(!m_dev->State().inLoader);
        QVERIFY(m_dev->State().mcuImage.isEmpty());
    }

    void secondSessionIsRefused()
    {
        QVERIFY(startDevice({}));
        QString error;
        // The open is exclusive: a second open fails while the first handle is open and succeeds
        // once it is closed.
        QVERIFY(!HidOpenExclusive(m_dev->Path(), &error));
        QCOMPARE(error, QStringLiteral("device in use"));
        m_h->Close();
        QVERIFY(HidOpenExclusive(m_dev->Path()));
    }

    void staleSocketIsTakenOverAndNamesAreChecked()
    {
        SimDeviceConfig cfg;
        cfg.name = QStringLiteral("dup");
        QVERIFY(startDevice(cfg));
        SimDevice twin(cfg);
        QString error;
        // A name held by a live device cannot be taken.
        QVERIFY(!twin.Start(m_bus.path(), &error));   // a live device holds the name
        QVERIFY(error.contains(QStringLiteral("already uses")));

        // A socket nobody listens on, left by a device that died.
        cfg.name = QStringLiteral("stale");
        const QString stale = m_bus.path() + QLatin1Char('/')
            + SimBus::SocketName(cfg.name, { cfg.vendorId, cfg.productId, cfg.release });
        // A SOCK_SEQPACKET socket bound and then closed without listening leaves a file no device
        // answers on.
        const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, QFile::encodeName(stale).constData());
        QCOMPARE(bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        ::close(fd);
        QVERIFY(!HidOpenExclusive(stale));
        SimDevice revived(cfg);
        // Start takes over the stale path, and after that an exclusive open succeeds.
        QVERIFY(revived.Start(m_bus.path(), &error));
        QVERIFY(HidOpenExclusive(stale));

        cfg.name = QStringLiteral("bad name");
        // A name containing a space is refused at start.
        QVERIFY(!SimDevice(cfg).Start(m_bus.path()));
    }

    // The device program, started as a suite starts it, by a parent that
    // then ends without a word (SIGKILL, as a runner's time limit ends a
    // suite): the program ends too, and leaves the bus as on a stop.
    void deviceProgramEndsWithItsParent()
    {
        QProcess parent;
        parent.setProcessChannelMode(QProcess::MergedChannels);
        // The shell starts the program in the background with its own pid as --parent, prints the
        // child's pid, then waits.
        parent.start(QStringLiteral("/bin/sh"),
                     { QStringLiteral("-c"), QStringLiteral("\"$0\" --bus \"$1\" --parent $$ & echo $!; wait"),
                       QStringLiteral(VX9_SIMDEVICE_PROGRAM), m_bus.path() });
        QVERIFY(parent.waitForStarted(5000));
        // Its process id, then its path once it is on the bus.
        QByteArray out;
        const QByteArray onBus = "vx9-simdevice: ";
        QVERIFY2(QTest::qWaitFor([&] {
            out += parent.readAll();
            return out.contains(onBus) && out.indexOf('\n', out.indexOf(onBus)) > 0;
        }, 20000), out.constData());
        // The first output line is the device's pid; the line after the bus prefix holds its path.
        const pid_t device = pid_t(out.left(out.indexOf('\n')).toInt());
        QVERIFY(device > 0);
        const int at = out.indexOf(onBus) + onBus.size();
        const QString path = QString::fromLocal8Bit(out.mid(at, out.indexOf('\n', at) - at));
        QVERIFY(QFileInfo::exists(path));

        // Its exit is seen as such, whoever reaps it.
        const int exited = int(::syscall(SYS_pidfd_open, device, 0));
        QVERIFY(exited >= 0);
        // kill sends SIGKILL to the shell, so it cannot pass anything on to the device.
        parent.kill();
        QVERIFY(parent.waitForFinished(5000));
        pollfd ready { exited, POLLIN, 0 };
        // Waits up to 60 s for the exit; the path must then be gone from the bus.
        const int n = ::poll(&ready, 1, 60000);
        ::close(exited);
        QCOMPARE(n, 1);
        QVERIFY(!QFileInfo::exists(path));
    }

    // A process that is not its parent (here the one that started this
    // suite) could end unnoticed: the program refuses to start.
    void deviceProgramRefusesAParentNotItsOwn()
    {
        QProcess device;
        device.setProcessChannelMode(QProcess::MergedChannels);
        // This suite's own parent is passed, which is not the program's parent.
        device.start(QStringLiteral(VX9_SIMDEVICE_PROGRAM),
                     { QStringLiteral("--bus"), m_bus.path(), QStringLiteral("--parent"), QString::number(::getppid()) });
        QVERIFY(device.waitForFinished(20000));
        QCOMPARE(device.exitStatus(), QProcess::NormalExit);
        QCOMPARE(device.exitCode(), 1);
        const QByteArray out = device.readAll();
        QVERIFY2(out.contains("not this program's parent"), out.constData());
        // The program stops before it prints a bus path.
        QVERIFY2(!out.contains(QFile::encodeName(m_bus.path())), "it joined the bus");
    }
};

int main(int argc, char *argv[])
{
    // Standard paths point at test locations, so the suite never touches a user's real settings.
    QStandardPaths::setTestModeEnabled(true);
    // A QCoreApplication is enough, since nothing here draws a widget.
    QCoreApplication app(argc, argv);
    TstSimDevice t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_simdevice.moc"
