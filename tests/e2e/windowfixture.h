#pragma once

// The real window (offscreen) against the simulated device program on a
// private bus, through the real transport: what the window suites share.


#include "comboxbtn.h"
#include "windowlink.h"

#include "deviceimage.h"
#include "globals.h"
#include "imageedit.h"
#include "inputsourcedlg.h"
#include "language.h"
#include "loaddisplaydlg.h"
#include "maingain_dlg.h"
#include "mixcontrol.h"
#include "mixinputdlg.h"
#include "mypushbutton.h"
#include "numspin.h"
#include "nvq370.h"
#include "pixmapslider.h"
#include "presetfilebtn.h"
#include "protocol.h"
#include "requestflags.h"
#include "resources.h"
#include "sendqueue.h"
#include "simbus.h"
#include "theme.h"
#include "ui_nvq370.h"

#include "../support/testframe.h"
#include "simhelpers.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>

class WindowDeviceFixture
{
protected:
    void SetUpBus()
    {
        QVERIFY(m_bus.isValid());
        qputenv(SimBus::kBusEnv, QFile::encodeName(m_bus.path()));
        InitVx9Resources();
        LoadTheme(g_ThemeIndex);
        g_Language = 2;
        SetTimings(WindowLink::ShortTimings());
    }

    void ResetImage()
    {
        InitDefaultData();
        ClearRequestFlags();
        ClearSendQueue();
        m_out.clear();
    }

    // The device's removal notice is taken before the next window exists.
    void CloseAll()
    {
        m_window.reset();
        StopDevice();
        QCOMPARE(g_USBLinked.load(), uint8_t(0));
    }

    bool StartDevice(const QStringList &extra = {})
    {
        m_device = std::make_unique<QProcess>();
        m_device->setProgram(QStringLiteral(VX9_SIMDEVICE_PROGRAM));
        m_device->setArguments(QStringList { QStringLiteral("--bus"), m_bus.path(), QStringLiteral("--log"),
                                             QStringLiteral("--state"), QStringLiteral("distinct"),
                                             QStringLiteral("--state-out"), m_stateDir.filePath(QStringLiteral("state.bin")),
                                             // It ends with this suite, however the suite ends.
                                             QStringLiteral("--parent"), QString::number(QCoreApplication::applicationPid()) }
                               + extra);
        m_device->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_partial.clear();
        m_control.clear();
        QObject::connect(m_device.get(), &QProcess::readyReadStandardOutput, m_device.get(),
                         [this] { ReadDeviceOutput(); });
        // Its arrival notice has passed on return: before a window exists,
        // it reaches no window made after.
        bool started = false;
        const bool noticed = BusNotice::After([&] {
            m_device->start();
            started = m_device->waitForStarted(5000);
        }, {}, true);
        return started && noticed && DeviceOnBus();
    }

    // Stops the program; the removal notice of a device on the bus has
    // passed on return. A killed program removed nothing: no notice comes.
    void StopDevice()
    {
        if (!m_device)
            return;
        const auto stop = [this] {
            m_device->terminate();
            if (!m_device->waitForFinished(3000))
                m_device->kill();
            m_device->waitForFinished(3000);
        };
        BusNotice::AfterLeaving(stop, m_bus.path());
        m_device.reset();
        m_dumps = 0;
    }

    // The program's lines: frame log lines into m_out, its answers to the
    // control signals ("state N", "left", "joined", "odd") into m_control.
    void ReadDeviceOutput()
    {
        m_partial += m_device->readAllStandardOutput();
        const int end = m_partial.lastIndexOf('\n') + 1;
        for (const QByteArray &line : m_partial.left(end).split('\n')) {
            if (line.startsWith("state ") || line == "left" || line == "joined" || line == "odd")
                m_control.append(QString::fromLatin1(line));
            else if (!line.isEmpty())
                // Not `+= line + '\n'`: the string builder reserves the exact
                // size, so each line copied the whole untaken log (under ASan
                // every realloc copies), and the reading fell behind the device.
                m_out.append(line).append('\n');
        }
        m_partial.remove(0, end);
    }

    // Waits for the program's control line, dropping those before it. A
    // sanitized device program on a busy machine can take several seconds.
    bool WaitControlLine(const QString &line, int timeoutMs = 20000)
    {
        return WaitControlLine([&](const QString &l) { return l == line; }, timeoutMs);
    }
    bool WaitControlLine(const std::function<bool(const QString &)> &matches, int timeoutMs = 20000)
    {
        const auto first = [&] { return std::find_if(m_control.begin(), m_control.end(), matches); };
        (void)QTest::qWaitFor([&] {
            ReadDeviceOutput();
            return first() != m_control.end();
        }, timeoutMs);
        const auto at = first();
        if (at == m_control.end())
            return false;
        m_control.erase(m_control.begin(), at + 1);
        return true;
    }

    // The program writes its state on SIGUSR1 and says so after it has
    // printed what its devices received: then m_out holds every frame they
    // had at the signal. False when the program does not run.
    bool SyncWithDevice()
    {
        if (!m_device || m_device->state() != QProcess::Running)
            return false;
        // Any number above the last one seen answers: a request that timed
        // out, its signal merged with a later one, would otherwise put every
        // later sync one behind the program's count.
        const auto number = [](const QString &l) { return l.startsWith(QLatin1String("state ")) ? l.mid(6).toInt() : -1; };
        ReadDeviceOutput();
        for (const QString &l : qAsConst(m_control))
            m_dumps = qMax(m_dumps, number(l));
        const int seen = m_dumps;
        ::kill(pid_t(m_device->processId()), SIGUSR1);
        return WaitControlLine([&](const QString &l) {
            if (number(l) <= seen)
                return false;
            m_dumps = number(l);
            return true;
        });
    }

    // The device program's state as it is now.
    bool DeviceState(SimDeviceState *state)
    {
        if (!SyncWithDevice())
            return false;
        QFile file(m_stateDir.filePath(QStringLiteral("state.bin")));
        return file.open(QIODevice::ReadOnly) && SimStateFromBytes(file.readAll(), state);
    }

    // Unplugs the device program's device or plugs it in again.
    bool SetDeviceOnBus(bool on)
    {
        if (DeviceOnBus() == on)
            return true;
        ::kill(pid_t(m_device->processId()), SIGUSR2);
        return WaitControlLine(on ? QStringLiteral("joined") : QStringLiteral("left"));
    }

    bool DeviceOnBus() const
    {
        return !QDir(m_bus.path()).entryList({ QStringLiteral("*.hid") }, QDir::System | QDir::Files).isEmpty();
    }

    // A window as main builds it, with the auto-connect after its delay.
    void OpenWindow()
    {
        m_window = std::make_unique<NVQ370>();
        qApp->installEventFilter(m_window.get());
        m_window->show();
        QApplication::setActiveWindow(m_window.get());
        m_sinceStart.start();
        QTimer::singleShot(CurrentTimings().autoConnectMs, m_window.get(), &NVQ370::SLOT_AutoConnectUSB);
    }

    bool WaitLinkedAndRead(int timeoutMs)
    {
        return WindowLink::WaitLinkedAndRead(m_window.get(), timeoutMs);
    }

    // The top bar once a device in DistinctDeviceState() has been read:
    // linked, the current preset's name, the source, its volume, sound on.
    void VerifyTopBarShowsTheDevice()
    {
        const SimDeviceState device = DistinctDeviceState();
        Ui::NVQ370 *form = m_window->Form();
        QVERIFY(form->QBtn_LinkUSB->isSelected());
        QCOMPARE(form->QLabel_CurEffName->text(), QStringLiteral("当前音效：Rock"));

        // Source 3 (AUX), its volume byte 5, sound on.
        QCOMPARE(int(device.sys.source), 3);
        auto *combo = m_window->InputSourcePanel()->findChild<ComBoxBtn *>(QStringLiteral("Qcom_InputSource"));
        QCOMPARE(combo->currentText(), QStringLiteral("低电平"));
        MainGain_Dlg *gain = m_window->MainGainPanel();
        const int volume = device.sys.master_volume[ImageEdit::MasterVolumeByte(device.sys.source) - 2];
        QCOMPARE(gain->findChild<NumSpin *>(QStringLiteral("QSP_Gain"))->value(), volume);
        QCOMPARE(gain->findChild<PixmapSlider *>(QStringLiteral("QSlider_Gain"))->value(), volume);
        QCOMPARE(gain->findChild<myPushButton *>(QStringLiteral("QButton_GainMute"))->isSelected(),
                 device.sys.sound_on != 0);
    }

    // The device linked and read; its log emptied. extra: more options of
    // the device program.
    bool OpenLinked(const QStringList &extra = {})
    {
        return StartDevice(extra) && OpenWindowLinked();
    }

    // A window on the running device, linked and read; its log emptied.
    bool OpenWindowLinked()
    {
        OpenWindow();
        if (!WaitLinkedAndRead(10000))
            return false;
        // The overlay of the read-all was the active window until it hid.
        QApplication::setActiveWindow(m_window.get());
        if (!QTest::qWaitForWindowActive(m_window.get()))
            return false;
        TakeFrames();
        return true;
    }

    // Frames the device received since the last call, sync bytes to tail.
    QList<QByteArray> TakeFrames()
    {
        // A program that has ended has printed all it will.
        SyncWithDevice();
        ReadDeviceOutput();
        QList<QByteArray> frames;
        const int end = m_out.lastIndexOf('\n') + 1;
        for (const QByteArray &line : m_out.left(end).split('\n')) {
            const int space = line.indexOf(' ');
            if (space > 0 && !line.contains(" BAD "))
                frames.append(QByteArray::fromHex(line.mid(space + 1)));
        }
        m_out.remove(0, end);
        return frames;
    }

    static bool IsWrite(const QByteArray &frame)
    {
        return frame.size() > 4 && uint8_t(frame.at(4)) == FRAME_WRITE;
    }

    // The writes among frames (the meter polls left out).
    static QList<QByteArray> Writes(const QList<QByteArray> &frames)
    {
        QList<QByteArray> writes;
        for (const QByteArray &f : frames)
            if (IsWrite(f))
                writes.append(f);
        return writes;
    }

    bool DeviceReceives(const QByteArray &frame, int timeoutMs)
    {
        if (QTest::qWaitFor([&] { return TakeFrames().contains(frame); }, timeoutMs))
            return true;
        qWarning() << "not received:" << frame.toHex(' ');
        return false;
    }

    // Every write the device receives until the link is idle: a few meter
    // polls in a row after the last write, each one a scan of the image that
    // found nothing to send. The polls already logged at the call do not
    // count (a scan made before an edit finds nothing either); without a
    // link nothing more comes. With `enough`, idle counts only once the
    // writes so far satisfy it (a busy machine may send the first one late).
    // With taken, every frame taken is appended there, reads included.
    using WritesTest = std::function<bool(const QList<QByteArray> &)>;
    QList<QByteArray> WritesUntilIdle(int timeoutMs = 8000, const WritesTest &enough = {},
                                      QList<QByteArray> *taken = nullptr)
    {
        constexpr int kIdlePolls = 3;
        const auto take = [&] {
            const QList<QByteArray> frames = TakeFrames();
            if (taken)
                *taken += frames;
            return frames;
        };
        QList<QByteArray> all = Writes(take());
        int polls = 0;
        (void)QTest::qWaitFor([&] {
            for (const QByteArray &f : take()) {
                if (IsWrite(f))
                    all.append(f);
                polls = DescribeFrame(f) == kMeterPoll ? polls + 1 : 0;
            }
            return (!enough || enough(all)) && (polls >= kIdlePolls || !g_USBLinked);
        }, timeoutMs);
        return all;
    }

    // Types text into a box as a user does and commits it.
    static void TypeInto(NumSpin *spin, const QString &text)
    {
        spin->setFocus();
        QTRY_VERIFY(spin->hasFocus());
        QLineEdit *line = spin->findChild<QLineEdit *>();
        line->selectAll();
        QTest::keyClicks(line, text);
        // Return walks on (the window's key filter), which commits the box.
        QTest::keyClick(line, Qt::Key_Return);
        QVERIFY(!spin->hasFocus());
    }

    // Entry index of the file menu: open single, save single, open complete,
    // save complete.
    QAction *FileMenuAction(int index) const
    {
        return m_window->Form()->QB_File_Menu->Menu()->actions().value(index);
    }

    // The eight output records of the image.
    static QByteArray Records()
    {
        return ImageEdit::Read([](const GroupData &cur, const SysData &) {
            return QByteArray(reinterpret_cast<const char *>(cur.output), sizeof cur.output);
        });
    }

    // Opens the mixer and raises the first level that can go up by one with
    // the Up key; the input's row, or -1 when none can.
    int RaiseAMixLevel()
    {
        m_window->Form()->QBtn_Mixer->click();
        if (!m_window->Mixer()->isVisible())
            return -1;
        for (int i = 0; i < MixControl::InputCount; ++i) {
            NumSpin *level = m_window->Mixer()->Row(i)->LevelSpin();
            if (!level->isEnabled() || level->value() >= level->maximum())
                continue;
            const int before = level->value();
            level->setFocus();
            if (!QTest::qWaitFor([level] { return level->hasFocus(); }))
                return -1;
            QTest::keyClick(level, Qt::Key_Up);
            return level->value() == before + 1 ? i : -1;
        }
        return -1;
    }

    // The toolkit's global pool (image scaling) keeps idle threads for 30 s;
    // they are not the program's.
    static int ThreadCount()
    {
        int count = 0;
        for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
            if (!comm.open(QIODevice::ReadOnly) || !comm.readAll().startsWith("Thread (pooled)"))
                ++count;
        }
        return count;
    }

    QTemporaryDir m_bus;
    QTemporaryDir m_stateDir;
    std::unique_ptr<QProcess> m_device;
    QByteArray m_out;
    QByteArray m_partial;
    QStringList m_control;
    int m_dumps = 0;
    std::unique_ptr<NVQ370> m_window;
    QElapsedTimer m_sinceStart;
};

inline void SendMouse(QWidget *w, QEvent::Type type, const QPoint &p, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, p, w->mapToGlobal(p), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A left-button drag from a point by an offset, one pixel a move.
inline void Drag(QWidget *w, const QPoint &from, const QPoint &by)
{
    SendMouse(w, QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
    SendMouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    const int steps = qMax(qAbs(by.x()), qAbs(by.y()));
    for (int i = 1; i <= steps; ++i)
        SendMouse(w, QEvent::MouseMove, from + by * i / steps, Qt::NoButton, Qt::LeftButton);
    SendMouse(w, QEvent::MouseButtonRelease, from + by, Qt::LeftButton, Qt::NoButton);
}

// The write of system block id, built by hand from the image's bytes.
inline QByteArray SystemWrite(int id, const SysData &sys)
{
    return TestFrame(FRAME_WRITE, 0, GROUP_SYS, uint8_t(id), 0,
                     QByteArray(reinterpret_cast<const char *>(SysBlock(sys, id)), SYS_BLOCK_SIZE));
}

// The write of the current settings' 16-byte name (system id 0).
inline QByteArray NameWrite()
{
    const QByteArray name = ImageEdit::Read([](const GroupData &cur, const SysData &) {
        return QByteArray(reinterpret_cast<const char *>(cur.group_name), NAME_SIZE);
    });
    return TestFrame(FRAME_WRITE, 0, GROUP_SYS, SYS_ID_NAME, 0, name);
}

// The write of item dataId (8 bytes) of output ch, from the image's bytes.
inline QByteArray OutputWrite(int ch, int dataId, const OutputData &out)
{
    return TestFrame(FRAME_WRITE, 0, GROUP_OUTPUT, uint8_t(ch), uint8_t(dataId),
                     QByteArray(reinterpret_cast<const char *>(&out) + ITEM_SIZE * dataId, ITEM_SIZE));
}
