// The real window (offscreen) against the simulated device program on a
// private bus, through the real transport: the auto-connect one second after
// start, edits in the top bar reaching the device byte for byte, the link
// button, the device leaving and coming back, a device of the wrong version,
// and a closed window leaving no thread behind.

#include "../window/windowtesting.h"

#include "comboxbtn.h"
#include "datacommunication.h"
#include "deviceimage.h"
#include "globals.h"
#include "hidtransport.h"
#include "imageedit.h"
#include "inputsourcedlg.h"
#include "language.h"
#include "linksession.h"
#include "loaddisplaydlg.h"
#include "maingain_dlg.h"
#include "mypushbutton.h"
#include "numspin.h"
#include "nvq370.h"
#include "pixmapslider.h"
#include "requestflags.h"
#include "resources.h"
#include "sendqueue.h"
#include "simbus.h"
#include "simhelpers.h"
#include "theme.h"
#include "ui_nvq370.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TstE2EWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void autoConnectFillsTheTopBar();
    void topBarEditsReachTheDevice();
    void linkButtonDisconnectsAndConnects();
    void deviceLeavingUnlinksAndItsReturnReconnects_data();
    void deviceLeavingUnlinksAndItsReturnReconnects();
    void wrongVersionIsRefused();
    void closedWindowLeavesNoThread();

private:
    bool StartDevice(const QStringList &extra = {});
    void StopDevice();
    bool DeviceOnBus() const;
    // A window as main builds it, with the auto-connect one second later.
    void OpenWindow();
    bool WaitLinkedAndRead(int timeoutMs);
    // Frames the device logged since the last call, sync bytes to tail.
    QList<QByteArray> TakeFrames();
    bool DeviceReceives(const QByteArray &frame, int timeoutMs);
    static int ThreadCount();

    QTemporaryDir m_bus;
    std::unique_ptr<QProcess> m_device;
    QByteArray m_out;
    std::unique_ptr<NVQ370> m_window;
    QElapsedTimer m_sinceStart;
};

namespace {
// The write of system block id as the program builds it.
QByteArray systemWrite(int id, const SysData &sys)
{
    QByteArray f = QByteArray::fromHex("939393eea1010009");
    f.append(char(id));
    f.append(QByteArray::fromHex("0000000800"));
    f.append(reinterpret_cast<const char *>(SysBlock(sys, id)), SYS_BLOCK_SIZE);
    uint8_t x = 0;
    for (int i = 4; i < f.size(); ++i)
        x ^= uint8_t(f.at(i));
    f.append(char(x));
    f.append(char(0xAA));
    return f;
}
} // namespace

void TstE2EWindow::initTestCase()
{
    QVERIFY(m_bus.isValid());
    qputenv(SimBus::kBusEnv, QFile::encodeName(m_bus.path()));
    InitVx9Resources();
    LoadTheme(g_ThemeIndex);
    g_Language = 2;
}

void TstE2EWindow::init()
{
    InitDefaultData();
    ClearRequestFlags();
    ClearSendQueue();
    m_out.clear();
}

void TstE2EWindow::cleanup()
{
    m_window.reset();
    StopDevice();
    QCOMPARE(g_USBLinked.load(), uint8_t(0));
    QTest::qWait(50);
}

bool TstE2EWindow::StartDevice(const QStringList &extra)
{
    m_device = std::make_unique<QProcess>();
    m_device->setProgram(QStringLiteral(VX9_SIMDEVICE_PROGRAM));
    m_device->setArguments(QStringList { QStringLiteral("--bus"), m_bus.path(), QStringLiteral("--log"),
                                         QStringLiteral("--state"), QStringLiteral("distinct") }
                           + extra);
    m_device->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(m_device.get(), &QProcess::readyReadStandardOutput, this,
            [this] { m_out += m_device->readAllStandardOutput(); });
    m_device->start();
    if (!m_device->waitForStarted(5000))
        return false;
    QDeadlineTimer deadline(5000);
    while (!DeviceOnBus() && !deadline.hasExpired())
        QTest::qWait(10);
    // The bus notices of the start pass before a window exists.
    QTest::qWait(50);
    return DeviceOnBus();
}

void TstE2EWindow::StopDevice()
{
    if (!m_device)
        return;
    m_device->terminate();
    if (!m_device->waitForFinished(3000))
        m_device->kill();
    m_device->waitForFinished(3000);
    m_device.reset();
}

bool TstE2EWindow::DeviceOnBus() const
{
    return !QDir(m_bus.path()).entryList({ QStringLiteral("*.hid") }, QDir::System | QDir::Files).isEmpty();
}

void TstE2EWindow::OpenWindow()
{
    m_window = std::make_unique<NVQ370>();
    qApp->installEventFilter(m_window.get());
    m_window->show();
    QApplication::setActiveWindow(m_window.get());
    m_sinceStart.start();
    QTimer::singleShot(1000, m_window.get(), &NVQ370::SLOT_AutoConnectUSB);
}

bool TstE2EWindow::WaitLinkedAndRead(int timeoutMs)
{
    QLabel *name = m_window->Form()->QLabel_CurEffName;
    QDeadlineTimer deadline(timeoutMs);
    while ((name->text().isEmpty() || m_window->LoadDisplay()->isVisible() || !g_USBLinked) && !deadline.hasExpired())
        QTest::qWait(10);
    return !name->text().isEmpty() && g_USBLinked;
}

QList<QByteArray> TstE2EWindow::TakeFrames()
{
    // The program prints what its devices received every 100 ms.
    QTest::qWait(250);
    m_out += m_device->readAllStandardOutput();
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

bool TstE2EWindow::DeviceReceives(const QByteArray &frame, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    do {
        if (TakeFrames().contains(frame))
            return true;
    } while (!deadline.hasExpired());
    qWarning() << "not received:" << frame.toHex(' ');
    return false;
}

int TstE2EWindow::ThreadCount()
{
    // The toolkit's global pool (image scaling) keeps idle threads for 30 s;
    // they are not the program's.
    int count = 0;
    for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (!comm.open(QIODevice::ReadOnly) || !comm.readAll().startsWith("Thread (pooled)"))
            ++count;
    }
    return count;
}

void TstE2EWindow::autoConnectFillsTheTopBar()
{
    MessageLog messages;
    QVERIFY(StartDevice());
    OpenWindow();
    QTest::qWait(800);
    QVERIFY(!g_USBLinked);
    QVERIFY(WaitLinkedAndRead(10000));
    QVERIFY(m_sinceStart.elapsed() >= 1000);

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
    QCOMPARE(gain->findChild<myPushButton *>(QStringLiteral("QButton_GainMute"))->isSelected(), device.sys.sound_on != 0);
    QVERIFY(messages.shown.isEmpty());
}

void TstE2EWindow::topBarEditsReachTheDevice()
{
    MessageLog messages;
    QVERIFY(StartDevice());
    OpenWindow();
    QVERIFY(WaitLinkedAndRead(10000));
    TakeFrames();

    // Bluetooth in the input-source panel: block 2 with source 2.
    auto *combo = m_window->InputSourcePanel()->findChild<ComBoxBtn *>(QStringLiteral("Qcom_InputSource"));
    combo->setCurrentIndex(combo->findText(QStringLiteral("蓝牙")));
    QCOMPARE(int(ImageEdit::Source()), 2);
    QVERIFY(DeviceReceives(systemWrite(2, ImageEdit::System()), 3000));

    // The master volume slider one step up: block 2 with the new volume.
    auto *slider = m_window->MainGainPanel()->findChild<PixmapSlider *>(QStringLiteral("QSlider_Gain"));
    const int before = ImageEdit::MasterVolume();
    slider->stepUp();
    QCOMPARE(ImageEdit::MasterVolume(), before + 1);
    QVERIFY(DeviceReceives(systemWrite(2, ImageEdit::System()), 3000));

    // Mute: block 5 with sound-on 0.
    m_window->MainGainPanel()->findChild<myPushButton *>(QStringLiteral("QButton_GainMute"))->click();
    QVERIFY(!ImageEdit::SoundOn());
    QVERIFY(DeviceReceives(systemWrite(5, ImageEdit::System()), 3000));
    QVERIFY(messages.shown.isEmpty());
}

void TstE2EWindow::linkButtonDisconnectsAndConnects()
{
    MessageLog messages;
    QVERIFY(StartDevice());
    OpenWindow();
    QVERIFY(WaitLinkedAndRead(10000));
    m_window->Form()->QBtn_LinkUSB->click();
    QCOMPARE(messages.Texts(), QStringList { QStringLiteral("USB连接已断开！") });
    QCOMPARE(messages.shown.first().autoCloseMs, 2200);
    QVERIFY(!g_USBLinked);
    QVERIFY(!m_window->Form()->QBtn_LinkUSB->isSelected());
    QVERIFY(m_window->Form()->QLabel_CurEffName->text().isEmpty());

    m_window->Form()->QBtn_LinkUSB->click();
    QVERIFY(WaitLinkedAndRead(10000));
    QVERIFY(m_window->Form()->QBtn_LinkUSB->isSelected());
    QCOMPARE(messages.shown.size(), 1);
}

void TstE2EWindow::deviceLeavingUnlinksAndItsReturnReconnects_data()
{
    QTest::addColumn<bool>("kill");
    QTest::newRow("--leave-after") << false;
    QTest::newRow("killed") << true;
}

void TstE2EWindow::deviceLeavingUnlinksAndItsReturnReconnects()
{
    QFETCH(bool, kill);
    MessageLog messages;
    // The read-all is 22 frames; then the meter polls run until frame 80.
    QVERIFY(StartDevice(kill ? QStringList() : QStringList { QStringLiteral("--leave-after"), QStringLiteral("80") }));
    OpenWindow();
    QVERIFY(WaitLinkedAndRead(10000));
    QElapsedTimer left;
    if (kill) {
        m_device->kill();
        left.start();
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!DeviceOnBus(), 5000);
        left.start();
    }
    QTRY_VERIFY_WITH_TIMEOUT(!messages.shown.isEmpty(), 6000);
    QVERIFY2(left.elapsed() <= 5500, qPrintable(QString::number(left.elapsed())));
    QCOMPARE(messages.Texts(), QStringList { QStringLiteral("USB连接已断开！") });
    QVERIFY(!g_USBLinked);
    QVERIFY(!m_window->Link()->ThreadRunning());

    // Back on the bus: the arrival links again, without a click.
    StopDevice();
    m_device = std::make_unique<QProcess>();
    m_device->setProgram(QStringLiteral(VX9_SIMDEVICE_PROGRAM));
    m_device->setArguments({ QStringLiteral("--bus"), m_bus.path(), QStringLiteral("--state"), QStringLiteral("distinct") });
    m_device->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_device->start();
    QVERIFY(m_device->waitForStarted(5000));
    QVERIFY(WaitLinkedAndRead(10000));
    QCOMPARE(messages.shown.size(), 1);
}

void TstE2EWindow::wrongVersionIsRefused()
{
    MessageLog messages;
    QVERIFY(StartDevice({ QStringLiteral("--version-text"), QStringLiteral("MPTQ-XX9.00") }));
    OpenWindow();
    QTRY_VERIFY_WITH_TIMEOUT(!messages.shown.isEmpty(), 5000);
    QCOMPARE(messages.Texts(), QStringList { QStringLiteral("USB连接已断开！") });
    QVERIFY(!g_USBLinked);
    QVERIFY(m_window->Form()->QLabel_CurEffName->text().isEmpty());
    // Only the version read went out: no read-all.
    const QList<QByteArray> frames = TakeFrames();
    QCOMPARE(frames.size(), 1);
    QCOMPARE(DescribeFrame(frames.first()), QStringLiteral("R 9:4.0@0"));

    // A device with another version number is not even listed.
    StopDevice();
    QVERIFY(StartDevice({ QStringLiteral("--release"), QStringLiteral("0201") }));
    m_window->Form()->QBtn_LinkUSB->click();
    QCOMPARE(messages.Texts().last(), QStringLiteral("未找到设备！"));
    QVERIFY(!g_USBLinked);
}

void TstE2EWindow::closedWindowLeavesNoThread()
{
    MessageLog messages;
    QVERIFY(StartDevice());
    const int threadsBefore = ThreadCount();
    OpenWindow();
    QVERIFY(WaitLinkedAndRead(10000));
    QPointer<DataCommunication> thread = m_window->Link()->Thread();
    QVERIFY(thread && thread->isRunning());
    QVERIFY(ThreadCount() > threadsBefore);
    m_window->close();
    QVERIFY(!thread || thread->isFinished());
    m_window.reset();
    QVERIFY(!thread);
    QTRY_VERIFY(ThreadCount() <= threadsBefore);
    QVERIFY(messages.shown.isEmpty());
}

QTEST_MAIN(TstE2EWindow)
#include "tst_e2e_window.moc"
