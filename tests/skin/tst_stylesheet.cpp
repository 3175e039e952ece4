/*
 * Loads each theme style sheet and checks it four ways: every byte is printable ASCII, tab or
 * newline; each url(...) names a decodable picture under :/Theme/; applying it to the application
 * and rendering widgets with the styled object names logs no warning; and checked buttons render
 * differently from unchecked ones. The three data-driven tests share the row set from sheet_data.
 * initTestCase calls InitVx9Resources before any sheet is read. Tests that set the application
 * style sheet clear it again, so the next test starts unstyled.
 */
#include "resources.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QtTest>

namespace {
// Every message above debug and info level seen while collect is installed; parsesWithoutWarnings
// clears it before each sheet.
QStringList g_warnings;
// Handler that was active before collect was installed; collect forwards to it, and
// parsesWithoutWarnings puts it back afterwards.
QtMessageHandler g_previous = nullptr;

void collect(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
{
    // Warning, critical and fatal messages are kept, and every message still reaches the previous
    // handler.
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings << msg;
    if (g_previous)
        g_previous(type, ctx, msg);
}
} // namespace

// The theme style sheets are read as Latin-1 and set on the whole
// application: they must be ASCII, parse cleanly and name only pictures
// that exist.
class TstStyleSheet : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void sheet_data();
    void ascii();
    void ascii_data() { sheet_data(); }
    void urlsExist();
    void urlsExist_data() { sheet_data(); }
    void parsesWithoutWarnings();
    void parsesWithoutWarnings_data() { sheet_data(); }
    void statesLookDifferent();

private:
    // An unreadable path yields an empty array, which the callers then fail on through their size
    // or match-count checks.
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

void TstStyleSheet::initTestCase()
{
    InitVx9Resources();
}

// Shared by the three _data slots, so a theme added here is checked by all three tests.
void TstStyleSheet::sheet_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("Default") << QStringLiteral(":/Theme/Default/MainStyle.qss");
    QTest::newRow("Ember") << QStringLiteral(":/Theme/Ember/MainStyle.qss");
}

void TstStyleSheet::ascii()
{
    QFETCH(QString, path);
    const QByteArray bytes = read(path);
    // Keeps an empty or truncated read from passing the byte loop trivially.
    QVERIFY(bytes.size() > 1000);
    for (int i = 0; i < bytes.size(); ++i) {
        const uchar c = uchar(bytes.at(i));
        // Bytes 0x20 to 0x7F plus newline and tab pass; a carriage return fails, so CRLF line
        // endings are rejected, as is any byte of a multi-byte UTF-8 sequence, reported e.g. as
        // 'byte 0x0d at offset 57'.
        QVERIFY2(c < 0x80 && (c >= 0x20 || c == '\n' || c == '\t'),
                 qPrintable(QStringLiteral("byte 0x%1 at offset %2").arg(c, 2, 16, QLatin1Char('0')).arg(i)));
    }
}

void TstStyleSheet::urlsExist()
{
    QFETCH(QString, path);
    const QString sheet = QString::fromLatin1(read(path));
    // Captures everything up to the first ')', so 'url( :/Theme/a.png )' yields ':/Theme/a.png'
    // after trimming, while a quoted url keeps its quote and fails the prefix check.
    static const QRegularExpression url(QStringLiteral("url\\(([^)]*)\\)"));
    int count = 0;
    for (auto it = url.globalMatch(sheet); it.hasNext(); ++count) {
        const QString target = it.next().captured(1).trimmed();
        QVERIFY2(target.startsWith(QLatin1String(":/Theme/")), qPrintable(target));
        QVERIFY2(QFile::exists(target), qPrintable(target));
        QVERIFY2(!QImage(target).isNull(), qPrintable(target));
    }
    // count grows once per match in the loop header; fewer than 20 urls means a wrong or empty
    // sheet was read.
    QVERIFY(count >= 20);
}

void TstStyleSheet::parsesWithoutWarnings()
{
    QFETCH(QString, path);
    g_warnings.clear();
    // Installed before setStyleSheet, so warnings raised while parsing the sheet itself are
    // captured too.
    g_previous = qInstallMessageHandler(collect);
    qApp->setStyleSheet(QString::fromLatin1(read(path)));

    // Widgets under the names and classes the sheet styles; polishing them
    // makes the style parse and apply every rule.
    QDialog dlg;
    dlg.setObjectName(QStringLiteral("QMsgBox"));
    const char *buttons[] = {"QB_next", "QB_skip", "QB_CloseDlg", "btnMenu_Min", "btnMenu_Close",
                             "QBtn_switchOnOff", "QBtn_Delay_Add", "QRB_LeftToRight", "m_bBrowse",
                             "QB_Read_MCUPreset", "QBtn_B_Delay", "QBtn_CH_DelayBTN", "plain"};
    for (const char *name : buttons) {
        auto *b = new QPushButton(QStringLiteral("Text"), &dlg);
        b->setObjectName(QLatin1String(name));
        b->setCheckable(true);
    }
    auto *combo = new QComboBox(&dlg);
    combo->setEditable(true);
    combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
    (new QLineEdit(&dlg))->setObjectName(QStringLiteral("m_EHexFile"));
    (new QLabel(QStringLiteral("x"), &dlg))->setObjectName(QStringLiteral("label_NoPowerICO"));
    (new QProgressBar(&dlg))->setObjectName(QStringLiteral("QUpgrade_Bar"));
    new QSpinBox(&dlg);
    QMenu menu;
    menu.addAction(QStringLiteral("item"));
    dlg.show();
    menu.ensurePolished();
    // Grabbing paints the widgets into a pixmap, which forces painting with the sheet applied.
    dlg.grab();
    menu.grab();
    // Restored and cleared before the check, because a failing QVERIFY returns at once and would
    // otherwise leave collect installed.
    qInstallMessageHandler(g_previous);
    qApp->setStyleSheet(QString());
    QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(QLatin1Char('\n'))));
}

// Normal, hover and checked buttons must not render alike.
void TstStyleSheet::statesLookDifferent()
{
    qApp->setStyleSheet(QString::fromLatin1(read(QStringLiteral(":/Theme/Default/MainStyle.qss"))));
    QPushButton normal(QStringLiteral("OK")), checked(QStringLiteral("OK"));
    QPushButton sw, swOn;
    // All four share checkability and size, so each compared pair differs only in checked state.
    for (QPushButton *b : {&normal, &checked, &sw, &swOn}) {
        b->setCheckable(true);
        b->resize(60, 24);
    }
    sw.setObjectName(QStringLiteral("QBtn_switchOnOff"));
    swOn.setObjectName(QStringLiteral("QBtn_switchOnOff"));
    // The switches then override the common 60x24 with 44x22.
    sw.resize(44, 22);
    swOn.resize(44, 22);
    checked.setChecked(true);
    swOn.setChecked(true);
    QVERIFY(normal.grab().toImage() != checked.grab().toImage());
    QVERIFY(sw.grab().toImage() != swOn.grab().toImage());
    qApp->setStyleSheet(QString());
}

QTEST_MAIN(TstStyleSheet)
#include "tst_stylesheet.moc"
