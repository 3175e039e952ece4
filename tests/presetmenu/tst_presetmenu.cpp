// The preset file menu: entries, shortcuts, dialogs, single and complete
// saves and loads through the file chooser, the requests they raise and the
// frames the link makes of them, and refused files.

#include "fileconditions.h"
#include "presetmenutest.h"
#include "wholeimage.h"

#include "filechooser.h"
#include "presetfile.h"
#include "presetfilebtn.h"
#include "mcupreset_load_save_dlg.h"
#include "mypushbutton.h"

#include "conversions.h"
#include "globals.h"
#include "language.h"
#include "resources.h"

#include <QAction>
#include <QDirIterator>
#include <QMenu>
#include <QRegularExpression>
#include <QSettings>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTextCodec>

#include <cerrno>
#include <memory>

namespace {

enum Entry { OpenSingle = 0, SaveSingle = 1, OpenAll = 2, SaveAll = 3 };

// Answers the file dialogs in turn; an empty answer is a cancel.
struct Chooser {
    QList<FileChoice> asked;
    QStringList answers;
    ScopedFileChooser scope { [this](const FileChoice &c) {
        asked << c;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    } };
};

// Looks the action up by its position in the menu. QList::value gives nullptr for a position the
// menu does not have, instead of asserting.
QAction *entry(PresetFileBtn &btn, Entry e)
{
    return btn.Menu()->actions().value(int(e));
}

// Builds an expected log line with the same formatter the log uses. It always passes the OK button
// and 2200, as every expected message in this file does, so the lists compare whole strings.
QString msg(const char *text, int kind)
{
    return MsgLog::format(QString::fromUtf8(text), kind, MsgBtn_OK, 2200);
}

// Gives the bytes a name has when it reaches the device, so expected names can be padded and
// compared with CurName14.
QByteArray gbk(const QString &text)
{
    return QStringToGBK(text);
}

// The comparison ignores the group name and every other field of the group. It is used on the
// current group, the device group and the machine presets alike.
QByteArray carriedOf(const GroupData &g)
{
    // The parts a file carries: music and outputs follow each other.
    return QByteArray(reinterpret_cast<const char *>(&g.music), sizeof g.music + sizeof g.output);
}

// Returns true only when the file opens and every byte is written; a short write counts as
// failure. Opening write-only truncates a file that is already there.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Gives the bytes a preset file would hold for the current image, without touching the disk. true
// makes a single-preset file and false a complete one, as the refused-load rows use them.
QByteArray fileBytes(bool single)
{
    return PresetFileInfo().PresetFileBytes(single);
}

} // namespace

// Each private slot is one Qt Test function; a slot ending in _data fills the rows its partner
// fetches. init and cleanup run around every row.
class TstPresetMenu : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void entries_data();
    void entries();
    void machinePresetSlotsRunTheSlotDialog_data();
    void machinePresetSlotsRunTheSlotDialog();
    void shortcutsOncePerKey_data();
    void shortcutsOncePerKey();
    void dialogsAndStartFolder_data();
    void dialogsAndStartFolder();
    void singleRoundTrip_data();
    void singleRoundTrip();
    void completeSave();
    void completeLoad_data();
    void completeLoad();
    void saveAllWhileReading_data();
    void saveAllWhileReading();
    void loadAllSharesTheRead_data();
    void loadAllSharesTheRead();
    void refusedLoads_data();
    void refusedLoads();
    void ownFileLoadsBackAndIsJudgedElsewhere_data();
    void ownFileLoadsBackAndIsJudgedElsewhere();
    void nonRegularLoads_data();
    void nonRegularLoads();
    void failedSaves_data();
    void failedSaves();
    void rangeLines_data();
    void rangeLines();
    void localeCodecStays();
    void imageOnlyThroughHelpers();

private:
    // A subfolder with Chinese characters and a space in its name, so every path the menu handles
    // has both.
    QString folder() const { return m_dir->path() + QStringLiteral("/场景 文件"); }
    // Recreated in init and released in cleanup, so no file written by one row is seen by the
    // next.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Runs once, before any test. localeCodecStays later checks that building a button leaves this
// codec in place.
void TstPresetMenu::initTestCase()
{
    // As start-up does; the menu must leave it so.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    InitVx9Resources();
}

void TstPresetMenu::init()
{
    // Resets the shared image as linked. Rows that need it unlinked call FreshImage(false)
    // themselves.
    FreshImage(true);
    // Forgets the remembered preset folder, so dialogs start in "/" as dialogsAndStartFolder
    // expects.
    QSettings(g_SettingsOrg, g_AppPCFile).remove(g_KeyPresetPath);
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // mkpath is needed because folder() lies one level below the fresh temporary directory.
    QVERIFY(QDir().mkpath(folder()));
}

void TstPresetMenu::cleanup()
{
    // Destroying the QTemporaryDir removes it together with every file a row wrote.
    m_dir.reset();
    // Clears the link flag that linked rows set, so it does not reach the next row.
    g_USBLinked = 0;
}

void TstPresetMenu::entries_data()
{
    QTest::addColumn<QList<bool>>("calls");      // SetDeviceActionsEnabled, in order
    QTest::addColumn<QList<bool>>("enabled");    // the four entries after
    // With no call all four entries stay enabled. A call with false disables only the two complete
    // entries; the single-file entries stay usable unlinked.
    QTest::newRow("as built") << QList<bool>{} << QList<bool>{ true, true, true, true };
    QTest::newRow("window built, no link") << QList<bool>{ false } << QList<bool>{ true, true, false, false };
    QTest::newRow("link started") << QList<bool>{ false, true } << QList<bool>{ true, true, true, true };
    QTest::newRow("unlinked again") << QList<bool>{ false, true, false } << QList<bool>{ true, true, false, false };
}

// Checks texts, enabled states and shortcuts in menu order, so a reordered menu fails here as well
// as in entry().
void TstPresetMenu::entries()
{
    QFETCH(QList<bool>, calls);
    QFETCH(QList<bool>, enabled);
    PresetFileBtn btn;
    for (bool on : calls)
        btn.SetDeviceActionsEnabled(on);

    QStringList texts;
    QList<bool> states;
    QStringList keys;
    for (QAction *a : btn.Menu()->actions()) {
        texts << a->text();
        states << a->isEnabled();
        keys << a->shortcut().toString(QKeySequence::PortableText);
    }
    QCOMPARE(texts, (QStringList{ "加载 电脑上场景文件", "另存为 电脑上场景文件", "加载 整机场景", "保存 整机场景" }));
    QCOMPARE(states, enabled);
    // The open key is built from the platform's standard Open sequence, which differs between
    // platforms. Save is fixed at Ctrl+S, and the two complete entries carry no key.
    QCOMPARE(keys, (QStringList{ QKeySequence(QKeySequence::Open).toString(QKeySequence::PortableText), "Ctrl+S", "", "" }));
    QCOMPARE(btn.cursor().shape(), Qt::PointingHandCursor);
}

void TstPresetMenu::machinePresetSlotsRunTheSlotDialog_data()
{
    QTest::addColumn<QByteArray>("slot");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("flags");   // after a click on slot 1
    // Only load mode raises requests on a slot click. The row for slot 1 expects the bulk flag and
    // a load request with index 1; the save and delete rows give their modes as 2 and 3 and expect
    // no flags after the same click.
    QTest::newRow("load") << QByteArray("OnLoadMCUPreset") << int(MCUPreset_Load_Save_Dlg::ModeLoad)
                          << "bulk loadPreset index=1";
    QTest::newRow("save") << QByteArray("OnSaveMCUPreset") << 2 << QString();
    QTest::newRow("delete") << QByteArray("OnDelMCUPreset") << 3 << QString();
}

// The menu builds no machine-preset entries (see entries), but their slots
// stay the button's: each runs a parentless slot dialog in its mode and
// returns when it closes.
void TstPresetMenu::machinePresetSlotsRunTheSlotDialog()
{
    QFETCH(QByteArray, slot);
    QFETCH(int, mode);
    QFETCH(QString, flags);
    PresetFileBtn btn;
    MsgLog log;
    QStringList ran;
    // Instead of running a modal loop, the hook records what was shown: the slot dialog's mode and
    // whether it has a parent, or the class name of any other dialog. It then clicks the first
    // preset button and returns Rejected.
    log.onDialog = [&](QDialog &d) {
        auto *dlg = qobject_cast<MCUPreset_Load_Save_Dlg *>(&d);
        ran << (dlg ? QStringLiteral("slot dialog, mode %1, parent %2").arg(dlg->DlgMode()).arg(dlg->parent() != nullptr)
                    : QString::fromLatin1(d.metaObject()->className()));
        if (dlg)
            QTest::mouseClick(dlg->PresetBtns().at(0), Qt::LeftButton);
        return int(QDialog::Rejected);
    };
    // invokeMethod finds the slot by name and, with a direct connection, runs it before returning.
    // It returns false if the button has no such invokable slot.
    QVERIFY(QMetaObject::invokeMethod(&btn, slot.constData(), Qt::DirectConnection));
    // Exactly one dialog ran, in the row's mode and without a parent.
    QCOMPARE(ran, QStringList{ QStringLiteral("slot dialog, mode %1, parent 0").arg(mode) });
    QCOMPARE(FlagsText(), flags);
    QCOMPARE(log.messages, QStringList{});
}

void TstPresetMenu::shortcutsOncePerKey_data()
{
    QTest::addColumn<bool>("linked");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mode");
    // Both linked and unlinked rows, because the shortcuts belong to the single-file entries,
    // which stay enabled unlinked.
    QTest::newRow("Ctrl+S linked") << true << int(Qt::Key_S) << int(FileChoice::Save);
    QTest::newRow("Ctrl+S unlinked") << false << int(Qt::Key_S) << int(FileChoice::Save);
    QTest::newRow("Ctrl+O linked") << true << int(Qt::Key_O) << int(FileChoice::Open);
    QTest::newRow("Ctrl+O unlinked") << false << int(Qt::Key_O) << int(FileChoice::Open);
}

void TstPresetMenu::shortcutsOncePerKey()
{
    QFETCH(bool, linked);
    QFETCH(int, key);
    QFETCH(int, mode);
    g_USBLinked = linked;

    QWidget window;
    // Parented to the window, so window.findChildren sees the menu's actions and the keys work in
    // the window's context.
    auto *btn = new PresetFileBtn(&window);
    btn->SetDeviceActionsEnabled(linked);
    window.show();
    // Shortcuts only fire for the active window, so the test waits until the window really is
    // active.
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // One registration per key: no separate shortcut object beside the
    // menu's actions, and no key on two actions.
    QVERIFY(window.findChildren<QShortcut *>().isEmpty());
    QStringList keys;
    for (QAction *a : window.findChildren<QAction *>())
        for (const QKeySequence &k : a->shortcuts())
            keys << k.toString();
    // removeDuplicates returns how many entries it dropped. Zero means no key sequence is
    // registered twice, either on two actions or twice on one.
    QCOMPARE(keys.removeDuplicates(), 0);

    // The chooser has no answers, so each dialog returns a null string, which the menu takes as a
    // cancel.
    Chooser chooser;
    QTest::keyClick(&window, Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(chooser.asked.size(), 1);
    QCOMPARE(int(chooser.asked.first().mode), mode);
    // Both keys belong to single-file entries, so the dialog always uses the single-file filter.
    QCOMPARE(chooser.asked.first().filter, g_SingleFilter);
    // Cancelled: nothing raised.
    QCOMPARE(FlagsText(), QString());

    // With the menu open the key still fires once.
    btn->Menu()->popup(btn->mapToGlobal(QPoint(0, btn->height())));
    QVERIFY(QTest::qWaitForWindowExposed(btn->Menu()));
    QTest::keyClick(btn->Menu(), Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(chooser.asked.size(), 2);
    QVERIFY(!btn->Menu()->isVisible());

    // A modal dialog over the window keeps the keys.
    QDialog modal(&window);
    modal.setModal(true);
    modal.show();
    QApplication::setActiveWindow(&modal);
    QTest::keyClick(&modal, Qt::Key(key), Qt::ControlModifier);
    // The count stays at 2: while a modal child is active, the window's shortcuts must not open
    // another dialog.
    QCOMPARE(chooser.asked.size(), 2);
}

void TstPresetMenu::dialogsAndStartFolder_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("filter");
    QTest::newRow("load single") << int(OpenSingle) << int(FileChoice::Open) << "打开电脑上的场景文件" << g_SingleFilter;
    QTest::newRow("save single") << int(SaveSingle) << int(FileChoice::Save) << "另存为电脑上的场景文件" << g_SingleFilter;
    QTest::newRow("load all") << int(OpenAll) << int(FileChoice::Open) << "打开电脑上整机场景" << g_CompleteFilter;
    QTest::newRow("save all") << int(SaveAll) << int(FileChoice::Save) << "保存整机场景" << g_CompleteFilter;
}

void TstPresetMenu::dialogsAndStartFolder()
{
    QFETCH(int, which);
    QFETCH(int, mode);
    QFETCH(QString, caption);
    QFETCH(QString, filter);
    MsgLog log;
    // Whole-image snapshot taken before any dialog, so the cancel can be checked against it.
    const WholeImage before = WholeImage::Take();
    {
        // The button lives in an inner scope, so the remembered folder is read back from QSettings
        // after the button is gone.
        PresetFileBtn btn;
        Chooser chooser;
        entry(btn, Entry(which))->trigger();
        QCOMPARE(chooser.asked.size(), 1);
        const FileChoice &c = chooser.asked.first();
        QCOMPARE(int(c.mode), mode);
        QCOMPARE(c.caption, caption);
        QCOMPARE(c.filter, filter);
        // The dialog is parented to the button itself, not to a window.
        QCOMPARE(c.parent, &btn);
        QCOMPARE(c.dir, QStringLiteral("/"));   // nothing remembered yet
        // A cancel changes nothing.
        QVERIFY(WholeImage::Take() == before);
        QCOMPARE(FlagsText(), QString());
        QVERIFY(log.messages.isEmpty());

        // A single save remembers its folder for every dialog.
        chooser.answers << folder() + QStringLiteral("/a");
        // This save uses the queued answer. The row's entry then finds the queue empty and is
        // cancelled, but its dialog must already open in the saved folder.
        entry(btn, SaveSingle)->trigger();
        entry(btn, Entry(which))->trigger();
        QCOMPARE(chooser.asked.last().dir, folder());
    }
    // The folder is kept in QSettings, so the next run of the program can start there too.
    QCOMPARE(QSettings(g_SettingsOrg, g_AppPCFile).value(g_KeyPresetPath).toString(), folder());
    {
        // The next run starts there too, and in "/" once it is gone.
        Chooser chooser;
        PresetFileBtn again;
        entry(again, Entry(which))->trigger();
        QCOMPARE(chooser.asked.last().dir, folder());
        QVERIFY(QDir(folder()).removeRecursively());
        entry(again, Entry(which))->trigger();
        // When the remembered folder no longer exists, the dialog falls back to "/" rather than to
        // a missing path.
        QCOMPARE(chooser.asked.last().dir, QStringLiteral("/"));
    }
}

void TstPresetMenu::singleRoundTrip_data()
{
    QTest::addColumn<bool>("linked");
    QTest::addColumn<QString>("typed");     // the name given in the save dialog
    QTest::addColumn<QString>("stored");    // the file written
    QTest::addColumn<QString>("shown");     // the current preset's name after, when linked

    const QString twenty = QStringLiteral("一二三四五六七八九十甲乙丙丁戊己庚辛壬癸");
    // ".tqds" is added unless the name already ends in it, in any case. Another extension such as
    // ".tqda" stays part of the name and gets ".tqds" after it.
    QTest::newRow("extension added") << true << "Rock" << "Rock.tqds" << "Rock";
    QTest::newRow("unlinked: no rename, no request") << false << "Rock" << "Rock.tqds" << QString();
    QTest::newRow("extension in capitals") << true << "ROCK.TQDS" << "ROCK.TQDS" << "ROCK";
    QTest::newRow("other extension is part of the name") << true << "Rock.tqda" << "Rock.tqda.tqds" << "Rock.tqda";
    QTest::newRow("Chinese and spaces") << true << "我的 场景 1" << "我的 场景 1.tqds" << "我的 场景 1";
    // The shown name is limited to 13 bytes and never splits a character. Thirteen ASCII
    // characters are kept, fourteen are cut to 13, and six Chinese characters of 2 GBK bytes each
    // make 12 bytes, while seven would make 14.
    QTest::newRow("20 Chinese characters keep 6") << true << twenty << twenty + ".tqds" << twenty.left(6);
    QTest::newRow("13 ASCII kept whole") << true << "Thirteen char" << "Thirteen char.tqds" << "Thirteen char";
    QTest::newRow("14 ASCII cut to 13") << true << "Fourteen chars" << "Fourteen chars.tqds" << "Fourteen char";
}

void TstPresetMenu::singleRoundTrip()
{
    QFETCH(bool, linked);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    // FreshImage sets whether the link is up for this row. SeedImage(1) then fills the image from
    // seed 1, so the save has known content.
    FreshImage(linked);
    SeedImage(1);
    const WholeImage saved = WholeImage::Take();

    PresetFileBtn btn;
    QSignalSpy panels(&btn, &PresetFileBtn::updateAllPanels);
    QSignalSpy names(&btn, &PresetFileBtn::updateEffName);
    QSignalSpy lamps(&btn, &PresetFileBtn::holdLampSync);
    MsgLog log;
    Chooser chooser;

    // Save, at a fixed time of writing.
    btn.FileInfo().SetClock([] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 42)); }, QLocale(QLocale::English));
    chooser.answers << folder() + QLatin1Char('/') + typed;
    entry(btn, SaveSingle)->trigger();
    const QString path = folder() + QLatin1Char('/') + stored;
    QVERIFY2(QFile::exists(path), qPrintable(path));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray text = f.readAll();
        // The file is stored scrambled; this call gives the text that the time stamp is searched
        // in.
        ScramblePresetBytes(text);
        QVERIFY(text.contains("\"data_upload_time\":\"2024.03.05 14:07:09.042 Tue\""));
    }
    // A single file in the folder means nothing else was left beside the target.
    QCOMPARE(QDir(folder()).entryList(QDir::Files).size(), 1);
    QCOMPARE(log.messages, QStringList{ msg("保存场景成功！", MsgKind_Info) });
    // Linked, the current name becomes the typed name in GBK padded to 14 bytes. Unlinked, it
    // stays the name the image already had.
    const QByteArray name = linked ? Padded(gbk(shown), 14) : NameBytes(saved.cur.group_name, 14);
    QCOMPARE(CurName14(), name);
    QCOMPARE(FlagsText(), linked ? QStringLiteral("sendName") : QString());
    QCOMPARE(names.count(), linked ? 1 : 0);
    // A save changes no sound settings, so the panels are not repainted.
    QCOMPARE(panels.count(), 0);
    // The save's flags are cleared, so the flags after the load belong to the load alone.
    ClearRequestFlags();

    // Change the sound, then load the file back.
    SeedImage(2);
    // The image after SeedImage(2), kept to prove the machine presets and system blocks are
    // untouched by the single load.
    const WholeImage changed = WholeImage::Take();
    chooser.answers << path;
    entry(btn, OpenSingle)->trigger();
    // The load dialog opens in the folder the save just remembered.
    QCOMPARE(chooser.asked.last().dir, folder());
    QCOMPARE(log.messages.size(), 1);   // no message for a load that worked
    const WholeImage now = WholeImage::Take();
    // The loaded sound equals what was saved, not what seed 2 put there.
    QCOMPARE(carriedOf(now.cur), carriedOf(saved.cur));
    QCOMPARE(CurName14(), name);
    // The device copy is updated to match the current group, whether linked or not.
    QCOMPARE(carriedOf(now.dev), carriedOf(now.cur));
    // A single file leaves the machine presets and system blocks alone.
    QVERIFY(std::memcmp(now.mcu, changed.mcu, sizeof now.mcu) == 0);
    QVERIFY(std::memcmp(&now.sys, &changed.sys, sizeof now.sys) == 0);
    QCOMPARE(FlagsText(), linked ? QStringLiteral("bulk downSingle sendName") : QString());
    // Until its last frame is answered the download is under way.
    QCOMPARE(btn.UnfinishedWork(), linked ? PresetFileBtn::Unfinished::Download : PresetFileBtn::Unfinished::None);
    // One repaint request, with false as its argument.
    QCOMPARE(panels.count(), 1);
    QCOMPARE(panels.first().first().toBool(), false);
    // A single file raises no lamp sync; completeLoad expects one for a complete file.
    QCOMPARE(lamps.count(), 0);
    // Unlinked, nothing is sent, so there are no frames to check.
    if (!linked)
        return;

    // What the link makes of it: the eight outputs as whole records inside
    // the sound-off/on bracket, then the new name.
    LinkInProcess link;
    QSignalSpy overlay(&link.Comm(), &DataCommunication::sendDownPresetFile);
    // The scanner runs the preset-file download first, then the system send. The overlay signal
    // fires once with true.
    QCOMPARE(link.ScanUntilIdle(), (QStringList{ "sendPresetFile()", "sendSYSData(0)" }));
    QCOMPARE(overlay.count(), 1);
    QCOMPARE(overlay.first().first().toBool(), true);
    const QList<QByteArray> frames = LinkInProcess::TakeFrames();
    QStringList expected{ "W s0 g9 i5 d0 n8" };
    for (int ch = 0; ch < OUTPUT_COUNT; ++ch)
        expected << QStringLiteral("W s0 g4 i%1 d0 n296").arg(ch);
    expected << "W s0 g9 i5 d0 n8" << "W s0 g9 i0 d0 n16";
    QCOMPARE(LinkInProcess::Describe(frames), expected);
    for (int ch = 0; ch < OUTPUT_COUNT; ++ch)
        QCOMPARE(FramePayload(frames.at(1 + ch)), NameBytes(Bytes(&saved.cur.output[ch]), sizeof(OutputData)));
    // The first 14 payload bytes of the last frame are the padded name shown above.
    QCOMPARE(FramePayload(frames.last()).left(14), name);
}

void TstPresetMenu::completeSave()
{
    SeedImage(3);
    PresetFileBtn btn;
    MsgLog log;
    Chooser chooser;
    // Given without an extension; the file is expected with ".tqda" added.
    chooser.answers << folder() + QStringLiteral("/整机 备份");
    entry(btn, SaveAll)->trigger();
    const QString path = folder() + QStringLiteral("/整机 备份.tqda");

    // First the device's machine presets are read; nothing is written yet.
    QCOMPARE(FlagsText(), QStringLiteral("readAll"));
    QVERIFY(btn.AllPresetsReading());
    QCOMPARE(btn.UnfinishedWork(), PresetFileBtn::Unfinished::SaveAllRead);
    QVERIFY(!QFile::exists(path));
    QVERIFY(log.messages.isEmpty());
    // The folder is remembered as soon as the path is chosen, before any file exists.
    QCOMPARE(QSettings(g_SettingsOrg, g_AppPCFile).value(g_KeyPresetPath).toString(), folder());

    LinkInProcess link;
    QSignalSpy overlay(&link.Comm(), &DataCommunication::sendDownPresetFile);
    // The read request goes out without the overlay, which fires with false here.
    QCOMPARE(link.ScanUntilIdle(), QStringList{ "getAllUserProgrom()" });
    QCOMPARE(overlay.count(), 1);
    QCOMPARE(overlay.first().first().toBool(), false);
    QStringList reads;
    // One read per output of each machine preset, with slots counted from 1 and the whole-record
    // id.
    for (int slot = 1; slot <= MCU_PRESET_COUNT; ++slot)
        for (int ch = 0; ch < OUTPUT_COUNT; ++ch)
            reads << QStringLiteral("R s%1 g4 i%2 d%3 n8").arg(slot).arg(ch).arg(DATA_ID_WHOLE);
    QCOMPARE(LinkInProcess::Describe(LinkInProcess::TakeFrames()), reads);

    // The records arrive; the last one writes the file.
    {
        // A fixed seed makes the records reproducible. The lock is held while the shared presets
        // are written. FitToRules brings each record into the ranges the reader accepts, so the
        // file loads back below.
        QRandomGenerator rng(33);
        SharedStateLock lock;
        for (MachinePreset &p : g_MCUPreset) {
            FillRandom(p.output, sizeof p.output, rng);
            FitToRules(p);
        }
    }
    const WholeImage device = WholeImage::Take();
    // Called directly, as after the last record. It writes the file, ends the unfinished work and
    // renames the current preset after the file.
    btn.SaveAllPresetFile();
    QCOMPARE(btn.UnfinishedWork(), PresetFileBtn::Unfinished::None);
    QVERIFY(QFile::exists(path));
    QCOMPARE(log.messages, QStringList{ msg("保存整机场景成功！", MsgKind_Info) });
    QCOMPARE(CurName14(), Padded(gbk(QStringLiteral("整机 备份")), 14));
    QCOMPARE(FlagsText(), QStringLiteral("sendName"));

    // The file holds the device as it was when the records were in.
    SeedImage(4);
    PresetFileInfo reader;
    QVERIFY(reader.LoadPresetFile(path, false));
    const WholeImage read = WholeImage::Take();
    for (int n = 0; n < MCU_PRESET_COUNT; ++n) {
        QCOMPARE(carriedOf(read.mcu[n]), carriedOf(device.mcu[n]));
        QCOMPARE(NameBytes(read.mcu[n].group_name), NameBytes(device.mcu[n].group_name));
    }
    QCOMPARE(carriedOf(read.cur), carriedOf(device.cur));
    QVERIFY(std::memcmp(&read.sys, &device.sys, sizeof read.sys) == 0);

    // A late second arrival writes nothing more.
    QVERIFY(QFile::remove(path));
    // The second call finds no save waiting: no file appears and no second message is logged.
    btn.SaveAllPresetFile();
    QVERIFY(!QFile::exists(path));
    QCOMPARE(log.messages.size(), 1);
}

void TstPresetMenu::completeLoad_data()
{
    QTest::addColumn<bool>("linked");
    QTest::newRow("linked: downloads") << true;
    QTest::newRow("unlinked: no request, nothing at the next connect") << false;
}

void TstPresetMenu::completeLoad()
{
    QFETCH(bool, linked);
    FreshImage(linked);
    SeedImage(5);
    // The extension is in capitals and the name has a space; both must load.
    const QString path = folder() + QStringLiteral("/全部 Presets.TQDA");
    QVERIFY(PresetFileInfo().SavePresetFile(path, false));
    const WholeImage file = WholeImage::Take();
    // Seed 6 makes the image differ from the file before the load.
    SeedImage(6);
    const QByteArray nameBefore = CurName14();

    PresetFileBtn btn;
    QSignalSpy panels(&btn, &PresetFileBtn::updateAllPanels);
    QSignalSpy lamps(&btn, &PresetFileBtn::holdLampSync);
    MsgLog log;
    Chooser chooser;
    chooser.answers << path;
    entry(btn, OpenAll)->trigger();

    std::unique_ptr<LinkInProcess> link;
    if (linked) {
        // Linked, the device's machine presets are read first; the file
        // waits for them.
        QCOMPARE(FlagsText(), QStringLiteral("readAll"));
        QVERIFY(btn.LoadAllReading());
        QCOMPARE(panels.count() + lamps.count(), 0);
        link = std::make_unique<LinkInProcess>();
        QCOMPARE(link->ScanUntilIdle(), QStringList{ "getAllUserProgrom()" });
        // The read asks for every output of every machine preset, the same count as in
        // completeSave.
        QCOMPARE(LinkInProcess::TakeFrames().size(), MCU_PRESET_COUNT * OUTPUT_COUNT);
        // The read completing is what applies the waiting file; afterwards nothing is waiting.
        btn.AllPresetsRead();
        QVERIFY(!btn.LoadAllReading());
    }
    QVERIFY(log.messages.isEmpty());
    const WholeImage now = WholeImage::Take();
    QCOMPARE(carriedOf(now.cur), carriedOf(file.cur));
    for (int n = 0; n < MCU_PRESET_COUNT; ++n) {
        QCOMPARE(carriedOf(now.mcu[n]), carriedOf(file.mcu[n]));
        QCOMPARE(NameBytes(now.mcu[n].group_name), NameBytes(file.mcu[n].group_name));
    }
    QVERIFY(std::memcmp(&now.sys, &file.sys, sizeof now.sys) == 0);
    // The sent system copy agrees with the loaded system data over the first SYS_HELD_SIZE bytes.
    QVERIFY(std::memcmp(&now.sent, &now.sys, SYS_HELD_SIZE) == 0);
    const QByteArray name = linked ? Padded(gbk(QStringLiteral("全部 Presets")), 14) : NameBytes(file.cur.group_name, 14);
    QCOMPARE(CurName14(), name);
    // The name changes in both rows: linked to the file's name, unlinked to the name the file
    // holds.
    QVERIFY(name != nameBefore);
    QCOMPARE(lamps.count(), 1);
    QCOMPARE(panels.count(), 1);
    QCOMPARE(FlagsText(), linked ? QStringLiteral("bulk downComplete sendName") : QString());

    g_USBLinked = 1;   // unlinked row: the next connect
    if (!link)
        link = std::make_unique<LinkInProcess>();
    const QStringList scans = link->ScanUntilIdle();
    if (!linked) {
        // Unlinked, the load raised no request, so a later connect sends nothing.
        QCOMPARE(scans, QStringList());
        return;
    }
    QCOMPARE(scans, (QStringList{ "sendPresetFile()", "sendSYSData(0)" }));
    const QList<QByteArray> frames = LinkInProcess::TakeFrames();
    // The opening bracket and five system frames come first. Slot 0 sends only its outputs; each
    // slot from 1 sends a name frame and then its outputs. The closing pair ends the download.
    QStringList expected{ "W s0 g9 i5 d0 n8" };
    for (int id : { 2, 5, 6, 52, 8 })
        expected << QStringLiteral("W s0 g9 i%1 d0 n8").arg(id);
    for (int slot = 0; slot <= MCU_PRESET_COUNT; ++slot) {
        if (slot > 0)
            expected << QStringLiteral("W s%1 g9 i0 d0 n16").arg(slot);
        for (int ch = 0; ch < OUTPUT_COUNT; ++ch)
            expected << QStringLiteral("W s%1 g4 i%2 d0 n296").arg(slot).arg(ch);
    }
    expected << "W s0 g9 i5 d0 n8" << "W s0 g9 i0 d0 n16";
    QCOMPARE(LinkInProcess::Describe(frames), expected);
    // The slots get the file's names and records.
    for (int slot = 1; slot <= MCU_PRESET_COUNT; ++slot) {
        // Slot 1 starts after 1 opening frame, 5 system frames and slot 0's OUTPUT_COUNT outputs:
        // with eight outputs that is 14. Each later slot adds 1 + 8, so slot 2 is at 23. at + 8 is
        // the slot's eighth output.
        const int at = 1 + 5 + OUTPUT_COUNT + (slot - 1) * (1 + OUTPUT_COUNT);
        QCOMPARE(FramePayload(frames.at(at)), NameBytes(file.mcu[slot - 1].group_name));
        QCOMPARE(FramePayload(frames.at(at + 8)), NameBytes(Bytes(&file.mcu[slot - 1].output[7]), sizeof(OutputData)));
    }
}

void TstPresetMenu::saveAllWhileReading_data()
{
    QTest::addColumn<QStringList>("answers");   // the two save dialogs' answers ("" = cancel)
    QTest::addColumn<bool>("unlinkBetween");    // the link drops before the records are in
    QTest::addColumn<QStringList>("written");
    QTest::newRow("second path written from the same read") << QStringList{ "a", "b" } << false << QStringList{ "a.tqda", "b.tqda" };
    QTest::newRow("second dialog cancelled") << QStringList{ "a", "" } << false << QStringList{ "a.tqda" };
    // "a" and "a.tqda" name the same file once the extension is added, so only one file exists.
    QTest::newRow("same path twice") << QStringList{ "a", "a.tqda" } << false << QStringList{ "a.tqda" };
    QTest::newRow("link lost: nothing written") << QStringList{ "a", "b" } << true << QStringList{};
}

void TstPresetMenu::saveAllWhileReading()
{
    QFETCH(QStringList, answers);
    QFETCH(bool, unlinkBetween);
    QFETCH(QStringList, written);
    PresetFileBtn btn;
    MsgLog log;
    Chooser chooser;
    for (const QString &a : answers)
        chooser.answers << (a.isEmpty() ? QString() : folder() + QLatin1Char('/') + a);

    LinkInProcess link;
    entry(btn, SaveAll)->trigger();
    QCOMPARE(link.ScanUntilIdle(), QStringList{ "getAllUserProgrom()" });
    // The second save still asks for a path but joins the read already under way.
    entry(btn, SaveAll)->trigger();
    // No second set of reads.
    QCOMPARE(FlagsText(), QString());
    QCOMPARE(link.ScanUntilIdle(), QStringList());
    if (unlinkBetween)
        btn.SetDeviceActionsEnabled(false);
    // One completion writes every path still waiting; entryList sorts the files by name for the
    // comparison.
    btn.SaveAllPresetFile();

    QStringList files = QDir(folder()).entryList(QDir::Files, QDir::Name);
    QCOMPARE(files, written);
    QStringList messages;
    for (int i = 0; i < written.size(); ++i)
        messages << msg("保存整机场景成功！", MsgKind_Info);
    QCOMPARE(log.messages, messages);
}

void TstPresetMenu::loadAllSharesTheRead_data()
{
    QTest::addColumn<QStringList>("steps");   // "load a", "load b", "load bad", "save", "unlink", in order
    QTest::addColumn<QString>("loaded");      // the file in the image after the read; empty: none
    QTest::addColumn<QStringList>("messages");
    const QStringList none;
    const QString refused = msg("加载整机场景错误！\n文件中没有可读的场景文本", MsgKind_Error);
    const QString saved = msg("保存整机场景成功！", MsgKind_Info);
    QTest::newRow("load alone") << QStringList{ "load a" } << "a" << none;
    QTest::newRow("a second load replaces the first") << QStringList{ "load a", "load b" } << "b" << none;
    QTest::newRow("a second file that does not parse keeps the first")
        << QStringList{ "load a", "load bad" } << "a" << QStringList{ refused };
    QTest::newRow("save, then load") << QStringList{ "save", "load a" } << "a" << QStringList{ saved };
    QTest::newRow("load, then save") << QStringList{ "load a", "save" } << "a" << QStringList{ saved };
    QTest::newRow("link lost: nothing loaded") << QStringList{ "load a", "unlink" } << QString() << none;
}

// Saves and loads that wait at the same time share one read of the machine
// presets; the saves write what the device held, then the load is judged.
void TstPresetMenu::loadAllSharesTheRead()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, loaded);
    QFETCH(QStringList, messages);
    const QString a = folder() + QStringLiteral("/a.tqda");
    const QString b = folder() + QStringLiteral("/b.tqda");
    const QString bad = folder() + QStringLiteral("/bad.tqda");
    const QString save = folder() + QStringLiteral("/saved.tqda");
    SeedImage(11);
    // Files a and b come from different seeds, and seed 13 gives the device its own state. All
    // three are told apart below.
    QVERIFY(PresetFileInfo().SavePresetFile(a, false));
    const WholeImage fileA = WholeImage::Take();
    SeedImage(12);
    QVERIFY(PresetFileInfo().SavePresetFile(b, false));
    const WholeImage fileB = WholeImage::Take();
    // Plain text that is not a preset document, for the row whose second load does not parse.
    QVERIFY(writeFile(bad, "not a preset file"));
    SeedImage(13);
    const WholeImage device = WholeImage::Take();

    PresetFileBtn btn;
    MsgLog log;
    Chooser chooser;
    LinkInProcess link;
    QStringList scans;
    for (const QString &step : steps) {
        if (step == "unlink") {
            g_USBLinked = 0;
            btn.SetDeviceActionsEnabled(false);
            continue;
        }
        // The nested choice falls through to the bad file for "load bad".
        chooser.answers << (step == "save" ? save : step == "load a" ? a : step == "load b" ? b : bad);
        entry(btn, step == "save" ? SaveAll : OpenAll)->trigger();
        scans << link.ScanUntilIdle();
    }
    // However many saves and loads are queued, only one read request goes out.
    QCOMPARE(scans, QStringList{ "getAllUserProgrom()" });
    QCOMPARE(btn.LoadAllReading(), !loaded.isEmpty());
    // Nothing is applied while the read is pending.
    QVERIFY(WholeImage::Take() == device);
    btn.AllPresetsRead();

    QCOMPARE(log.messages, messages);
    const WholeImage now = WholeImage::Take();
    const WholeImage &expected = loaded.isEmpty() ? device : loaded == "a" ? fileA : fileB;
    QCOMPARE(carriedOf(now.cur), carriedOf(expected.cur));
    for (int n = 0; n < MCU_PRESET_COUNT; ++n)
        QCOMPARE(carriedOf(now.mcu[n]), carriedOf(expected.mcu[n]));
    QVERIFY(std::memcmp(&now.sys, &expected.sys, sizeof now.sys) == 0);
    // A complete download is raised only when a file was actually loaded.
    QCOMPARE(FlagsText().contains(QLatin1String("downComplete")), !loaded.isEmpty());
    // A late second arrival loads nothing more.
    const WholeImage settled = WholeImage::Take();
    btn.AllPresetsRead();
    QVERIFY(WholeImage::Take() == settled);
    QCOMPARE(log.messages, messages);
    if (!steps.contains(QStringLiteral("save")))
        return;
    // The save holds the device as it was read, not the file.
    PresetFileInfo reader;
    QVERIFY(reader.LoadPresetFile(save, false));
    const WholeImage read = WholeImage::Take();
    for (int n = 0; n < MCU_PRESET_COUNT; ++n)
        QCOMPARE(carriedOf(read.mcu[n]), carriedOf(device.mcu[n]));
    QCOMPARE(carriedOf(read.cur), carriedOf(device.cur));
}

void TstPresetMenu::refusedLoads_data()
{
    QTest::addColumn<bool>("single");       // the entry used
    QTest::addColumn<QByteArray>("bytes");  // the file; null: no file at all
    QTest::addColumn<bool>("linked");
    QTest::addColumn<QString>("why");       // the message's second line

    // The image is reset and seeded here, so the file bytes do not depend on the test that ran
    // before.
    FreshImage(true);
    SeedImage(7);
    const QByteArray singleFile = fileBytes(true);
    const QByteArray completeFile = fileBytes(false);
    QByteArray oversized = singleFile;
    ScramblePresetBytes(oversized);
    // The scrambled bytes are turned into text, the spaces appended, and the result scrambled
    // back. The file is then at least PRESET_MAX_FILE_SIZE bytes longer than the document, so it
    // is over the cap while still parsing.
    oversized += QByteArray(PRESET_MAX_FILE_SIZE, ' ');   // white space after the document: valid JSON
    ScramblePresetBytes(oversized);

    const QString cut = QStringLiteral("文件不完整：结尾被截掉了");
    QTest::newRow("single truncated") << true << singleFile.left(singleFile.size() / 2) << true << cut;
    QTest::newRow("complete truncated") << false << completeFile.left(completeFile.size() / 2) << true << cut;
    QTest::newRow("complete truncated, unlinked") << false << completeFile.left(completeFile.size() / 2) << false << cut;
    // Losing only the last 3 bytes must still be reported as a cut file.
    QTest::newRow("complete cut by 3") << false << completeFile.left(completeFile.size() - 3) << true << cut;
    QTest::newRow("complete file through the single entry")
        << true << completeFile << true << QStringLiteral("这是整机场景文件，请用“加载 整机场景”");
    QTest::newRow("single file through the complete entry")
        << false << singleFile << true << QStringLiteral("这是单个场景文件，请用“加载 电脑上场景文件”");
    QTest::newRow("single over the size cap") << true << oversized << true << QStringLiteral("文件过大：超过 1 MB");
    // An empty but not null array, so a zero-byte file is written. The null array in the next row
    // writes no file, and the open fails with ENOENT.
    QTest::newRow("empty file") << true << QByteArray("") << true << QStringLiteral("文件是空的");
    QTest::newRow("no such file") << false << QByteArray() << true
                                  << QStringLiteral("无法读取文件：") + qt_error_string(ENOENT);
}

void TstPresetMenu::refusedLoads()
{
    QFETCH(bool, single);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, linked);
    QFETCH(QString, why);
    FreshImage(linked);
    SeedImage(8);
    const QString path = folder() + (single ? QStringLiteral("/坏 文件.tqds") : QStringLiteral("/坏 文件.tqda"));
    // A null array means the path is left missing.
    if (!bytes.isNull())
        QVERIFY(writeFile(path, bytes));

    // A machine-preset recall is waiting for the scanner: the refused file
    // must not take its hold away.
    g_ReqBulk = 1;
    g_ReqLoadMCUPreset = 1;
    g_MCUPresetIndex = 2;
    // The flags and image are recorded after the pending recall is raised, so the refusal can be
    // checked against them.
    const QString flags = FlagsText();
    const WholeImage before = WholeImage::Take();

    PresetFileBtn btn;
    // A copy of the file header info, to show that a refused load does not replace it.
    const PresetDataInfo header = btn.FileInfo().DataInfo;
    QSignalSpy panels(&btn, &PresetFileBtn::updateAllPanels);
    QSignalSpy lamps(&btn, &PresetFileBtn::holdLampSync);
    QSignalSpy names(&btn, &PresetFileBtn::updateEffName);
    MsgLog log;
    Chooser chooser;
    chooser.answers << path;
    entry(btn, single ? OpenSingle : OpenAll)->trigger();

    const QString first = QString::fromUtf8(single ? "场景文件错误！" : "加载整机场景错误！");
    QCOMPARE(log.messages, QStringList{ MsgLog::format(first + '\n' + why, MsgKind_Error, MsgBtn_OK, 2200) });
    QVERIFY(WholeImage::Take() == before);
    QCOMPARE(FlagsText(), flags);
    QCOMPARE(panels.count() + lamps.count() + names.count(), 0);
    QVERIFY(btn.FileInfo().DataInfo == header);
    if (!linked)
        return;
    LinkInProcess link;
    const QStringList scans = link.ScanUntilIdle();
    // Linked, the scanner still runs the machine-preset recall that was waiting before the refused
    // file.
    QCOMPARE(scans, QStringList{ "setUpMCUPreset()" });
}

// A device state saved by the program loads back onto that device, and the
// same file over the defaults is judged by what it would change there. The
// first state holds a source code that the boot selector does not offer but
// the device has; the others hold values that no screen sets.
void TstPresetMenu::ownFileLoadsBackAndIsJudgedElsewhere_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("single");
    QTest::addColumn<QString>("chinese");   // the line naming the value over the defaults; empty: it loads
    QTest::addColumn<QString>("english");

    QTest::newRow("boot source 2 (Bluetooth)") << "boot 2" << false << QString() << QString();
    // Every refused row gives the full message line in both languages. The boot 2 row expects no
    // line, because that file loads.
    QTest::newRow("boot source 0") << "boot 0" << false << QStringLiteral("系统 开机默认音源：0（允许 高电平、低电平、蓝牙、播放器）")
                                   << QStringLiteral("System boot source: 0 (allowed Hi.Level, AUX, Bluetooth, Player)");
    QTest::newRow("input source 0") << "source 0" << false << QStringLiteral("系统 音源：0（允许 高电平、低电平、蓝牙、播放器）")
                                    << QStringLiteral("System input source: 0 (allowed Hi.Level, AUX, Bluetooth, Player)");
    QTest::newRow("output 4 band 5 gain 730")
        << "band gain" << true << QStringLiteral("CH4 EQ 第5段 增益：730（允许 480 … 720，即 −12 … +12 dB）")
        << QStringLiteral("CH4 EQ band 5 gain: 730 (allowed 480 … 720, that is −12 … +12 dB)");
    QTest::newRow("output 1 delay 1000") << "delay" << true << QStringLiteral("CH1 延时：1000（允许 0 … 960，即 0 … 20 ms）")
                                         << QStringLiteral("CH1 delay: 1000 (allowed 0 … 960, that is 0 … 20 ms)");
    QTest::newRow("machine preset 3 out of range")
        << "preset" << false << QStringLiteral("机器预置3 CH2 增益：700（允许 0 … 600，即 关闭 … 0 dB）")
        << QStringLiteral("Machine Preset 3 CH2 gain: 700 (allowed 0 … 600, that is OFF … 0 dB)");
    QTest::newRow("sound_on 3") << "sound 3" << false << QStringLiteral("系统 声音开关：3（允许 0 … 1）")
                                << QStringLiteral("System sound on: 3 (allowed 0 … 1)");
    QTest::newRow("sound_on 200") << "sound 200" << false << QStringLiteral("系统 声音开关：200（允许 0 … 1）")
                                  << QStringLiteral("System sound on: 200 (allowed 0 … 1)");
    QTest::newRow("output 3 high-pass 5000 over low-pass 100")
        << "crossover" << true << QStringLiteral("CH3 高通频率：5000（允许 20 … 100 Hz，不高于低通频率）")
        << QStringLiteral("CH3 high-pass frequency: 5000 (allowed 20 … 100 Hz, not above the low-pass)");
}

void TstPresetMenu::ownFileLoadsBackAndIsJudgedElsewhere()
{
    QFETCH(QString, state);
    QFETCH(bool, single);
    QFETCH(QString, chinese);
    QFETCH(QString, english);

    // Unlinked, so that no load renames the preset and the image can be
    // compared whole. The machine presets hold nothing, as at start-up.
    const auto defaults = [] {
        std::memset(g_MCUPreset, 0, sizeof g_MCUPreset);
        FreshImage(false);
    };
    // Applies the row's state under the lock. It then copies the current group to the device group
    // and the system data to its sent copy, so the device is taken to hold the state as well.
    const auto deviceHolds = [&] {
        defaults();
        SharedStateLock lock;
        if (state == "boot 2")
            g_SysData.boot_source = 2;
        else if (state == "boot 0")
            g_SysData.boot_source = 0;
        else if (state == "source 0")
            g_SysData.source = 0;
        else if (state == "band gain")
            g_CurGroup.output[3].bands[4].gain = 730;
        else if (state == "delay")
            g_CurGroup.output[0].delay = 1000;
        else if (state == "preset") {
            std::memcpy(g_MCUPreset[2].output, g_CurGroup.output, sizeof g_CurGroup.output);
            g_MCUPreset[2].output[1].gain = 700;
        } else if (state == "sound 3")
            g_SysData.sound_on = 3;
        else if (state == "sound 200")
            g_SysData.sound_on = 200;
        else if (state == "crossover") {
            g_CurGroup.output[2].crossover.hpf_freq = 5000;
            g_CurGroup.output[2].crossover.lpf_freq = 100;
        }
        g_DevGroup = g_CurGroup;
        g_SysSent = g_SysData;
    };
    deviceHolds();
    const WholeImage device = WholeImage::Take();
    PresetFileBtn btn;
    const QString path = folder() + (single ? QStringLiteral("/备份.tqds") : QStringLiteral("/备份.tqda"));
    // Saved through the button's own file info, from the device state just set.
    QVERIFY(btn.FileInfo().SavePresetFile(path, single));
    MsgLog log;
    Chooser chooser;
    const Entry open = single ? OpenSingle : OpenAll;

    // Back onto the device it came from: nothing changes.
    {
        // Edits not yet sent, which the file undoes.
        SharedStateLock lock;
        // Under the lock, one output gain is changed, and for a complete file a machine-preset
        // gain too; loading the file must undo both.
        g_CurGroup.output[5].gain = 1;
        if (!single)
            g_MCUPreset[4].output[0].gain = 2;
    }
    chooser.answers << path;
    entry(btn, open)->trigger();
    QCOMPARE(log.messages, QStringList());
    QVERIFY(WholeImage::Take() == device);

    // Over the defaults: refused in either language, with the field named.
    for (int language : { 2, 1 }) {
        SetLanguage::instance()->setLanguage(language);
        defaults();
        const WholeImage start = WholeImage::Take();
        log.messages.clear();
        chooser.answers << path;
        entry(btn, open)->trigger();
        // The boot 2 row loads over the defaults too and leaves the image as the device held it.
        if (chinese.isEmpty()) {
            QCOMPARE(log.messages, QStringList());
            QVERIFY(WholeImage::Take() == device);
            continue;
        }
        const QString first = language == 1 ? QString::fromLatin1(single ? "Preset error!" : "Load All Presets Error!")
                                             : QString::fromUtf8(single ? "场景文件错误！" : "加载整机场景错误！");
        // Ranges are kept on one line by no-break spaces.
        QCOMPARE(log.messages.size(), 1);
        // No-break spaces are turned into plain ones before comparing, so the expected texts can
        // use ordinary spaces.
        QCOMPARE(QString(log.messages.first()).replace(QChar(0x00A0), QLatin1Char(' ')),
                 MsgLog::format(first + '\n' + (language == 1 ? english : chinese), MsgKind_Error, MsgBtn_OK, 2200));
        // A refused file leaves the image as the defaults left it and raises nothing.
        QVERIFY(WholeImage::Take() == start);
        QCOMPARE(FlagsText(), QString());
    }
    SetLanguage::instance()->setLanguage(2);
}

void TstPresetMenu::nonRegularLoads_data()
{
    // AddNonRegularRows adds the "kind" column fetched below and one row per kind of non-regular
    // path.
    AddNonRegularRows();
}

// A FIFO, a device or a folder chosen as a preset file is refused at once,
// through either entry.
void TstPresetMenu::nonRegularLoads()
{
    QFETCH(QString, kind);
    for (bool single : { true, false }) {
        FreshImage(true);
        // Built afresh for each entry, with the extension that entry expects; an empty path means
        // it could not be made.
        const QString path = MakeNonRegular(kind, m_dir->path(), single ? QStringLiteral("p.tqds") : QStringLiteral("p.tqda"));
        QVERIFY(!path.isEmpty());
        const WholeImage before = WholeImage::Take();
        PresetFileBtn btn;
        QSignalSpy panels(&btn, &PresetFileBtn::updateAllPanels);
        MsgLog log;
        Chooser chooser;
        chooser.answers << path;
        // Built before the trigger, so ReaderWaited can tell whether the load waited when opening
        // the path.
        FifoRescue rescue(path);
        entry(btn, single ? OpenSingle : OpenAll)->trigger();
        QVERIFY2(!rescue.ReaderWaited(), "the load waited for a writer");
        QCOMPARE(log.messages, QStringList{ single ? msg("场景文件错误！\n所选的不是普通文件", MsgKind_Error)
                                                   : msg("加载整机场景错误！\n所选的不是普通文件", MsgKind_Error) });
        QVERIFY(WholeImage::Take() == before);
        QCOMPARE(FlagsText(), QString());
        QCOMPARE(panels.count(), 0);
    }
}

void TstPresetMenu::failedSaves_data()
{
    QTest::addColumn<bool>("single");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");   // the system's reason, on the second line
    // A folder that is a file: no one can write below it, root included.
    QTest::newRow("single, folder is a file") << true << "parent file" << qt_error_string(ENOTDIR);
    QTest::newRow("complete, folder is a file") << false << "parent file" << qt_error_string(ENOTDIR);
    // The disk is full: a file-size limit.
    QTest::newRow("single, disk full") << true << "full" << qt_error_string(EFBIG);
    QTest::newRow("complete, disk full") << false << "full" << qt_error_string(EFBIG);
    // The toolkit's own text, in the toolkit's translation.
    const QString isFolder = QCoreApplication::translate("QSaveFile", "Filename refers to a directory");
    QTest::newRow("single, name of a folder") << true << "folder" << isFolder;
    QTest::newRow("complete, name of a folder") << false << "folder" << isFolder;
}

void TstPresetMenu::failedSaves()
{
    QFETCH(bool, single);
    QFETCH(QString, kind);
    QFETCH(QString, error);
    QString path;
    QByteArray old;
    // Seed 9 makes the new content differ from the old file, so a partly written replacement would
    // show.
    if (kind == "full") {
        // An old file that a cut-short new one would replace.
        path = folder() + (single ? QStringLiteral("/旧.tqds") : QStringLiteral("/旧.tqda"));
        old = fileBytes(single);
        QVERIFY(writeFile(path, old));
        SeedImage(9);
    } else if (kind == "folder") {
        path = folder() + (single ? QStringLiteral("/目录.tqds") : QStringLiteral("/目录.tqda"));
        // The chosen path is itself a folder.
        QVERIFY(QDir().mkpath(path));
    } else {
        const QString notFolder = folder() + QStringLiteral("/file");
        QVERIFY(writeFile(notFolder, "x"));
        // The chosen path lies below a regular file.
        path = notFolder + QStringLiteral("/x");
    }
    const QByteArray nameBefore = CurName14();
    // Hidden entries are listed as well, so a leftover temporary file beside the target would be
    // found.
    const QStringList entries = QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    PresetFileBtn btn;
    MsgLog log;
    Chooser chooser;
    chooser.answers << path;
    {
        std::unique_ptr<FileSizeLimit> limit;
        if (kind == "full") {
            // The limit is half the old file's size. It stays in force only inside this scope and
            // is gone before the checks.
            limit = std::make_unique<FileSizeLimit>(old.size() / 2);
            QVERIFY(limit->IsActive());
        }
        entry(btn, single ? SaveSingle : SaveAll)->trigger();
        // A complete save writes only when the read completes, so the completion is called to
        // reach the write.
        if (!single)
            btn.SaveAllPresetFile();
    }
    const QString first = QString::fromUtf8(single ? "另存为电脑上场景保存错误！" : "保存整机场景错误！");
    QCOMPARE(log.messages, QStringList{ MsgLog::format(first + QStringLiteral("\n无法写入文件：") + error, MsgKind_Error, MsgBtn_OK, 2200) });
    QCOMPARE(CurName14(), nameBefore);
    // The complete entry has already raised its read before the write fails, so that flag stays.
    QCOMPARE(FlagsText(), single ? QString() : QStringLiteral("readAll"));
    QCOMPARE(QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), entries);
    if (kind == "full") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The old file must be whole, byte for byte, after the failed replacement.
        QCOMPARE(f.readAll(), old);
    }
}

void TstPresetMenu::rangeLines_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("chinese");
    QTest::addColumn<QString>("english");
    QTest::newRow("low-pass moved under a high-pass held at 30000")
        << "lpf" << QStringLiteral("CH1 低通频率：1000（须不低于高通频率，而高通频率 30000 Hz 在 20 … 20000 Hz 之外）")
        << QStringLiteral("CH1 low-pass frequency: 1000 (must not be below the high-pass frequency, which is 30000 Hz, "
                          "outside 20 … 20000 Hz)");
    QTest::newRow("high-pass moved over a low-pass held at 10")
        << "hpf" << QStringLiteral("CH1 高通频率：100（须不高于低通频率，而低通频率 10 Hz 在 20 … 20000 Hz 之外）")
        << QStringLiteral("CH1 high-pass frequency: 100 (must not be above the low-pass frequency, which is 10 Hz, "
                          "outside 20 … 20000 Hz)");
    QTest::newRow("machine preset 2 CH4 gain")
        << "preset gain" << QStringLiteral("机器预置2 CH4 增益：601（允许 0 … 600，即 关闭 … 0 dB）")
        << QStringLiteral("Machine Preset 2 CH4 gain: 601 (allowed 0 … 600, that is OFF … 0 dB)");
    QTest::newRow("Bluetooth master volume")
        << "volume 2" << QStringLiteral("系统 蓝牙 主音量：90（允许 0 … 66，即 关闭 … +6 dB）")
        << QStringLiteral("System Bluetooth master volume: 90 (allowed 0 … 66, that is OFF … +6 dB)");
    QTest::newRow("master volume byte 0")
        << "volume 0" << QStringLiteral("系统 主音量 字节0（不属于任何音源）：90（允许 0 … 66，即 关闭 … +6 dB）")
        << QStringLiteral("System master volume byte 0 (no source): 90 (allowed 0 … 66, that is OFF … +6 dB)");
    QTest::newRow("master volume byte 4")
        << "volume 4" << QStringLiteral("系统 主音量 字节4（不属于任何音源）：90（允许 0 … 66，即 关闭 … +6 dB）")
        << QStringLiteral("System master volume byte 4 (no source): 90 (allowed 0 … 66, that is OFF … +6 dB)");
}

// The line that names a refused value, in both languages: an order that no
// value could meet is named as such, sources and the screens' "OFF" as the
// screens show them.
void TstPresetMenu::rangeLines()
{
    QFETCH(QString, change);
    QFETCH(QString, chinese);
    QFETCH(QString, english);
    // A zeroed output whose crossover spans 20 to 20000, so a single changed field is the first
    // fault found.
    OutputData was {};
    was.crossover.hpf_freq = 20;
    was.crossover.lpf_freq = 20000;
    OutputData now = was;
    SysData sys {};
    SysData sysNow {};
    PresetRangeFault fault;
    if (change == "lpf") {
        // The high-pass is 30000 before and after, outside 20 to 20000. No low-pass value could
        // then meet the order, and the line says so.
        was.crossover.hpf_freq = now.crossover.hpf_freq = 30000;
        now.crossover.lpf_freq = 1000;
        fault = { 0, 0, FirstOutputChangeFault(was, now) };
    } else if (change == "hpf") {
        was.crossover.lpf_freq = now.crossover.lpf_freq = 10;
        now.crossover.hpf_freq = 100;
        fault = { 0, 0, FirstOutputChangeFault(was, now) };
    } else if (change == "preset gain") {
        now.gain = 601;
        // The first two values place the fault. In the row texts, 2 and 3 show as "Machine Preset
        // 2" and "CH4", and 0 and 0 as "CH1" with no preset.
        fault = { 2, 3, FirstOutputChangeFault(was, now) };
    } else {
        // The row name's last digit picks the master-volume byte: "volume 2" sets byte 2. System
        // faults carry -1 for both places.
        sysNow.master_volume[change.back().digitValue()] = 90;
        fault = { -1, -1, FirstSysChangeFault(sys, sysNow) };
    }
    // A fault converts to true only when a change was found.
    QVERIFY(fault);
    for (int language : { 1, 2 }) {
        SetLanguage::instance()->setLanguage(language);
        QCOMPARE(PresetFileBtn::RangeFaultText(fault).replace(QChar(0x00A0), QLatin1Char(' ')),
                 language == 1 ? english : chinese);
    }
}

void TstPresetMenu::localeCodecStays()
{
    PresetFileBtn btn;
    QCOMPARE(QTextCodec::codecForLocale()->name(), QByteArray("UTF-8"));
    // And a name still reaches the device in GBK.
    btn.SetEffNameFromFile(QStringLiteral("/x/中文.tqds"), false);
    // The name comes from the file's base name, without folder or extension, padded to 14 bytes.
    // The expected bytes are written out literally rather than through gbk.
    QCOMPARE(CurName14(), Padded(QByteArray("\xD6\xD0\xCE\xC4"), 14));
}

// The menu and the dialogs reach the shared image only through the locked
// helpers (and the preset files through their reader).
void TstPresetMenu::imageOnlyThroughHelpers()
{
    // Word boundaries keep longer names that merely contain these from matching.
    const QRegularExpression shared(QStringLiteral("\\b(g_CurGroup|g_DevGroup|g_MCUPreset|g_SysData|g_SysSent|g_LampData)\\b"));
    // Only the folder itself is scanned, without subfolders.
    QDirIterator files(QStringLiteral(VX9_PRESETS_DIR), { QStringLiteral("*.cpp"), QStringLiteral("*.h") }, QDir::Files);
    QStringList scanned;
    QStringList faults;
    while (files.hasNext()) {
        const QString path = files.next();
        const QString name = files.fileName();
        // The preset editor and the preset file reader are the two places allowed to name the
        // shared data.
        if (name.startsWith(QLatin1String("presetedit.")) || name.startsWith(QLatin1String("presetfile.")))
            continue;
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        scanned << name;
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i)
            if (shared.match(lines.at(i)).hasMatch())
                faults << QStringLiteral("%1:%2").arg(name).arg(i + 1);
    }
    // Requiring a known file to be among those scanned stops a wrong or empty folder from passing
    // with no faults.
    QVERIFY2(scanned.contains(QStringLiteral("mcupreset_load_save_dlg.cpp")), qPrintable(scanned.join(' ')));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(' ')));
}

// QTEST_MAIN supplies main, with the application object the widgets need.
QTEST_MAIN(TstPresetMenu)
#include "tst_presetmenu.moc"
