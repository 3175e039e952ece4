/*
 * Drives the factory-reset password dialog through its entry field and its next slot, with every
 * message box answered at once by MsgRecorder instead of a modal loop. Each test starts from
 * ResetSettingsState, so the Chinese texts, empty settings and cleared request flags hold unless a
 * row first writes a code into QSettings. The tests cover what the entry keeps when typed into or
 * pasted into, the message each failing case gives, the three ways to submit, that no code reaches
 * a log or a message, and that a hand-written Setting.conf changes the code in force, for this
 * dialog and for the lock notice's unlock entry.
 */
#include "settingstest.h"

#include "accesscode.h"
#include "encrypwd_dlg.h"
#include "nopowerfrom.h"
#include "settingsimage.h"

#include "resources.h"
#include "theme.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The factory-reset password dialog: what the entry takes, the checks in
// their order, the code from the settings, and the code kept secret.
class TstEncryPwd : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void construction();
    void entryTakesSixLettersOrDigits_data();
    void entryTakesSixLettersOrDigits();
    void next_data();
    void next();
    void keysActAlike_data();
    void keysActAlike();
    void codesStaySecret();
    void readmeRecipeChangesTheCode_data();
    void readmeRecipeChangesTheCode();
    void keyStatusSlots();
};

namespace {

// Every test reaches the entry through this object name, so renaming the field in the dialog
// breaks all of them at once.
QLineEdit *entry(EncryPwd_Dlg &dlg)
{
    return dlg.findChild<QLineEdit *>(QStringLiteral("QEdit_Encry"));
}

// Texts caught by keepLog while it is installed; each test that installs it clears this first.
QStringList g_logged;
// The handler that keepLog replaced; it is restored after use and forwarded to, so the test
// framework still sees every message and QTest::ignoreMessage can still match it.
QtMessageHandler g_previousHandler = nullptr;

// Keeps only the text, not the type or context, which is all the secrecy checks look at.
void keepLog(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    g_logged << text;
    if (g_previousHandler)
        g_previousHandler(type, context, text);
}

} // namespace

// Loaded once before any test, since every test builds a skinned dialog or notice.
void TstEncryPwd::initTestCase()
{
    InitVx9Resources();
    LoadTheme(0);
}

// Runs before each data row, so a stored code, link state or raised request from one row never
// carries over into the next.
void TstEncryPwd::init()
{
    ResetSettingsState();
}

void TstEncryPwd::construction()
{
    EncryPwd_Dlg dlg;
    QCOMPARE(dlg.windowTitle(), QStringLiteral("输入密码恢复出厂设置"));
    QCOMPARE(dlg.size(), QSize(318, 180));
    QVERIFY(dlg.findChild<QLabel *>(QStringLiteral("QWidget_Title_Label"))->isHidden());
    QVERIFY(dlg.findChild<QPushButton *>(QStringLiteral("QB_CloseDlg"))->isHidden());
    // The next button is not auto-default, so Return in the entry is not taken over by the
    // dialog's default-button handling; keysActAlike relies on this.
    QVERIFY(!dlg.findChild<QPushButton *>(QStringLiteral("QB_next"))->autoDefault());
    QCOMPARE(entry(dlg)->echoMode(), QLineEdit::Password);
    QCOMPARE(entry(dlg)->maxLength(), 6);
}

// Typing is filtered key by key, so refused characters drop out and the rest stay: "a#b c!1-2"
// leaves "abc12", and maxLength cuts "4719523" to "471952". A paste is all or nothing, so one
// blank or one Chinese character empties it.
void TstEncryPwd::entryTakesSixLettersOrDigits_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QString>("text");

    QTest::newRow("letters and digits") << "aZ09bY" << false << "aZ09bY";
    QTest::newRow("others refused") << "a#b c!1-2" << false << "abc12";
    QTest::newRow("seventh refused") << "4719523" << false << "471952";
    QTest::newRow("paste of a code") << "Ab12Cd" << true << "Ab12Cd";
    QTest::newRow("paste with a blank refused") << "12 345" << true << "";
    QTest::newRow("paste of Chinese refused") << "密码1" << true << "";
}

void TstEncryPwd::entryTakesSixLettersOrDigits()
{
    QFETCH(QString, typed);
    QFETCH(bool, paste);
    QFETCH(QString, text);

    EncryPwd_Dlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QLineEdit *edit = entry(dlg);
    edit->setFocus();
    // The clipboard path hands the whole string to the entry in one step, unlike keyClicks, which
    // feeds it one character at a time.
    if (paste) {
        QGuiApplication::clipboard()->setText(typed);
        edit->paste();
    } else {
        QTest::keyClicks(edit, typed);
    }
    // Each character kept must be absent from displayText, and the two lengths must match, so
    // every character is shown as exactly one mask character.
    QCOMPARE(edit->text(), text);
    // Shown as bullets only.
    for (const QChar c : text)
        QVERIFY(!edit->displayText().contains(c));
    QCOMPARE(edit->displayText().size(), text.size());
}

// A five-character entry gives the length message even when it is wrong, so the length is checked
// before the code is compared. The right default with no device gives the no-device message. A
// configured code replaces the default and is compared case by case. A stored five-character value
// is unusable and leaves the default in force.
void TstEncryPwd::next_data()
{
    QTest::addColumn<QString>("configured");   // empty: no key
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("linked");
    QTest::addColumn<QString>("message");      // empty: none
    QTest::addColumn<bool>("accepted");

    const QString blank = QStringLiteral("密码不能为空！");
    const QString six = QStringLiteral("请输入6位字符~");
    const QString wrong = QStringLiteral("密码错误！");
    const QString noDevice = QStringLiteral("未找到设备！");
    QTest::newRow("empty") << "" << "" << true << blank << false;
    QTest::newRow("five characters") << "" << "47195" << true << six << false;
    QTest::newRow("five wrong characters") << "" << "abcde" << true << six << false;
    QTest::newRow("wrong") << "" << "471953" << true << wrong << false;
    QTest::newRow("the default") << "" << "471952" << true << "" << true;
    QTest::newRow("right, no device") << "" << "471952" << false << noDevice << false;
    QTest::newRow("configured") << "Ab12Cd" << "Ab12Cd" << true << "" << true;
    QTest::newRow("configured, case differs") << "Ab12Cd" << "ab12cd" << true << wrong << false;
    QTest::newRow("configured, the default no longer") << "Ab12Cd" << "471952" << true << wrong << false;
    QTest::newRow("unusable setting: the default") << "12345" << "471952" << true << "" << true;
}

void TstEncryPwd::next()
{
    QFETCH(QString, configured);
    QFETCH(QString, typed);
    QFETCH(bool, linked);
    QFETCH(QString, message);
    QFETCH(bool, accepted);

    // The key is written only for non-empty rows, because init cleared the settings and an absent
    // key means the default code.
    if (!configured.isEmpty())
        QSettings(g_SettingsOrg, g_AppSetting).setValue(g_KeyResetCode, configured);
    g_USBLinked = linked ? 1 : 0;
    EncryPwd_Dlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    entry(dlg)->setText(typed);
    // Created after show, so only the messages raised by the click are recorded; its presenter
    // returns at once, so the slot below never blocks.
    MsgRecorder msgs;
    // An unusable stored code makes the code lookup warn with the key's name; ignoreMessage
    // expects that warning and keeps it from failing the test.
    if (!configured.isEmpty() && !IsAccessCode(configured))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(g_KeyResetCode));
    // The slot is called directly, so every check finishes before it returns.
    dlg.on_QB_next_clicked();

    QCOMPARE(msgs.texts(), message.isEmpty() ? QStringList() : QStringList { message });
    // A failure is an OK-only warning that closes itself after 2200 ms; the dialog stays open with
    // the typed text untouched so it can be corrected.
    if (!message.isEmpty()) {
        QCOMPARE(msgs.shown.at(0).kind, int(MsgKind_Warn));
        QCOMPARE(msgs.shown.at(0).buttons, int(MsgBtn_OK));
        QCOMPARE(msgs.shown.at(0).autoCloseMs, 2200);
        // The dialog stays, with the text as it was.
        QVERIFY(dlg.isVisible());
        QCOMPARE(entry(dlg)->text(), typed);
    }
    // Acceptance and the factory-reset request always go together: both are checked on every row.
    QCOMPARE(dlg.result() == QDialog::Accepted, accepted);
    QCOMPARE(int(g_ReqFactoryReset), accepted ? 1 : 0);
}

// Each way of submitting gets a right and a wrong row, giving six rows in all.
void TstEncryPwd::keysActAlike_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");

    for (const char *how : { "return", "keypad enter", "click" }) {
        QTest::addRow("%s, right code", how) << how << "471952" << true;
        QTest::addRow("%s, wrong code", how) << how << "000000" << false;
    }
}

void TstEncryPwd::keysActAlike()
{
    QFETCH(QString, how);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);

    // Linked, so the right code is not refused for want of a device.
    g_USBLinked = 1;
    EncryPwd_Dlg dlg;
    dlg.show();
    dlg.activateWindow();
    // The window must be active and not just exposed, or the key clicks do not reach the focused
    // entry.
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QLineEdit *edit = entry(dlg);
    edit->setFocus();
    QTest::keyClicks(edit, typed);
    // Created after typing, so only the submission's message is recorded.
    MsgRecorder msgs;
    if (how == QLatin1String("return"))
        QTest::keyClick(edit, Qt::Key_Return);
    else if (how == QLatin1String("keypad enter"))
        QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
    else
        QTest::mouseClick(dlg.findChild<QPushButton *>(QStringLiteral("QB_next")), Qt::LeftButton);
    // The keypad key clicks the button, which takes a moment.
    QTRY_VERIFY(accepted ? !dlg.isVisible() : msgs.shown.size() == 1);
    // A right code closes the dialog as accepted; a wrong one leaves it open with a single
    // wrong-code message and no reset request.
    QCOMPARE(dlg.isVisible(), !accepted);
    QCOMPARE(dlg.result() == QDialog::Accepted, accepted);
    QCOMPARE(msgs.texts(), accepted ? QStringList() : QStringList { QStringLiteral("密码错误！") });
    QCOMPARE(int(g_ReqFactoryReset), accepted ? 1 : 0);
}

// Neither code reaches a log, a message or the settings file.
void TstEncryPwd::codesStaySecret()
{
    // The handler is installed only around this test, so any warning from the code lookups below
    // is captured.
    g_logged.clear();
    g_previousHandler = qInstallMessageHandler(keepLog);
    const QString configured = QStringLiteral("Qz7Qz7");
    {
        QSettings settings(g_SettingsOrg, g_AppSetting);
        // Five characters make this stored unlock code unusable, so reading it logs one warning,
        // the only log line this test expects.
        settings.setValue(g_KeyUnlockCode, QStringLiteral("98765"));   // unusable: warned about
    }
    QStringList shown;
    {
        MsgRecorder msgs;
        g_USBLinked = 1;
        // The lookup falls back to the default and logs that warning, naming the key.
        QCOMPARE(UnlockCode(), g_DefUnlockCode);
        QSettings(g_SettingsOrg, g_AppSetting).setValue(g_KeyResetCode, configured);
        // A wrong code, a short code and the right one: the first two give the wrong-code and
        // length messages, the third is accepted without any, hence two texts in all.
        for (const QString &typed : { QStringLiteral("Qz7Qz8"), QStringLiteral("Qz7Qz"), configured }) {
            EncryPwd_Dlg dlg;
            entry(dlg)->setText(typed);
            dlg.on_QB_next_clicked();
        }
        shown = msgs.texts();
    }
    qInstallMessageHandler(g_previousHandler);
    QCOMPARE(shown.size(), 2);
    // The single log line names the key, and the loop below checks it holds no code.
    QVERIFY2(g_logged.size() == 1 && g_logged.at(0).contains(g_KeyUnlockCode), qPrintable(g_logged.join('\n')));
    for (const QString &line : g_logged + shown) {
        // The four-character prefix catches a partial leak of the configured code as well as the
        // whole one.
        for (const QString &secret : { configured, QStringLiteral("Qz7Q"), QStringLiteral("98765"), g_DefUnlockCode,
                                       g_DefResetCode })
            QVERIFY2(!line.contains(secret), qPrintable(line));
    }

    // Reading a code never stores its default.
    QSettings(g_SettingsOrg, g_AppSetting).clear();
    // With nothing stored, both lookups return their defaults and the settings must still hold no
    // keys.
    QCOMPARE(FactoryResetCode(), g_DefResetCode);
    QCOMPARE(UnlockCode(), g_DefUnlockCode);
    QVERIFY(QSettings(g_SettingsOrg, g_AppSetting).allKeys().isEmpty());
}

// Setting.conf written by hand as the README shows it, under [Setting]; a
// code at the file's top level ([General]) is taken too.
void TstEncryPwd::readmeRecipeChangesTheCode_data()
{
    // Each row is the raw bytes written to the settings file, read back by the application's own
    // lookups.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("unlock");      // which code the file sets
    QTest::addColumn<QString>("code");     // the code in force afterwards
    QTest::addColumn<bool>("warned");      // an unusable value, named by its key

    QTest::newRow("README, reset code") << QByteArray("[Setting]\nFactoryResetCode=Ab12Cd\n") << false << "Ab12Cd"
                                        << false;
    QTest::newRow("README, unlock code") << QByteArray("[Setting]\nUnlockCode=Lk9Lk9\n") << true << "Lk9Lk9" << false;
    QTest::newRow("both, with the language") << QByteArray("[General]\nLang=2\n\n[Setting]\nFactoryResetCode=Ab12Cd\n"
                                                           "UnlockCode=Lk9Lk9\n")
                                             << true << "Lk9Lk9" << false;
    QTest::newRow("top level") << QByteArray("[General]\nFactoryResetCode=Zz9Zz9\n") << false << "Zz9Zz9" << false;
    // A [Setting] value takes precedence over a top-level [General] value for the same key.
    QTest::newRow("README's section wins") << QByteArray("[General]\nFactoryResetCode=Zz9Zz9\n\n[Setting]\n"
                                                         "FactoryResetCode=Ab12Cd\n")
                                           << false << "Ab12Cd" << false;
    // A five-character value is unusable: the default is in force and one warning names the key
    // but not the value.
    QTest::newRow("README, unusable: the default") << QByteArray("[Setting]\nFactoryResetCode=Ab12C\n") << false
                                                   << g_DefResetCode << true;
}

void TstEncryPwd::readmeRecipeChangesTheCode()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, unlock);
    QFETCH(QString, code);
    QFETCH(bool, warned);

    // ~/.config/TQ VX-9/Setting.conf, with the test's own config folder.
    const QString path = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/TQ VX-9/Setting.conf");
    // This match proves the file written below is the very file the application's QSettings reads.
    QCOMPARE(QSettings(g_SettingsOrg, g_AppSetting).fileName(), path);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    {
        QFile conf(path);
        // Truncating removes anything an earlier row left in the file.
        QVERIFY(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(conf.write(file), qint64(file.size()));
    }
    g_logged.clear();
    // The handler is installed only around the single lookup, so only its warnings are counted.
    g_previousHandler = qInstallMessageHandler(keepLog);
    const QString inForce = unlock ? UnlockCode() : FactoryResetCode();
    qInstallMessageHandler(g_previousHandler);
    QCOMPARE(inForce, code);
    if (warned) {
        QCOMPARE(g_logged.size(), 1);
        QVERIFY2(g_logged.at(0).contains(g_KeyResetCode), qPrintable(g_logged.at(0)));
        // The warning may name the key but must not repeat the rejected value.
        QVERIFY2(!g_logged.at(0).contains(QStringLiteral("Ab12C")), qPrintable(g_logged.at(0)));
    } else {
        QVERIFY2(g_logged.isEmpty(), qPrintable(g_logged.join('\n')));
    }

    // The screens take the code in force and refuse the other one.
    g_USBLinked = 1;
    const QString defaultCode = unlock ? g_DefUnlockCode : g_DefResetCode;
    // The refused code is the default, unless the default is the code in force; then a fixed other
    // code is used. In the unusable row, code equals g_DefResetCode, so "Qq1Qq1" is tried.
    const QString other = code == defaultCode ? QStringLiteral("Qq1Qq1") : defaultCode;
    // Every lookup reads the setting again and warns again, so each submission below needs its own
    // ignoreMessage.
    if (warned)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(g_KeyResetCode));
    if (unlock) {
        {
            SharedStateLock lock;
            // The lock must be set before the notice is built; its entry acts as soon as its text
            // changes, with no submit step.
            g_SysData.lock_state = 1;
        }
        NoPowerFrom w;
        auto *edit = w.findChild<QLineEdit *>(QStringLiteral("PWDlineEdit"));
        edit->setText(other);
        QCOMPARE(int(SettingsImage::LockState()), 1);
        // The right code clears the lock image and, with the device linked, raises the unlock
        // request.
        edit->setText(code);
        QCOMPARE(int(SettingsImage::LockState()), 0);
        QCOMPARE(int(g_ReqUnlock), 1);
        return;
    }
    // Created before the dialog, so both submissions below are recorded; only the refused one
    // gives a message.
    MsgRecorder msgs;
    EncryPwd_Dlg dlg;
    entry(dlg)->setText(other);
    dlg.on_QB_next_clicked();
    QCOMPARE(msgs.texts(), QStringList { QStringLiteral("密码错误！") });
    if (warned)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(g_KeyResetCode));
    entry(dlg)->setText(code);
    dlg.on_QB_next_clicked();
    // The code in force is accepted and the reset request is raised.
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(int(g_ReqFactoryReset), 1);
}

void TstEncryPwd::keyStatusSlots()
{
    EncryPwd_Dlg dlg;
    // The slots set the global flag to 0 and 1 directly, whatever its value was before.
    g_KeyStatus = 1;
    dlg.UpdateKeyStatus_FALSE();
    QCOMPARE(int(g_KeyStatus), 0);
    dlg.UpdateKeyStatus_TRUE();
    QCOMPARE(int(g_KeyStatus), 1);
}

QTEST_MAIN(TstEncryPwd)
#include "tst_encrypwd.moc"
