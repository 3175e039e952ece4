/*
 * Enforces a source rule by scanning text. A regular-expression finder lists each whole-word use
 * of the shared image globals, one "line: name" entry per match. A data-driven test fixes what the
 * finder matches and what it ignores. A scan test reads every .cpp and .h file under the
 * main-window source tree, skipping the edit layer and the EQ filter model. It fails with a
 * path:line entry for each use it finds.
 */
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <QtTest>

// Panel code touches the shared device image only through the edit layer
// (imageedit.h), which holds the lock; the EQ filter model is the other
// owner of image access.
class TstImageAccess : public QObject
{
    Q_OBJECT
private slots:
    void finderSeesWholeNamesOnly_data();
    void finderSeesWholeNamesOnly();
    void panelsUseTheEditLayer();
};

namespace {

// Built once, on the first call, as a function-local static. \b on both sides stops
// g_SysDataBackup or my_g_CurGroup from matching, because '_' is a word character. Uses inside
// comments or strings still count.
const QRegularExpression &sharedRecord()
{
    static const QRegularExpression re(
        QStringLiteral("\\b(g_CurGroup|g_DevGroup|g_MCUPreset|g_SysData|g_SysSent|g_LampData)\\b"));
    return re;
}

// "line: name" for each use in text.
QStringList usesIn(const QString &text)
{
    QStringList uses;
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Output lines are numbered from 1, and a line holding two names gives two entries in the
    // order they appear.
    for (int i = 0; i < lines.size(); ++i) {
        auto it = sharedRecord().globalMatch(lines.at(i));
        while (it.hasNext())
            uses << QStringLiteral("%1: %2").arg(i + 1).arg(it.next().captured(1));
    }
    return uses;
}

bool isEditLayerOrModel(const QString &fileName)
{
    // Tests the bare file name by prefix, so imageedit.* and eqfilter.* are skipped in any
    // subdirectory.
    return fileName.startsWith(QLatin1String("imageedit.")) || fileName.startsWith(QLatin1String("eqfilter."));
}

} // namespace

void TstImageAccess::finderSeesWholeNamesOnly_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("uses");
    QTest::newRow("field read") << "int s = g_SysData.source;" << QStringList { "1: g_SysData" };
    QTest::newRow("two on the second line") << "x;\nmemcpy(&g_DevGroup, &g_CurGroup, n);"
                                            << QStringList { "2: g_DevGroup", "2: g_CurGroup" };
    QTest::newRow("array") << "g_MCUPreset[2].output[0]" << QStringList { "1: g_MCUPreset" };
    QTest::newRow("in a comment") << "// copies g_LampData" << QStringList { "1: g_LampData" };
    QTest::newRow("g_SysSent") << "if (g_SysSent.source)" << QStringList { "1: g_SysSent" };
    QTest::newRow("the edit layer") << "ImageEdit::System().source" << QStringList();
    // Each of these breaks the word boundary on one side, either with a trailing suffix or with a
    // joined prefix.
    QTest::newRow("longer names") << "g_SysDataBackup; my_g_CurGroup; g_CurGroupIndex" << QStringList();
    QTest::newRow("other globals") << "g_EQLinkGroup[i]; g_CurChannel" << QStringList();
}

void TstImageAccess::finderSeesWholeNamesOnly()
{
    QFETCH(QString, text);
    QFETCH(QStringList, uses);
    QCOMPARE(usesIn(text), uses);
}

void TstImageAccess::panelsUseTheEditLayer()
{
    // The build must define VX9_MAINWINDOW_DIR as the main-window source directory; subdirectories
    // are scanned too.
    const QString root = QStringLiteral(VX9_MAINWINDOW_DIR);
    QDirIterator files(root, { QStringLiteral("*.cpp"), QStringLiteral("*.h") }, QDir::Files,
                       QDirIterator::Subdirectories);
    QStringList scanned;
    QStringList faults;
    while (files.hasNext()) {
        const QString path = files.next();
        // fileName() is the name of the current entry without its directory, which the prefix test
        // needs.
        if (isEditLayerOrModel(files.fileName()))
            continue;
        QFile file(path);
        // A file that cannot be opened fails the test with its path instead of being skipped
        // silently.
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        const QString relative = QDir(root).relativeFilePath(path);
        scanned << relative;
        for (const QString &use : usesIn(QString::fromUtf8(file.readAll())))
            faults << QStringLiteral("mainwindow/%1:%2").arg(relative, use);
    }
    // The scan found the panels, so an empty result means something.
    QVERIFY2(scanned.contains(QStringLiteral("nvq370.cpp")), qPrintable(scanned.join(QLatin1Char(' '))));
    // This relative path has a subdirectory, so its presence shows that the recursive scan reached
    // subdirectories.
    QVERIFY2(scanned.contains(QStringLiteral("topbar/maingain_dlg.cpp")), qPrintable(scanned.join(QLatin1Char(' '))));
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("\nuse ImageEdit instead:\n") + faults.join(QLatin1Char('\n'))));
}

// No QApplication is created, since the tests only read files and match text.
QTEST_APPLESS_MAIN(TstImageAccess)
#include "tst_imageaccess.moc"
