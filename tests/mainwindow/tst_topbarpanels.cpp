/*
 * Tests the two top-bar panels. Before each test, a host widget is given a fresh gain panel, a
 * source panel and a spare line edit, and a start image of source, six master-volume bytes and
 * sound-on is written through ImageEdit. The panels are then driven with simulated mouse and key
 * input. Tests that need the window's reactions build an NVQ370 and put the test's gain panel in
 * place of the window's own, so the window's follow-up reaches the controls under test; cleanup
 * puts the original back. WholeImage snapshots taken before and after prove that a display-only
 * call wrote nothing, and g_LampHold shows whether the hold was raised.
 */
#include "imageedit.h"
#include "inputsourcedlg.h"
#include "maingain_dlg.h"
#include "nvq370.h"
#include "wholeimage.h"

#include "comboxbtn.h"
#include "msgpresenter.h"
#include "mypushbutton.h"
#include "numspin.h"
#include "pixmapslider.h"

#include "language.h"
#include "linkstate.h"
#include "resources.h"
#include "theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QtTest>

#include <array>
#include <memory>

// The input-source and master-volume panels of the top bar, driven through
// their real controls, against the device image: what a choice or an edit
// stores, that showing the image never writes it, and when the meter hold
// is raised.
class TstTopBarPanels : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void volumeShows_data();
    void volumeShows();
    void volumeEdits_data();
    void volumeEdits();
    void muteButton();
    void volumeRetranslates();

    void sourceChoice_data();
    void sourceChoice();
    void sourceShows_data();
    void sourceShows();
    void languageChangeRefillsWithoutWriting();

private:
    // volumes[i] is written to master_volume[i], so index 0 is byte 2, which no source reads.
    struct Start {
        int source;
        std::array<int, 6> volumes;   // bytes 2..7 of system id 2
        bool soundOn;
    };
    // Writes the whole start state through ImageEdit::Write, narrowing each value to uint8_t.
    static void setImage(const Start &s);
    // Returns -1 for a source with no volume byte, such as 0 or 4.
    static int volumeOf(int source);
    void showPanels();
    // The window that answers the panels' reports: the hold, and the master
    // volume following a source choice.
    void makeWindow();
    void pick(const QString &item);

    // Each helper looks its control up by object name on every call, so it returns null if the
    // panel renames the control.
    PixmapSlider *slider() const { return m_gain->findChild<PixmapSlider *>(QStringLiteral("QSlider_Gain")); }
    NumSpin *field() const { return m_gain->findChild<NumSpin *>(QStringLiteral("QSP_Gain")); }
    myPushButton *mute() const { return m_gain->findChild<myPushButton *>(QStringLiteral("QButton_GainMute")); }
    ComBoxBtn *combo() const { return m_source->findChild<ComBoxBtn *>(QStringLiteral("Qcom_InputSource")); }

    std::unique_ptr<QWidget> m_host;
    MainGain_Dlg *m_gain = nullptr;
    InputSourceDlg *m_source = nullptr;
    QLineEdit *m_other = nullptr;
    std::unique_ptr<NVQ370> m_window;
    // Holds the window's own gain panel while m_pMainGain points at m_gain, so that cleanup can
    // restore it before the window is destroyed.
    MainGain_Dlg *m_windowGain = nullptr;
    std::unique_ptr<ScopedMsgPresenter> m_presenter;
    QStringList m_messages;
};

void TstTopBarPanels::initTestCase()
{
    // The image the program starts from: the window's other panels show
    // every output field of it.
    InitDefaultData();
    InitVx9Resources();
    LoadTheme(0);
    // No message may come up in these panels: record any that does.
    m_presenter.reset(new ScopedMsgPresenter([this](QDialog &d) {
        // Each dialog is recorded by its text, or by its object name if it is not a message box.
        // Returning Rejected at once keeps a dialog from blocking the run.
        auto *box = qobject_cast<QMessageBox *>(&d);
        m_messages << (box ? box->text() : d.objectName());
        return int(QDialog::Rejected);
    }));
}

void TstTopBarPanels::init()
{
    // The window registers itself in g_MainWnd. A window left over from an earlier test would
    // receive this test's panel reports, so none may exist.
    QCOMPARE(g_MainWnd, nullptr);
    m_messages.clear();
    g_LampHold = 0;
    // Default start: source 1, only index 1 (byte 3) set to 60, sound on.
    setImage({ 1, { 0, 60, 0, 0, 0, 0 }, true });
    m_host.reset(new QWidget);
    m_host->resize(600, 120);
    m_gain = new MainGain_Dlg(m_host.get());
    m_gain->setGeometry(0, 0, 383, 38);
    m_source = new InputSourceDlg(m_host.get());
    m_source->setGeometry(0, 60, 160, 33);
    m_other = new QLineEdit(m_host.get());
    m_other->setGeometry(400, 60, 100, 22);
    // The panels show the image only after these calls; creating them is not enough.
    m_gain->RefreshFromData();
    m_source->ShowSource();
}

void TstTopBarPanels::cleanup()
{
    // Puts the window's own gain panel back before destruction, because m_gain belongs to m_host.
    if (m_window)
        m_window->m_pMainGain = m_windowGain;
    m_window.reset();
    m_host.reset();
    g_LampHold = 0;
    // Checked last, so teardown has already run even when a stray message fails the test.
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char(','))));
}

void TstTopBarPanels::setImage(const Start &s)
{
    ImageEdit::Write([&](GroupData &, SysData &sys) {
        sys.source = uint8_t(s.source);
        for (int i = 0; i < 6; ++i)
            sys.master_volume[i] = uint8_t(s.volumes[size_t(i)]);
        sys.sound_on = s.soundOn ? 1 : 0;
    });
}

int TstTopBarPanels::volumeOf(int source)
{
    const int byte = ImageEdit::MasterVolumeByte(source);
    // Byte numbers start at 2, so the index is byte - 2. For example, source 2 maps to byte 4 and
    // index 2, which is why muteButton reads 40 back after setting index 2.
    return byte < 0 ? -1 : ImageEdit::System().master_volume[byte - 2];
}

void TstTopBarPanels::showPanels()
{
    m_host->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
}

void TstTopBarPanels::makeWindow()
{
    m_window.reset(new NVQ370);
    QCOMPARE(g_MainWnd, m_window.get());
    m_windowGain = m_window->m_pMainGain;
    // After the swap, the window's master-volume follow-up updates the panel under test.
    m_window->m_pMainGain = m_gain;
    m_window->ConnectTopBarPanels(m_gain, m_source);
    // Cleared so that any hold seen later comes only from the test's own action.
    g_LampHold = 0;
}

void TstTopBarPanels::pick(const QString &item)
{
    ComBoxBtn *box = combo();
    const int index = box->findText(item);
    QVERIFY2(index >= 0, qPrintable(item));
    // Opens the list the way a user would, by clicking the combo's line edit.
    QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
    QAbstractItemView *list = box->view();
    QTRY_VERIFY(list->isVisible());
    const QRect row = list->visualRect(list->model()->index(index, 0));
    // Clicks the centre of the item's row in the view, so the choice goes through the real mouse
    // path.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    QTRY_VERIFY(!list->isVisible());
    QCOMPARE(box->currentText(), item);
}

void TstTopBarPanels::volumeShows_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("volume");
    QTest::addColumn<bool>("soundOn");
    QTest::addColumn<int>("slider");
    QTest::addColumn<QString>("text");
    // The text is the value minus 60, in dB, and 0 shows the off text. For example, 1 shows -59dB
    // and 66 shows 6dB.
    QTest::newRow("source 1 at 0 dB") << 1 << 60 << true << 60 << "0dB";
    QTest::newRow("source 1 off") << 1 << 0 << true << 0 << "关闭";
    QTest::newRow("source 2 at -59 dB") << 2 << 1 << true << 1 << "-59dB";
    QTest::newRow("source 3 muted") << 3 << 30 << false << 30 << "-30dB";
    QTest::newRow("source 5 at the top") << 5 << 66 << true << 66 << "6dB";
    // A source with no volume byte shows 0 and the off text, whatever the bytes hold.
    QTest::newRow("source 4 has no volume") << 4 << 50 << true << 0 << "关闭";
    QTest::newRow("source 0 has no volume") << 0 << 50 << true << 0 << "关闭";
    // Values above 66, up to 255, are shown clamped at the top, while the stored byte stays
    // unchanged.
    QTest::newRow("above the range: the top, no warning") << 2 << 90 << true << 66 << "6dB";
    QTest::newRow("255") << 5 << 255 << false << 66 << "6dB";
}

void TstTopBarPanels::volumeShows()
{
    QFETCH(int, source);
    QFETCH(int, volume);
    QFETCH(bool, soundOn);
    QFETCH(int, slider);
    QFETCH(QString, text);
    // Every byte set, so a read of the wrong byte shows.
    std::array<int, 6> volumes { 11, 12, 13, 14, 15, 16 };
    const int byte = ImageEdit::MasterVolumeByte(source);
    // Sources 0 and 4 have no byte, so all six distinct values stay, and the display must ignore
    // them.
    if (byte >= 0)
        volumes[size_t(byte - 2)] = volume;
    setImage({ source, volumes, soundOn });
    // Taken before the window is built and the panel refreshed, so a write during either, even of
    // a clamped value, makes the images differ.
    const WholeImage before = WholeImage::Take();
    makeWindow();

    m_gain->RefreshFromData();
    QCOMPARE(this->slider()->value(), slider);
    QCOMPARE(field()->text(), text);
    // A selected mute button means the sound is on.
    QCOMPARE(mute()->isSelected(), soundOn);
    QVERIFY(WholeImage::Take() == before);
    QCOMPARE(g_LampHold, uint8_t(0));
}

void TstTopBarPanels::volumeEdits_data()
{
    // The edit is made through a real control; afterwards the source's
    // volume byte, sound-on, both controls and the hold are compared.
    QTest::addColumn<int>("source");
    QTest::addColumn<bool>("soundOn");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("stored");   // -1: no byte of any source changes
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hold");

    // The hold column is true exactly for the edits that change the volume or the sound state.
    QTest::newRow("drag to 0") << 1 << true << "drag left" << 0 << 0 << "关闭" << true;
    QTest::newRow("drag to the top") << 2 << true << "drag right" << 66 << 66 << "6dB" << true;
    // From a muted start at 60, one click right of the handle steps up to 61 (1dB) and also
    // switches the sound on.
    QTest::newRow("muted: a slider step switches the sound on") << 1 << false << "click right" << 61 << 61 << "1dB" << true;
    QTest::newRow("field: step up (the window's Up key)") << 3 << true << "step up" << 61 << 61 << "1dB" << true;
    QTest::newRow("field: typed -10") << 5 << true << "type -10" << 50 << 50 << "-10dB" << true;
    // Typing the value already shown stores nothing, raises no hold and leaves the sound off.
    QTest::newRow("field: typed the same value") << 1 << false << "type 0" << -1 << 60 << "0dB" << false;
    QTest::newRow("press on the handle only") << 1 << false << "press handle" << -1 << 60 << "0dB" << false;
    // Source 4 has no byte, so nothing is stored, yet the slider still moves from 0 to 1 and the
    // sound switches on with a hold.
    QTest::newRow("source 4: nothing stored, sound on") << 4 << false << "click right" << -1 << 1 << "-59dB" << true;
}

void TstTopBarPanels::volumeEdits()
{
    QFETCH(int, source);
    QFETCH(bool, soundOn);
    QFETCH(QString, edit);
    QFETCH(int, stored);
    QFETCH(int, shown);
    QFETCH(QString, text);
    QFETCH(bool, hold);

    // All six bytes are set to 60, so any source starts at 0 dB, and a write to the wrong byte
    // shows up in the loop below.
    setImage({ source, { 60, 60, 60, 60, 60, 60 }, soundOn });
    makeWindow();
    m_gain->RefreshFromData();
    // Shown so that mouse events and focus changes reach real on-screen geometry.
    showPanels();
    const SysData before = ImageEdit::System();

    PixmapSlider *s = slider();
    const QPoint handle = s->handleRect().center();
    if (edit.startsWith(QLatin1String("drag"))) {
        QTest::mousePress(s, Qt::LeftButton, Qt::NoModifier, handle);
        // Dragging 20 px past either end pins the slider at 0 or 66.
        const QPoint to(edit.endsWith(QLatin1String("left")) ? -20 : s->width() + 20, handle.y());
        // QTest::mouseMove cannot report a held button, so the move event is built by hand with
        // LeftButton in its buttons.
        QMouseEvent move(QEvent::MouseMove, to, s->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(s, &move);
        QTest::mouseRelease(s, Qt::LeftButton, Qt::NoModifier, to);
    } else if (edit == QLatin1String("click right")) {
        // A click 2 px inside the right edge; the rows expect exactly one step up from it.
        QTest::mouseClick(s, Qt::LeftButton, Qt::NoModifier, QPoint(s->width() - 2, handle.y()));
    } else if (edit == QLatin1String("press handle")) {
        // A press and release on the handle itself must change nothing.
        QTest::mouseClick(s, Qt::LeftButton, Qt::NoModifier, handle);
    } else if (edit == QLatin1String("step up")) {
        field()->stepValueUp();
    } else {
        field()->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(field()->hasFocus());
        field()->selectAll();
        QTest::keyClick(field(), Qt::Key_Backspace);
        // The text after the "type " prefix; for example, "type -10" enters -10.
        QTest::keyClicks(field(), edit.mid(5));
        // Moving focus away ends the edit, and the rows expect the typed value to be stored at
        // that point.
        m_other->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(!field()->hasFocus());
    }

    const SysData after = ImageEdit::System();
    // Only sources 1, 2, 3 and 5 have bytes, and only the tested source's byte may change, and
    // only when stored is at least 0.
    for (int src : { 1, 2, 3, 5 }) {
        const int i = ImageEdit::MasterVolumeByte(src) - 2;
        const int expected = src == source && stored >= 0 ? stored : before.master_volume[i];
        QCOMPARE(int(after.master_volume[i]), expected);
    }
    QCOMPARE(int(after.master_volume[0]), int(before.master_volume[0]));   // byte 2 belongs to no source
    QCOMPARE(after.source, before.source);
    // The sound ends up on if it was on before or if the edit raised the hold.
    QCOMPARE(after.sound_on != 0, soundOn || hold);
    QCOMPARE(mute()->isSelected(), soundOn || hold);
    QCOMPARE(s->value(), shown);
    QCOMPARE(field()->text(), text);
    QCOMPARE(g_LampHold != 0, hold);
}

void TstTopBarPanels::muteButton()
{
    // Source 2's byte (index 2) holds 40, which the final check expects to survive both clicks.
    setImage({ 2, { 0, 0, 40, 0, 0, 0 }, true });
    showPanels();
    m_gain->RefreshFromData();
    QVERIFY(mute()->isSelected());

    // Without the window too: nothing to hold, the switch still works.
    QTest::mouseClick(mute(), Qt::LeftButton);
    QVERIFY(!ImageEdit::SoundOn());
    QVERIFY(!mute()->isSelected());
    QCOMPARE(g_LampHold, uint8_t(0));

    // With the window in place, the next click turns the sound back on and raises the hold,
    // leaving the volume untouched.
    makeWindow();
    QTest::mouseClick(mute(), Qt::LeftButton);
    QVERIFY(ImageEdit::SoundOn());
    QVERIFY(mute()->isSelected());
    QCOMPARE(g_LampHold, uint8_t(1));
    QCOMPARE(volumeOf(2), 40);
}

void TstTopBarPanels::volumeRetranslates()
{
    setImage({ 1, { 0, 0, 0, 0, 0, 0 }, true });
    m_gain->RefreshFromData();
    auto *label = m_gain->findChild<QLabel *>(QStringLiteral("Qlabel_Func_Text"));
    QCOMPARE(label->text(), QStringLiteral("主音量"));
    // Language 1 gives the English texts; language 2, used further down, brings back the texts the
    // test started with.
    SetLanguage::instance()->setLanguage(1);
    m_gain->RetranslateUi();
    QCOMPARE(label->text(), QStringLiteral("Master Vol"));
    QCOMPARE(field()->text(), QStringLiteral("OFF"));
    SetLanguage::instance()->setLanguage(2);
    m_gain->RetranslateUi();
    QCOMPARE(field()->text(), QStringLiteral("关闭"));
    // Retranslating only relabels the controls; the stored volume stays at 0.
    QCOMPARE(volumeOf(1), 0);
}

void TstTopBarPanels::sourceChoice_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("code");   // the source afterwards
    QTest::addColumn<bool>("written");
    QTest::addColumn<bool>("window");

    // From source 1, choosing this item must store code 2, and with the window present it raises
    // the hold.
    QTest::newRow("蓝牙") << 1 << "蓝牙" << 2 << true << true;
    QTest::newRow("播放器") << 2 << "播放器" << 5 << true << true;
    QTest::newRow("低电平") << 5 << "低电平" << 3 << true << true;
    QTest::newRow("高电平") << 3 << "高电平" << 1 << true << true;
    // Choosing the item that is already current stores nothing, so the image is identical and no
    // hold is raised.
    QTest::newRow("the item already chosen") << 2 << "蓝牙" << 2 << false << true;
    // Source 4 has no list item, so any item picked from it counts as a change.
    QTest::newRow("高电平 from a source without an item") << 4 << "高电平" << 1 << true << true;
    // Without the window the source is still stored, but no hold is raised and the gain panel
    // keeps the old source's volume.
    QTest::newRow("without the window") << 1 << "蓝牙" << 2 << true << false;
}

void TstTopBarPanels::sourceChoice()
{
    QFETCH(int, from);
    QFETCH(QString, item);
    QFETCH(int, code);
    QFETCH(bool, written);
    QFETCH(bool, window);

    // Each source keeps its own volume, and the sound is off.
    setImage({ from, { 0, 31, 32, 33, 0, 35 }, false });
    // makeWindow also connects the panels, so without it nothing answers the source panel's
    // report.
    if (window)
        makeWindow();
    m_gain->RefreshFromData();
    m_source->ShowSource();
    showPanels();
    const WholeImage before = WholeImage::Take();

    pick(item);

    QCOMPARE(int(ImageEdit::Source()), code);
    if (!written)
        QVERIFY(WholeImage::Take() == before);
    QCOMPARE(g_LampHold != 0, written && window);
    // The master volume panel follows the new source through the window.
    QCOMPARE(slider()->value(), qMax(0, volumeOf(window ? code : from)));
    QVERIFY(!ImageEdit::SoundOn());   // choosing a source leaves the sound alone
}

void TstTopBarPanels::sourceShows_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("text");
    QTest::newRow("1") << 1 << "高电平";
    QTest::newRow("2") << 2 << "蓝牙";
    QTest::newRow("3") << 3 << "低电平";
    QTest::newRow("5") << 5 << "播放器";
    QTest::newRow("4: no item") << 4 << "";
    QTest::newRow("0: no item") << 0 << "";
    // A code beyond the listed ones shows empty text, just like 0 and 4.
    QTest::newRow("7: no item") << 7 << "";
}

void TstTopBarPanels::sourceShows()
{
    QFETCH(int, source);
    QFETCH(QString, text);
    makeWindow();
    // Each start leaves a different item shown, covering 2, 1 and 4, which has none, so the result
    // must not depend on what was shown before.
    for (int from : { 2, 1, 4 }) {
        setImage({ from, { 0, 0, 0, 0, 0, 0 }, true });
        m_source->ShowSource();
        setImage({ source, { 0, 0, 0, 0, 0, 0 }, true });
        const WholeImage before = WholeImage::Take();
        m_source->ShowSource();
        QCOMPARE(combo()->currentText(), text);
        QCOMPARE(combo()->lineEdit()->text(), text);
        // The start source goes into the failure message to show which pass wrote to the image.
        QVERIFY2(WholeImage::Take() == before, qPrintable(QString::number(from)));
        QCOMPARE(g_LampHold, uint8_t(0));
    }
}

void TstTopBarPanels::languageChangeRefillsWithoutWriting()
{
    setImage({ 3, { 0, 0, 0, 0, 0, 0 }, true });
    makeWindow();
    m_source->ShowSource();
    showPanels();
    const WholeImage before = WholeImage::Take();

    SetLanguage::instance()->setLanguage(1);
    m_source->RetranslateUi();
    // The list is refilled in English with four items, and the stored source 3 is shown again
    // without being written.
    QCOMPARE(combo()->count(), 4);
    QCOMPARE(combo()->itemText(0), QStringLiteral("Hi.Level"));
    QCOMPARE(combo()->itemText(3), QStringLiteral("Player"));
    QCOMPARE(combo()->currentText(), QStringLiteral("AUX"));
    // Refilling the list re-selects the current item, but that must not be taken as a choice that
    // writes.
    QVERIFY(WholeImage::Take() == before);
    QCOMPARE(g_LampHold, uint8_t(0));

    // A choice right after the change is the user's and is kept.
    pick(QStringLiteral("Bluetooth"));
    // The English item maps to code 2 as well, the same code the other language's item gave in
    // sourceChoice.
    QCOMPARE(int(ImageEdit::Source()), 2);
    QCOMPARE(g_LampHold, uint8_t(1));

    // Switching back keeps the stored source and shows the same choice in the other language.
    SetLanguage::instance()->setLanguage(2);
    m_source->RetranslateUi();
    QCOMPARE(combo()->currentText(), QStringLiteral("蓝牙"));
    QCOMPARE(int(ImageEdit::Source()), 2);
}

QTEST_MAIN(TstTopBarPanels)
#include "tst_topbarpanels.moc"
