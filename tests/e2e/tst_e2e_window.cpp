// The real window (offscreen) against the simulated device program on a
// private bus, through the real transport: the auto-connect its delay after
// start, edits in the top bar reaching the device byte for byte, the link
// button, the device leaving and coming back (also during the read-all, and
// back while its message is up), a device of the wrong version, and a closed
// window leaving no thread behind.

#include "windowfixture.h"

#include "comboxbtn.h"
#include "datacommunication.h"
#include "hidtransport.h"
#include "inputsourcedlg.h"
#include "linksession.h"
#include "maingain_dlg.h"
#include "mypushbutton.h"
#include "numspin.h"
#include "pixmapslider.h"
#include "simhelpers.h"

class TstE2EWindow : public QObject, private WindowDeviceFixture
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
    void deviceReturningWhileTheLostLinkMessageIsUp();
    void wrongVersionIsRefused();
    void closedWindowLeavesNoThread();
};

void TstE2EWindow::initTestCase()
{
    SetUpBus();
}

void TstE2EWindow::init()
{
    ResetImage();
}

void TstE2EWindow::cleanup()
{
    CloseAll();
}

void TstE2EWindow::autoConnectFillsTheTopBar()
{
    MessageLog messages;
    QVERIFY(StartDevice());
    OpenWindow();
    // Not before the delay has passed: the link starts from the timer only,
    // however slowly the window's first paint goes.
    QVERIFY(QTest::qWaitFor([] { return g_USBLinked != 0; }, 10000));
    QVERIFY(m_sinceStart.elapsed() >= CurrentTimings().autoConnectMs);
    QVERIFY(WaitLinkedAndRead(10000));
    VerifyTopBarShowsTheDevice();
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
    QVERIFY(DeviceReceives(SystemWrite(2, ImageEdit::System()), 3000));

    // The master volume slider one step up: block 2 with the new volume.
    auto *slider = m_window->MainGainPanel()->findChild<PixmapSlider *>(QStringLiteral("QSlider_Gain"));
    const int before = ImageEdit::MasterVolume();
    slider->stepUp();
    QCOMPARE(ImageEdit::MasterVolume(), before + 1);
    QVERIFY(DeviceReceives(SystemWrite(2, ImageEdit::System()), 3000));

    // Mute: block 5 with sound-on 0.
    m_window->MainGainPanel()->findChild<myPushButton *>(QStringLiteral("QButton_GainMute"))->click();
    QVERIFY(!ImageEdit::SoundOn());
    QVERIFY(DeviceReceives(SystemWrite(5, ImageEdit::System()), 3000));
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
    QTest::newRow("left the bus") << false;
    QTest::newRow("killed") << true;
}

void TstE2EWindow::deviceLeavingUnlinksAndItsReturnReconnects()
{
    QFETCH(bool, kill);
    MessageLog messages;
    QVERIFY(StartDevice());
    OpenWindow();
    QVERIFY(WaitLinkedAndRead(10000));
    if (kill)
        m_device->kill();
    else
        QVERIFY(SetDeviceOnBus(false));
    QElapsedTimer left;
    left.start();
    QTRY_VERIFY_WITH_TIMEOUT(!messages.shown.isEmpty(), 6000);
    QVERIFY2(left.elapsed() <= 5500, qPrintable(QString::number(left.elapsed())));
    QCOMPARE(messages.Texts(), QStringList { QStringLiteral("USB连接已断开！") });
    QVERIFY(!g_USBLinked);
    QVERIFY(!m_window->Link()->ThreadRunning());

    // Back on the bus: the arrival links again, without a click.
    if (kill) {
        StopDevice();
        QVERIFY(StartDevice());
    } else {
        QVERIFY(SetDeviceOnBus(true));
    }
    QVERIFY(WaitLinkedAndRead(10000));
    QCOMPARE(messages.shown.size(), 1);
}

void TstE2EWindow::deviceReturningWhileTheLostLinkMessageIsUp()
{
    MessageLog messages;
    // Slow answers: the read-all is still under way when the device leaves.
    QVERIFY(StartDevice({ QStringLiteral("--latency"), QStringLiteral("5") }));
    OpenWindow();
    LoadDisplayDlg *overlay = m_window->LoadDisplay();
    QLabel *name = m_window->Form()->QLabel_CurEffName;
    bool left = false;
    connect(m_window->Link(), &LinkSession::submitPersent, this, [&](int progress) {
        if (progress == 3 && !left) {
            left = true;
            ::kill(pid_t(m_device->processId()), SIGUSR2);
        }
    });
    // Connected after the window's own slot: runs when the overlay's modal
    // run has returned, which must be once its transfer is over.
    QList<bool> runsEndedDone;
    connect(m_window->Link(), &LinkSession::showProcessBar, this,
            [&] { runsEndedDone.append(overlay->isHidden() && !name->text().isEmpty() && g_USBLinked); });
    // The lost-link message runs its own loop, as in the program; the device
    // comes back while it is up.
    messages.onShow = [&](QMsgBox &box) {
        if (messages.shown.size() == 1)
            ::kill(pid_t(m_device->processId()), SIGUSR2);
        return box.exec();
    };

    QTRY_VERIFY_WITH_TIMEOUT(!messages.shown.isEmpty(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(runsEndedDone.size(), 2, 15000);
    QCOMPARE(runsEndedDone, (QList<bool> { true, true }));
    QCOMPARE(messages.Texts(), QStringList { QStringLiteral("USB连接已断开！") });
    QVERIFY(overlay->isHidden());

    // The device as the one read-all of its return brought it.
    const SimDeviceState device = DistinctDeviceState();
    QCOMPARE(name->text(), QStringLiteral("当前音效：Rock"));
    const int volume = device.sys.master_volume[ImageEdit::MasterVolumeByte(device.sys.source) - 2];
    QCOMPARE(m_window->MainGainPanel()->findChild<NumSpin *>(QStringLiteral("QSP_Gain"))->value(), volume);
    QVERIFY(m_window->Form()->QBtn_LinkUSB->isSelected());
    // Meter answers handled after the read-all: a further run of the
    // overlay would have been signalled ahead of them.
    int polls = 0;
    const auto pollsSeen = [&] {
        for (const QByteArray &f : TakeFrames())
            polls += DescribeFrame(f) == kMeterPoll;
        return polls;
    };
    QVERIFY(AnswerWait::Handled(pollsSeen, pollsSeen() + 3));
    QCOMPARE(runsEndedDone.size(), 2);
    QVERIFY(g_USBLinked);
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
    // Only the version read went out: no read-all. The device's log of it
    // may come late on a busy machine.
    QList<QByteArray> frames = TakeFrames();
    for (QDeadlineTimer deadline(5000); frames.isEmpty() && !deadline.hasExpired();)
        frames += TakeFrames();
    frames += TakeFrames();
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
