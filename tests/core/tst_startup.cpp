/*
 * Tests that start-up picks the interface language from the stored setting or the system locale,
 * that the language singleton signals only on a real change and switches translators both ways,
 * that the toolkit's own texts follow it, and that theme loading sets the style sheet and path
 * globals. Before each test, init sets language 2 and clears the settings, so every case starts in
 * Chinese with no stored key. initTestCase loads the resources once so that translations and
 * themes can be found. The lang helper looks a text up in the CH_Map_Button context; that text
 * turns English only while the English translator is installed.
 */
#include "fileconditions.h"

#include "globals.h"
#include "language.h"
#include "resources.h"
#include "theme.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

// Start-up language and theme. Settings live under the test's own
// XDG_CONFIG_HOME (tests/CMakeLists.txt), never the user's.
class TstStartup : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // The order matters. Setting 2 first removes any English translator a previous case left.
    // Clearing afterwards means start-up sees a missing key unless the row stores one.
    void init();

    void language_data();
    void language();
    void sameLanguageTwiceIsSilent();
    void englishBackToChinese();
    void englishNeedsItsTranslation();
    void settingsFifoGivesTheDefault();
    void toolkitTextsFollowTheLanguage();
    void themeUnknownIdChangesNothing();
    void themeDefault();

private:
    // Returns the source text unchanged when no installed translator maps it, so the result tells
    // whether English is installed.
    QString lang(const char *s) { return QCoreApplication::translate("CH_Map_Button", s); }
};

void TstStartup::initTestCase()
{
    InitVx9Resources();
    QVERIFY(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"));
}

void TstStartup::init()
{
    SetLanguage::instance()->setLanguage(2);
    QSettings(g_SettingsOrg, g_AppSetting).clear();
}

void TstStartup::language_data()
{
    QTest::addColumn<QVariant>("stored");      // invalid: key missing
    QTest::addColumn<int>("system");           // QLocale::Language
    QTest::addColumn<int>("expectedLanguage"); // g_Language afterwards
    QTest::addColumn<bool>("english");         // translator installed

    // A missing key follows the system: a Chinese locale gives 2, any other locale gives 1 (as the
    // German row shows), and a stored 0 means the same as missing.
    QTest::newRow("missing, Chinese system") << QVariant() << int(QLocale::Chinese) << 2 << false;
    QTest::newRow("missing, German system") << QVariant() << int(QLocale::German) << 1 << true;
    QTest::newRow("auto, English system") << QVariant(0) << int(QLocale::English) << 1 << true;
    QTest::newRow("English") << QVariant(1) << int(QLocale::Chinese) << 1 << true;
    QTest::newRow("Chinese") << QVariant(2) << int(QLocale::English) << 2 << false;
    // Any other value acts as Chinese and is taken as such.
    QTest::newRow("-1 is Chinese") << QVariant(-1) << int(QLocale::English) << 2 << false;
    QTest::newRow("3 is Chinese") << QVariant(3) << int(QLocale::English) << 2 << false;
    QTest::newRow("7 is Chinese") << QVariant(7) << int(QLocale::English) << 2 << false;
    QTest::newRow("text is Chinese") << QVariant(QStringLiteral("abc")) << int(QLocale::English) << 2 << false;
    QTest::newRow("empty is Chinese") << QVariant(QString()) << int(QLocale::German) << 2 << false;
}

void TstStartup::language()
{
    QFETCH(QVariant, stored);
    QFETCH(int, system);
    QFETCH(int, expectedLanguage);
    QFETCH(bool, english);
    {
        QSettings s(g_SettingsOrg, g_AppSetting);
        // Only valid rows write the key, so the missing rows go through the absent-key path. The
        // check at the end then compares an absent value with the invalid QVariant, and both are
        // invalid.
        if (stored.isValid())
            s.setValue(g_KeyLang, stored);
    }
    ApplyStartupLanguage(QLocale(QLocale::Language(system)));
    QCOMPARE(g_Language, expectedLanguage);
    QCOMPARE(SetLanguage::instance()->language(), expectedLanguage);
    QCOMPARE(lang("前左全频"), english ? QStringLiteral("FL-Full") : QString::fromUtf8("前左全频"));
    // Nothing is written back.
    QSettings s(g_SettingsOrg, g_AppSetting);
    QCOMPARE(s.value(g_KeyLang), stored);
    // The settings file path must contain the organisation name, which shows the file comes from
    // g_SettingsOrg.
    QCOMPARE(s.fileName().contains(QStringLiteral("TQ VX-9")), true);
}

void TstStartup::sameLanguageTwiceIsSilent()
{
    // init has already set 2, so this switch to 1 is a real change and is counted once. The
    // identical second call must add nothing.
    QSignalSpy spy(SetLanguage::instance(), &SetLanguage::LanguageChaned);
    SetLanguage::instance()->setLanguage(1);
    QCOMPARE(spy.count(), 1);
    SetLanguage::instance()->setLanguage(1);
    QCOMPARE(spy.count(), 1);
}

void TstStartup::englishBackToChinese()
{
    SetLanguage::instance()->setLanguage(1);
    QCOMPARE(lang("前左全频"), QStringLiteral("FL-Full"));
    // The spy is made after the switch to English, so it counts only the switch back.
    QSignalSpy spy(SetLanguage::instance(), &SetLanguage::LanguageChaned);
    SetLanguage::instance()->setLanguage(2);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(SetLanguage::instance()->language(), 2);
    QCOMPARE(lang("前左全频"), QString::fromUtf8("前左全频"));
}

void TstStartup::englishNeedsItsTranslation()
{
    // The English rows depend on this resource. Without it, English would fall back to the Chinese
    // source texts and the language tests would fail.
    QVERIFY(QFile::exists(QStringLiteral(":/Language/QT_English.qm")));
    QTranslator probe;
    QVERIFY(probe.load(QStringLiteral(":/Language/QT_English.qm")));
}

// A FIFO where the settings file would be: start-up neither waits on it nor
// writes into it, and goes on with the defaults.
void TstStartup::settingsFifoGivesTheDefault()
{
    // The path is taken from QSettings so the FIFO sits exactly where start-up will look.
    const QString path = QSettings(g_SettingsOrg, g_AppSetting).fileName();
    QFile::remove(path);
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QVERIFY(!MakeNonRegular(QStringLiteral("fifo"), QFileInfo(path).absolutePath(), QFileInfo(path).fileName()).isEmpty());
    bool readerWaited;
    {
        // The rescue object lives only around the start-up call, and its ReaderWaited result is
        // captured before it is destroyed.
        FifoRescue rescue(path);
        ApplyStartupLanguage(QLocale(QLocale::German));
        readerWaited = rescue.ReaderWaited();
    }
    // This must be computed before the remove below deletes the evidence; exists but not a regular
    // file means the FIFO is still in place.
    const bool stillFifo = QFileInfo(path).exists() && !QFileInfo(path).isFile();
    QFile::remove(path);
    QVERIFY2(!readerWaited, "start-up opened the FIFO and waited for a writer");
    QVERIFY2(stillFifo, "the FIFO was replaced");
    // A German locale with unreadable settings gives 1, the same as a missing key.
    QCOMPARE(g_Language, 1);
}

// The toolkit's own dialogs and buttons speak the interface language too:
// the range warning's button, the preset file dialog, standard buttons.
void TstStartup::toolkitTextsFollowTheLanguage()
{
    // Without Qt's Chinese catalogue the Chinese expectations cannot be met, so the test is
    // skipped instead of failed.
    if (!QFile::exists(QLibraryInfo::location(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_zh_CN.qm")))
        QSKIP("Qt's own Chinese translation (qttranslations5-l10n) is not installed");
    SetLanguage *language = SetLanguage::instance();
    language->setLanguage(1);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("警告"), QStringLiteral("x"), QMessageBox::Yes);
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QFileDialog files;
    // A non-native dialog builds its own widget tree, which is where the lookInLabel child is
    // found.
    files.setOption(QFileDialog::DontUseNativeDialog);
    auto *lookIn = files.findChild<QLabel *>(QStringLiteral("lookInLabel"));
    QVERIFY(lookIn);
    // The lambda reads the live texts on each call, so repeated comparisons see the widgets after
    // they retranslate.
    const auto texts = [&] {
        return QStringList { box.button(QMessageBox::Yes)->text(), buttons.button(QDialogButtonBox::Cancel)->text(),
                             lookIn->text() };
    };
    const QStringList english { QStringLiteral("&Yes"), QStringLiteral("Cancel"), QStringLiteral("Look in:") };
    const QStringList chinese { QStringLiteral("是(&Y)"), QStringLiteral("取消"), QStringLiteral("查找范围：") };
    QCOMPARE(texts(), english);

    language->setLanguage(2);
    // QTRY_COMPARE spins the event loop until the widgets have handled the language change that
    // installing a translator posts.
    QTRY_COMPARE(texts(), chinese);
    // Switching back and forth checks removal as well as installation, and that repeated switches
    // do not stack translators.
    language->setLanguage(1);
    QTRY_COMPARE(texts(), english);
    language->setLanguage(2);
    QTRY_COMPARE(texts(), chinese);
    // A dialog made afterwards starts in the language.
    QCOMPARE(QMessageBox(QMessageBox::Warning, QString(), QString(), QMessageBox::Yes).button(QMessageBox::Yes)->text(),
             chinese.at(0));
}

void TstStartup::themeUnknownIdChangesNothing()
{
    // A known style sheet serves as a sentinel: an unknown theme id must leave both it and
    // g_ThemePath as they were.
    qApp->setStyleSheet(QStringLiteral("QWidget { color: red; }"));
    const QString before = g_ThemePath;
    LoadTheme(5);
    QCOMPARE(g_ThemePath, before);
    QCOMPARE(qApp->styleSheet(), QStringLiteral("QWidget { color: red; }"));
}

void TstStartup::themeDefault()
{
    // Theme 0 is the Default theme, whose style sheet must be applied exactly as the resource file
    // reads in Latin-1.
    LoadTheme(0);
    QFile qss(QStringLiteral(":/Theme/Default/MainStyle.qss"));
    QVERIFY(qss.open(QIODevice::ReadOnly));
    QCOMPARE(qApp->styleSheet(), QString::fromLatin1(qss.readAll()));
    QCOMPARE(g_ThemePath, QStringLiteral(":/Theme/Default/"));
    QCOMPARE(g_ThemeSubPaths[THEME_PUBLIC], QStringLiteral(":/Theme/Default/Public/"));
    QCOMPARE(g_ThemeSubPaths[THEME_BUTTON], QStringLiteral(":/Theme/Default/Button/"));
    QCOMPARE(g_SettingsOrg, QStringLiteral("TQ VX-9"));
}

QTEST_MAIN(TstStartup)
#include "tst_startup.moc"
