/*
 * Scans the top level of the settings source directory for .cpp and .h files, skips
 * settingsimage.*, and fails with a file:line list for every line that names one of the shared
 * device-image globals directly. The test only reads files, so QTEST_APPLESS_MAIN runs it without
 * an application object.
 */
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

// The settings screens touch the shared device image only through their
// locked helper (settingsimage.h).
class TstSettingsAccess : public QObject
{
    Q_OBJECT
private slots:
    void screensUseTheLockedHelper();
};

void TstSettingsAccess::screensUseTheLockedHelper()
{
    // Word boundaries stop longer names, such as g_SysSentAt, from matching; comments and strings
    // match too, since lines are plain text.
    static const QRegularExpression record(
        QStringLiteral("\\b(g_CurGroup|g_DevGroup|g_MCUPreset|g_SysData|g_SysSent|g_LampData|g_DevVersion)\\b"));
    const QString root = QStringLiteral(VX9_SETTINGS_DIR);
    // No Subdirectories flag, so only files directly in the directory are read.
    QDirIterator files(root, { QStringLiteral("*.cpp"), QStringLiteral("*.h") }, QDir::Files);
    QStringList scanned;
    QStringList faults;
    while (files.hasNext()) {
        const QString path = files.next();
        if (files.fileName().startsWith(QLatin1String("settingsimage.")))
            continue;
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        // Names are collected so that a wrong path or an empty match cannot pass with nothing
        // scanned.
        scanned << files.fileName();
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            if (lines.at(i).contains(record))
                faults << QStringLiteral("settings/%1:%2").arg(files.fileName()).arg(i + 1);
        }
    }
    // Two known screens must have been read; the message lists what was.
    QVERIFY2(scanned.contains(QStringLiteral("aboutdlg.cpp")), qPrintable(scanned.join(QLatin1Char(' '))));
    QVERIFY2(scanned.contains(QStringLiteral("nopowerfrom.cpp")), qPrintable(scanned.join(QLatin1Char(' '))));
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("\nuse settingsimage.h:\n") + faults.join(QLatin1Char('\n'))));
}

QTEST_APPLESS_MAIN(TstSettingsAccess)
#include "tst_settingsaccess.moc"
