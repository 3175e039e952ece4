/*
 * Qt Test suite for the options button's menu and the dialogs it opens (About, boot source,
 * password and lock screens), run against the shared settings image, the change scanner and the
 * loaded translation. Helpers in the anonymous namespace read the menu's entries, find named
 * children, pick combo rows with real mouse clicks and seed shared state under SharedStateLock.
 * init resets the settings state before each test and cleanup empties the send queue and clears
 * the link flag, so every test starts unlinked with nothing queued. Each data-driven test pairs a
 * _data table with a body that fetches the same column names.
 */
#include "settingstest.h"
#include "testframe.h"

#include "aboutdlg.h"
#include "defaultsourcedlg.h"
#include "encrypwd_dlg.h"
#include "nopowerfrom.h"
#include "optionsmenubtn.h"
#include "settingsimage.h"

#include "bufdataproce.h"
#include "changescanner.h"
#include "comboxbtn.h"
#include "datacommunication.h"
#include "protocol.h"
#include "resources.h"
#include "sendqueue.h"
#include "theme.h"
#include "timings.h"

#include <QAbstractItemView>
#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>

#include <memory>

// The options menu and its two dialogs, against the image, the scanner and
// the real translation.
class TstOptionsMenu : public QObject
{
    Q_OBJECT
private slots:
    // Loads resources and the theme once for the whole run, before any widget is built.
    void initTestCase();
    void init();
    void cleanup();

    void menuEntries();
    void menuOpensUnderTheButton();
    // QtTest runs each test once per row its _data function adds, with the row name in any
    // failure.
    void dialogsDragByTheirTopStrip_data();
    void dialogsDragByTheirTopStrip();
    void languageRoundTrip();
    void failedTranslationChangesNothing();

    void factoryResetQuestion_data();
    void factoryResetQuestion();
    void factoryResetFrame();

    void bootSource_data();
    void bootSource();
    void bootSourceGoesToTheScanner();

    void aboutVersions_data();
    void aboutVersions();
    void aboutFollowsTheLink();

    void upgradeDialogHook();
    void advancedDialogHook();
};

namespace {

// A stand-in for the firmware dialog: all the menu needs is openProcess().
class FakeUpgradeDlg : public QDialog
{
    Q_OBJECT
signals:
    // Emitting this from a timer, while the menu blocks in the dialog, makes the menu start the
    // upgrade flow and emit showUpgradeProcess.
    void openProcess();
};

// QList::value returns nullptr rather than asserting when the menu has fewer than i + 1 actions.
QAction *entry(OptionsMenuBtn &menu, int i)
{
    return menu.Menu()->actions().value(i);
}

// Texts come in menu order, so one comparison checks the whole menu in either language.
QStringList entryTexts(OptionsMenuBtn &menu)
{
    QStringList out;
    for (QAction *a : menu.Menu()->actions())
        out << a->text();
    return out;
}

// Warns with the object name and returns null, so a renamed child is reported by name before the
// caller uses the pointer.
template <class T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qWarning("no %s", name);
    return c;
}

// A missing label gives an empty string, so the comparison fails instead of dereferencing null.
QString label(QWidget *w, const char *name)
{
    QLabel *l = child<QLabel>(w, name);
    return l ? l->text() : QString();
}

// Reads the persisted language key; the QVariant is invalid if the key was never written.
QVariant storedLang()
{
    return QSettings(g_SettingsOrg, g_AppSetting).value(g_KeyLang);
}

// A user's pick from the open list, the entry under the pointer.
void pick(ComBoxBtn *combo, int index)
{
    // The popup must be exposed before visualRect and the click mean anything; a QVERIFY failure
    // here returns only from this helper.
    combo->showPopup();
    QAbstractItemView *view = combo->view();
    QVERIFY(QTest::qWaitForWindowExposed(view->window()));
    const QRect r = view->visualRect(view->model()->index(index, 0));
    // Clicks the centre of the row, as a user would, so the combo's own activation path runs.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    // The popup closing is taken as the sign that the pick was accepted.
    QTRY_VERIFY(!view->isVisible());
}

void setBootCode(uint8_t code)
{
    SettingsImage::SetBootSource(code);
    SharedStateLock lock;
    // Copying the image into the sent shadow under the lock makes the seeded code match what the
    // device is taken to have, so the scanner does not report it as a change.
    g_SysSent = g_SysData;
}

void linkWithVersion(bool linked, const QString &version)
{
    {
        SharedStateLock lock;
        g_DevVersion = version;
    }
    // Only the version string is written under the lock; the link flag is set after it is
    // released.
    g_USBLinked = linked ? 1 : 0;
}

} // namespace

void TstOptionsMenu::initTestCase()
{
    InitVx9Resources();
    LoadTheme(0);
}

void TstOptionsMenu::init()
{
    ResetSettingsState();
}

void TstOptionsMenu::cleanup()
{
    // A frame left queued by one test would otherwise be the head frame PeekHeadFrame sees in the
    // next.
    ClearSendQueue();
    g_USBLinked = 0;
}

void TstOptionsMenu::menuEntries()
{
    OptionsMenuBtn menu;
    QCOMPARE(menu.cursor().shape(), Qt::PointingHandCursor);
    // Each test starts in Chinese, so the first entry offers the switch to English.
    QCOMPARE(entryTexts(menu), QStringList({ "English", "固件更新", "恢复出厂设置", "开机默认音源", "关于" }));
    // Every action belongs to the button, so it lives as long as the window.
    for (QAction *a : menu.Menu()->actions())
        QCOMPARE(a->parent(), &menu);
    // Checked by parent, so a menu or action made without the button as owner is caught.
    QCOMPARE(menu.Menu()->parent(), &menu);
}

void TstOptionsMenu::menuOpensUnderTheButton()
{
    QWidget window;
    window.resize(400, 200);
    OptionsMenuBtn menu(&window);
    // The button sits at (202, 5) and is 20 pixels high, so the menu is expected at the button's
    // local (0, 20), its bottom-left corner.
    menu.setGeometry(202, 5, 50, 20);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QPoint at;
    // The click does not return while the menu is open, so a zero-delay timer reads the menu's
    // position and closes it from inside that loop.
    QTimer::singleShot(0, this, [&] {
        at = menu.Menu()->pos();
        menu.Menu()->close();
    });
    QTest::mouseClick(&menu, Qt::LeftButton);
    QCOMPARE(at, menu.mapToGlobal(QPoint(0, 20)));
}

void TstOptionsMenu::dialogsDragByTheirTopStrip_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<int>("y");
    QTest::addColumn<bool>("moves");

    for (const char *dialog : { "AboutDlg", "DefaultSourceDlg" }) {
        // The draggable strip ends between y 24 and y 25, so each dialog gets one row on each side
        // of that edge.
        QTest::addRow("%s, press at 24", dialog) << dialog << 24 << true;
        QTest::addRow("%s, press at 25", dialog) << dialog << 25 << false;
    }
}

void TstOptionsMenu::dialogsDragByTheirTopStrip()
{
    QFETCH(QString, dialog);
    QFETCH(int, y);
    QFETCH(bool, moves);

    std::unique_ptr<QDialog> dlg;
    if (dialog == QLatin1String("AboutDlg"))
        dlg = std::make_unique<AboutDlg>();
    else
        dlg = std::make_unique<DefaultSourceDlg>();
    dlg->move(100, 100);
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
    const QPoint start = dlg->pos();
    const QPoint local(150, y);
    // Events go straight to the dialog through sendEvent, with global positions, so the expected
    // move equals the (30, 40) offset.
    const auto send = [&](QEvent::Type type, const QPoint &global, Qt::MouseButtons buttons) {
        QMouseEvent e(type, dlg->mapFromGlobal(global), global, Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(dlg.get(), &e);
    };
    const QPoint pressAt = dlg->mapToGlobal(local);
    send(QEvent::MouseButtonPress, pressAt, Qt::LeftButton);
    send(QEvent::MouseMove, pressAt + QPoint(30, 40), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, pressAt + QPoint(30, 40), Qt::NoButton);
    QCOMPARE(dlg->pos(), moves ? start + QPoint(30, 40) : start);
    // After the release, moves no longer drag.
    send(QEvent::MouseMove, pressAt + QPoint(60, 60), Qt::NoButton);
    QCOMPARE(dlg->pos(), moves ? start + QPoint(30, 40) : start);
}

// The switch and every open screen, the stored key and a later start.
void TstOptionsMenu::languageRoundTrip()
{
    OptionsMenuBtn menu;
    // As the window's retranslation does.
    connect(SetLanguage::instance(), &SetLanguage::LanguageChaned, &menu, &OptionsMenuBtn::RetranslateUi);
    AboutDlg about;
    DefaultSourceDlg source;
    EncryPwd_Dlg password;
    NoPowerFrom lock;
    QList<int> languageAtSignal;
    // Records g_Language at the moment the signal fires.
    connect(SetLanguage::instance(), &SetLanguage::LanguageChaned, &menu, [&] { languageAtSignal << g_Language; });

    const auto chinese = [&] {
        QCOMPARE(entryTexts(menu), QStringList({ "English", "固件更新", "恢复出厂设置", "开机默认音源", "关于" }));
        QCOMPARE(about.windowTitle(), QStringLiteral("关于"));
        QCOMPARE(label(&about, "QLabel_About_softwareTitle"), QStringLiteral("软件版本："));
        QCOMPARE(label(&about, "QLabel_About_DrivceTitle"), QStringLiteral("设备版本："));
        // The About grid's left margin also changes with the language: 20 in Chinese, 0 in
        // English.
        QCOMPARE(child<QGridLayout>(&about, "gridLayout")->contentsMargins().left(), 20);
        QCOMPARE(source.windowTitle(), QStringLiteral("开机默认音源"));
        QCOMPARE(label(&source, "QLabel_BootSourceText"), QStringLiteral("请选择开机默认音源："));
        QCOMPARE(child<ComBoxBtn>(&source, "QCombo_DefSource")->itemText(1), QStringLiteral("低电平"));
        QCOMPARE(password.windowTitle(), QStringLiteral("输入密码恢复出厂设置"));
        QCOMPARE(child<QPushButton>(&password, "QB_next")->text(), QStringLiteral("确定"));
        QCOMPARE(label(&lock, "labelModel"), QStringLiteral("型号：VX-9"));
        QCOMPARE(label(&lock, "labelPwtext"), QStringLiteral("请使用手机APP进行解锁"));
    };
    const auto english = [&] {
        QCOMPARE(entryTexts(menu), QStringList({ "中文", "Firmware update", "Restore factory settings",
                                                 "Boot default source", "About" }));
        QCOMPARE(about.windowTitle(), QStringLiteral("About"));
        QCOMPARE(label(&about, "QLabel_About_softwareTitle"), QStringLiteral("SoftWare version:"));
        QCOMPARE(label(&about, "QLabel_About_DrivceTitle"), QStringLiteral("Device version:"));
        QCOMPARE(child<QGridLayout>(&about, "gridLayout")->contentsMargins().left(), 0);
        QCOMPARE(source.windowTitle(), QStringLiteral("Boot default source"));
        QCOMPARE(label(&source, "QLabel_BootSourceText"),
                 QStringLiteral("Please select the default source for powering up:"));
        QCOMPARE(child<ComBoxBtn>(&source, "QCombo_DefSource")->itemText(1), QStringLiteral("AUX"));
        QCOMPARE(password.windowTitle(), QStringLiteral("Enter password to restore factory settings"));
        QCOMPARE(child<QPushButton>(&password, "QB_next")->text(), QStringLiteral("Yes"));
        QCOMPARE(label(&lock, "labelModel"), QStringLiteral("Model:VX-9"));
        QCOMPARE(label(&lock, "labelPwtext"), QStringLiteral("Please use the mobile app to unlock"));
        // The password dialog's own notice of a missing device.
        QCOMPARE(QCoreApplication::translate("EncryPwd_Dlg", "未找到设备！"), QStringLiteral("No devices found!"));
    };

    chinese();
    entry(menu, 0)->trigger();
    // 1 is English and 2 Chinese, as the texts checked after each switch show; each switch is also
    // written to the stored key.
    QCOMPARE(g_Language, 1);
    QCOMPARE(storedLang(), QVariant(1));
    english();
    entry(menu, 0)->trigger();
    QCOMPARE(g_Language, 2);
    QCOMPARE(storedLang(), QVariant(2));
    chinese();
    // Screens that pick pictures by language (the "CH/" ones) read the new
    // value while they retranslate.
    QCOMPARE(languageAtSignal, QList<int>({ 1, 2 }));

    // English kept, then a new start on a Chinese system comes up in English.
    entry(menu, 0)->trigger();
    SetLanguage::instance()->setLanguage(2);   // a fresh process has no translator
    g_Language = 0;
    // The stored 1 wins over the Chinese system locale.
    ApplyStartupLanguage(QLocale(QLocale::Chinese, QLocale::China));
    QCOMPARE(g_Language, 1);
    // A dialog built after the restart shows English, so the startup path installs the translator
    // and does not just set the flag.
    AboutDlg restarted;
    QCOMPARE(restarted.windowTitle(), QStringLiteral("About"));
}

void TstOptionsMenu::failedTranslationChangesNothing()
{
    OptionsMenuBtn menu;
    QSignalSpy switched(SetLanguage::instance(), &SetLanguage::LanguageChaned);
    // Stores 2 first, so checking that the key still reads 2 shows the failed switch wrote
    // nothing.
    QSettings(g_SettingsOrg, g_AppSetting).setValue(g_KeyLang, 2);
    // Unregistering the built-in language resource makes the translation file unreadable for the
    // next trigger; it is registered again right after.
    Q_CLEANUP_RESOURCE(language);   // the translation can no longer load
    entry(menu, 0)->trigger();
    Q_INIT_RESOURCE(language);
    QCOMPARE(g_Language, 2);
    QCOMPARE(storedLang(), QVariant(2));
    // No signal, no flag change, no stored change: a failed load leaves every screen as it was.
    QCOMPARE(switched.count(), 0);
    AboutDlg about;
    QCOMPARE(about.windowTitle(), QStringLiteral("关于"));

    // With the translation back, the same entry switches.
    entry(menu, 0)->trigger();
    QCOMPARE(g_Language, 1);
    QCOMPARE(storedLang(), QVariant(1));
}

void TstOptionsMenu::factoryResetQuestion_data()
{
    // answer is what the recorder replies to each box, linked is the USB link flag and flag is the
    // expected reset request afterwards.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("linked");
    QTest::addColumn<int>("flag");
    QTest::addColumn<QStringList>("messages");

    const QString question = QStringLiteral("是否恢复出厂设置？");
    QTest::newRow("yes, linked") << 1 << true << 1 << QStringList { question };
    // Yes without a device adds a second notice and leaves the request clear.
    QTest::newRow("yes, no device") << 1 << false << 0 << QStringList { question, QStringLiteral("未找到设备！") };
    QTest::newRow("no, linked") << 0 << true << 0 << QStringList { question };
    QTest::newRow("no, no device") << 0 << false << 0 << QStringList { question };
}

void TstOptionsMenu::factoryResetQuestion()
{
    QFETCH(int, answer);
    QFETCH(bool, linked);
    QFETCH(int, flag);
    QFETCH(QStringList, messages);

    g_USBLinked = linked ? 1 : 0;
    OptionsMenuBtn menu;
    // Answers every message box with answer and records each one shown while it lives.
    MsgRecorder msgs(answer);
    entry(menu, 2)->trigger();
    QCOMPARE(msgs.texts(), messages);
    QCOMPARE(msgs.shown.at(0).kind, int(MsgKind_Warn));
    QCOMPARE(msgs.shown.at(0).buttons, int(MsgBtn_YesNo));
    // The question has no auto-close time; the no-device notice closes itself after 2200 ms.
    QCOMPARE(msgs.shown.at(0).autoCloseMs, 0);
    if (messages.size() > 1) {
        QCOMPARE(msgs.shown.at(1).kind, int(MsgKind_Warn));
        QCOMPARE(msgs.shown.at(1).buttons, int(MsgBtn_OK));
        QCOMPARE(msgs.shown.at(1).autoCloseMs, 2200);
    }
    // Only a confirmed question with a linked device sets the reset request.
    QCOMPARE(int(g_ReqFactoryReset), flag);
    // Nothing else was asked of the device.
    QCOMPARE(int(g_ReqUnlock), 0);
    QCOMPARE(int(g_ReqBulk), 0);
}

// The confirmed reset as the scanner takes it and the frame it becomes.
void TstOptionsMenu::factoryResetFrame()
{
    g_USBLinked = 1;
    OptionsMenuBtn menu;
    {
        MsgRecorder yes(1);
        entry(menu, 2)->trigger();
    }
    BufDataProce proc;
    QList<int> sys;
    connect(&proc, &BufDataProce::sendSYSData, this, [&](int id) { sys << id; }, Qt::DirectConnection);
    // The first scan reports the reset and clears its request.
    proc.ScanChangedData();
    QCOMPARE(sys, QList<int>({ SYS_ID_FACTORY }));
    QCOMPARE(int(g_ReqFactoryReset), 0);
    proc.ScanChangedData();
    // The second scan no longer reports the reset; what it reports next is the lamp block.
    QCOMPARE(sys, QList<int>({ SYS_ID_FACTORY, SYS_ID_LAMP }));   // taken once

    DataCommunication comm;
    // PeekHeadFrame reads the queue's head without removing it; the expected frame is a write
    // carrying eight zero bytes.
    comm.SendSYSID(SYS_ID_FACTORY);
    QByteArray frame;
    QVERIFY(PeekHeadFrame(&frame));
    QCOMPARE(frame.toHex(), TestFrame(FRAME_WRITE, 0, GROUP_SYS, SYS_ID_FACTORY, 0, QByteArray(8, '\0')).toHex());
}

void TstOptionsMenu::bootSource_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("shown");
    // Each row gives the stored code, the row shown on opening, the row clicked and the code in
    // the image afterwards.
    QTest::addColumn<int>("picked");   // -1: none
    QTest::addColumn<int>("after");

    QTest::newRow("1 shows 高电平") << 1 << 0 << -1 << 1;
    QTest::newRow("3 shows 低电平") << 3 << 1 << -1 << 3;
    QTest::newRow("5 shows 播放器") << 5 << 2 << -1 << 5;
    // Codes 0, 2 and 4 have no row: the combo shows row 0 but the image keeps the code until a row
    // is clicked.
    QTest::newRow("0 opens at 高电平, unchanged") << 0 << 0 << -1 << 0;
    QTest::newRow("2 opens at 高电平, unchanged") << 2 << 0 << -1 << 2;
    QTest::newRow("4 opens at 高电平, unchanged") << 4 << 0 << -1 << 4;
    QTest::newRow("0, then 高电平 picked, writes 1") << 0 << 0 << 0 << 1;
    QTest::newRow("1, 低电平 picked") << 1 << 0 << 1 << 3;
    QTest::newRow("1, 播放器 picked") << 1 << 0 << 2 << 5;
    QTest::newRow("5, 高电平 picked") << 5 << 2 << 0 << 1;
}

void TstOptionsMenu::bootSource()
{
    QFETCH(int, stored);
    QFETCH(int, shown);
    QFETCH(int, picked);
    QFETCH(int, after);

    // The code is seeded before the dialog exists, since the dialog reads it when constructed.
    setBootCode(uint8_t(stored));
    {
        DefaultSourceDlg dlg;
        auto *combo = child<ComBoxBtn>(&dlg, "QCombo_DefSource");
        QCOMPARE(dlg.windowFlags() & Qt::WindowContextHelpButtonHint, Qt::WindowFlags());
        QVERIFY(child<QLabel>(&dlg, "QWidget_Title_Label")->isHidden());
        QVERIFY(child<QPushButton>(&dlg, "QB_CloseDlg")->isHidden());
        QCOMPARE(combo->currentIndex(), shown);
        // Opening the dialog never writes the shown row's code back to the image.
        QCOMPARE(int(SettingsImage::BootSource()), stored);
        if (picked >= 0) {
            // The dialog is shown only when a row is picked, because the popup needs an exposed
            // window to click into.
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            pick(combo, picked);
        }
        QCOMPARE(int(SettingsImage::BootSource()), after);
    }
    // Closing undid nothing; the next dialog reads the stored code back.
    DefaultSourceDlg again;
    QCOMPARE(child<ComBoxBtn>(&again, "QCombo_DefSource")->currentIndex(),
             DefaultSourceDlg::IndexOfCode(after));
}

// A choice reaches the device as system block 8; the entry already chosen
// sends nothing.
void TstOptionsMenu::bootSourceGoesToTheScanner()
{
    setBootCode(3);
    OptionsMenuBtn menu;
    // WithModal runs the first callback, which opens the dialog modally, and the second one with
    // that dialog while it is open.
    WithModal([&] { entry(menu, 3)->trigger(); }, [&](QWidget *dlg) {
        QCOMPARE(dlg->metaObject()->className(), "DefaultSourceDlg");
        auto *combo = child<ComBoxBtn>(dlg, "QCombo_DefSource");
        pick(combo, 1);   // the one shown
        // Reselecting the shown row leaves the boot block unchanged, so the next change found is
        // the lamp block.
        QCOMPARE(FindNextChange().requests[0].a, int(SYS_ID_LAMP));
        pick(combo, 2);
    });
    const ScanResult r = FindNextChange();
    // After row 2 is picked and the dialog closes, exactly one system-data request names the boot
    // block, and the sent shadow's block carries 5 in its second byte.
    QCOMPARE(r.count, 1);
    QCOMPARE(int(r.requests[0].signal), int(ScanSignal::SysData));
    QCOMPARE(r.requests[0].a, int(SYS_ID_BOOT));
    QCOMPARE(int(SysBlock(g_SysSent, SYS_ID_BOOT)[1]), 5);
}

void TstOptionsMenu::aboutVersions_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("linked");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("shown");
    // indent is the About grid's left margin, which follows the language.
    QTest::addColumn<int>("indent");

    QTest::newRow("Chinese, linked") << 2 << true << "MPTQ-DV1.00" << "MPTQ-DV1.00" << 20;
    QTest::newRow("English, linked") << 1 << true << "MPTQ-DV1.07" << "MPTQ-DV1.07" << 0;
    // The device version shows only while linked, even when g_DevVersion still holds text.
    QTest::newRow("after a disconnect") << 2 << false << "MPTQ-DV1.00" << "" << 20;
    QTest::newRow("never linked") << 1 << false << "" << "" << 0;
}

void TstOptionsMenu::aboutVersions()
{
    QFETCH(int, language);
    QFETCH(bool, linked);
    QFETCH(QString, version);
    QFETCH(QString, shown);
    QFETCH(int, indent);

    if (language == 1) {
        // English needs both the translator and the flag; Chinese is already in place after init.
        SetLanguage::instance()->setLanguage(1);
        g_Language = 1;
    }
    linkWithVersion(linked, version);
    OptionsMenuBtn menu;
    WithModal([&] { entry(menu, 4)->trigger(); }, [&](QWidget *dlg) {
        QCOMPARE(dlg->metaObject()->className(), "AboutDlg");
        QCOMPARE(dlg->size(), QSize(340, 200));
        // The software version is fixed, in every language and link state.
        QCOMPARE(label(dlg, "QLabel_About_softwareVersion"), QStringLiteral("PPTQ-DV1.01"));
        QCOMPARE(label(dlg, "QLabel_About_DrivceVersion"), shown);
        QCOMPARE(child<QGridLayout>(dlg, "gridLayout")->contentsMargins().left(), indent);
        QVERIFY(child<QLabel>(dlg, "QWidget_Title_Label")->isHidden());
        QVERIFY(child<QPushButton>(dlg, "QB_CloseDlg")->isHidden());
    });
}

// An open About never keeps showing a device that has gone, nor misses one
// that arrives.
void TstOptionsMenu::aboutFollowsTheLink()
{
    linkWithVersion(true, QStringLiteral("MPTQ-DV1.00"));
    AboutDlg about;
    QCOMPARE(label(&about, "QLabel_About_DrivceVersion"), QStringLiteral("MPTQ-DV1.00"));
    g_USBLinked = 0;
    // The label is polled for up to three refresh periods; dropping the link must clear it, and
    // relinking with a new version must show that version.
    QTRY_COMPARE_WITH_TIMEOUT(label(&about, "QLabel_About_DrivceVersion"), QString(), 3 * AboutDlg::VersionRefreshMs);
    linkWithVersion(true, QStringLiteral("MPTQ-DV1.02"));
    QTRY_COMPARE_WITH_TIMEOUT(label(&about, "QLabel_About_DrivceVersion"), QStringLiteral("MPTQ-DV1.02"),
                              3 * AboutDlg::VersionRefreshMs);
}

void TstOptionsMenu::upgradeDialogHook()
{
    OptionsMenuBtn menu;
    // With no factory set, the firmware entry emits nothing and opens nothing.
    QSignalSpy starts(&menu, &OptionsMenuBtn::showUpgradeProcess);

    // No firmware dialog known yet: the entry opens nothing.
    entry(menu, 1)->trigger();
    QCOMPARE(starts.count(), 0);

    // The QPointer turns null once the dialog is deleted, which the last check relies on.
    QPointer<FakeUpgradeDlg> made;
    menu.SetUpgradeDlgFactory([&] {
        made = new FakeUpgradeDlg;
        return made.data();
    });
    bool openAtStart = false;
    // Records whether the dialog is already visible when the upgrade signal fires.
    connect(&menu, &OptionsMenuBtn::showUpgradeProcess, this, [&] { openAtStart = made && made->isVisible(); });
    // The trigger blocks while the dialog runs, so a zero-delay timer checks the menu's current
    // dialog and emits openProcess from inside that loop.
    QTimer::singleShot(0, this, [&] {
        QCOMPARE(menu.UpgradeDialog(), made.data());
        emit made->openProcess();
    });
    QElapsedTimer shown;
    shown.start();
    entry(menu, 1)->trigger();   // returns when the dialog has closed itself
    QCOMPARE(starts.count(), 1);
    QVERIFY(openAtStart);
    // The dialog closes itself no sooner than upgradeDialogCloseMs; 50 ms of slack allows for
    // timer rounding.
    QVERIFY2(shown.elapsed() >= CurrentTimings().upgradeDialogCloseMs - 50, qPrintable(QString::number(shown.elapsed())));
    QCOMPARE(menu.UpgradeDialog(), nullptr);
    // The menu drops its pointer, and the dialog goes by deferred deletion, which runs only once
    // DeferredDelete events are delivered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(made.isNull());
}

void TstOptionsMenu::advancedDialogHook()
{
    OptionsMenuBtn menu;
    QSignalSpy opens(&menu, &OptionsMenuBtn::openAdvancedDlg);
    // Calling the slot directly must forward exactly one openAdvancedDlg.
    menu.On_Open_Advanced_Dlg();
    QCOMPARE(opens.count(), 1);
}

QTEST_MAIN(TstOptionsMenu)
#include "tst_optionsmenu.moc"
