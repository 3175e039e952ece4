// A firmware update through the real window and dialogs, offscreen, against
// a simulated device in this process and the real transport: each image
// combination ends with the device holding the file's images byte for byte
// and the tool linked again; failures end with the failure message alone,
// no dialog left open, and a device that takes the next update. Also the
// dialogs' own rules: file choice, refusals before the link is dropped, the
// device menu, the progress dialog's bar.

#include "fileconditions.h"
#include "firmwarefiles.h"
#include "windowlink.h"

#include "datacommunication.h"
#include "deviceimage.h"
#include "filechooser.h"
#include "firmwarefile.h"
#include "firmwarestate.h"
#include "globals.h"
#include "hidtransport.h"
#include "language.h"
#include "linksession.h"
#include "linkstate.h"
#include "loaddisplaydlg.h"
#include "nvq370.h"
#include "requestflags.h"
#include "resources.h"
#include "sendqueue.h"
#include "sharedstate.h"
#include "simbus.h"
#include "simdevice.h"
#include "simhelpers.h"
#include "theme.h"
#include "timings.h"
#include "ui_nvq370.h"
#include "ui_upgradedlg.h"
#include "ui_upgradeprocessdlg.h"
#include "upgradedlg.h"
#include "upgradeprocessdlg.h"

#include <QMenu>
#include <QProgressBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

using namespace FwFiles;

namespace {

const QString kDone = QStringLiteral("固件更新完成！");
const QString kFailed = QStringLiteral("固件更新失败");

struct Images {
    QByteArray dsp, mcu, panel;
};

// A file with the images named in what ("P", "D", "M"); long whenever it
// holds a DSP image or long is asked for.
QByteArray buildFile(const QString &what, bool forceLong, Images *images, int panelSize = 1000, int mcuSize = 1500)
{
    const bool p = what.contains('P'), d = what.contains('D'), m = what.contains('M');
    if (d || forceLong) {
        Long l;
        l.dspTag = d ? "WDSP" : "";
        l.mcuTag = m ? "WMCU" : "";
        l.panelTag = p ? "WPAN" : "";
        l.mcu = Pattern(m ? mcuSize : 4, 21);
        l.panel = Pattern(panelSize, 22);
        images->dsp = d ? l.dsp : QByteArray();
        images->mcu = m ? l.mcu : QByteArray();
        images->panel = p ? l.panel : QByteArray();
        return l.Build();
    }
    Short s;
    s.mcuTag = m ? "WMCU" : "";
    s.mcu = m ? Pattern(mcuSize, 23) : QByteArray();
    s.panelTag = p ? "WPAN" : "";
    s.panel = Pattern(panelSize, 24);
    images->mcu = s.mcu;
    images->panel = p ? s.panel : QByteArray();
    return s.Build();
}

// The code of a firmware command frame (a write to group 9), or 0.
char commandOf(const SimFrameRecord &r)
{
    if (!r.valid || r.frame.size() < 15 || uint8_t(r.frame[4]) != 0xA1 || uint8_t(r.frame[7]) != 9)
        return 0;
    return r.frame[8];
}

// The firmware commands the device received, runs of chunks as one.
QString commandsOf(const QVector<SimFrameRecord> &frames)
{
    QString out;
    for (const SimFrameRecord &r : frames) {
        const char c = commandOf(r);
        if (!c || !QByteArray("6:123789;").contains(c))
            continue;
        if ((c == '2' || c == '8' || c == ';') && out.endsWith(QLatin1Char(c)))
            continue;
        if (!out.isEmpty())
            out += QLatin1Char(' ');
        out += QLatin1Char(c);
    }
    return out;
}

// The one-byte payloads of the checksum commands ('3', '9') the device
// received, in order: the command, then the byte in hex.
QStringList checksumsOf(const QVector<SimFrameRecord> &frames)
{
    QStringList out;
    for (const SimFrameRecord &r : frames) {
        const char c = commandOf(r);
        if (c == '3' || c == '9')
            out << QStringLiteral("%1 %2").arg(QLatin1Char(c)).arg(uint8_t(r.frame[14]), 2, 16, QLatin1Char('0'));
    }
    return out;
}

} // namespace

class TstUpgrade : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void updateEndsWithTheNewImages_data();
    void updateEndsWithTheNewImages();
    void totalOnAChunkBoundaryIsTheAnswerCount();
    void failedUpdateCanBeRepeated_data();
    void failedUpdateCanBeRepeated();
    void oddAnswersEndTheUpdate_data();
    void oddAnswersEndTheUpdate();
    void loaderCommandLeftUnanswered_data();
    void loaderCommandLeftUnanswered();
    void laterUpdateSendsWhatAFreshStartSends_data();
    void laterUpdateSendsWhatAFreshStartSends();
    void removalDuringTheConnectBurstIsIgnored();
    void upgradeLinkThatCannotOpenFails();
    void stopWhileWaitingForTheReopen();
    void refusedFileKeepsTheLink_data();
    void refusedFileKeepsTheLink();
    void refusalsInEnglish();
    void noDeviceToUpdate();
    void fileChoice();
    void nonRegularFileRefused_data();
    void nonRegularFileRefused();
    void severalDevicesGiveAMenu();
    void progressDialog();

private:
    bool LinkAndRead() { return WindowLink::LinkAndRead(m_window); }
    // The loader's pause before the re-open from now on.
    static void SetLoaderWait(int ms);
    QString WriteFile(const QByteArray &bytes);
    // Chooses the file in a new firmware dialog, presses "更新" and does what
    // the options menu does on openProcess(); onOpen runs first then.
    // Returns when the update has ended (or timeoutMs passed).
    bool RunUpdate(const QString &file, int timeoutMs = 90000, std::function<void()> onOpen = {});
    bool WaitForIdleWindow();

    QTemporaryDir m_bus;
    QTemporaryDir m_files;
    SimDeviceConfig m_config;
    Timings m_timings;
    std::unique_ptr<SimDevice> m_device;
    std::unique_ptr<MessageLog> m_messages;
    NVQ370 *m_window = nullptr;
    // What the progress dialog showed while it ran.
    bool m_progressSeen = false;
    int m_progressMax = 0;
    int m_progressValue = 0;
};

void TstUpgrade::initTestCase()
{
    QVERIFY(m_bus.isValid() && m_files.isValid());
    qputenv(SimBus::kBusEnv, QFile::encodeName(m_bus.path()));
    InitVx9Resources();
    LoadTheme(g_ThemeIndex);
    m_config.latencyMs = 0;
    m_config.loaderLeaveMs = 50;
    m_config.loaderRestartMs = 150;
    m_config.eraseMs = 20;
    // The re-open comes well after the loader is back.
    m_timings = WindowLink::ShortTimings();
    m_timings.loaderRestartWaitMs = 450;
}

void TstUpgrade::init()
{
    InitDefaultData();
    ClearRequestFlags();
    ClearSendQueue();
    g_Language = 2;
    SetLanguage::instance()->setLanguage(2);
    g_UpgradeMode = 0;
    g_UpgradeRunning = 0;
    g_CurUpgradeCmd = 0;
    SetTimings(m_timings);
    m_device = std::make_unique<SimDevice>(m_config);
    QVERIFY(BusNotice::StartDevice(*m_device, m_bus.path()));
    m_device->SetState(DistinctDeviceState());
    m_messages = std::make_unique<MessageLog>();
    QSettings(g_SettingsOrg, g_AppPCFile).clear();
    m_window = new NVQ370;
    m_window->show();
    g_HexFilePath.clear();
    g_HexFileDir = m_files.path();
    m_progressSeen = false;
    m_progressMax = m_progressValue = 0;
}

void TstUpgrade::cleanup()
{
    delete m_window;
    m_window = nullptr;
    m_messages.reset();
    QVERIFY(BusNotice::StopDevice(*m_device));
    m_device.reset();
    QCOMPARE(g_USBLinked.load(), uint8_t(0));
}

void TstUpgrade::SetLoaderWait(int ms)
{
    Timings t = CurrentTimings();
    t.loaderRestartWaitMs = ms;
    SetTimings(t);
}

QString TstUpgrade::WriteFile(const QByteArray &bytes)
{
    static int n = 0;
    const QString path = m_files.filePath(QStringLiteral("固件-%1.bin").arg(++n));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return QString();
    return path;
}

bool TstUpgrade::RunUpdate(const QString &file, int timeoutMs, std::function<void()> onOpen)
{
    ScopedFileChooser chooser([file](const FileChoice &) { return file; });
    QPointer<UpgradeDlg> dlg = new UpgradeDlg(m_window->Device());
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    // What the options menu does.
    connect(dlg, &UpgradeDlg::openProcess, dlg, [this, dlg, onOpen] {
        if (onOpen)
            onOpen();
        QTimer::singleShot(CurrentTimings().upgradeDialogCloseMs, dlg, &QWidget::close);
        m_window->Show_UpgradeProcessDlg();
    }, Qt::QueuedConnection);
    // The bar as the window sets it: watched from the first step on.
    QObject sampler;
    QPointer<UpgradeProcessDlg> watched;
    connect(m_window->Link(), &LinkSession::submitHexPersent, &sampler, [this, &sampler, &watched] {
        UpgradeProcessDlg *p = m_window ? m_window->UpgradeProcess() : nullptr;
        if (!p || p == watched)
            return;
        watched = p;
        QProgressBar *bar = p->Form()->QUpgrade_Bar;
        connect(bar, &QProgressBar::valueChanged, &sampler, [this, bar, p](int value) {
            m_progressSeen = m_progressSeen || p->isVisible();
            m_progressMax = qMax(m_progressMax, bar->maximum());
            m_progressValue = qMax(m_progressValue, value);
        });
    });
    dlg->show();
    dlg->Form()->m_bBrowse->click();
    const int before = m_messages->shown.size();
    dlg->Form()->QButton_Upgrade->click();
    const bool ended = QTest::qWaitFor([&] {
        const QStringList t = m_messages->Texts().mid(before);
        return t.contains(kDone) || t.contains(kFailed);
    }, timeoutMs);
    // The dialog's own close timer.
    return ended && QTest::qWaitFor([&] { return !dlg; }, 3000);
}

bool TstUpgrade::WaitForIdleWindow()
{
    // No dialog left open, the progress dialog gone.
    return QTest::qWaitFor([this] {
        if (m_window->UpgradeProcess())
            return false;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != m_window && w->isVisible() && qobject_cast<QDialog *>(w) && !qobject_cast<QMsgBox *>(w))
                return false;
        return true;
    }, 3000);
}

void TstUpgrade::updateEndsWithTheNewImages_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("forceLong");
    QTest::addColumn<QString>("commands");

    QTest::newRow("panel, short file") << "P" << false << "6 6 1 2 3 9";
    QTest::newRow("MCU, short file") << "M" << false << "6 7 8 9";
    QTest::newRow("panel and MCU, short file") << "PM" << false << "6 6 1 2 3 7 8 9";
    QTest::newRow("panel and MCU, long file") << "PM" << true << "6 6 1 2 3 6 7 8 9";
    QTest::newRow("DSP") << "D" << false << "6 : ; 9";
    QTest::newRow("panel and DSP") << "PD" << false << "6 6 1 2 3 6 : ; 9";
    QTest::newRow("DSP and MCU") << "DM" << false << "6 : ; 7 8 9";
    QTest::newRow("panel, DSP and MCU") << "PDM" << false << "6 6 1 2 3 6 : ; 7 8 9";
}

void TstUpgrade::updateEndsWithTheNewImages()
{
    QFETCH(QString, what);
    QFETCH(bool, forceLong);
    QFETCH(QString, commands);

    QVERIFY(LinkAndRead());
    Images images;
    const QString file = WriteFile(buildFile(what, forceLong, &images));
    int removals = 0;
    const QString path = m_device->Path();
    auto counting = connect(HidNotifier(), &HidDeviceNotifier::deviceChanged, this,
                            [&](const QString &p, bool arrived) { removals += (!arrived && p == path); });
    m_device->ClearLog();

    const bool ended = RunUpdate(file);
    disconnect(counting);
    QVERIFY(ended);
    QCOMPARE(m_messages->Texts(), QStringList { kDone });
    QCOMPARE(m_messages->shown.first().autoCloseMs, 0);

    const SimDeviceState s = m_device->State();
    QVERIFY2(s.loaderErrors.isEmpty(), qPrintable(s.loaderErrors.join(", ")));
    QVERIFY(!s.inLoader);
    QVERIFY(s.panelImage == images.panel);
    QVERIFY(s.mcuImage == images.mcu);
    QVERIFY(s.dspImage == images.dsp);
    if (!images.panel.isEmpty())
        QVERIFY(s.panelChecksumOk);
    if (!images.mcu.isEmpty())
        QVERIFY(s.mcuChecksumOk);
    QVERIFY(s.connectBursts > 0);
    // Nothing after the finishing '9'; the device left and came back after
    // each loader command while the update went on.
    QCOMPARE(commandsOf(m_device->ReceivedFrames()), commands);
    QCOMPARE(removals, commands.count(QLatin1Char('6')));

    // The progress counted up to the total and the dialog has gone.
    QVERIFY(m_progressSeen);
    QCOMPARE(m_progressMax, g_UpgradeSteps);
    QVERIFY(m_progressValue > 2);
    QVERIFY(WaitForIdleWindow());
    // Linked again, with the device's settings read.
    QVERIFY(WindowLink::WaitLinkedAndRead(m_window));
    QCOMPARE(m_messages->Texts(), QStringList { kDone });
}

// A long file whose size lands on a chunk boundary: the step total equals
// the number of commands the device received, and the count that the
// answer to the last of them gives equals the total.
void TstUpgrade::totalOnAChunkBoundaryIsTheAnswerCount()
{
    QVERIFY(LinkAndRead());
    const Long l = OnChunkBoundary();
    const QString file = WriteFile(l.Build());
    QObject watcher;
    QList<int> counts;
    connect(m_window->Link(), &LinkSession::submitHexPersent, &watcher, [&counts](int n) { counts << n; });
    m_device->ClearLog();

    QVERIFY(RunUpdate(file));
    QCOMPARE(m_messages->Texts(), QStringList { kDone });
    QVERIFY(m_device->State().mcuImage == l.mcu);
    int commands = 0;
    for (const SimFrameRecord &r : m_device->ReceivedFrames())
        commands += QByteArray("6:123789;").contains(commandOf(r));
    QCOMPARE(commands, CommandsOf(l));
    QCOMPARE(g_UpgradeSteps, commands);
    // The answer to '9' gives its count, then the total.
    QVERIFY(counts.size() >= 2);
    QCOMPARE(counts.at(counts.size() - 2), commands);
    QVERIFY(WaitForIdleWindow());
}

void TstUpgrade::failedUpdateCanBeRepeated_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("device leaves mid-transfer") << "leave";
    QTest::newRow("checksum refused ('R')") << "checksum";
    QTest::newRow("no answer") << "silent";
    QTest::newRow("re-open after the loader start fails") << "reopen";
}

void TstUpgrade::failedUpdateCanBeRepeated()
{
    QFETCH(QString, fault);
    if (fault == "reopen") {
        // The loader comes back later than the program waits.
        QVERIFY(BusNotice::StopDevice(*m_device));
        SimDeviceConfig slow = m_config;
        // Another name: a late removal notice of the first never matches it.
        slow.name = QStringLiteral("slow0");
        slow.loaderRestartMs = 1000;
        m_device = std::make_unique<SimDevice>(slow);
        QVERIFY(BusNotice::StartDevice(*m_device, m_bus.path()));
        m_device->SetState(DistinctDeviceState());
    }
    QVERIFY(LinkAndRead());
    Images images;
    // A panel image of many chunks: the faults below land mid-transfer.
    const QString file = WriteFile(buildFile(QStringLiteral("PM"), false, &images, 48 * 400));
    std::function<void()> onOpen;
    if (fault == "leave" || fault == "silent") {
        // Some chunks into the panel image, counted by the device itself from
        // the update's start: until then the window polls the meters, as
        // many times as a busy machine takes to get there, and a fault
        // raised on a progress step may come after a quick transfer ended.
        onOpen = [this, fault] {
            const int at = m_device->FramesSeen() + 24;
            if (fault == "leave")
                m_device->LeaveAfterFrame(at);
            else
                m_device->SetFault(SimFault::NoAnswer, at, 1);
        };
    } else if (fault == "checksum") {
        onOpen = [] {
            SharedStateLock lock;
            g_PanelChecksum ^= 0x5A;
        };
    }
    QVERIFY(RunUpdate(file, 60000, onOpen));
    QVERIFY2(m_messages->Texts() == QStringList { kFailed }, qPrintable(m_messages->Texts().join(',')));
    QCOMPARE(m_messages->shown.first().autoCloseMs, 0);
    QVERIFY(WaitForIdleWindow());
    QVERIFY(!g_UpgradeMode && !g_UpgradeRunning && !g_USBLinked);
    QVERIFY(!m_window->Link()->ThreadRunning());

    // The next update succeeds.
    m_device->SetFault(SimFault::None);
    m_device->LeaveAfterFrame(0);
    if (fault == "reopen")
        SetLoaderWait(1300);
    if (fault == "leave")
        QVERIFY(m_device->JoinBus());
    QVERIFY(m_device->WaitForBus(true, 5000));
    m_messages->shown.clear();
    m_device->ClearLog();
    QVERIFY(RunUpdate(file));
    QVERIFY2(m_messages->Texts().contains(kDone),
             qPrintable(m_messages->Texts().join(',') + " / " + commandsOf(m_device->ReceivedFrames()) + " / "
                        + m_device->State().loaderErrors.join(',')));
    const SimDeviceState s = m_device->State();
    QVERIFY(s.panelImage == images.panel);
    QVERIFY(s.mcuImage == images.mcu);
    QVERIFY(s.panelChecksumOk && s.mcuChecksumOk && !s.inLoader);
    QVERIFY(WaitForIdleWindow());
    QTRY_VERIFY_WITH_TIMEOUT(g_USBLinked && !g_UpgradeMode, 10000);
}

void TstUpgrade::oddAnswersEndTheUpdate_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<char>("chunk");
    QTest::newRow("panel chunks") << "PM" << '2';
    QTest::newRow("DSP chunks") << "D" << ';';
}

// Some chunks into an image the device turns to answering every frame with
// a reply code the protocol does not know: the chunk goes out once more,
// then the update fails at the chunk's time limit, and nothing is left
// that keeps the window from closing.
void TstUpgrade::oddAnswersEndTheUpdate()
{
    QFETCH(QString, what);
    QFETCH(char, chunk);
    QVERIFY(LinkAndRead());
    Images images;
    const QString file = WriteFile(buildFile(what, false, &images, 48 * 400));
    QObject watcher;
    bool turned = false;
    // On a progress step of the firmware link itself, well before its end.
    connect(m_window->Link(), &LinkSession::submitHexPersent, &watcher, [&](int n) {
        if (n >= 10 && !turned && commandOf(m_device->ReceivedFrames().constLast()) == chunk) {
            turned = true;
            m_device->SetFault(SimFault::OddReply, m_device->FramesSeen() + 1);
        }
    });
    m_device->ClearLog();
    QVERIFY(RunUpdate(file, 60000));
    QVERIFY(turned);
    QVERIFY2(m_messages->Texts() == QStringList { kFailed }, qPrintable(m_messages->Texts().join(',')));
    QVERIFY(WaitForIdleWindow());
    QVERIFY(!g_UpgradeMode && !g_UpgradeRunning && !g_USBLinked);
    QVERIFY(!m_window->Link()->ThreadRunning());

    // The first chunk answered oddly and its one repeat are the last frames.
    const QVector<SimFrameRecord> frames = m_device->ReceivedFrames();
    QVERIFY(frames.size() >= 2);
    const QByteArray last = frames.constLast().frame;
    QCOMPARE(commandOf(frames.constLast()), chunk);
    int written = 0;
    for (const SimFrameRecord &r : frames)
        written += r.frame == last;
    qInfo("%s: the chunk answered oddly was written %d times", QTest::currentDataTag(), written);
    QCOMPARE(written, 2);
    QVERIFY(frames.at(frames.size() - 2).frame == last);

    QVERIFY(m_window->close());
    QVERIFY(!m_window->isVisible());
    QVERIFY(!m_window->Link()->ThreadRunning());
}

void TstUpgrade::loaderCommandLeftUnanswered_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("answered");   // loader commands answered before the silent one
    QTest::addColumn<QString>("commands");
    QTest::newRow("MCU, its only loader command") << "M" << 0 << "6 7 8 9";
    QTest::newRow("panel, its second loader command") << "P" << 1 << "6 6 1 2 3 9";
}

// A device may restart into its loader before its answer to the loader
// command gets out: the update goes on with the loader all the same.
void TstUpgrade::loaderCommandLeftUnanswered()
{
    QFETCH(QString, what);
    QFETCH(int, answered);
    QFETCH(QString, commands);
    QVERIFY(LinkAndRead());
    Images images;
    const QString file = WriteFile(buildFile(what, false, &images));
    m_device->ClearLog();
    // The normal link has ended at the dialog's openProcess(): the next
    // frames are the update's, loader commands first.
    const bool ended = RunUpdate(file, 90000, [this, answered] {
        m_device->SetFault(SimFault::NoAnswer, m_device->FramesSeen() + 1 + answered, 1);
        // A stalled update never closes the progress dialog, whose modal run
        // would hold the wait below; its reject() refuses while it runs.
        QTimer::singleShot(60000, m_window, [this] {
            if (UpgradeProcessDlg *p = m_window->UpgradeProcess())
                p->done(QDialog::Rejected);
        });
    });
    const QString received = commandsOf(m_device->ReceivedFrames());
    QVERIFY2(ended, qPrintable(QStringLiteral("no end; received %1").arg(received)));
    QCOMPARE(m_messages->Texts(), QStringList { kDone });
    QCOMPARE(received, commands);
    const SimDeviceState s = m_device->State();
    QVERIFY2(s.loaderErrors.isEmpty(), qPrintable(s.loaderErrors.join(", ")));
    QVERIFY(s.panelImage == images.panel);
    QVERIFY(s.mcuImage == images.mcu);
    QVERIFY(WaitForIdleWindow());
    QVERIFY(WindowLink::WaitLinkedAndRead(m_window));
}

void TstUpgrade::laterUpdateSendsWhatAFreshStartSends_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QStringList>("checksums");   // what a fresh start sends
    QTest::newRow("panel only") << "P" << QStringList { "3 %1", "9 00" };
    QTest::newRow("DSP only") << "D" << QStringList { "9 00" };
}

void TstUpgrade::laterUpdateSendsWhatAFreshStartSends()
{
    QFETCH(QString, what);
    QFETCH(QStringList, checksums);

    // An MCU update first: its checksum must not outlive it.
    QVERIFY(LinkAndRead());
    Images first;
    QVERIFY(RunUpdate(WriteFile(buildFile(QStringLiteral("M"), false, &first, 1000, 1500))));
    QCOMPARE(m_messages->Texts(), QStringList { kDone });
    QVERIFY(WaitForIdleWindow());
    QVERIFY(WindowLink::WaitLinkedAndRead(m_window));

    Images images;
    const QString file = WriteFile(buildFile(what, false, &images));
    m_messages->shown.clear();
    m_device->ClearLog();
    QVERIFY(RunUpdate(file));
    QCOMPARE(m_messages->Texts(), QStringList { kDone });
    if (!images.panel.isEmpty())
        checksums[0] = checksums[0].arg(FirmwareFile::Checksum(images.panel), 2, 16, QLatin1Char('0'));
    QCOMPARE(checksumsOf(m_device->ReceivedFrames()), checksums);
    QVERIFY(m_device->State().dspImage == images.dsp);
    QVERIFY(WaitForIdleWindow());
}

void TstUpgrade::removalDuringTheConnectBurstIsIgnored()
{
    // The burst at its full length, so its notice is taken while it lasts.
    Timings t = CurrentTimings();
    t.connectBurstMs = Timings().connectBurstMs;
    SetTimings(t);
    QVERIFY(LinkAndRead());
    Images images;
    const QString file = WriteFile(buildFile(QStringLiteral("P"), false, &images));
    const QString path = m_device->Path();
    bool noticed = false;
    auto hook = connect(m_window->Link(), &LinkSession::showHexProcess, this, [&](const QString &) {
        if (noticed || g_CurUpgradeCmd != 0xFF)
            return;
        noticed = true;
        m_window->SLOT_DeviceChanged(path, false);
        // Nothing changed.
        QVERIFY(g_USBLinked && g_HidOpen && g_UpgradeMode);
    });
    QVERIFY(RunUpdate(file));
    disconnect(hook);
    QVERIFY(noticed);
    QCOMPARE(m_messages->Texts(), QStringList { kDone });
    QVERIFY(m_device->State().panelImage == images.panel);
}

void TstUpgrade::upgradeLinkThatCannotOpenFails()
{
    // The device chosen is held by another session: the open fails.
    QVERIFY(LinkSession::OpenAny());
    const QString path = m_device->Path();
    {
        SharedStateLock lock;
        g_ReopenPathList = QStringList { path };
    }
    g_UpDeviceIndex = 0;
    // Another instance's open, as the settings' Path records.
    QSettings(g_SettingsOrg, g_AppUSB).setValue(g_KeyPath, path);
    QElapsedTimer t;
    t.start();
    m_window->Show_UpgradeProcessDlg();
    QVERIFY(t.elapsed() < 5000);
    QCOMPARE(m_messages->Texts(), QStringList { kFailed });
    QVERIFY(WaitForIdleWindow());
    QVERIFY(!g_UpgradeMode && !g_UpgradeRunning);
    CloseHidDevice();

    // An index outside the list is refused the same way.
    g_UpDeviceIndex = 3;
    m_messages->shown.clear();
    m_window->Show_UpgradeProcessDlg();
    QCOMPARE(m_messages->Texts(), QStringList { kFailed });
    QVERIFY(WaitForIdleWindow());
}

void TstUpgrade::stopWhileWaitingForTheReopen()
{
    // The thread waits for the window's re-open while the window stops it:
    // the stop ends the wait.
    SetLoaderWait(0);
    Images images;
    const QString file = WriteFile(buildFile(QStringLiteral("P"), false, &images));
    QVERIFY(LinkAndRead());
    bool stopped = false;
    auto hook = connect(m_window->Link(), &LinkSession::ReOpenUSB, this, [&] {
        if (stopped)
            return;
        stopped = true;
        QElapsedTimer t;
        t.start();
        m_window->SLOT_USB_UnLink(true);
        QVERIFY(t.elapsed() < 2000);
    });
    QVERIFY(RunUpdate(file, 30000));
    disconnect(hook);
    QVERIFY(stopped);
    QCOMPARE(m_messages->Texts(), QStringList { kFailed });
    QVERIFY(WaitForIdleWindow());
    QVERIFY(!m_window->Link()->ThreadRunning());
}

void TstUpgrade::refusedFileKeepsTheLink_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("pathForgotten");
    QTest::addColumn<bool>("removed");
    QTest::newRow("too short") << QByteArray("WMCU1") << "更新固件错误!" << true << false;
    QTest::newRow("no section") << Pattern(400, 1) << "更新固件错误!" << false << false;
    QTest::newRow("panel image shorter than its start block")
        << QByteArray(QByteArray("WMCU") + Pattern(100, 2) + "WPAN" + "ab") << "固件文件中的映像不完整！" << false << false;
    QTest::newRow("over the size cap") << QByteArray(int(FirmwareFile::MaxFileSize) + 1, 'x') << "固件文件过大！" << false
                                       << false;
    // A good file that is gone by the time the update starts.
    QTest::newRow("removed after the choice") << QByteArray(QByteArray("WPAN") + Pattern(100, 3)) << "文件不存在！"
                                              << false << true;
}

void TstUpgrade::refusedFileKeepsTheLink()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QFETCH(bool, pathForgotten);
    QFETCH(bool, removed);
    QVERIFY(LinkAndRead());
    QPointer<DataCommunication> thread = m_window->Link()->Thread();
    const QString file = WriteFile(bytes);
    ScopedFileChooser chooser([file](const FileChoice &) { return file; });
    UpgradeDlg dlg(m_window->Device());
    QSignalSpy open(&dlg, &UpgradeDlg::openProcess);
    dlg.Form()->m_bBrowse->click();
    QCOMPARE(g_HexFilePath, file);
    if (removed)
        QVERIFY(QFile::remove(file));
    dlg.Form()->QButton_Upgrade->click();
    QCOMPARE(m_messages->Texts(), QStringList { message });
    QCOMPARE(m_messages->shown.first().autoCloseMs, 2200);
    QCOMPARE(open.count(), 0);
    QCOMPARE(g_HexFilePath.isEmpty(), pathForgotten);
    // Still linked, on the same thread.
    QVERIFY(g_USBLinked && thread && thread == m_window->Link()->Thread() && thread->isRunning());
    QVERIFY(m_window->Form()->QBtn_LinkUSB->isSelected());
}

void TstUpgrade::refusalsInEnglish()
{
    SetLanguage::instance()->setLanguage(1);
    UpgradeDlg dlg;
    for (const QByteArray &bytes : { QByteArray(int(FirmwareFile::MaxFileSize) + 1, 'x'),
                                     QByteArray("WMCU0123456789WPANab") }) {
        dlg.Form()->m_EHexFile->setText(WriteFile(bytes));
        dlg.Form()->QButton_Upgrade->click();
    }
    SetLanguage::instance()->setLanguage(2);
    QCOMPARE(m_messages->Texts(), (QStringList { QStringLiteral("The firmware file is too large!"),
                                                 QStringLiteral("An image in the firmware file is incomplete!") }));
}

void TstUpgrade::noDeviceToUpdate()
{
    QVERIFY(BusNotice::StopDevice(*m_device));
    Images images;
    const QString file = WriteFile(buildFile(QStringLiteral("P"), false, &images));
    UpgradeDlg dlg;
    QSignalSpy open(&dlg, &UpgradeDlg::openProcess);
    dlg.Form()->m_EHexFile->setText(file);
    dlg.Form()->QButton_Upgrade->click();
    QCOMPARE(m_messages->Texts(), QStringList { QStringLiteral("没有连接可以打开！") });
    QCOMPARE(open.count(), 0);
    QVERIFY(BusNotice::StartDevice(*m_device, m_bus.path()));
}

void TstUpgrade::fileChoice()
{
    // A remembered folder that no longer exists starts the chooser at "/".
    g_HexFileDir = m_files.filePath(QStringLiteral("gone"));
    FileChoice asked;
    QString answer;
    ScopedFileChooser chooser([&](const FileChoice &c) {
        asked = c;
        return answer;
    });
    {
        UpgradeDlg dlg;
        QVERIFY(dlg.Form()->m_EHexFile->text().isEmpty());
        // Nothing chosen, nothing remembered.
        dlg.Form()->m_bBrowse->click();
        QCOMPARE(asked.dir, QStringLiteral("/"));
        QCOMPARE(asked.caption, QStringLiteral("请选择固件文件"));
        QCOMPARE(asked.filter, QStringLiteral("files(*.bin);;All files (*.*)"));
        QCOMPARE(asked.parent, &dlg);
        QCOMPARE(m_messages->Texts(), QStringList { QStringLiteral("请选择固件文件") });
        dlg.Form()->QButton_Upgrade->click();
        QCOMPARE(m_messages->Texts().size(), 2);

        // A chosen file with Chinese characters in its path is remembered.
        answer = WriteFile("WPAN1234");
        dlg.Form()->m_bBrowse->click();
        QCOMPARE(dlg.Form()->m_EHexFile->text(), answer);
        QCOMPARE(g_HexFilePath, answer);
        QCOMPARE(g_HexFileDir, m_files.path());
        QSettings settings(g_SettingsOrg, g_AppPCFile);
        QCOMPARE(settings.value(g_KeyHexName).toString(), answer);
        QCOMPARE(settings.value(g_KeyHexPath).toString(), m_files.path());
        // Cancelled now: the remembered file stays, no message.
        const QString chosen = answer;
        answer.clear();
        dlg.Form()->m_bBrowse->click();
        QCOMPARE(g_HexFilePath, chosen);
        QCOMPARE(m_messages->Texts().size(), 2);
    }
    // A new dialog shows it.
    UpgradeDlg again;
    QCOMPARE(again.Form()->m_EHexFile->text(), g_HexFilePath);
    QVERIFY(again.Form()->QWidget_Title_Label->isHidden() && again.Form()->QB_CloseDlg->isHidden());
    QCOMPARE(again.size(), QSize(348, 204));
    // The locale codec is left alone.
    QCOMPARE(QTextCodec::codecForLocale()->name(), QByteArray("UTF-8"));
}

void TstUpgrade::nonRegularFileRefused_data()
{
    AddNonRegularRows();
}

// A FIFO, a device or a folder is refused at once as the file cannot be
// read: when chosen, and when it stands in the edit at "更新".
void TstUpgrade::nonRegularFileRefused()
{
    QFETCH(QString, kind);
    const QString path = MakeNonRegular(kind, m_files.path(), QStringLiteral("fw-%1.bin").arg(kind));
    QVERIFY(!path.isEmpty());
    const QString remembered = WriteFile("WPAN1234");
    g_HexFilePath = remembered;
    const QString refused = QStringLiteral("%1/2200 更新固件错误!").arg(int(MsgKind_Error));
    auto shown = [this] {
        QStringList texts;
        for (const ShownMessage &m : m_messages->shown)
            texts << QStringLiteral("%1/%2 %3").arg(m.kind).arg(m.autoCloseMs).arg(m.text);
        return texts;
    };
    FifoRescue rescue(path);
    ScopedFileChooser chooser([&](const FileChoice &) { return path; });
    UpgradeDlg dlg;
    QSignalSpy open(&dlg, &UpgradeDlg::openProcess);

    // Chosen: not taken, the file remembered before stays.
    dlg.Form()->m_bBrowse->click();
    QCOMPARE(shown(), QStringList { refused });
    QCOMPARE(g_HexFilePath, remembered);
    QCOMPARE(dlg.Form()->m_EHexFile->text(), remembered);
    QVERIFY(!QSettings(g_SettingsOrg, g_AppPCFile).contains(g_KeyHexName));

    // In the edit: refused by the parser, and forgotten like a file that
    // cannot be read.
    dlg.Form()->m_EHexFile->setText(path);
    dlg.Form()->QButton_Upgrade->click();
    QCOMPARE(shown(), (QStringList { refused, refused }));
    QCOMPARE(open.count(), 0);
    QVERIFY(g_HexFilePath.isEmpty());
    QVERIFY2(!rescue.ReaderWaited(), "the firmware file was opened");
}

void TstUpgrade::severalDevicesGiveAMenu()
{
    SimDeviceConfig second = m_config;
    second.name = QStringLiteral("sim1");
    SimDevice other(second);
    QVERIFY(BusNotice::StartDevice(other, m_bus.path()));
    QVERIFY(LinkAndRead());
    Images images;
    const QString file = WriteFile(buildFile(QStringLiteral("P"), false, &images));
    UpgradeDlg dlg(m_window->Device());
    QSignalSpy open(&dlg, &UpgradeDlg::openProcess);
    dlg.Form()->m_EHexFile->setText(file);
    dlg.Form()->QButton_Upgrade->click();
    // The choice is on the button now; nothing started, still linked.
    QCOMPARE(open.count(), 0);
    QVERIFY(g_USBLinked);
    QMenu *menu = dlg.DeviceMenu();
    QVERIFY(menu && dlg.Form()->QButton_Upgrade->menu() == menu);
    QStringList texts;
    for (QAction *a : menu->actions())
        texts.append(a->text());
    QCOMPARE(texts, (QStringList { "USB1", "USB2" }));

    menu->actions().at(1)->trigger();
    QCOMPARE(open.count(), 1);
    QCOMPARE(g_UpDeviceIndex, 1);
    {
        SharedStateLock lock;
        QCOMPARE(g_ReopenPathList.size(), 2);
        QCOMPARE(g_ReopenPathList.at(1), other.Path());
    }
    // The normal link was dropped without a message.
    QVERIFY(!g_USBLinked);
    QVERIFY(m_messages->shown.isEmpty());
    other.Stop();
}

void TstUpgrade::progressDialog()
{
    {
        SharedStateLock lock;
        g_UpgradeSteps = 300;
    }
    UpgradeProcessDlg dlg;
    QProgressBar *bar = dlg.Form()->QUpgrade_Bar;
    QLabel *text = dlg.Form()->Qlabel_Upgrade_Text;
    QVERIFY(dlg.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(dlg.Form()->QB_CloseDlg->isHidden());
    QCOMPARE(bar->maximum(), 0);
    dlg.show();

    dlg.SetHexPersent(1);
    dlg.SetHexPersent(2);
    QCOMPARE(bar->maximum(), 0);
    dlg.SetHexPersent(3);
    QCOMPARE(bar->maximum(), 300);
    QCOMPARE(bar->value(), 3);
    QCOMPARE(text->text(), QStringLiteral("固件升级中，当前进度：1.00%"));
    dlg.SetHexProcess(QStringLiteral("擦除中..."));
    QCOMPARE(text->text(), QStringLiteral("固件升级中，当前进度：擦除中..."));
    dlg.SetHexPersent(150);
    QCOMPARE(text->text(), QStringLiteral("固件升级中，当前进度：50.00%"));
    // The total reached early closes nothing; past it the bar stays full.
    dlg.SetHexPersent(300);
    QVERIFY(dlg.isVisible());
    dlg.SetHexPersent(420);
    QCOMPARE(bar->value(), 300);
    QCOMPARE(text->text(), QStringLiteral("固件升级中，当前进度：100.00%"));

    // Its close button refuses while an update runs.
    g_UpgradeRunning = 1;
    dlg.on_QB_CloseDlg_clicked();
    QVERIFY(dlg.isVisible());
    QTest::keyClick(&dlg, Qt::Key_Escape);
    dlg.close();
    QVERIFY(dlg.isVisible());
    QCOMPARE(m_messages->Texts(), QStringList { QStringLiteral("固件更新中，禁止关闭进度窗口···") });
    QCOMPARE(m_messages->shown.first().autoCloseMs, 2000);
    g_UpgradeRunning = 0;
    dlg.on_QB_CloseDlg_clicked();
    QVERIFY(!dlg.isVisible());
}

QTEST_MAIN(TstUpgrade)
#include "tst_upgrade.moc"
