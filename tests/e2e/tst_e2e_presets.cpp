// The preset screens end to end through the window, against the simulated
// device program: a single file saved and loaded back, a complete file with
// the six machine presets, the machine presets stored, recalled and deleted
// by name, and refused files that leave the device alone. What the device
// holds is read back by a new connect.

#include "windowfixture.h"

#include "filechooser.h"
#include "linksession.h"
#include "mcupreset_load_save_dlg.h"
#include "mcupresetdlg.h"
#include "msgpresenter.h"
#include "mypushbutton.h"
#include "presetedit.h"
#include "presetfile.h"
#include "presetfilebtn.h"
#include "savedlg.h"
#include "simhelpers.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>

class TstE2EPresets : public QObject, private WindowDeviceFixture
{
    Q_OBJECT
private slots:
    void initTestCase() { SetUpBus(); }
    void init();
    void cleanup();

    void singleFileRoundTrip();
    void completeFileRoundTrip();
    void refusedFileLeavesTheDeviceAlone_data();
    void refusedFileLeavesTheDeviceAlone();
    void machinePresetStoreRecallDelete();
    void linkDroppingDuringACompleteLoad();

private:
    // Linked, with the overlay's showing recorded.
    bool OpenLinkedWatched();
    // Unlink with the button and link again: the image is the device's.
    bool Relink();
    // A bulk transfer with its overlay: shown, then gone, the link idle.
    bool WaitBulkDone(int timeoutMs = 15000);

    std::unique_ptr<MessageLog> m_messages;
    QString m_chosen;
    std::unique_ptr<ScopedFileChooser> m_chooser;
    QTemporaryDir m_files;
    bool m_overlayShown = false;
};

void TstE2EPresets::init()
{
    ResetImage();
    m_messages = std::make_unique<MessageLog>();
    m_chooser = std::make_unique<ScopedFileChooser>([this](const FileChoice &) { return m_chosen; });
    m_overlayShown = false;
}

void TstE2EPresets::cleanup()
{
    CloseAll();
    // The scopes end in the order they began.
    m_chooser.reset();
    m_messages.reset();
}

bool TstE2EPresets::OpenLinkedWatched()
{
    if (!OpenLinked())
        return false;
    QObject::connect(m_window->Link(), &LinkSession::submitPersent, m_window.get(), [this] {
        m_overlayShown = m_overlayShown || m_window->LoadDisplay()->isVisible();
    });
    m_overlayShown = false;
    return true;
}

bool TstE2EPresets::Relink()
{
    m_window->Form()->QBtn_LinkUSB->click();
    if (g_USBLinked)
        return false;
    m_window->Form()->QBtn_LinkUSB->click();
    if (!WaitLinkedAndRead(10000))
        return false;
    TakeFrames();
    m_overlayShown = false;
    return true;
}

bool TstE2EPresets::WaitBulkDone(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    LoadDisplayDlg *overlay = m_window->LoadDisplay();
    // The overlay's own modal run may have come and gone inside any wait.
    while (!m_overlayShown && !deadline.hasExpired())
        QTest::qWait(5);
    while (overlay->isVisible() && !deadline.hasExpired())
        QTest::qWait(10);
    WritesUntilIdle(timeoutMs);
    return m_overlayShown && !overlay->isVisible() && g_USBLinked;
}

void TstE2EPresets::singleFileRoundTrip()
{
    QVERIFY(OpenLinkedWatched());
    const QByteArray saved = Records();
    // A name with Chinese characters and spaces, given without extension.
    m_chosen = m_files.filePath(QStringLiteral("我的 预置 1"));
    FileMenuAction(1)->trigger();
    const QString file = m_chosen + QStringLiteral(".tqds");
    QVERIFY(QFile::exists(file));
    QCOMPARE(m_messages->Texts().last(), QStringLiteral("保存场景成功！"));

    // The sound changes on the device.
    ImageEdit::EditOutput(0, [](OutputData &o) { o.gain = 123; o.bands[2].gain = 700; });
    ImageEdit::EditOutput(5, [](OutputData &o) { o.crossover.hpf_freq = 300; });
    QVERIFY(!WritesUntilIdle().isEmpty());
    QVERIFY(Relink());
    QVERIFY(Records() != saved);

    m_chosen = file;
    FileMenuAction(0)->trigger();
    QCOMPARE(Records(), saved);
    QVERIFY(WaitBulkDone());
    QCOMPARE(m_window->Form()->QLabel_CurEffName->text(), QStringLiteral("当前音效：我的 预置 1"));

    // What the device holds now.
    QVERIFY(Relink());
    QCOMPARE(Records().toHex(), saved.toHex());
    QCOMPARE(m_window->Form()->QLabel_CurEffName->text(), QStringLiteral("当前音效：我的 预置 1"));
}

void TstE2EPresets::completeFileRoundTrip()
{
    QVERIFY(OpenLinkedWatched());
    PresetFileBtn *menu = m_window->Form()->QB_File_Menu;
    const QDateTime fixed(QDate(2026, 1, 2), QTime(3, 4, 5));
    menu->FileInfo().SetClock([fixed] { return fixed; }, QLocale::c());
    // A first save names the settings after the file; the second writes that.
    QTemporaryDir second;
    for (const QString &dir : { m_files.path(), second.path() }) {
        m_chosen = dir + QStringLiteral("/整机 A");
        FileMenuAction(3)->trigger();
        QVERIFY(WaitBulkDone());
        QTRY_VERIFY(QFile::exists(m_chosen + QStringLiteral(".tqda")));
    }
    const QString file = second.filePath(QStringLiteral("整机 A.tqda"));
    QFile a(file);
    QVERIFY(a.open(QIODevice::ReadOnly));
    const QByteArray before = a.readAll();
    const QByteArray records = Records();
    QStringList names;
    for (int slot = 1; slot <= 6; ++slot)
        names << PresetEdit::SlotName(slot);

    // Change the sound and a machine preset on the device.
    ImageEdit::EditOutput(1, [](OutputData &o) { o.gain = 77; });
    m_messages->onShow = nullptr;
    {
        ScopedMsgPresenter names3([](QDialog &d) {
            if (auto *dlg = qobject_cast<SaveDlg *>(&d)) {
                dlg->findChild<QLineEdit *>(QStringLiteral("QEdit_Name"))->setText(QStringLiteral("改过"));
                dlg->findChild<QPushButton *>(QStringLiteral("QB_next"))->click();
                return dlg->result();
            }
            return int(QDialog::Accepted);
        });
        m_window->MachinePresetPanel()->on_QB_Write_MCUPreset_clicked();
        m_window->MachinePresetPanel()->LoadSaveDlg()->SaveMCUPreset(3);
        m_overlayShown = false;
        QVERIFY(WaitBulkDone());
    }
    QVERIFY(Relink());
    QCOMPARE(PresetEdit::SlotName(3), QStringLiteral("改过"));

    // The file back: the device's records are the file's again.
    m_chosen = file;
    m_overlayShown = false;
    FileMenuAction(2)->trigger();
    QVERIFY(WaitBulkDone());
    QVERIFY(Relink());
    QCOMPARE(Records().toHex(), records.toHex());
    for (int slot = 1; slot <= 6; ++slot)
        QCOMPARE(PresetEdit::SlotName(slot), names.at(slot - 1));
    // A new complete save of the device is the file, byte for byte.
    QTemporaryDir third;
    m_chosen = third.filePath(QStringLiteral("整机 A"));
    m_overlayShown = false;
    FileMenuAction(3)->trigger();
    QVERIFY(WaitBulkDone());
    QFile b(m_chosen + QStringLiteral(".tqda"));
    QTRY_VERIFY(b.exists());
    QVERIFY(b.open(QIODevice::ReadOnly));
    QCOMPARE(b.readAll(), before);
}

void TstE2EPresets::refusedFileLeavesTheDeviceAlone_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("message");
    QTest::newRow("truncated single") << "truncated" << 0 << QStringLiteral("场景文件错误！");
    QTest::newRow("single as complete") << "wrong kind" << 2 << QStringLiteral("加载整机场景错误！");
    QTest::newRow("over the size cap") << "oversize" << 0 << QStringLiteral("场景文件错误！");
}

void TstE2EPresets::refusedFileLeavesTheDeviceAlone()
{
    QFETCH(QString, kind);
    QFETCH(int, action);
    QFETCH(QString, message);
    QVERIFY(OpenLinkedWatched());
    m_chosen = m_files.filePath(QStringLiteral("good"));
    FileMenuAction(1)->trigger();
    QFile good(m_chosen + QStringLiteral(".tqds"));
    QVERIFY(good.open(QIODevice::ReadOnly));
    QByteArray bytes = good.readAll();
    if (kind == "truncated")
        bytes.truncate(bytes.size() / 2);
    else if (kind == "oversize")
        bytes.append(QByteArray(PRESET_MAX_FILE_SIZE, ' '));
    const QString bad = m_files.filePath(QStringLiteral("bad.tqda"));
    QFile out(bad);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();

    ImageEdit::EditOutput(0, [](OutputData &o) { o.gain = 222; });
    QVERIFY(!WritesUntilIdle().isEmpty());
    const QByteArray records = Records();
    const QString label = m_window->Form()->QLabel_CurEffName->text();
    m_chosen = bad;
    FileMenuAction(action)->trigger();
    QCOMPARE(m_messages->Texts().last(), message);
    QCOMPARE(Records(), records);
    QCOMPARE(m_window->Form()->QLabel_CurEffName->text(), label);
    QVERIFY(WritesUntilIdle().isEmpty());
    QVERIFY(!m_window->LoadDisplay()->isVisible());
    QVERIFY(Relink());
    QCOMPARE(Records().toHex(), records.toHex());
}

void TstE2EPresets::machinePresetStoreRecallDelete()
{
    QVERIFY(OpenLinkedWatched());
    MCUPresetDlg *panel = m_window->MachinePresetPanel();
    const int stored = ImageEdit::Output(0).gain;
    ScopedMsgPresenter answers([](QDialog &d) {
        if (auto *dlg = qobject_cast<SaveDlg *>(&d)) {
            dlg->findChild<QLineEdit *>(QStringLiteral("QEdit_Name"))->setText(QStringLiteral("街道 2"));
            dlg->findChild<QPushButton *>(QStringLiteral("QB_next"))->click();
            return dlg->result();
        }
        return int(QDialog::Accepted);
    });
    // Store into slot 2.
    panel->on_QB_Write_MCUPreset_clicked();
    QVERIFY(panel->LoadSaveDlg());
    panel->LoadSaveDlg()->SaveMCUPreset(2);
    QVERIFY(WaitBulkDone());
    QVERIFY(Relink());
    QCOMPARE(PresetEdit::SlotName(2), QStringLiteral("街道 2"));

    // Recall it over a changed sound.
    ImageEdit::EditOutput(0, [](OutputData &o) { o.gain = 99; });
    WritesUntilIdle();
    panel->on_QB_Read_MCUPreset_clicked();
    m_overlayShown = false;
    panel->LoadSaveDlg()->LoadMCUPreset(1);
    QVERIFY(WaitBulkDone());
    QCOMPARE(int(ImageEdit::Output(0).gain), stored);
    QCOMPARE(m_window->Form()->QLabel_CurEffName->text(), QStringLiteral("当前音效：街道 2"));

    // Delete it.
    panel->LoadSaveDlg()->DeleteMCUPreset(2);
    WritesUntilIdle();
    QVERIFY(Relink());
    QVERIFY(PresetEdit::SlotName(2).isEmpty());
    panel->CloseLoadSaveDlg();
}

void TstE2EPresets::linkDroppingDuringACompleteLoad()
{
    QVERIFY(OpenLinkedWatched());
    m_chosen = m_files.filePath(QStringLiteral("整机 B"));
    FileMenuAction(3)->trigger();
    QVERIFY(WaitBulkDone());
    const QString file = m_chosen + QStringLiteral(".tqda");
    QTRY_VERIFY(QFile::exists(file));
    const QByteArray records = Records();
    ImageEdit::EditOutput(2, [](OutputData &o) { o.gain = 55; });
    WritesUntilIdle();

    // The device goes away a few frames into the download.
    bool killed = false;
    QObject::connect(m_window->Link(), &LinkSession::submitPersent, m_window.get(), [&](int progress) {
        if (progress >= 5 && !killed) {
            killed = true;
            m_device->kill();
        }
    });
    m_messages->shown.clear();
    m_chosen = file;
    FileMenuAction(2)->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!m_messages->shown.isEmpty(), 8000);
    QVERIFY(killed);
    QCOMPARE(m_messages->Texts(), QStringList { QStringLiteral("USB连接已断开！") });
    QTRY_VERIFY(!m_window->LoadDisplay()->isVisible());
    QVERIFY(!g_USBLinked);
    QVERIFY(!m_window->Link()->ThreadRunning());
    // The image is the whole file, not a part of it.
    QCOMPARE(Records().toHex(), records.toHex());
    m_device->waitForFinished(3000);
    m_device.reset();
}

QTEST_MAIN(TstE2EPresets)
#include "tst_e2e_presets.moc"
