/*
 * Qt Test cases for NumSpin, a spin box that holds an integer raw value and shows it as text
 * according to a numeric kind, and for NumLabel, the label that can act as its buddy. init builds
 * a fresh window for each test function, holding the box and a QLineEdit, m_other, that takes the
 * focus away. makeBox configures the box for a kind from setupOf, and selectBox puts it on screen
 * with the focus and all of its text selected. Conversion tests call textForRaw and rawForText
 * directly and compare them with the delay table. Edit tests type or paste, move the focus to
 * m_other, and read the single spinValue_Changed that the focus loss must emit. Range warnings go
 * to a ScopedMsgPresenter, wrapped in WarningRecorder, that records each QMessageBox and answers
 * Yes.
 */
#include "msgpresenter.h"
#include "numspin.h"
#include "testpictures.h"

#include "conversions.h"
#include "delaytable.h"
#include "globals.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>
#include <vector>

// The typed spin box: texts of every kind, reading typed text back, the
// commit at focus loss, key steps, the range warning; and its label.
class TstNumSpin : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test function, so every function starts with a newly built box.
    void init();
    // Deleting the window also deletes the box and the line edit that it parents.
    void cleanup();

    void shownText_data();
    void shownText();
    void everyRawSurvivesTheCommit_data();
    void everyRawSurvivesTheCommit();
    void typedTextReadsBack_data();
    void typedTextReadsBack();
    void delayTextsAgainstTheTable();
    void typing_data();
    void typing();
    void untouchedTextKeepsRawOnReturnAndFocusOut();
    void commitsTheNumberItShows_data();
    void commitsTheNumberItShows();
    void escapeDropsTheTypedText();
    void editsInPlaceAroundTheUnit();
    void focusStylesAndBuddy();
    void specialTextIsTheBoxOwn();

    void rangeWarning_data();
    void rangeWarning();
    void rangeWarningInEnglish();
    void warningLimit_data();
    void warningLimit();

    void keySteps_data();
    void keySteps();
    void wheel();
    void switchingKindRedraws();

    void label();

private:
    // Reconfigures the test's single box for the kind and returns it; calling it again changes the
    // same box.
    NumSpin *makeBox(int kind);
    // The box of kind showing start, on screen, with the focus and its text
    // selected, as a user about to type over it has it.
    void selectBox(int kind, int start);

    // Owns the window; m_spin and m_other are its children and are deleted with it.
    std::unique_ptr<QWidget> m_window;
    NumSpin *m_spin = nullptr;
    QLineEdit *m_other = nullptr;
};

namespace {

// min and max bound the raw value. step is passed to setStep only when it is nonzero, offset goes
// to setOffset, and special, when not null, is the text shown at the minimum.
struct KindSetup {
    int min, max;
    double step;
    int offset;
    const char *special;
};

// As the screens configure each kind (kinds 10 and 12 have no screen).
KindSetup setupOf(int kind)
{
    // The kinds are the NumType values 0 to 16. Any other kind, 17 in the tests, gets a plain
    // 0..10 range.
    switch (kind) {
    case NumType_Q: return { 0, 295, 1, 0, nullptr };
    case NumType_EQFreq: return { 20, 20000, 1, 0, nullptr };
    case NumType_EQGain: return { 480, 720, 10, 600, nullptr };
    case NumType_CHVolume: return { 0, 600, 10, 600, "关闭" };
    case NumType_DelayMS:
    case NumType_DelayCM:
    case NumType_DelayInch: return { 0, 960, 0, 0, nullptr };
    case NumType_HLFreq: return { 20, 20000, 0, 0, nullptr };
    case NumType_MainVol: return { 0, 66, 1, 60, "关闭" };
    case NumType_Attenuation: return { 0, 120, 1, 120, nullptr };
    case NumType_IntDB: return { 0, 100, 0, 50, nullptr };
    case NumType_Mix: return { 0, 100, 0, 0, nullptr };
    case NumType_Int: return { -50, 1000, 0, 0, nullptr };
    case NumType_BassPhase: return { 20, 200, 0, 20, nullptr };
    case NumType_NoiseGate: return { 0, 80, 1, 120, nullptr };
    case NumType_MixStart: return { 0, 120, 1, 120, nullptr };
    case NumType_ReleaseTime: return { 2, 30, 1, 1, nullptr };
    default: return { 0, 10, 0, 0, nullptr };
    }
}

// Presenter that records a warning and answers it at once.
struct WarningRecorder {
    // count and the fields hold the last warning seen. The fields keep their defaults when the
    // dialog is not a QMessageBox.
    int count = 0;
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    // A member, so the presenter lives exactly as long as the recorder; it captures this to fill
    // the fields.
    ScopedMsgPresenter presenter{ [this](QDialog &d) {
        ++count;
        if (auto *box = qobject_cast<QMessageBox *>(&d)) {
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = box->standardButtons();
        }
        // Returned as if the user had pressed Yes, without the dialog being shown.
        return int(QMessageBox::Yes);
    } };
};

} // namespace

void TstNumSpin::init()
{
    m_window.reset(new QWidget);
    auto *layout = new QVBoxLayout(m_window.get());
    m_spin = new NumSpin(m_window.get());
    m_other = new QLineEdit(m_window.get());
    layout->addWidget(m_spin);
    layout->addWidget(m_other);
}

void TstNumSpin::cleanup()
{
    m_window.reset();
    m_spin = nullptr;
}

NumSpin *TstNumSpin::makeBox(int kind)
{
    const KindSetup s = setupOf(kind);
    m_spin->setSpinRange(s.min, s.max);
    m_spin->setValueType(kind, false);
    // Kinds whose setup step is 0 keep the box's current step. EQ gain's 10 is the single step the
    // wheel test later sees.
    if (s.step != 0)
        m_spin->setStep(s.step);
    m_spin->setOffset(s.offset);
    // An empty QString clears any special text left by the previous configuration.
    m_spin->setSpecialValueText(s.special ? QString::fromUtf8(s.special) : QString());
    return m_spin;
}

void TstNumSpin::selectBox(int kind, int start)
{
    // The value is set before show, so the first text drawn is the start's.
    makeBox(kind)->setSpinValue(start);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_spin->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(m_spin->hasFocus());
    // The whole text is selected, so the next Backspace or key replaces all of it.
    m_spin->selectAll();
}

void TstNumSpin::shownText_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("raw");
    QTest::addColumn<QString>("text");

    // Q counts down: raw 0 shows 28.852 and 295 shows 0.404.
    QTest::newRow("Q 0") << 0 << 0 << "28.852";
    QTest::newRow("Q 295") << 0 << 295 << "0.404";
    QTest::newRow("EQ freq") << 1 << 1000 << "1000";
    // With offset 600, EQ gain 605 shows 0.5 and 480 shows -12.0, so one raw unit is 0.1. Volume
    // works the same way: 455 shows -14.5dB, 145 tenths below 600.
    QTest::newRow("EQ gain 605") << 2 << 605 << "0.5";
    QTest::newRow("EQ gain 480") << 2 << 480 << "-12.0";
    QTest::newRow("volume 600") << 3 << 600 << "0.0dB";
    QTest::newRow("volume 455") << 3 << 455 << "-14.5dB";
    QTest::newRow("volume 1") << 3 << 1 << "-59.9dB";
    // At the minimum, the special text replaces the number.
    QTest::newRow("volume 0 special") << 3 << 0 << "关闭";
    QTest::newRow("ms 0") << 4 << 0 << "0.000";
    // 48 raw units make 1.000 ms, so 1 shows 0.021 and 960 shows 20.000.
    QTest::newRow("ms 1") << 4 << 1 << "0.021";
    QTest::newRow("ms 48") << 4 << 48 << "1.000";
    QTest::newRow("ms max") << 4 << 960 << "20.000";
    // Centimetre and inch texts are whole numbers: raw 48 shows 35 cm, while 959 and 960 show 691
    // and 692.
    QTest::newRow("cm 48") << 5 << 48 << "35";
    QTest::newRow("cm 959") << 5 << 959 << "691";
    QTest::newRow("cm max") << 5 << 960 << "692";
    QTest::newRow("inch 959") << 6 << 959 << "272";
    QTest::newRow("inch max") << 6 << 960 << "273";
    QTest::newRow("HL freq") << 7 << 1000 << "1000Hz";
    // Master volume subtracts its offset of 60: 66 shows 6dB and 59 shows -1dB.
    QTest::newRow("master 66") << 8 << 66 << "6dB";
    QTest::newRow("master 59") << 8 << 59 << "-1dB";
    QTest::newRow("master 0 special") << 8 << 0 << "关闭";
    // Attenuation counts down from 120: 0 shows 120 and 120 shows 0.
    QTest::newRow("attenuation 0") << 9 << 0 << "120";
    QTest::newRow("attenuation 120") << 9 << 120 << "0";
    QTest::newRow("int dB") << 10 << 40 << "-10dB";
    QTest::newRow("mix") << 11 << 73 << "73";
    QTest::newRow("int") << 12 << -7 << "-7";
    // Bass phase gives 2° per unit above 20: (65 - 20) * 2 = 90° and (200 - 20) * 2 = 360°.
    QTest::newRow("bass phase 20") << 13 << 20 << "0°";
    QTest::newRow("bass phase 65") << 13 << 65 << "90°";
    QTest::newRow("bass phase 200") << 13 << 200 << "360°";
    // Noise gate is 120 dBu below the raw value: 0 shows -120dBu and 80 shows -40dBu.
    QTest::newRow("noise gate 0") << 14 << 0 << "-120dBu";
    QTest::newRow("noise gate 80") << 14 << 80 << "-40dBu";
    QTest::newRow("mix start") << 15 << 0 << "-120";
    QTest::newRow("release") << 16 << 2 << "2";
    // A kind outside 0..16 shows the text null.
    QTest::newRow("unknown kind") << 17 << 3 << "null";
}

void TstNumSpin::shownText()
{
    QFETCH(int, kind);
    QFETCH(int, raw);
    QFETCH(QString, text);
    WarningRecorder warnings;
    makeBox(kind)->setSpinValue(raw);
    QCOMPARE(m_spin->text(), text);
    QCOMPARE(m_spin->lastRaw(), raw);
    // Every row is in range, so no warning may appear.
    QCOMPARE(warnings.count, 0);
}

void TstNumSpin::everyRawSurvivesTheCommit_data()
{
    QTest::addColumn<int>("kind");
    for (int kind = 0; kind <= 16; ++kind)
        QTest::newRow(qPrintable(QString::number(kind))) << kind;
}

void TstNumSpin::everyRawSurvivesTheCommit()
{
    // A focus loss without typing commits: the raw value must come back
    // unchanged for every value of the range, also where the text is
    // rounded (centimetres, inches).
    QFETCH(int, kind);
    const KindSetup s = setupOf(kind);
    makeBox(kind);
    QSignalSpy committed(m_spin, &NumSpin::spinValue_Changed);
    // Walks every raw value in the kind's range; the centimetre and inch kinds are where the text
    // alone would not give the raw value back.
    for (int raw = s.min; raw <= s.max; ++raw) {
        m_spin->setSpinValue(raw);
        // A synthetic FocusOut is enough to trigger the commit, and no window needs to be shown.
        QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
        QApplication::sendEvent(m_spin, &out);
        // Each focus loss emits exactly one signal, even with nothing changed, and it carries the
        // raw value that was set.
        QCOMPARE(committed.count(), 1);
        QCOMPARE(committed.takeFirst().at(0).toInt(), raw);
        QCOMPARE(m_spin->value(), raw);
    }
}

void TstNumSpin::typedTextReadsBack_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("exact");   // typing the shown text gives the raw back
    for (int kind = 0; kind <= 16; ++kind) {
        // Only the centimetre and inch kinds round, so only they are checked loosely.
        const bool rounded = kind == NumType_DelayCM || kind == NumType_DelayInch;
        QTest::newRow(qPrintable(QString::number(kind))) << kind << !rounded;
    }
}

void TstNumSpin::typedTextReadsBack()
{
    // Typing exactly what a value shows: the value itself where the text
    // is exact; where it is rounded, a value that shows the same text.
    QFETCH(int, kind);
    QFETCH(bool, exact);
    const KindSetup s = setupOf(kind);
    makeBox(kind);
    for (int raw = s.min; raw <= s.max; ++raw) {
        const QString text = m_spin->textForRaw(raw);
        const int back = m_spin->rawForText(text);
        if (exact)
            QCOMPARE(back, raw);
        else
            QCOMPARE(m_spin->textForRaw(back), text);
    }
}

void TstNumSpin::delayTextsAgainstTheTable()
{
    // The same texts as every other delay of the program, both ways.
    const QVector<DelayRow> table = LoadDelayTable();
    // 961 rows, one for each raw value from 0 to 960. Each holds the text and the value read back
    // for ms, cm and inch.
    QCOMPARE(table.size(), 961);
    for (int u = 0; u < 3; ++u) {
        // The DelayMS, DelayCM and DelayInch kinds are consecutive, so u selects both the kind and
        // the table column.
        makeBox(NumType_DelayMS + u);
        for (const DelayRow &row : table) {
            // The raw value and the kind go into the message, so one failing row can be found
            // among the 961 rows of each kind.
            const QByteArray where = QByteArray::number(row.raw) + " in kind " + QByteArray::number(NumType_DelayMS + u);
            QVERIFY2(m_spin->textForRaw(row.raw) == row.text[u], where.constData());
            QVERIFY2(m_spin->rawForText(row.text[u]) == row.back[u], where.constData());
        }
    }
}

void TstNumSpin::typing_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("committed");

    // -3.25 dB is -32.5 tenths, and 600 - 32.5 = 567.5 commits as 567.
    QTest::newRow("volume -3.25") << 3 << 600 << "-3.25" << 567;
    // The longest texts the box takes: nine digits, the point, nine digits.
    QTest::newRow("volume longest negative") << 3 << 300 << "-123456789.123456789" << 0;
    // A typed value beyond the range is held to the nearest bound: EQ gain 15 gives the top, 720.
    QTest::newRow("EQ gain beyond range") << 2 << 600 << "15" << 720;
    QTest::newRow("EQ gain longest") << 2 << 600 << "123456789.123456789" << 720;
    QTest::newRow("EQ freq longest") << 1 << 1000 << "999999999.999999999" << 20000;
    QTest::newRow("HL freq longest") << 7 << 1000 << "123456789.123456789" << 20000;
    QTest::newRow("mix longest") << 11 << 10 << "123456789.123456789" << 100;
    QTest::newRow("Q 1.414") << 0 << 10 << "1.414" << 95;
    // Typing 91 gives 65, the raw value that shows 90°.
    QTest::newRow("bass phase 91") << 13 << 20 << "91" << 65;
    // 19.99 * 48 = 959.52 commits 960 and 0.01 * 48 = 0.48 commits 0.
    QTest::newRow("ms 19.99") << 4 << 0 << "19.99" << 960;
    QTest::newRow("ms -1") << 4 << 100 << "-1" << 0;
    QTest::newRow("ms 0.01") << 4 << 100 << "0.01" << 0;
    QTest::newRow("ms longest") << 4 << 0 << "123456789.123456789" << 960;
    QTest::newRow("cm 35") << 5 << 0 << "35" << 49;
    // 700 cm and 300 inches lie beyond 20 ms, so they commit the top, 960.
    QTest::newRow("cm beyond 20 ms") << 5 << 0 << "700" << 960;
    QTest::newRow("inch 272") << 6 << 0 << "272" << 958;
    QTest::newRow("inch beyond 20 ms") << 6 << 0 << "300" << 960;
    QTest::newRow("master longest") << 8 << 30 << "123456789.123456789" << 66;
    // A kind outside 0..16 reads any text as 0.
    QTest::newRow("unknown kind reads 0") << 17 << 5 << "7" << 0;
}

void TstNumSpin::typing()
{
    QFETCH(int, kind);
    QFETCH(int, start);
    QFETCH(QString, typed);
    QFETCH(int, committed);

    QSignalSpy changes(m_spin, &NumSpin::spinValue_Changed);
    selectBox(kind, start);
    // A QVERIFY failing inside selectBox returns only from selectBox, so the failure is checked
    // here before keys go to a box without focus.
    if (QTest::currentTestFailed())
        return;
    // Backspace deletes the selected text, so the typed keys start from an empty line.
    QTest::keyClick(m_spin, Qt::Key_Backspace);
    QTest::keyClicks(m_spin, typed);
    QCOMPARE(m_spin->findChild<QLineEdit *>()->text(), typed);
    QCOMPARE(changes.count(), 0);   // nothing while typing
    // The value stays at start until the focus loss commits.
    QCOMPARE(m_spin->value(), start);

    m_other->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(!m_spin->hasFocus());
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.at(0).at(0).toInt(), committed);
    // A commit caused by focus loss carries -1 as its second argument.
    QCOMPARE(changes.at(0).at(1).toInt(), -1);
    QCOMPARE(m_spin->value(), committed);
    // After the commit the box shows the special text only when it has one and the committed value
    // is the minimum; otherwise it shows the kind's text.
    QCOMPARE(m_spin->text(), m_spin->specialValueText().isEmpty() || committed != m_spin->minimum()
                                 ? m_spin->textForRaw(committed) : m_spin->specialValueText());
}

void TstNumSpin::untouchedTextKeepsRawOnReturnAndFocusOut()
{
    // Raw values whose rounded text reads back as a neighbour: neither the
    // toolkit's Return handling nor the focus loss may move them.
    makeBox(NumType_DelayCM);
    QList<int> moving;
    // Collects the first four cm raw values whose own text reads back as a different value; 48 is
    // one of them, since 35 reads back as 49.
    for (int raw = 0; raw <= 960 && moving.size() < 4; ++raw)
        if (m_spin->rawForText(m_spin->textForRaw(raw)) != raw)
            moving << raw;
    // The test needs four such values to exist in 0..960.
    QCOMPARE(moving.size(), 4);

    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    for (int raw : moving) {
        m_spin->setSpinValue(raw);
        QSignalSpy changes(m_spin, &NumSpin::spinValue_Changed);
        m_spin->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(m_spin->hasFocus());
        // Return with no edit must leave the value at raw, even though its text alone would read
        // back as a neighbour.
        QTest::keyClick(m_spin, Qt::Key_Return);
        QCOMPARE(m_spin->value(), raw);
        m_other->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(!m_spin->hasFocus());
        // One commit per focus loss, carrying raw unchanged.
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.at(0).at(0).toInt(), raw);
    }
}

void TstNumSpin::commitsTheNumberItShows_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QString>("shown");   // before the commit; empty: the start's text
    QTest::addColumn<int>("committed");   // -1: kept, and nobody is told

    // The boxes whose typed numbers reach the device most often.
    const struct {
        // Six boxes; the raw arrays in entries follow this order.
        const char *name;
        int kind, start;
    } boxes[] = {
        { "channel volume", NumType_CHVolume, 300 }, { "master volume", NumType_MainVol, 30 },
        { "EQ gain", NumType_EQGain, 650 },          { "delay ms", NumType_DelayMS, 100 },
        { "EQ frequency", NumType_EQFreq, 1000 },    { "crossover frequency", NumType_HLFreq, 200 },
    };
    // Marks entries whose text is no number, where the focus loss commits nothing and emits
    // nothing.
    constexpr int kKept = -1;
    constexpr int kStart = -2;   // the text stays; its own value is committed
    // A typed comma becomes a point, and refused keys never appear: 1e3 shows 13 and 0x10 shows
    // 010. On the volume box at 300, 0.5 dB lies above 0.0dB and is held to 600, while master
    // volume gives 60 + 0.5, committed as 60.
    const struct {
        const char *keys;
        bool paste;
        const char *shown;
        // One expected raw value per box, in the order of boxes.
        int raw[6];
    } entries[] = {
        // Key by key: what the box refuses never shows, and the rest is read.
        { "0,5", false, "0.5", { 600, 60, 605, 24, 20, 20 } },
        { "1,5", false, "1.5", { 600, 61, 615, 72, 20, 20 } },
        { "1e3", false, "13", { 600, 66, 720, 624, 20, 20 } },
        { "0x10", false, "010", { 600, 66, 700, 480, 20, 20 } },
        { "-1e1", false, "-11", { 490, 49, 490, 0, 20, 20 } },
        { "2;5", false, "25", { 600, 66, 720, 960, 25, 25 } },
        { "3/4", false, "34", { 600, 66, 720, 960, 34, 34 } },
        { "-2;5", false, "-25", { 350, 35, 480, 0, 20, 20 } },
        { "1.2,5", false, "1.25", { 600, 61, 612, 60, 20, 20 } },
        { "4-2", false, "42", { 600, 66, 720, 960, 42, 42 } },
        { "-x,", false, "-.", { kKept, kKept, kKept, kKept, kKept, kKept } },
        { ",-", false, ".", { kKept, kKept, kKept, kKept, kKept, kKept } },
        // A paste is taken whole or refused whole.
        { "0,5", true, "0.5", { 600, 60, 605, 24, 20, 20 } },
        { "-1,5", true, "-1.5", { 585, 58, 585, 0, 20, 20 } },
        { "1e3", true, "", { kStart, kStart, kStart, kStart, kStart, kStart } },
        { " 7", true, "", { kStart, kStart, kStart, kStart, kStart, kStart } },
        { "1,2.5", true, "", { kStart, kStart, kStart, kStart, kStart, kStart } },
        // The volume boxes' own text at their minimum.
        { "关闭", true, nullptr, { 0, 0, kStart, kStart, kStart, kStart } },
    };
    // Each entry becomes six rows. When shown is null it falls back to the keys, or to empty for
    // kStart, so 关闭 is expected to appear on the two volume boxes and the others keep their start
    // text.
    for (const auto &e : entries) {
        for (int b = 0; b < 6; ++b) {
            const int raw = e.raw[b];
            const char *shown = e.shown ? e.shown : raw == kStart ? "" : e.keys;
            // committed is the box's start value for kStart, otherwise the entry's raw value,
            // which is -1 for kKept.
            QTest::addRow("%s, %s \"%s\"", boxes[b].name, e.paste ? "pasted" : "typed", e.keys)
                << boxes[b].kind << boxes[b].start << QString::fromUtf8(e.keys) << e.paste << QString::fromUtf8(shown)
                << (raw == kStart ? boxes[b].start : raw);
        }
    }
}

void TstNumSpin::commitsTheNumberItShows()
{
    // Through the box's own validator, as the user types or pastes: the
    // commit is the number the box showed (held to the range) or nothing.
    QFETCH(int, kind);
    QFETCH(int, start);
    QFETCH(QString, keys);
    QFETCH(bool, paste);
    QFETCH(QString, shown);
    QFETCH(int, committed);

    QSignalSpy changes(m_spin, &NumSpin::spinValue_Changed);
    selectBox(kind, start);
    if (QTest::currentTestFailed())
        return;
    // A refused paste must leave exactly this text.
    const QString before = m_spin->text();
    if (paste) {
        // A paste goes through the clipboard and Ctrl+V, so the validator sees the whole text at
        // once; keyClicks would send it key by key.
        QGuiApplication::clipboard()->setText(keys);
        QTest::keyClick(m_spin, Qt::Key_V, Qt::ControlModifier);
    } else {
        QTest::keyClick(m_spin, Qt::Key_Backspace);
        QTest::keyClicks(m_spin, keys);
    }
    // An empty shown means the edit left the text as it was.
    QCOMPARE(m_spin->findChild<QLineEdit *>()->text(), shown.isEmpty() ? before : shown);
    QCOMPARE(changes.count(), 0);

    m_other->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(!m_spin->hasFocus());
    // A negative committed value is kKept: the focus loss must emit nothing and keep both the
    // value and the text.
    if (committed < 0) {
        QCOMPARE(changes.count(), 0);
        QCOMPARE(m_spin->value(), start);
        QCOMPARE(m_spin->text(), before);
        return;
    }
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.at(0).at(0).toInt(), committed);
    QCOMPARE(m_spin->value(), committed);
    const bool special = !m_spin->specialValueText().isEmpty() && committed == m_spin->minimum();
    QCOMPARE(m_spin->text(), special ? m_spin->specialValueText() : m_spin->textForRaw(committed));
}

void TstNumSpin::escapeDropsTheTypedText()
{
    // In a dialog, as the delay boxes are: the box shows its value again,
    // the key closes the dialog, and the commit of the focus loss carries
    // the old value.
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    auto *spin = new NumSpin(&dialog);
    layout->addWidget(spin);
    layout->addWidget(new QLineEdit(&dialog));
    spin->setSpinRange(0, 960);
    spin->setValueType(NumType_DelayMS);
    spin->setSpinValue(100);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QSignalSpy changes(spin, &NumSpin::spinValue_Changed);
    spin->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(spin->hasFocus());
    spin->selectAll();
    // Typed over the selected 2.083, which is the text for raw 100 (100 / 48).
    QTest::keyClicks(spin, QStringLiteral("15"));
    QCOMPARE(spin->findChild<QLineEdit *>()->text(), QStringLiteral("15"));

    // Escape rejects the dialog, and the box shows its value again. The focus loss that follows
    // therefore commits 100, not 15.
    QTest::keyClick(spin, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(spin->value(), 100);
    QCOMPARE(spin->text(), QStringLiteral("2.083"));
    // However many commits happened, each must carry 100.
    for (const QList<QVariant> &told : qAsConst(changes))
        QCOMPARE(told.at(0).toInt(), 100);
}

void TstNumSpin::editsInPlaceAroundTheUnit()
{
    // The unit the box wrote stays while its number is edited, and may be
    // deleted from its end; no key types it or anything after it.
    QSignalSpy changes(m_spin, &NumSpin::spinValue_Changed);
    selectBox(NumType_CHVolume, 300);
    if (QTest::currentTestFailed())
        return;
    QLineEdit *line = m_spin->findChild<QLineEdit *>();
    // Raw 300 on the volume box shows -30.0dB, 300 tenths below 600.
    QCOMPARE(line->text(), QStringLiteral("-30.0dB"));
    QTest::keyClick(m_spin, Qt::Key_End);
    // Typed at the end, after the unit, both 5 and x are refused and the text stays.
    QTest::keyClicks(m_spin, QStringLiteral("5x"));
    QCOMPARE(line->text(), QStringLiteral("-30.0dB"));
    // Two presses of Left put the cursor before dB, and Backspace removes the 0. Then 5 is taken,
    // while the comma and the d are refused because a point is already there.
    QTest::keyClick(m_spin, Qt::Key_Left);
    QTest::keyClick(m_spin, Qt::Key_Left);
    QTest::keyClick(m_spin, Qt::Key_Backspace);
    QTest::keyClicks(m_spin, QStringLiteral("5,d"));
    QCOMPARE(line->text(), QStringLiteral("-30.5dB"));
    m_other->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(!m_spin->hasFocus());
    QCOMPARE(changes.count(), 1);
    // -30.5 dB gives 600 - 305 = 295.
    QCOMPARE(changes.takeFirst().at(0).toInt(), 295);

    // Deleted letter by letter: a text that ends in part of the unit is no
    // number, the bare number is one; the unit is not typed back.
    m_spin->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(m_spin->hasFocus());
    QTest::keyClick(m_spin, Qt::Key_End);
    QTest::keyClick(m_spin, Qt::Key_Backspace);
    QCOMPARE(line->text(), QStringLiteral("-30.5d"));
    // A text ending in part of the unit does not read as a number.
    QVERIFY(!m_spin->readsNumber(line->text()));
    QTest::keyClick(m_spin, Qt::Key_Backspace);
    // After the second Backspace leaves -30.5, d is refused and 7 is taken.
    QTest::keyClicks(m_spin, QStringLiteral("d7"));
    QCOMPARE(line->text(), QStringLiteral("-30.57"));
    m_other->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(!m_spin->hasFocus());
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.takeFirst().at(0).toInt(), 294);   // 600 - 305.7, cut toward zero
    // The text is redrawn from raw 294, which shows -30.6dB.
    QCOMPARE(m_spin->text(), QStringLiteral("-30.6dB"));
}

void TstNumSpin::focusStylesAndBuddy()
{
    makeBox(NumType_EQGain)->setSpinValue(600);
    NumLabel label;
    // The label's colour follows the box's focus: #F00 while the box has it, #666 after it leaves.
    m_spin->setBuddyLabel(&label, true);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QSignalSpy clicked(m_spin, &NumSpin::spinClicked);
    QSignalSpy out(m_spin, &NumSpin::spinFocusOut);

    // ClickFocus: the box takes the focus from a click or from code, not from Tab.
    QCOMPARE(m_spin->focusPolicy(), Qt::ClickFocus);
    m_spin->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(m_spin->hasFocus());
    // spinClicked is emitted when the focus comes in, even from setFocus without any click.
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(m_spin->styleSheet(), SpinFocusInStyle);
    QCOMPARE(label.textColor(), QStringLiteral("#F00"));

    m_other->setFocus(Qt::OtherFocusReason);
    QTRY_COMPARE(out.count(), 1);
    QCOMPARE(m_spin->styleSheet(), SpinFocusOutStyle);
    QCOMPARE(label.textColor(), QStringLiteral("#666"));
}

void TstNumSpin::specialTextIsTheBoxOwn()
{
    // The off text is recognised by the box's own special text, whatever
    // language it is in; other texts go through the kind's rule.
    makeBox(NumType_MainVol)->setSpinValue(30);
    m_spin->setSpecialValueText(QStringLiteral("OFF"));
    // Only the box's current special text reads as the minimum, 0. 关闭 is now no number, so the
    // current value 30 is kept.
    QCOMPARE(m_spin->rawForText(QStringLiteral("OFF")), 0);
    QCOMPARE(m_spin->rawForText(QStringLiteral("关闭")), 30);   // no number: the value kept
    m_spin->setSpecialValueText(QString());
    // With the special text cleared, OFF is no number and reads as 30.
    QCOMPARE(m_spin->rawForText(QStringLiteral("OFF")), 30);
}

void TstNumSpin::rangeWarning_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("raw");
    QTest::addColumn<QString>("text");   // empty: no warning
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("on");   // the box's warning switch

    // An out-of-range raw value warns with the kind's name, the error text and the raw value,
    // while the box shows the nearest bound. EQ gain 750 shows 12.0, the text of 720.
    QTest::newRow("EQ gain 750") << 2 << 750 << "EQ增益Pos数据错误：750" << "12.0" << true;
    QTest::newRow("EQ gain 479") << 2 << 479 << "EQ增益Pos数据错误：479" << "-12.0" << true;
    QTest::newRow("delay -5") << 4 << -5 << "延时Pos数据错误：-5" << "0.000" << true;
    QTest::newRow("delay cm 961") << 5 << 961 << "延时Pos数据错误：961" << "692" << true;
    QTest::newRow("bass phase 0") << 13 << 0 << "低音相位Pos数据错误：0" << "0°" << true;
    // Attenuation has no name in front of its message, and 121 shows 0, the text of its top, 120.
    QTest::newRow("attenuation has no name") << 9 << 121 << "Pos数据错误：121" << "0" << true;
    QTest::newRow("in range") << 2 << 720 << "" << "12.0" << true;
    // With the switch off, no warning appears, but the bound is still what the box shows.
    QTest::newRow("switched off, above") << 2 << 750 << "" << "12.0" << false;
    QTest::newRow("switched off, below") << 4 << -5 << "" << "0.000" << false;
}

void TstNumSpin::rangeWarning()
{
    QFETCH(int, kind);
    QFETCH(int, raw);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(bool, on);
    WarningRecorder warnings;
    // setSpinValue must not emit spinValue_Changed, whether the value is in range or out of it.
    QSignalSpy changes(makeBox(kind), &NumSpin::spinValue_Changed);
    m_spin->setRangeWarning(on);
    m_spin->setSpinValue(raw);
    QCOMPARE(warnings.count, text.isEmpty() ? 0 : 1);
    if (!text.isEmpty()) {
        QCOMPARE(warnings.text, text);
        QCOMPARE(warnings.title, QStringLiteral("警告"));
        QCOMPARE(warnings.icon, QMessageBox::Warning);
        QCOMPARE(warnings.buttons, QMessageBox::StandardButtons(QMessageBox::Yes));
    }
    QCOMPARE(m_spin->text(), shown);
    // lastRaw keeps the raw value as given, even when the box shows a bound.
    QCOMPARE(m_spin->lastRaw(), raw);
    QCOMPARE(changes.count(), 0);
}

void TstNumSpin::rangeWarningInEnglish()
{
    TableTranslator english;
    // Each part of the message is translated on its own and then joined with the raw value: name,
    // error text, 750.
    english.add("NumSpin", "EQ增益", QStringLiteral("EQ gain "));
    english.add("NumSpin", "Pos数据错误：", QStringLiteral("Pos data error:"));
    english.add("NumSpin", "警告", QStringLiteral("Warning"));
    QCoreApplication::installTranslator(&english);
    WarningRecorder warnings;
    makeBox(NumType_EQGain)->setSpinValue(750);
    // Removed straight after the value is set; the recorded texts were already translated while it
    // was installed.
    QCoreApplication::removeTranslator(&english);
    QCOMPARE(warnings.text, QStringLiteral("EQ gain Pos data error:750"));
    QCOMPARE(warnings.title, QStringLiteral("Warning"));
}

void TstNumSpin::warningLimit_data()
{
    // A script: "(n" opens a limit of n warnings, ")" closes the innermost,
    // a number is a value shown on the box; "750*" is a value whose box
    // has 479 shown while it is open, as a refresh arriving in the box's
    // own loop would.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("warned");   // the values told, in order

    // In-range values such as 600 do not use up a limit. A nested limit counts against the outer
    // one: inner 0 hides 750 and leaves the outer limit's one warning for 479.
    QTest::newRow("no limit: each") << "750 479 800" << QStringList { "750", "479", "800" };
    QTest::newRow("limit 1: the first") << "(1 750 479 800 )" << QStringList { "750" };
    QTest::newRow("limit 1, in range first") << "(1 600 479 800 )" << QStringList { "479" };
    QTest::newRow("limit 0: none") << "(0 750 479 )" << QStringList();
    QTest::newRow("after the limit: each again") << "(1 750 479 ) 800 470" << QStringList { "750", "800", "470" };
    QTest::newRow("nested 1 in 1: one in all") << "(1 (1 750 ) 479 )" << QStringList { "750" };
    QTest::newRow("nested 0 in 1: the outer keeps its one") << "(1 (0 750 ) 479 800 )" << QStringList { "479" };
    QTest::newRow("nested 2 in 1: one in all") << "(1 (2 750 479 ) 800 )" << QStringList { "750" };
    QTest::newRow("inside the box's own loop") << "(1 750* 800 )" << QStringList { "750" };
}

void TstNumSpin::warningLimit()
{
    QFETCH(QString, script);
    QFETCH(QStringList, warned);
    makeBox(NumType_EQGain);
    QStringList told;
    bool inside = false;
    const ScopedMsgPresenter presenter([&](QDialog &d) {
        if (auto *box = qobject_cast<QMessageBox *>(&d))
            told << box->text().section(QStringLiteral("："), 1);
        if (inside) {
            // inside is cleared before the nested setSpinValue, so the recursion does not repeat
            // it. The 479 set while the warning is being answered stands in for a refresh arriving
            // in the box's own loop.
            inside = false;
            m_spin->setSpinValue(479);
        }
        return int(QMessageBox::Yes);
    });
    std::vector<std::unique_ptr<NumSpin::WarningLimit>> limits;
    for (const QString &token : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (token.startsWith(QLatin1Char('('))) {
            // Limits are created and destroyed in script order. pop_back destroys the innermost,
            // which ends that limit.
            limits.push_back(std::make_unique<NumSpin::WarningLimit>(token.mid(1).toInt()));
        } else if (token == QLatin1String(")")) {
            limits.pop_back();
        } else {
            inside = token.endsWith(QLatin1Char('*'));
            m_spin->setSpinValue(QString(token).remove(QLatin1Char('*')).toInt());
        }
    }
    // The script closes every limit it opens.
    QVERIFY(limits.empty());
    QCOMPARE(told, warned);
    // Told or not, the box shows the nearest bound of the last value.
    QCOMPARE(m_spin->value(), qBound(480, m_spin->lastRaw(), 720));
}

void TstNumSpin::keySteps_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("up");
    QTest::addColumn<int>("expected");

    // HL frequency steps vary with the value: up from 50 gives 51, while from 1010 up gives 1030
    // and down gives 972. At 20 and 20000 the value stays, yet the signal is still emitted.
    QTest::newRow("HL down from 51") << 7 << 51 << false << 49;
    QTest::newRow("HL up from 50") << 7 << 50 << true << 51;
    QTest::newRow("HL down from 50") << 7 << 50 << false << 49;
    QTest::newRow("HL up from 1010") << 7 << 1010 << true << 1030;
    QTest::newRow("HL down from 1010") << 7 << 1010 << false << 972;
    QTest::newRow("HL up at 20000") << 7 << 20000 << true << 20000;
    QTest::newRow("HL down at 20") << 7 << 20 << false << 20;
    // EQ gain keys step one raw unit, while the wheel steps by 10.
    QTest::newRow("EQ gain one raw unit") << 2 << 600 << true << 601;
    QTest::newRow("EQ gain at bottom") << 2 << 480 << false << 480;
    QTest::newRow("delay up") << 4 << 0 << true << 1;
    QTest::newRow("delay at top") << 4 << 960 << true << 960;
}

void TstNumSpin::keySteps()
{
    QFETCH(int, kind);
    QFETCH(int, start);
    QFETCH(bool, up);
    QFETCH(int, expected);
    makeBox(kind)->setSpinValue(start);
    QSignalSpy changes(m_spin, &NumSpin::spinValue_Changed);
    if (up)
        m_spin->stepValueUp();
    else
        m_spin->stepValueDown();
    QCOMPARE(m_spin->value(), expected);
    QCOMPARE(changes.count(), 1);   // even at a bound
    QCOMPARE(changes.at(0).at(0).toInt(), expected);
}

void TstNumSpin::wheel()
{
    makeBox(NumType_EQGain)->setSpinValue(600);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QSignalSpy changes(m_spin, &NumSpin::spinValue_Changed);
    const QPoint at = m_spin->rect().center();
    auto turn = [&] {
        // A y delta of 120 is one notch up.
        QWheelEvent wheel(at, m_spin->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_spin, &wheel);
        return wheel.isAccepted();
    };
    QVERIFY(!turn());   // without focus it goes to the parent
    QCOMPARE(m_spin->value(), 600);

    m_spin->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(m_spin->hasFocus());
    turn();
    QCOMPARE(m_spin->value(), 610);   // the toolkit's single step
    // The wheel changes the value without emitting spinValue_Changed, unlike the key steps.
    QCOMPARE(changes.count(), 0);
}

void TstNumSpin::switchingKindRedraws()
{
    makeBox(NumType_DelayMS)->setSpinValue(48);
    QCOMPARE(m_spin->text(), QStringLiteral("1.000"));
    // Switching kind with false keeps the old text; with true, raw 48 is redrawn as 14 inches, and
    // the raw value stays 48.
    m_spin->setValueType(NumType_DelayCM, false);
    QCOMPARE(m_spin->text(), QStringLiteral("1.000"));
    m_spin->setValueType(NumType_DelayInch, true);
    QCOMPARE(m_spin->text(), QStringLiteral("14"));
    QCOMPARE(m_spin->value(), 48);
}

void TstNumSpin::label()
{
    NumLabel label;
    QSignalSpy clicked(&label, &NumLabel::clicked);
    QSignalSpy doubled(&label, &NumLabel::doubleClicked);
    label.resize(40, 20);

    // Not clickable by default: a left click emits nothing, but a double click is emitted anyway.
    QTest::mouseClick(&label, Qt::LeftButton);
    QCOMPARE(clicked.count(), 0);
    QTest::mouseDClick(&label, Qt::LeftButton);
    QCOMPARE(doubled.count(), 1);

    label.setClickable(true);
    QTest::mouseClick(&label, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    // Right-button clicks and double clicks emit neither signal.
    QTest::mouseClick(&label, Qt::RightButton);
    QTest::mouseDClick(&label, Qt::RightButton);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(doubled.count(), 1);

    label.setTextColor(QStringLiteral("#123456"));
    QCOMPARE(label.styleSheet(), QStringLiteral("color:#123456"));
    // The focus and normal colours replace the style with the fixed #F00 and #666.
    label.showFocusColor();
    QCOMPARE(label.styleSheet(), QStringLiteral("color:#F00"));
    label.showNormalColor();
    QCOMPARE(label.styleSheet(), QStringLiteral("color:#666"));
    label.setBold(true);
    QCOMPARE(label.font().weight(), int(QFont::Bold));
    // Setting the font size keeps the bold weight.
    label.setFontSize(14);
    QCOMPARE(label.font().pointSize(), 14);
    QCOMPARE(label.font().weight(), int(QFont::Bold));
}

// Creates the QApplication that the widget tests need and runs the private slots, with init and
// cleanup around each one.
QTEST_MAIN(TstNumSpin)
#include "tst_numspin.moc"
