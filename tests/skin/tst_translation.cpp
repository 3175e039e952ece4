/*
 * Switches the program's language through SetLanguage and compares QCoreApplication::translate
 * with the tab-separated table named by VX9_TEXTS_TSV, whose columns are context, source and
 * English. initTestCase selects language 1 and requires language() to report it; cleanupTestCase
 * selects language 2. chineseAgainAfterSwitchBack checks that language 2 returns a source text
 * unchanged and language 1 translates it again.
 */
#include "language.h"
#include "resources.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <QtTest>

// With the compiled-in translation loaded, every text of the table comes
// out in its exact English under its context: trailing blanks, line
// breaks and "&&" included. Texts without English stay Chinese.
class TstTranslation : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void translates_data();
    void translates();
    void chineseAgainAfterSwitchBack();
};

void TstTranslation::initTestCase()
{
    InitVx9Resources();
    QVERIFY(QFile::exists(QStringLiteral(":/Language/QT_English.qm")));
    SetLanguage::instance()->setLanguage(1);
    QCOMPARE(SetLanguage::instance()->language(), 1);
}

void TstTranslation::cleanupTestCase()
{
    SetLanguage::instance()->setLanguage(2);
}

void TstTranslation::translates_data()
{
    QTest::addColumn<QByteArray>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("english");

    QFile f(QStringLiteral(VX9_TEXTS_TSV));
    QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&f);
    in.setCodec("UTF-8");
    // The first line is a header and is discarded unchecked.
    in.readLine(); // header
    int rows = 0;
    while (!in.atEnd()) {
        const QStringList cols = in.readLine().split(QLatin1Char('\t'));
        // Every line needs exactly three tab-separated fields; a trailing empty line splits into
        // one field and fails.
        QVERIFY(cols.size() == 3);
        QString english = cols.at(2);
        // Line breaks are written in the table as backslash followed by n and become real newlines
        // here; an empty English column means the source itself is expected back.
        english.replace(QLatin1String("\\n"), QLatin1String("\n"));
        QTest::newRow(qPrintable(cols.at(0) + QLatin1Char('/') + cols.at(1)))
            << cols.at(0).toUtf8() << cols.at(1) << (english.isEmpty() ? cols.at(1) : english);
        ++rows;
    }
    // An exact count, so lines added to or dropped from the table are noticed.
    QCOMPARE(rows, 258);
}

void TstTranslation::translates()
{
    QFETCH(QByteArray, context);
    QFETCH(QString, source);
    QFETCH(QString, english);
    // With no translation found, translate returns the source decoded as UTF-8, which is what the
    // empty-English rows expect.
    QCOMPARE(QCoreApplication::translate(context.constData(), source.toUtf8().constData()), english);
}

void TstTranslation::chineseAgainAfterSwitchBack()
{
    SetLanguage::instance()->setLanguage(2);
    QCOMPARE(QCoreApplication::translate("SaveDlg", "确定"), QStringLiteral("确定"));
    SetLanguage::instance()->setLanguage(1);
    QCOMPARE(QCoreApplication::translate("SaveDlg", "确定"), QStringLiteral("Store"));
}

QTEST_GUILESS_MAIN(TstTranslation)
#include "tst_translation.moc"
