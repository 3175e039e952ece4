// The preset screens end to end through the window, against the simulated
// device program: a single file saved and loaded back, a complete file with
// the six machine presets, the machine presets stored, recalled and deleted
// by name, an open slot dialog that follows the names, a store whose link
// dropped under its name dialog, refused files (damaged ones among them) that leave the device
// alone, and a file at the far edges of what the screens allow, which
// reaches the device as it is. What the device holds is read back by a new
// connect or from the device program's state.

#include "windowfixture.h"

#include "filechooser.h"
#include "linksession.h"
#include "mcupreset_load_save_dlg.h"
#include "mcupresetdlg.h"
#include "msgpresenter.h"
#include "mypushbutton.h"
#include "popupshot.h"
#include "presetedit.h"
#include "presetfile.h"
#include "presetfilebtn.h"
#include "savedlg.h"
#include "simhelpers.h"
#include "qmsgbox.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>

#include <cerrno>
#include <cstring>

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
    void cleanupTestCase();

    void singleFileRoundTrip();
    void completeFileRoundTrip();
    void refusedFileSaysWhy_data();
    void refusedFileSaysWhy();
    void bytesAfterTheEndOfAFile();
    void saveOntoAFolderName();
    void damagedFileThroughTheMenu_data();
    void damagedFileThroughTheMenu();
    void farFromTheDefaultsReachesTheDevice();
    void machinePresetStoreRecallDelete();
    void openSlotDialogFollowsTheNames();
    void storeWhoseLinkDroppedUnderTheNameDialog();
    void firstAndLastSlotFromThePanelButtons();
    void linkDroppingDuringATransfer_data();
    void linkDroppingDuringATransfer();
    void oddAnswersDuringATransfer_data();
    void oddAnswersDuringATransfer();
    void machinePresetsJudgedAgainstTheDevice_data();
    void machinePresetsJudgedAgainstTheDevice();

private:
    // Linked, with the overlay's showing recorded.
    bool OpenLinkedWatched(const QStringList &extra = {});
    // A Load All (load) or Save All of file from the menu, broken by
    // breakLink a few frames into the machine presets' read (duringRead) or
    // the download: it ends unlinked, the overlay gone, with message alone.
    void TransferEndsWithItsLine(bool load, bool duringRead, const QString &file, const QString &message,
                                 int waitMs, const std::function<void()> &breakLink);
    void WatchOverlay();
    // The program closed and started again, the device left as it is: the
    // machine presets' records are zero, as at start-up, and the connect
    // reads their names.
    bool RestartProgram();
    // The device program ends and a new one, in the distinct state, takes
    // its place; its arrival links it.
    bool ReplaceDevice();
    // "Load All Presets" of path: the machine presets read with the
    // overlay, then the download unless the file was refused. With sent,
    // what the device received meanwhile, the meter polls left out.
    bool LoadAll(const QString &path, QStringList *sent = nullptr, int timeoutMs = 15000);
    // Unlink with the button and link again: the image is the device's.
    bool Relink();
    // A bulk transfer with its overlay: shown, then gone, the link idle.
    // With taken, the frames the device received are appended there.
    bool WaitBulkDone(int timeoutMs = 15000, QList<QByteArray> *taken = nullptr);

    // The function whose next row takes over the linked window and its
    // device program, if any.
    QByteArray m_keptFor;
    std::unique_ptr<MessageLog> m_messages;
    QString m_chosen;
    std::unique_ptr<ScopedFileChooser> m_chooser;
    QTemporaryDir m_files;
    bool m_overlayShown = false;
};

void TstE2EPresets::init()
{
    if (m_keptFor != QTest::currentTestFunction()) {
        if (!m_keptFor.isEmpty())
            CloseAll();
        m_keptFor.clear();
        // A window taken over keeps the image that it read.
        ResetImage();
    }
    m_messages = std::make_unique<MessageLog>();
    m_chooser = std::make_unique<ScopedFileChooser>([this](const FileChoice &) { return m_chosen; });
    m_overlayShown = false;
}

void TstE2EPresets::cleanup()
{
    // The rows of a function that leave the device and the window as they
    // found them (they check it) share both: a start and a read-all are
    // most of such a row's time.
    static const QByteArrayList shared { "refusedFileSaysWhy", "damagedFileThroughTheMenu" };
    const bool keep = shared.contains(QTest::currentTestFunction()) && !QTest::currentTestFailed() && m_window
        && m_device && m_device->state() == QProcess::Running && WindowLink::LinkedAndRead(m_window.get());
    m_keptFor = keep ? QByteArray(QTest::currentTestFunction()) : QByteArray();
    if (!keep)
        CloseAll();
    g_Language = 2;
    SetLanguage::instance()->setLanguage(2);
    // The scopes end in the order they began.
    m_chooser.reset();
    m_messages.reset();
}

void TstE2EPresets::cleanupTestCase()
{
    if (!m_keptFor.isEmpty())
        CloseAll();
}

bool TstE2EPresets::OpenLinkedWatched(const QStringList &extra)
{
    if (!m_keptFor.isEmpty()) {
        // The row before's window, still linked; only what it watched is new.
        TakeFrames();
        m_overlayShown = false;
        return extra.isEmpty() && WindowLink::LinkedAndRead(m_window.get());
    }
    if (!OpenLinked(extra))
        return false;
    WatchOverlay();
    return true;
}

void TstE2EPresets::WatchOverlay()
{
    QObject::connect(m_window->Link(), &LinkSession::submitPersent, m_window.get(), [this] {
        m_overlayShown = m_overlayShown || m_window->LoadDisplay()->isVisible();
    });
    m_overlayShown = false;
}

bool TstE2EPresets::RestartProgram()
{
    m_window.reset();
    std::memset(g_MCUPreset, 0, sizeof g_MCUPreset);
    ResetImage();
    if (!OpenWindowLinked())
        return false;
    WatchOverlay();
    return true;
}

bool TstE2EPresets::ReplaceDevice()
{
    StopDevice();
    if (!QTest::qWaitFor([] { return !g_USBLinked; }, 8000) || !StartDevice() || !WaitLinkedAndRead(10000))
        return false;
    TakeFrames();
    m_messages->shown.clear();
    m_overlayShown = false;
    return true;
}

bool TstE2EPresets::LoadAll(const QString &path, QStringList *sent, int timeoutMs)
{
    PresetFileBtn *menu = m_window->Form()->QB_File_Menu;
    int downloads = 0;
    const QMetaObject::Connection counting = QObject::connect(
        m_window->Link(), &LinkSession::sendDownPresetFile, m_window.get(), [&](bool down) { downloads += down; });
    const int messages = m_messages->shown.size();
    m_overlayShown = false;
    m_chosen = path;
    FileMenuAction(2)->trigger();
    bool done = menu->LoadAllReading() && QTest::qWaitFor([&] { return !menu->LoadAllReading(); }, timeoutMs);
    // The read's overlay; a refusal is shown when the read is in.
    done = done && m_overlayShown;
    QList<QByteArray> taken;
    if (done && m_messages->shown.size() == messages)
        done = QTest::qWaitFor([&] { return downloads > 0; }, timeoutMs) && WaitBulkDone(timeoutMs, &taken);
    QObject::disconnect(counting);
    taken += TakeFrames();
    if (sent) {
        for (const QByteArray &f : qAsConst(taken))
            if (DescribeFrame(f) != kMeterPoll)
                *sent << DescribeFrame(f);
    }
    return done;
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

bool TstE2EPresets::WaitBulkDone(int timeoutMs, QList<QByteArray> *taken)
{
    QDeadlineTimer deadline(timeoutMs);
    LoadDisplayDlg *overlay = m_window->LoadDisplay();
    // The overlay's own modal run may have come and gone inside any wait.
    while (!m_overlayShown && !deadline.hasExpired())
        QTest::qWait(5);
    while (overlay->isVisible() && !deadline.hasExpired())
        QTest::qWait(10);
    WritesUntilIdle(timeoutMs, {}, taken);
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
    QVERIFY(LoadAll(file));
    QVERIFY(Relink());
    // The download was whole: the unlink's message says nothing of it.
    QCOMPARE(m_messages->Texts().last(), QStringLiteral("USB连接已断开！"));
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

namespace {

QJsonObject ReadDocument(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    QByteArray text = file.readAll();
    ScramblePresetBytes(text);
    return QJsonDocument::fromJson(text).object();
}

bool WriteDocument(const QString &path, const QJsonObject &document)
{
    QByteArray bytes = QJsonDocument(document).toJson(QJsonDocument::Compact);
    ScramblePresetBytes(bytes);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// The document with a 16-bit value at offset of output ch of a group (0 the
// current settings, n machine preset n), or of the system bytes (group -1).
QJsonObject WithWord(QJsonObject document, int group, int ch, int offset, int value)
{
    const auto set = [&](QJsonArray bytes) {
        bytes.replace(offset, value & 0xFF);
        bytes.replace(offset + 1, (value >> 8) & 0xFF);
        return bytes;
    };
    if (group < 0) {
        document.insert(QStringLiteral("system"), set(document.value(QLatin1String("system")).toArray()));
        return document;
    }
    const QJsonValue data = document.value(QLatin1String("data"));
    QJsonObject g = data.isArray() ? data.toArray().at(group).toObject() : data.toObject();
    QJsonArray rows = g.value(QLatin1String("output")).toObject().value(QLatin1String("output")).toArray();
    rows.replace(ch, set(rows.at(ch).toArray()));
    g.insert(QStringLiteral("output"), QJsonObject { { QStringLiteral("output"), rows } });
    if (data.isArray()) {
        QJsonArray groups = data.toArray();
        groups.replace(group, g);
        document.insert(QStringLiteral("data"), groups);
    } else {
        document.insert(QStringLiteral("data"), g);
    }
    return document;
}

bool SameDevice(const SimDeviceState &a, const SimDeviceState &b)
{
    return std::memcmp(&a.current, &b.current, sizeof a.current) == 0
        && std::memcmp(a.presets, b.presets, sizeof a.presets) == 0 && std::memcmp(&a.sys, &b.sys, sizeof a.sys) == 0;
}

} // namespace

void TstE2EPresets::refusedFileSaysWhy_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("cut");      // bytes cut off the end of a complete file
    QTest::addColumn<int>("action");   // the entry that loads it
    QTest::addColumn<QString>("chinese");
    QTest::addColumn<QString>("english");
    const QString single = QStringLiteral("场景文件错误！\n");
    const QString singleEn = QStringLiteral("Preset error!\n");
    const QString all = QStringLiteral("加载整机场景错误！\n");
    const QString allEn = QStringLiteral("Load All Presets Error!\n");
    QTest::newRow("plain text") << "plain" << 0 << 0 << single + "文件中没有可读的场景文本"
                                << singleEn + "The file holds no readable preset text";
    QTest::newRow("empty file") << "empty" << 0 << 0 << single + "文件是空的" << singleEn + "The file is empty";
    QTest::newRow("single file under Load All")
        << "single" << 0 << 2 << all + "这是单个场景文件，请用“加载 电脑上场景文件”"
        << allEn + "This is a single preset file: use \"Load PC Preset\"";
    QTest::newRow("complete file under Load PC Preset")
        << "complete" << 0 << 0 << single + "这是整机场景文件，请用“加载 整机场景”"
        << singleEn + "This is a complete-device file: use \"Load All Presets\"";
    QTest::newRow("another client code")
        << "client" << 0 << 0 << single + "这是其他客户的文件：客户代码“45”，不是“44”"
        << singleEn + "Another client's file: client code 45, not 44";
    QTest::newRow("another product")
        << "product" << 0 << 2 << all + "这是其他产品的文件：“VX-8”，不是“VX-9”"
        << allEn + "Another product's file: VX-8, not VX-9";
    for (int cut : { 3, 5, 9, 20, 60 })
        QTest::addRow("complete file cut by %d", cut) << "complete" << cut << 2 << all + "文件不完整：结尾被截掉了"
                                                      << allEn + "The file was cut short: its end is missing";
    QTest::newRow("over the size cap") << "oversize" << 0 << 0 << single + "文件过大：超过 1 MB"
                                       << singleEn + "The file is too large: over 1 MB";
    QTest::newRow("a read that fails")
        << "read fails" << 0 << 2 << all + "无法读取文件：" + qt_error_string(EIO)
        << allEn + "The file could not be read: " + qt_error_string(EIO);
}

// A file refused for its form: the kind's message with the reason on its
// second line, in either language; nothing sent, the device and the window
// as they were.
void TstE2EPresets::refusedFileSaysWhy()
{
    QFETCH(QString, kind);
    QFETCH(int, cut);
    QFETCH(int, action);
    QFETCH(QString, chinese);
    QFETCH(QString, english);
    QVERIFY(OpenLinkedWatched());
    PresetFileInfo &info = m_window->Form()->QB_File_Menu->FileInfo();
    QByteArray bytes;
    QString bad = m_files.filePath(QStringLiteral("bad") + (action == 0 ? g_SingleExt : g_CompleteExt));
    if (kind == "plain")
        bytes = QStringLiteral("这不是场景文件\n").toUtf8();
    else if (kind == "single" || kind == "oversize")
        bytes = info.PresetFileBytes(true);
    else if (kind == "complete")
        bytes = info.PresetFileBytes(false);
    else if (kind == "client" || kind == "product") {
        QJsonObject document = kind == "client" ? info.WriteSingleJson(PresetImage::Capture())
                                                : info.WriteCompleteJson(PresetImage::Capture());
        const QString block = kind == "client" ? QStringLiteral("client") : QStringLiteral("data_info");
        QJsonObject header = document.value(block).toObject();
        header.insert(kind == "client" ? QStringLiteral("company_brand") : QStringLiteral("data_machine_type"),
                      kind == "client" ? QStringLiteral("45") : QStringLiteral("VX-8"));
        document.insert(block, header);
        bytes = QJsonDocument(document).toJson(QJsonDocument::Compact);
        ScramblePresetBytes(bytes);
    } else if (kind == "read fails") {
        bad = QStringLiteral("/proc/self/mem");
    }
    if (kind == "oversize")
        bytes.append(QByteArray(PRESET_MAX_FILE_SIZE, ' '));
    bytes.chop(cut);
    if (kind != "read fails") {
        QFile out(bad);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(bytes), qint64(bytes.size()));
    }

    // Another value than the row before's, which the device may hold.
    ImageEdit::EditOutput(0, [](OutputData &o) { o.gain = o.gain == 222 ? 223 : 222; });
    QVERIFY(!WritesUntilIdle().isEmpty());
    SimDeviceState before;
    QVERIFY(DeviceState(&before));
    const QByteArray records = Records();
    const QString label = m_window->Form()->QLabel_CurEffName->text();
    const QString shots = qEnvironmentVariable("VX9_SHOT_DIR");
    // English first: the label that ends the test is the Chinese one.
    for (int language : { 1, 2 }) {
        g_Language = language;
        SetLanguage::instance()->setLanguage(language);
        m_messages->shown.clear();
        m_messages->onShow = [&](QMsgBox &box) {
            if (!shots.isEmpty()) {
                box.show();
                QCoreApplication::processEvents();
                const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression(QStringLiteral("\\W+")), QStringLiteral("-"));
                ShotWithPopups(m_window.get(), { &box })
                    .save(shots + QStringLiteral("/refused-%1-%2.png").arg(name, language == 1 ? "en" : "zh"));
                box.hide();
            }
            return int(QDialog::Accepted);
        };
        m_chosen = bad;
        FileMenuAction(action)->trigger();
        m_messages->onShow = nullptr;
        QCOMPARE(m_messages->Texts(), QStringList { language == 1 ? english : chinese });
    }
    QCOMPARE(Records(), records);
    QVERIFY(WritesUntilIdle().isEmpty());
    QVERIFY(!m_window->LoadDisplay()->isVisible());
    QVERIFY(!g_ReqBulk && !g_ReqDownSingleFile && !g_ReqDownCompleteFile);
    SimDeviceState after;
    QVERIFY(DeviceState(&after));
    QVERIFY(SameDevice(after, before));
    QCOMPARE(m_window->Form()->QLabel_CurEffName->text(), label);
}

// Bytes after a complete file's end, behind a line feed, are dropped: the
// file loads and reaches the device.
void TstE2EPresets::bytesAfterTheEndOfAFile()
{
    QVERIFY(OpenLinkedWatched());
    PresetImage image = PresetImage::Capture();
    image.groups[0].output[4].gain = 321;
    PresetFileInfo &info = m_window->Form()->QB_File_Menu->FileInfo();
    QByteArray bytes = QJsonDocument(info.WriteCompleteJson(image)).toJson(QJsonDocument::Compact) + "\n\x01more]}";
    ScramblePresetBytes(bytes);
    const QString file = m_files.filePath(QStringLiteral("tail.tqda"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    QCOMPARE(out.write(bytes), qint64(bytes.size()));
    out.close();
    m_chosen = file;
    FileMenuAction(2)->trigger();
    QVERIFY(WaitBulkDone());
    QVERIFY(m_messages->shown.isEmpty());
    SimDeviceState device;
    QVERIFY(DeviceState(&device));
    QCOMPARE(int(device.current.output[4].gain), 321);
}

// A save onto the name of a folder names the system's reason.
void TstE2EPresets::saveOntoAFolderName()
{
    QVERIFY(OpenLinkedWatched());
    for (bool single : { true, false }) {
        m_chosen = m_files.filePath(QStringLiteral("目录") + (single ? g_SingleExt : g_CompleteExt));
        QVERIFY(QDir().mkpath(m_chosen));
        m_messages->shown.clear();
        FileMenuAction(single ? 1 : 3)->trigger();
        if (!single)
            QVERIFY(WaitBulkDone());
        QTRY_COMPARE(m_messages->Texts(),
                     QStringList { (single ? QStringLiteral("另存为电脑上场景保存错误！") : QStringLiteral("保存整机场景错误！"))
                                   + QStringLiteral("\n无法写入文件：")
                                   + QCoreApplication::translate("QSaveFile", "Filename refers to a directory") });
        QVERIFY(QFileInfo(m_chosen).isDir());
    }
}

void TstE2EPresets::damagedFileThroughTheMenu_data()
{
    QTest::addColumn<bool>("single");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("ch");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("message");
    struct Damage {
        const char *name;
        bool single;
        int group, ch, offset, value;
        const char *chinese, *english;
    };
    const Damage rows[] = {
        { "single: output gain 65535", true, 0, 2, int(offsetof(OutputData, gain)), 65535,
          "场景文件错误！\nCH3 增益：65535（允许 0 … 600，即 关闭 … 0 dB）",
          "Preset error!\nCH3 gain: 65535 (allowed 0 … 600, that is OFF … 0 dB)" },
        { "complete: speaker types 255", false, -1, 0, int(offsetof(SysData, speaker_type)), 0xFFFF,
          "加载整机场景错误！\n系统 CH1 扬声器类型：255（允许 0 … 29）",
          "Load All Presets Error!\nSystem CH1 speaker type: 255 (allowed 0 … 29)" },
        { "complete: machine preset 4 delay 65535", false, 4, 6, int(offsetof(OutputData, delay)), 65535,
          "加载整机场景错误！\n机器预置4 CH7 延时：65535（允许 0 … 960，即 0 … 20 ms）",
          "Load All Presets Error!\nMachine Preset 4 CH7 delay: 65535 (allowed 0 … 960, that is 0 … 20 ms)" },
    };
    for (const Damage &d : rows) {
        for (bool english : { false, true }) {
            QTest::addRow("%s, %s", d.name, english ? "English" : "Chinese")
                << d.single << d.group << d.ch << d.offset << d.value << english
                << QString::fromUtf8(english ? d.english : d.chinese);
        }
    }
}

// A damaged file refused: the file kind's message with the value named,
// nothing sent, the device and the window as they were.
void TstE2EPresets::damagedFileThroughTheMenu()
{
    QFETCH(bool, single);
    QFETCH(int, group);
    QFETCH(int, ch);
    QFETCH(int, offset);
    QFETCH(int, value);
    QFETCH(bool, english);
    QFETCH(QString, message);
    QVERIFY(OpenLinkedWatched());
    m_chosen = m_files.filePath(QStringLiteral("good"));
    FileMenuAction(single ? 1 : 3)->trigger();
    if (!single)
        QVERIFY(WaitBulkDone());
    const QString good = m_chosen + (single ? g_SingleExt : g_CompleteExt);
    QTRY_VERIFY(QFile::exists(good));
    const QString bad = m_files.filePath(QStringLiteral("damaged") + (single ? g_SingleExt : g_CompleteExt));
    QVERIFY(WriteDocument(bad, WithWord(ReadDocument(good), group, ch, offset, value)));

    if (english) {
        g_Language = 1;
        SetLanguage::instance()->setLanguage(1);
    }
    // The window's panels show the device; a change made since goes out first.
    ImageEdit::EditOutput(0, [](OutputData &o) { o.gain = o.gain == 321 ? 322 : 321; });
    QVERIFY(!WritesUntilIdle().isEmpty());
    SimDeviceState before;
    QVERIFY(DeviceState(&before));
    const QByteArray records = Records();
    const SysData sys = ImageEdit::System();
    const QImage screen = m_window->grab().toImage();

    const QString shots = qEnvironmentVariable("VX9_SHOT_DIR");
    m_messages->shown.clear();
    m_messages->onShow = [&](QMsgBox &box) {
        if (!shots.isEmpty()) {
            box.show();
            QCoreApplication::processEvents();
            const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression(QStringLiteral("\\W+")), QStringLiteral("-"));
            ShotWithPopups(m_window.get(), { &box }).save(shots + QStringLiteral("/damaged-file-") + name + QStringLiteral(".png"));
            box.hide();
        }
        return int(QDialog::Accepted);
    };
    m_chosen = bad;
    if (single)
        FileMenuAction(0)->trigger();
    else
        QVERIFY(LoadAll(bad));
    m_messages->onShow = nullptr;
    // Ranges are kept on one line by no-break spaces.
    QCOMPARE(m_messages->Texts().size(), 1);
    QCOMPARE(m_messages->Texts().first().replace(QChar(0x00A0), QLatin1Char(' ')), message);
    QCOMPARE(Records(), records);
    const SysData sysAfter = ImageEdit::System();
    QVERIFY(std::memcmp(&sys, &sysAfter, sizeof sys) == 0);
    QVERIFY(WritesUntilIdle().isEmpty());
    QVERIFY(!m_window->LoadDisplay()->isVisible());
    QCOMPARE(m_window->grab().toImage(), screen);
    SimDeviceState after;
    QVERIFY(DeviceState(&after));
    QVERIFY(SameDevice(after, before));
}

// Every checked field at or near an edge of what the screens allow, the
// machine presets and the system blocks too: the load sends it all, and the
// device holds it byte for byte.
void TstE2EPresets::farFromTheDefaultsReachesTheDevice()
{
    QVERIFY(OpenLinkedWatched());
    PresetImage image = PresetImage::Capture();
    for (int g = 0; g < PRESET_GROUP_COUNT; ++g) {
        for (int ch = 0; ch < OUTPUT_COUNT; ++ch) {
            OutputData &o = image.groups[g].output[ch];
            const bool top = (g + ch) % 2 != 0;
            for (int b = 0; b < OUT_BAND_COUNT; ++b)
                o.bands[b] = { uint16_t(top ? 20000 - b : 20 + b), uint16_t(top ? 720 : 480), uint16_t(top ? 295 : b), 0, 0 };
            o.mute = top ? 0 : 1;
            o.phase = top ? 1 : 0;
            o.gain = uint16_t(top ? 600 : g);
            o.delay = uint16_t(960 - g - ch);
            o.eq_mode = top ? 1 : 0;
            o.crossover = { uint16_t(top ? 20000 : 20), uint8_t(top ? 2 : 0), uint8_t(top ? 8 : 7),
                            uint16_t(top ? 20000 : 21), uint8_t(top ? 1 : 2), uint8_t(top ? 0 : 8) };
            for (int m = 0; m < MIX_COUNT; ++m)
                o.mix[m] = uint8_t(top ? 100 - m : m);
        }
    }
    const uint8_t types[OUTPUT_COUNT] = { 24, 13, 0, 21, 7, 2, 17, 10 };
    std::memcpy(image.sys.speaker_type, types, OUTPUT_COUNT);
    image.sys.source = 5;
    const uint8_t volumes[6] = { 66, 0, 1, 66, 65, 66 };
    std::memcpy(image.sys.master_volume, volumes, sizeof volumes);
    image.sys.cur_preset = 6;
    image.sys.boot_source = 3;
    PresetFileInfo &info = m_window->Form()->QB_File_Menu->FileInfo();
    const QString file = m_files.filePath(QStringLiteral("edges.tqda"));
    QVERIFY(WriteDocument(file, info.WriteCompleteJson(image)));

    QVERIFY(LoadAll(file));
    QVERIFY(m_messages->shown.isEmpty());
    SimDeviceState device;
    QVERIFY(DeviceState(&device));
    const auto outputs = [](const GroupData &g) { return QByteArray(reinterpret_cast<const char *>(g.output), sizeof g.output); };
    QCOMPARE(outputs(device.current).toHex(), outputs(image.groups[0]).toHex());
    for (int n = 0; n < MCU_PRESET_COUNT; ++n)
        QCOMPARE(outputs(device.presets[n]).toHex(), outputs(image.groups[n + 1]).toHex());
    // The blocks that the load sends: 2, 5, 6, 52 and 8.
    for (int id : { SYS_ID_SOURCE, SYS_ID_MASTER, SYS_ID_SPKTYPE, SYS_ID_CURPRESET, SYS_ID_BOOT }) {
        const QByteArray sent(reinterpret_cast<const char *>(SysBlock(device.sys, id)), SYS_BLOCK_SIZE);
        QCOMPARE(sent.toHex(), QByteArray(reinterpret_cast<const char *>(SysBlock(image.sys, id)), SYS_BLOCK_SIZE).toHex());
    }
    // The window shows it and sends nothing of its own.
    QCOMPARE(Records().toHex(), outputs(image.groups[0]).toHex());
    QVERIFY(WritesUntilIdle().isEmpty());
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

namespace {

QStringList SlotTexts(const MCUPreset_Load_Save_Dlg *dlg)
{
    QStringList texts;
    for (int i = 0; i < MCU_PRESET_COUNT; ++i)
        texts << dlg->SlotText(i);
    return texts;
}

// The name dialog answered with name, after during() ran while it was open.
std::function<int(QDialog &)> NameDialogAnswer(const QString &name, std::function<void()> during = {})
{
    return [=](QDialog &d) {
        auto *dlg = qobject_cast<SaveDlg *>(&d);
        if (!dlg)
            return int(QDialog::Rejected);
        dlg->findChild<QLineEdit *>(QStringLiteral("QEdit_Name"))->setText(name);
        if (during)
            during();
        dlg->findChild<QPushButton *>(QStringLiteral("QB_next"))->click();
        return dlg->result();
    };
}

// The device's answers to the six machine presets' 48 reads, in order.
QStringList MachinePresetReads()
{
    QStringList reads;
    for (int slot = 1; slot <= MCU_PRESET_COUNT; ++slot)
        for (int ch = 0; ch < OUTPUT_COUNT; ++ch)
            reads << QStringLiteral("R 4:%1.%2@%3").arg(ch).arg(DATA_ID_WHOLE).arg(slot);
    return reads;
}

QJsonArray OutputRow(const QJsonObject &document, int group, int ch)
{
    return document.value(QLatin1String("data")).toArray().at(group).toObject().value(QLatin1String("output"))
        .toObject().value(QLatin1String("output")).toArray().at(ch).toArray();
}

QJsonObject WithOutputRow(QJsonObject document, int group, int ch, const QJsonArray &row)
{
    QJsonArray groups = document.value(QLatin1String("data")).toArray();
    QJsonObject g = groups.at(group).toObject();
    QJsonArray rows = g.value(QLatin1String("output")).toObject().value(QLatin1String("output")).toArray();
    rows.replace(ch, row);
    g.insert(QStringLiteral("output"), QJsonObject { { QStringLiteral("output"), rows } });
    groups.replace(group, g);
    document.insert(QStringLiteral("data"), groups);
    return document;
}

} // namespace

void TstE2EPresets::machinePresetsJudgedAgainstTheDevice_data()
{
    QTest::addColumn<bool>("wide");           // the saving device holds a gain of 700 in machine preset 2
    QTest::addColumn<bool>("otherDevice");    // another device in its place, else the program restarted
    QTest::addColumn<QString>("edit");        // what is done to the saved file
    QTest::addColumn<QString>("message");     // empty: it loads
    QTest::newRow("own backup after a restart") << true << false << "none" << QString();
    QTest::newRow("band 2 gain 0 after a connect")
        << false << false << "zero band gain"
        << QStringLiteral("加载整机场景错误！\n机器预置1 CH1 EQ 第2段 增益：0（允许 480 … 720，即 −12 … +12 dB）");
    QTest::newRow("row cut after 80 bytes") << false << false << "cut row" << QString();
    QTest::newRow("device A's file on device B")
        << true << true << "none" << QStringLiteral("加载整机场景错误！\n机器预置2 CH1 增益：700（允许 0 … 600，即 关闭 … 0 dB）");
}

// A complete file is judged against the machine presets that the device
// holds, read just before: after a restart (their records zero in the
// image) and with another device in the first one's place.
void TstE2EPresets::machinePresetsJudgedAgainstTheDevice()
{
    QFETCH(bool, wide);
    QFETCH(bool, otherDevice);
    QFETCH(QString, edit);
    QFETCH(QString, message);
    QVERIFY(OpenLinkedWatched(wide ? QStringList { QStringLiteral("--state"), QStringLiteral("wide") } : QStringList()));
    m_chosen = m_files.filePath(QStringLiteral("整机 备份"));
    FileMenuAction(3)->trigger();
    QVERIFY(WaitBulkDone());
    const QString file = m_chosen + g_CompleteExt;
    QTRY_VERIFY(QFile::exists(file));
    QJsonObject document = ReadDocument(file);
    QVERIFY(!document.isEmpty());

    // Machine preset 3, output 6: its first 80 bytes, the first band's gain
    // changed within them.
    constexpr int kCutGroup = 3, kCutCh = 5, kCutBytes = 80;
    constexpr int kBandGain = int(offsetof(OutputData, bands) + offsetof(EQBand, gain));
    static_assert(kBandGain + 1 < kCutBytes, "the change is inside the cut row");
    if (edit == "zero band gain") {
        document = WithWord(document, 1, 0, int(offsetof(OutputData, bands) + sizeof(EQBand) + offsetof(EQBand, gain)), 0);
    } else if (edit == "cut row") {
        QJsonArray row = OutputRow(document, kCutGroup, kCutCh);
        while (row.size() > kCutBytes)
            row.removeLast();
        row.replace(kBandGain, 650 & 0xFF);
        row.replace(kBandGain + 1, 650 >> 8);
        document = WithOutputRow(document, kCutGroup, kCutCh, row);
    }
    QVERIFY(WriteDocument(file, document));

    if (otherDevice) {
        QVERIFY(ReplaceDevice());
    } else {
        QVERIFY(RestartProgram());
        static const OutputData zero[OUTPUT_COUNT] {};
        for (int slot = 1; slot <= MCU_PRESET_COUNT; ++slot) {
            QVERIFY(std::memcmp(g_MCUPreset[slot - 1].output, zero, sizeof zero) == 0);
            QCOMPARE(PresetEdit::SlotName(slot), QStringLiteral("Preset%1").arg(slot));
        }
    }
    SimDeviceState before;
    QVERIFY(DeviceState(&before));
    SimDeviceState expected = before;
    if (edit == "cut row") {
        OutputData &o = expected.presets[kCutGroup - 1].output[kCutCh];
        o.bands[0].gain = 650;
    }
    m_messages->shown.clear();
    TakeFrames();

    QStringList sent;
    QVERIFY(LoadAll(file, &sent));
    QCOMPARE(m_messages->Texts().join(QLatin1Char('|')).replace(QChar(0x00A0), QLatin1Char(' ')), message);
    // The 48 reads come first; a refused file sends nothing, a loaded one
    // the download and the name.
    QCOMPARE(sent.mid(0, 48), MachinePresetReads());
    QCOMPARE(sent.size(), message.isEmpty() ? 48 + 69 + 1 : 48);
    SimDeviceState after;
    QVERIFY(DeviceState(&after));
    QVERIFY(SameDevice(after, expected));
}

// The slot dialog is not modal: one left open shows the names as they are
// after a complete file, an unlink and a link again.
void TstE2EPresets::openSlotDialogFollowsTheNames()
{
    QVERIFY(OpenLinkedWatched());
    MCUPresetDlg *panel = m_window->MachinePresetPanel();
    // A complete file whose slot 2 is empty.
    panel->on_QB_Read_MCUPreset_clicked();
    panel->LoadSaveDlg()->DeleteMCUPreset(2);
    WritesUntilIdle();
    m_chosen = m_files.filePath(QStringLiteral("slot 2 empty"));
    FileMenuAction(3)->trigger();
    QVERIFY(WaitBulkDone());
    const QString file = m_chosen + g_CompleteExt;
    QTRY_VERIFY(QFile::exists(file));
    const QStringList fileNames{ "Preset1", "预置2", "Preset3", "Preset4", "Preset5", "Preset6" };

    // Slot 2 stored under a name, then the Call dialog opened and left open.
    m_messages->onDialog = NameDialogAnswer(QStringLiteral("MyTune"));
    panel->on_QB_Write_MCUPreset_clicked();
    m_overlayShown = false;
    QTest::mouseClick(panel->LoadSaveDlg()->PresetBtns().at(1), Qt::LeftButton);
    QVERIFY(WaitBulkDone());
    panel->on_QB_Read_MCUPreset_clicked();
    QPointer<MCUPreset_Load_Save_Dlg> call = panel->LoadSaveDlg();
    QStringList stored = fileNames;
    stored[1] = QStringLiteral("MyTune");
    QCOMPARE(SlotTexts(call), stored);

    m_chosen = file;
    m_overlayShown = false;
    FileMenuAction(2)->trigger();
    QVERIFY(WaitBulkDone());
    QTRY_COMPARE(SlotTexts(call), fileNames);
    SimDeviceState device;
    QVERIFY(DeviceState(&device));
    QCOMPARE(int(device.presets[1].group_name[0]), 0);

    m_window->Form()->QBtn_LinkUSB->click();
    QVERIFY(!g_USBLinked);
    QCOMPARE(SlotTexts(call), QStringList({ "预置1", "预置2", "预置3", "预置4", "预置5", "预置6" }));
    m_window->Form()->QBtn_LinkUSB->click();
    QVERIFY(WaitLinkedAndRead(10000));
    QCOMPARE(SlotTexts(call), fileNames);
    QCOMPARE(panel->LoadSaveDlg(), call.data());
    panel->CloseLoadSaveDlg();
}

// The device unplugged while the user names the slot: the store says it
// could not reach the device and leaves every name as it was, on the device
// too.
void TstE2EPresets::storeWhoseLinkDroppedUnderTheNameDialog()
{
    QVERIFY(OpenLinkedWatched());
    SimDeviceState before;
    QVERIFY(DeviceState(&before));
    const QString curName = ImageEdit::CurrentName();
    const int curPreset = ImageEdit::System().cur_preset;
    const int index = g_MCUPresetIndex;
    MCUPresetDlg *panel = m_window->MachinePresetPanel();
    panel->on_QB_Write_MCUPreset_clicked();
    MCUPreset_Load_Save_Dlg *store = panel->LoadSaveDlg();
    m_messages->onDialog = NameDialogAnswer(QStringLiteral("Late"), [this] {
        QVERIFY(SetDeviceOnBus(false));
        QVERIFY(QTest::qWaitFor([] { return !g_USBLinked; }, 8000));
    });
    m_messages->shown.clear();
    QTest::mouseClick(store->PresetBtns().at(3), Qt::LeftButton);

    QCOMPARE(m_messages->Texts(), QStringList({ "USB连接已断开！", "未连接设备！" }));
    const ShownMessage refused = m_messages->shown.last();
    QCOMPARE(refused.kind, int(MsgKind_Warn));
    QCOMPARE(refused.buttons, int(MsgBtn_OK));
    QCOMPARE(refused.autoCloseMs, MSG_AUTO_CLOSE_MS);
    QCOMPARE(PresetEdit::SlotName(4), QStringLiteral("Preset4"));
    QCOMPARE(ImageEdit::CurrentName(), curName);
    QCOMPARE(int(ImageEdit::System().cur_preset), curPreset);
    QCOMPARE(int(g_MCUPresetIndex), index);
    QCOMPARE(store->SlotText(3), QStringLiteral("预置4"));

    // Back: nothing was stored, and nothing waits to be.
    QVERIFY(SetDeviceOnBus(true));
    QVERIFY(WaitLinkedAndRead(10000));
    WritesUntilIdle();
    SimDeviceState after;
    QVERIFY(DeviceState(&after));
    QVERIFY(SameDevice(after, before));
    QCOMPARE(store->SlotText(3), QStringLiteral("Preset4"));
    panel->CloseLoadSaveDlg();
}

// Slots 1 and 6 stored and called from the panel's own buttons: each holds
// the sound of its store, on the device.
void TstE2EPresets::firstAndLastSlotFromThePanelButtons()
{
    QVERIFY(OpenLinkedWatched());
    MCUPresetDlg *panel = m_window->MachinePresetPanel();
    auto *storeBtn = panel->findChild<QPushButton *>(QStringLiteral("QB_Write_MCUPreset"));
    auto *callBtn = panel->findChild<QPushButton *>(QStringLiteral("QB_Read_MCUPreset"));
    const auto setGain = [this](int gain) {
        ImageEdit::EditOutput(0, [gain](OutputData &o) { o.gain = uint16_t(gain); });
        WritesUntilIdle();
    };
    const auto storeInto = [&](int slot, const QString &name) {
        m_messages->onDialog = NameDialogAnswer(name);
        QTest::mouseClick(storeBtn, Qt::LeftButton);
        m_overlayShown = false;
        QTest::mouseClick(panel->LoadSaveDlg()->PresetBtns().at(slot - 1), Qt::LeftButton);
        return WaitBulkDone();
    };
    setGain(111);
    QVERIFY2(storeInto(1, QStringLiteral("First")), "the store into slot 1 sent nothing");
    setGain(222);
    QVERIFY2(storeInto(6, QStringLiteral("Last")), "the store into slot 6 sent nothing");
    SimDeviceState device;
    QVERIFY(DeviceState(&device));
    const auto nameOf = [&device](int slot) {
        return QByteArray(reinterpret_cast<const char *>(device.presets[slot - 1].group_name), NAME_SIZE);
    };
    QCOMPARE(nameOf(1), QByteArray("First").leftJustified(NAME_SIZE, '\0'));
    QCOMPARE(nameOf(6), QByteArray("Last").leftJustified(NAME_SIZE, '\0'));
    QCOMPARE(int(device.presets[0].output[0].gain), 111);
    QCOMPARE(int(device.presets[5].output[0].gain), 222);

    setGain(333);
    QTest::mouseClick(callBtn, Qt::LeftButton);
    MCUPreset_Load_Save_Dlg *call = panel->LoadSaveDlg();
    for (int slot : { 1, 6 }) {
        m_overlayShown = false;
        QTest::mouseClick(call->PresetBtns().at(slot - 1), Qt::LeftButton);
        QVERIFY2(WaitBulkDone(), qPrintable(QStringLiteral("the call of slot %1 sent nothing").arg(slot)));
        QCOMPARE(int(ImageEdit::Output(0).gain), slot == 1 ? 111 : 222);
        QCOMPARE(m_window->Form()->QLabel_CurEffName->text(),
                 QStringLiteral("当前音效：%1").arg(slot == 1 ? "First" : "Last"));
    }
    QCOMPARE(m_messages->Texts(), QStringList{});
    panel->CloseLoadSaveDlg();
}

void TstE2EPresets::linkDroppingDuringATransfer_data()
{
    QTest::addColumn<bool>("load");          // a Load All, else a Save All
    QTest::addColumn<bool>("duringRead");    // the read of the machine presets, else the download
    QTest::addColumn<QString>("message");
    QTest::newRow("Load All's read") << true << true
                                     << QStringLiteral("USB连接已断开！\n文件没有加载，什么也没有改变");
    QTest::newRow("Load All's download")
        << true << false << QStringLiteral("USB连接已断开！\n加载没有完成：设备可能只收到文件的一部分，其输出仍因传送而静音");
    QTest::newRow("Save All's read") << false << true << QStringLiteral("USB连接已断开！\n没有写入文件");
}

// The device goes away a few frames into a transfer of the file menu: the
// lost-link message says what did not finish, and the image holds nothing
// of a file that was not committed.
void TstE2EPresets::linkDroppingDuringATransfer()
{
    QFETCH(bool, load);
    QFETCH(bool, duringRead);
    QFETCH(QString, message);
    QVERIFY(OpenLinkedWatched());
    const QString file = m_files.filePath(load ? QStringLiteral("整机 B.tqda") : QStringLiteral("整机 C.tqda"));
    QByteArray records;
    if (load) {
        m_chosen = file;
        FileMenuAction(3)->trigger();
        QVERIFY(WaitBulkDone());
        QTRY_VERIFY(QFile::exists(file));
        records = Records();
        ImageEdit::EditOutput(2, [](OutputData &o) { o.gain = 55; });
        WritesUntilIdle();
    }
    const PresetImage before = PresetImage::Capture();

    TransferEndsWithItsLine(load, duringRead, file, message, 8000, [this] { m_device->kill(); });
    if (QTest::currentTestFailed())
        return;
    if (load && duringRead) {
        // Nothing of the file: the image is as it was (the machine presets'
        // records read again are the device's, as they were).
        const PresetImage after = PresetImage::Capture();
        QVERIFY(std::memcmp(&after, &before, sizeof after) == 0);
        QVERIFY(Records() != records);
    } else if (load) {
        // The image is the whole file, not a part of it.
        QCOMPARE(Records().toHex(), records.toHex());
    }
    // Also forgets the killed program's state count, which the next
    // program's would otherwise have to pass.
    StopDevice();
}

void TstE2EPresets::oddAnswersDuringATransfer_data()
{
    linkDroppingDuringATransfer_data();
}

// A few frames into a transfer of the file menu the device turns to answering
// every frame with a reply code the protocol does not know: the link ends at
// the answer limit as with a silent device, and the lost-link message says
// what did not finish.
void TstE2EPresets::oddAnswersDuringATransfer()
{
    QFETCH(bool, load);
    QFETCH(bool, duringRead);
    QFETCH(QString, message);
    // The limit itself is measured at the link; here only its end matters.
    const Timings before = CurrentTimings();
    const auto restore = qScopeGuard([before] { SetTimings(before); });
    Timings shorter = before;
    shorter.readLimitMs = shorter.cycleLimitMs = 1500;
    SetTimings(shorter);
    QVERIFY(OpenLinkedWatched());
    const QString file = m_files.filePath(load ? QStringLiteral("整机 D.tqda") : QStringLiteral("整机 E.tqda"));
    if (load) {
        m_chosen = file;
        FileMenuAction(3)->trigger();
        QVERIFY(WaitBulkDone());
        QTRY_VERIFY(QFile::exists(file));
    }

    TransferEndsWithItsLine(load, duringRead, file, message, 15000,
                            [this] { ::kill(pid_t(m_device->processId()), SIGRTMIN); });
    if (QTest::currentTestFailed())
        return;
    StopDevice();
}

void TstE2EPresets::TransferEndsWithItsLine(bool load, bool duringRead, const QString &file,
                                            const QString &message, int waitMs,
                                            const std::function<void()> &breakLink)
{
    PresetFileBtn *menu = m_window->Form()->QB_File_Menu;
    bool broken = false;
    const QMetaObject::Connection watch = QObject::connect(
        m_window->Link(), &LinkSession::submitPersent, m_window.get(), [&](int progress) {
            const bool reading = menu->LoadAllReading() || menu->AllPresetsReading();
            if (progress >= 5 && reading == duringRead && !broken) {
                broken = true;
                breakLink();
            }
        });
    const auto unwatch = qScopeGuard([watch] { QObject::disconnect(watch); });
    m_messages->shown.clear();
    m_chosen = file;
    FileMenuAction(load ? 2 : 3)->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!m_messages->shown.isEmpty(), waitMs);
    QVERIFY(broken);
    QCOMPARE(m_messages->Texts(), QStringList { message });
    QTRY_VERIFY(!m_window->LoadDisplay()->isVisible());
    QVERIFY(!g_USBLinked);
    QVERIFY(!m_window->Link()->ThreadRunning());
    QVERIFY(!menu->LoadAllReading());
    QVERIFY(!menu->AllPresetsReading());
    if (!load)
        QVERIFY(!QFile::exists(file));
}

QTEST_MAIN(TstE2EPresets)
#include "tst_e2e_presets.moc"
