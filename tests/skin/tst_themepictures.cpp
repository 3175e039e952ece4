/*
 * Checks the packed theme pictures against the picture list named by VX9_PICTURE_LIST and against
 * a table of names and sizes written here, then runs the picture generator on small lists.
 * initTestCase fills m_list, which listed_data and everyPictureDistinct both read; QtTest runs
 * initTestCase before any test or _data slot. listed requires each entry to be a PNG with alpha at
 * its listed size, plus an '@2x' twin at double size and ratio 2.0. generatorRefusesMissingGlyphs
 * checks the generator's exit code, error text and output files for good and bad inputs.
 */
#include "resources.h"

#include <QCryptographicHash>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

// Every picture of the picture list must be packed under its exact name and
// size: the sliders and picture buttons take their geometry from it. Its
// twin for high-density screens, "<name>@2x", is exactly twice the size.
class TstThemePictures : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void listed_data();
    void listed();
    void namedByTheScreens_data();
    void namedByTheScreens();
    void everyPictureDistinct();
    void generatorRefusesMissingGlyphs_data();
    void generatorRefusesMissingGlyphs();

private:
    // One list entry: the picture path relative to ':/Theme/' and its expected size in pixels.
    struct Listed { QString name; QSize size; };
    QVector<Listed> m_list;
};

void TstThemePictures::initTestCase()
{
    InitVx9Resources();
    QFile f(QStringLiteral(VX9_PICTURE_LIST));
    QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&f);
    in.setCodec("UTF-8");
    // Name, then WxH, then at least one whitespace character: 'Default/Output/EQ 22x140 x' gives
    // name 'Default/Output/EQ' and size 22x140, while a line ending right after the size does not
    // match and fails the test.
    static const QRegularExpression line(QStringLiteral("^(\\S+)\\s+(\\d+)x(\\d+)\\s"));
    while (!in.atEnd()) {
        const QString l = in.readLine();
        // Blank lines and lines whose first non-blank character is '#' are skipped.
        if (l.trimmed().isEmpty() || l.trimmed().startsWith(QLatin1Char('#')))
            continue;
        const auto m = line.match(l);
        QVERIFY2(m.hasMatch(), qPrintable(l));
        m_list.append({m.captured(1), QSize(m.captured(2).toInt(), m.captured(3).toInt())});
    }
    // A floor on the entry count catches a truncated or wrong list file.
    QVERIFY(m_list.size() > 170);
}

void TstThemePictures::listed_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    // Each entry becomes a row named by its path, so a failure names the picture.
    for (const Listed &e : qAsConst(m_list))
        QTest::newRow(qPrintable(e.name)) << e.name << e.size;
}

void TstThemePictures::listed()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QImageReader reader(QStringLiteral(":/Theme/") + name);
    // List names may carry no extension, so the resource is opened by its exact path and only its
    // reported format must be png.
    QCOMPARE(reader.format(), QByteArray("png"));
    const QImage img = reader.read();
    QVERIFY2(!img.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(img.size(), size);
    QVERIFY(img.hasAlphaChannel());

    QString twin = QStringLiteral(":/Theme/") + name;
    twin.insert(name.endsWith(QLatin1String(".png")) ? twin.size() - 4 : twin.size(), QLatin1String("@2x"));
    QImageReader twinReader(twin);
    QCOMPARE(twinReader.format(), QByteArray("png"));
    const QImage big = twinReader.read();
    QVERIFY2(!big.isNull(), qPrintable(twin + QStringLiteral(": ") + twinReader.errorString()));
    // Both sides double: a 22x140 entry expects a 44x280 twin.
    QCOMPARE(big.size(), size * 2);
    QCOMPARE(big.devicePixelRatio(), 2.0);
    QVERIFY(big.hasAlphaChannel());
}

// Names and sizes as the screens build them, independent of the list, so a
// typo in the list cannot hide behind a matching typo in the resources.
void TstThemePictures::namedByTheScreens_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    // Two rows keep their '.png' suffix, the rest are bare resource paths; each row is named by
    // its path.
    const struct { const char *path; int w, h; } rows[] = {
        {"Default/Public/InputSource_Normal", 81, 20},
        {"Default/Public/InputSource_Focus", 81, 20},
        {"Default/Output/SLGAINBack", 200, 20},
        {"Default/Output/SLGAINBack2", 200, 20},
        {"Default/Output/Out_Gain_Thumb", 24, 19},
        {"Default/Output/EQ2", 22, 140},
        {"Default/Output/EQ", 22, 140},
        {"Default/Output/EQ_Thumb", 18, 25},
        {"Default/Output/MainVol_Back", 188, 20},
        {"Default/Output/MainVol_Back2", 188, 20},
        {"Default/Output/MUTENormal", 47, 21},
        {"Default/Output/MUTESelFocus", 47, 21},
        {"Default/Output/Sel_CH_Pol_Normal", 47, 21},
        {"Default/Output/EN_Sel_Pol_Normal", 47, 21},
        {"Default/Output/EQByPass_Sel", 16, 16},
        {"Default/Output/CH_Map_Sel", 109, 26},
        {"Default/Output/LOGO", 480, 160},
        {"Default/Button/TY_Btn_Focus", 80, 24},
        {"Default/Button/LinkUSB_SelFocus", 75, 23},
        {"Default/Button/EQ_ALLBY_Sel", 52, 20},
        {"Default/Button/Option_Btn_Normal", 50, 20},
        {"Default/ByPass/Sel_AllBY_Normal", 61, 31},
        {"Default/ByPass/CH/Sel_EQ_ALLBY_Focus", 61, 31},
        {"Default/ByPass/CH/GEQ_Focus", 55, 31},
        {"Default/ByPass/ReSet_Focus", 61, 31},
        {"Default/CH_TypeName/CHTypeName_Sel_3", 108, 21},
        {"Default/CH_TypeName/CHTypeName_Normal_8", 108, 21},
        {"Default/ChannelLine/Ch1_Normal", 70, 22},
        {"Default/ChannelLine/Ch8_Sel", 70, 22},
        {"Default/HLP/CH_Map_Focus", 85, 20},
        {"Default/Delay_Uint/Delay_Group_Normal", 47, 20},
        {"Default/Delay_Uint/Delay_SL_Focus", 12, 58},
        {"Default/Delay_Uint/Delay_SL_Normal", 12, 58},
        {"Default/Delay_Uint/Delay_Thumb", 9, 9},
        {"Default/Delay_Uint/DelayBG", 828, 440},
        {"Default/Delay_Uint/add_Normal", 15, 15},
        {"Default/Delay_Uint/redu_Normal", 15, 15},
        {"Default/MixInput/Mixer_SL_Sel", 336, 26},
        {"Default/MixInput/Mix_SL_Disable_Focus", 336, 26},
        {"Default/MixInput/Mix_thumb_Disable", 25, 18},
        {"Default/MixInput/switch_OFF", 44, 22},
        {"Default/MixInput/Switch_Disable_Focus", 44, 22},
        {"Default/MixInput/Mixer_BG", 1280, 607},
        {"Default/Sound/Left/L_Hight_Sel", 24, 35},
        {"Default/Sound/Right/R_Gen_Focus", 24, 35},
        {"Default/Sound/Center/C_Hight_Normal", 35, 24},
        {"Default/Sound/Pass/Pass_Sel", 42, 34},
        {"Default/Sound/Pass/L_Pass_Normal", 42, 34},
        {"Default/Sound/DelayAllUint", 80, 86},
        {"Default/MsgBox/Warn_ico", 64, 64},
        {"Default/MsgBox/CloseUSB", 64, 64},
        {"Default/Processbar/progress_back.png", 260, 260},
        {"Default/Processbar/progress_front.png", 260, 260},
        {"Default/Processbar/radius_back", 500, 20},
        {"Default/Processbar/radius_front", 500, 20},
        {"Default/Face/CH_Main", 1280, 730},
        {"Default/Face/EN_Main", 1280, 730},
        {"Default/Face/About_BG", 340, 200},
        {"Default/Public/QDial_BK", 41, 41},
        {"Default/Public/QDial_Pic", 41, 41},
        {"Default/ThumbPic", 160, 100},
        {"Ember/ThumbPic", 160, 100},
        {"Ember/Face/CH_Main", 1280, 730},
    };
    for (const auto &r : rows)
        QTest::newRow(r.path) << QString::fromLatin1(r.path) << QSize(r.w, r.h);
}

void TstThemePictures::namedByTheScreens()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    // A missing resource gives a null image of size 0x0, so it fails the comparison.
    QCOMPARE(QImage(QStringLiteral(":/Theme/") + path).size(), size);
}

// Two identical pictures mean a state that cannot be told apart (or a
// Chinese picture that is really the English one).
void TstThemePictures::everyPictureDistinct()
{
    // Maps each picture's content key to the first name that produced it.
    QHash<QByteArray, QString> seen;
    for (const Listed &e : qAsConst(m_list)) {
        QImage img(QStringLiteral(":/Theme/") + e.name);
        // One common format makes equal pixels stored in different PNG formats hash alike.
        img = img.convertToFormat(QImage::Format_ARGB32);
        // Key is the SHA-1 of the pixel bytes followed by the width as decimal text; without the
        // width, a 4x2 and a 2x4 picture with identical bytes would collide, since ARGB32 rows
        // carry no padding.
        const QByteArray key = QCryptographicHash::hash(
            QByteArray::fromRawData(reinterpret_cast<const char *>(img.constBits()), int(img.sizeInBytes())),
            QCryptographicHash::Sha1) + QByteArray::number(img.width());
        // The first duplicate ends the test, naming both pictures.
        if (seen.contains(key))
            QFAIL(qPrintable(e.name + QStringLiteral(" looks exactly like ") + seen.value(key)));
        seen.insert(key, e.name);
    }
}

void TstThemePictures::generatorRefusesMissingGlyphs_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<bool>("latinFontsOnly");
    QTest::addColumn<int>("exitCode");
    // Text that stderr must contain; an empty message matches any output, since every string
    // contains the empty one.
    QTest::addColumn<QString>("message");

    // One list line: target name, size, recipe and a quoted non-Latin text.
    const QString zh = QStringLiteral("Default/T 61x31 button text=\"\u76f4\u901a\"\n");
    QTest::newRow("Chinese with the CJK font") << zh << false << 0 << QString();
    QTest::newRow("Chinese without a CJK font") << zh << true << 1 << QStringLiteral("cannot show U+76f4");
    QTest::newRow("Latin without a CJK font") << QStringLiteral("Default/T 61x31 button text=RESET\n") << true << 0 << QString();
    // '61by31' is not in WxH form, so the generator must exit with 1.
    QTest::newRow("bad size") << QStringLiteral("Default/T 61by31 button\n") << false << 1 << QStringLiteral(":1: bad size");
    QTest::newRow("unknown recipe") << QStringLiteral("Default/T 8x8 sparkle\n") << false << 1 << QStringLiteral("unknown recipe");
    // The same name twice must be refused even though each line alone is valid.
    QTest::newRow("listed twice") << QStringLiteral("Default/T 8x8 dot\nDefault/T 8x8 dot\n") << false << 1 << QStringLiteral("listed twice");
}

void TstThemePictures::generatorRefusesMissingGlyphs()
{
    QFETCH(QString, list);
    QFETCH(bool, latinFontsOnly);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile lf(dir.filePath(QStringLiteral("list")));
    QVERIFY(lf.open(QIODevice::WriteOnly));
    lf.write(list.toUtf8());
    lf.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the generator run without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (latinFontsOnly) {
        // A font configuration that knows only the Liberation fonts.
        if (!QFileInfo::exists(QStringLiteral("/usr/share/fonts/truetype/liberation2")))
            QSKIP("fonts-liberation2 is not installed");
        QFile conf(dir.filePath(QStringLiteral("fonts.conf")));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        // The configuration lists only that directory and keeps the font cache inside the
        // temporary directory, so no other installed font can supply glyphs and nothing is written
        // outside the directory.
        conf.write(QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                                  "<fontconfig><dir>/usr/share/fonts/truetype/liberation2</dir>"
                                  "<cachedir>%1</cachedir></fontconfig>\n")
                       .arg(dir.filePath(QStringLiteral("fc-cache")))
                       .toUtf8());
        conf.close();
        env.insert(QStringLiteral("FONTCONFIG_FILE"), conf.fileName());
    }
    QProcess gen;
    gen.setProcessEnvironment(env);
    gen.start(QStringLiteral(VX9_PICGEN), {lf.fileName(), dir.filePath(QStringLiteral("out"))});
    // Waits up to 60 seconds; a hang or failed start fails the row.
    QVERIFY(gen.waitForFinished(60000));
    const QString err = QString::fromUtf8(gen.readAllStandardError());
    // A crash is reported apart from a wrong exit code.
    QCOMPARE(gen.exitStatus(), QProcess::NormalExit);
    QVERIFY2(gen.exitCode() == exitCode, qPrintable(err));
    QVERIFY2(err.contains(message), qPrintable(err));
    // The base PNG must exist exactly when the run succeeded, so a refused list leaves no output
    // picture behind.
    QCOMPARE(QFile::exists(dir.filePath(QStringLiteral("out/Default/T.png"))), exitCode == 0);
    // A successful run must also write the '@2x' twin at twice the base size.
    if (exitCode == 0)
        QCOMPARE(QImage(dir.filePath(QStringLiteral("out/Default/T@2x.png"))).size(), QImage(dir.filePath(QStringLiteral("out/Default/T.png"))).size() * 2);
}

QTEST_GUILESS_MAIN(TstThemePictures)
#include "tst_themepictures.moc"
