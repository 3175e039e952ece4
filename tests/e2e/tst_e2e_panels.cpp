// The window's panels end to end, against the simulated device program
// through the real transport: each edit made as a user makes it reaches the
// device as the frames of the changed items, byte for byte the image's, and
// nothing else; a walk that changes nothing sends nothing.

#include "windowfixture.h"

#include "ccfstatic.h"
#include "ch_map_button.h"
#include "ch_outroute.h"
#include "comboxbtn.h"
#include "conversions.h"
#include "delaydlg.h"
#include "eqfilter.h"
#include "hlp_dlg.h"
#include "mixcontrol.h"
#include "mixinputdlg.h"
#include "msgpresenter.h"
#include "mypushbutton.h"
#include "newdelaydlg.h"
#include "numspin.h"
#include "outeqcontrols.h"
#include "pixmapslider.h"
#include "simhelpers.h"
#include "singledelayform.h"

#include <QAction>

#include <algorithm>
#include <cstring>
#include <functional>

// Runs each user edit against the simulated device and checks which frames reach it; the fixture's
// bus is set up once, and each test function opens its own linked window on a reset image and
// closes everything afterwards.
class TstE2EPanels : public QObject, private WindowDeviceFixture
{
    Q_OBJECT
private slots:
    void initTestCase() { SetUpBus(); }
    // Resetting before each function lets the tests rely on known starting values, such as output
    // 3 being muted in muteClick.
    void init() { ResetImage(); }
    void cleanup() { CloseAll(); }

    void stripGainDrag();
    void muteClick();
    void typeChoice();
    void mixerLevel();
    void delayTypedInCm();
    void groupShiftInTheDelayDialog();
    void delayDialogWalkSendsNothing();
    void bandDragOnTheGraph();
    void typedGainInABandControl();
    void crossoverSlopeChoice();
    // Supplies the "box" column, so the covered-box test runs once for the delay box and once for
    // band 10's gain box.
    void mixerViewKeepsKeysAndWheelFromCoveredBoxes_data();
    void mixerViewKeepsKeysAndWheelFromCoveredBoxes();
    void keyWalkReachesTheEQPageOnceTheMixerCloses();
    void delayDialogEscapeDropsTheTypedValue_data();
    void delayDialogEscapeDropsTheTypedValue();

private:
    // Every write the device got since the edit is one of the items named
    // ("4:ch.id" or "9:id.0") and the last of each equals the image's bytes.
    // "9:0.0" is the name and "9:7.0" the current machine preset: a sound
    // edit renames the settings "Custom", of no machine preset.
    void CheckWrites(const QStringList &allowed, const QStringList &required)
    {
        // Waits for the writes first, so frames still arriving after the edit are checked too.
        CheckWriteList(WritesUntil(required), allowed, required);
    }
    void CheckWriteList(const QList<QByteArray> &writes, const QStringList &allowed, const QStringList &required);
    // The writes until each required item has come and the device is quiet.
    QList<QByteArray> WritesUntil(const QStringList &required);
    // The boxes the key walk visits from start, Right after Right, until
    // it is back at start.
    QList<NumSpin *> WalkFrom(NumSpin *start);
    // Opens the delay adjustment dialog from its panel's button and runs
    // use while it is shown and active; false when it was not.
    bool InDelayDialog(const std::function<void(NewDelayDlg *)> &use);
};

namespace {
QString itemOf(const QByteArray &frame)
{
    // Drops the description's two-character prefix and everything from '@' on, so a frame
    // described like "R 4:2.35@1" yields the item "4:2.35".
    return DescribeFrame(frame).mid(2).section(QLatin1Char('@'), 0, 0);
}

QByteArray imageFrameFor(const QString &item)
{
    // Splits "group:id.dataId"; for "4:2.35" the group is 4, id 2 and data id 35. A part that is
    // not a number reads as 0.
    const int group = item.section(QLatin1Char(':'), 0, 0).toInt();
    const QString rest = item.section(QLatin1Char(':'), 1);
    const int id = rest.section(QLatin1Char('.'), 0, 0).toInt();
    const int dataId = rest.section(QLatin1Char('.'), 1).toInt();
    // Only the system group has two builders: the name item comes from NameWrite and every other
    // system id from the image's system bytes. Any other group is an output write of channel id.
    if (group == GROUP_SYS)
        return id == SYS_ID_NAME ? NameWrite() : SystemWrite(id, ImageEdit::System());
    return OutputWrite(id, dataId, ImageEdit::Output(id));
}

} // namespace

QList<QByteArray> TstE2EPanels::WritesUntil(const QStringList &required)
{
    // The predicate runs over all writes gathered so far and holds once each required item names
    // at least one frame; with an empty required list all_of is true at once.
    return WritesUntilIdle(8000, [&required](const QList<QByteArray> &writes) {
        QSet<QString> items;
        for (const QByteArray &f : writes)
            items.insert(itemOf(f));
        return std::all_of(required.cbegin(), required.cend(), [&items](const QString &i) { return items.contains(i); });
    });
}

void TstE2EPanels::CheckWriteList(const QList<QByteArray> &writes, const QStringList &allowed, const QStringList &required)
{
    // A QMap keyed by item keeps only the latest frame per item, so the intermediate frames of a
    // drag are allowed but never compared with the image.
    QMap<QString, QByteArray> last;
    for (const QByteArray &f : writes) {
        const QString item = itemOf(f);
        // Any frame whose item is not in allowed fails at once, showing the frame's description.
        QVERIFY2(allowed.contains(item), qPrintable(QStringLiteral("unexpected write ") + DescribeFrame(f)));
        last[item] = f;
    }
    for (const QString &item : required)
        QVERIFY2(last.contains(item), qPrintable(QStringLiteral("missing write ") + item));
    for (auto it = last.cbegin(); it != last.cend(); ++it)
        QCOMPARE(it.value().toHex(' '), imageFrameFor(it.key()).toHex(' '));
}

void TstE2EPanels::stripGainDrag()
{
    MessageLog messages;
    QVERIFY(OpenLinked());
    // The selected output's gain is the time-alignment panel's; the strip's
    // own slider lies below its visible part.
    auto *slider = m_window->DelayPanel()->findChild<PixmapSlider *>(QStringLiteral("QSlider_CH_Gain"));
    QVERIFY(slider->isVisibleTo(m_window.get()));
    const int before = ImageEdit::Output(0).gain;
    const QPoint centre = slider->rect().center();
    // Dragging 30 px down (and left) from the handle's centre moves the slider towards its low
    // end, which is why the gain must drop.
    Drag(slider, centre, QPoint(-30, 30));
    QVERIFY(ImageEdit::Output(0).gain < before);
    // Only the gain item may be sent; this edit must not bring the name or preset items with it.
    CheckWrites({ QStringLiteral("4:0.31") }, { QStringLiteral("4:0.31") });
    QVERIFY(messages.shown.isEmpty());
}

void TstE2EPanels::muteClick()
{
    MessageLog messages;
    QVERIFY(OpenLinked());
    myPushButton *mute = m_window->Strip(3)->MuteButton();
    // The reset image starts output 3 muted, so one click must clear it.
    QCOMPARE(int(ImageEdit::Output(3).mute), 1);
    mute->click();
    QCOMPARE(int(ImageEdit::Output(3).mute), 0);
    CheckWrites({ QStringLiteral("4:3.31") }, { QStringLiteral("4:3.31") });
    QVERIFY(messages.shown.isEmpty());
}

void TstE2EPanels::typeChoice()
{
    MessageLog messages;
    QVERIFY(OpenLinked());
    CH_Map_Button *button = m_window->Strip(2)->TypeButton();
    // The checks are cleared and the used types flagged first, so the enabled state read below
    // matches what the menu would offer.
    button->ClearChecks();
    button->FlagUsedTypes();
    int chosen = -1;
    // Starts at 1, skipping type 0, and takes the first enabled type that differs from the current
    // one, so the choice is a real change.
    for (int t = 1; t < CH_Map_Button::TypeCount && chosen < 0; ++t)
        if (t != button->CurrentType() && button->TypeAction(t) && button->TypeAction(t)->isEnabled())
            chosen = t;
    QVERIFY(chosen > 0);
    // Calls the menu's slot with the action directly instead of opening the popup.
    button->CH_Map_Changed(button->TypeAction(chosen));
    QCOMPARE(ImageEdit::SpeakerType(2), chosen);
    QCOMPARE(button->CurrentType(), chosen);
    // The type, then that output's crossover, mixer and phase items; no
    // other output.
    CheckWrites({ QStringLiteral("9:6.0"), QStringLiteral("4:2.32"), QStringLiteral("4:2.33"), QStringLiteral("4:2.34"),
                  QStringLiteral("4:2.35"), QStringLiteral("9:0.0"), QStringLiteral("9:7.0") },
                { QStringLiteral("9:6.0"), QStringLiteral("4:2.35"), QStringLiteral("9:0.0") });
    QVERIFY(messages.shown.isEmpty());
}

void TstE2EPanels::mixerLevel()
{
    MessageLog messages;
    QVERIFY(OpenLinked());
    // A negative return means no mix level could be raised.
    QVERIFY(RaiseAMixLevel() >= 0);
    // Only the name is required: the level's frame may land in either of the two mixer items.
    CheckWrites({ QStringLiteral("4:0.33"), QStringLiteral("4:0.34"), QStringLiteral("9:0.0"), QStringLiteral("9:7.0") },
                { QStringLiteral("9:0.0") });
    QVERIFY(messages.shown.isEmpty());
}

void TstE2EPanels::delayTypedInCm()
{
    MessageLog messages;
    QVERIFY(OpenLinked());
    DelayDlg *panel = m_window->DelayPanel();
    // Index 1 of the unit box is checked to select unit 5, the unit the typed 50 is read in.
    panel->findChild<ComBoxBtn *>(QStringLiteral("QCOMBOX_DelayUint"))->setCurrentIndex(1);
    QCOMPARE(g_DelayUnit, 5);
    auto *delay = panel->findChild<NumSpin *>(QStringLiteral("QSP_CH_Delay"));
    const int before = ImageEdit::Output(0).delay;
    TypeInto(delay, QStringLiteral("50"));
    const int raw = ImageEdit::Output(0).delay;
    QVERIFY(raw != before);
    // The raw value moves in whole steps, so converting it back may miss 50 by part of a step;
    // half a unit is the tolerance.
    QVERIFY(qAbs(DelayRawToUnit(raw, 5) - 50.0) < 0.5);
    CheckWrites({ QStringLiteral("4:0.31") }, { QStringLiteral("4:0.31") });
    QVERIFY(messages.shown.isEmpty());
}

void TstE2EPanels::groupShiftInTheDelayDialog()
{
    MessageLog messages;
    QVERIFY(OpenLinked());
    // Outputs 1 and 4 in delay link group 2.
    g_DelayLinkGroup[1] = 2;
    // Both outputs share link group 2, so a shift typed for output 1 must move output 4 by the
    // same raw amount.
    g_DelayLinkGroup[4] = 2;
    const int before1 = ImageEdit::Output(1).delay;
    const int before4 = ImageEdit::Output(4).delay;
    QList<QByteArray> writes;
    QVERIFY(InDelayDialog([&](NewDelayDlg *dlg) {
        auto *ms = dlg->Row(1)->findChild<NumSpin *>(QStringLiteral("QSpin_DelayMS"));
        // The target is written with three decimals, as the ms box shows it, so it parses back to
        // exactly 48 raw steps above the old delay.
        TypeInto(ms, QString::number(DelayRawToUnit(before1 + 48, DELAY_UNIT_MS), 'f', 3));
        // The writes are collected while the dialog is still shown, because the dialog closes when
        // this callback returns.
        writes = WritesUntil({ QStringLiteral("4:1.31"), QStringLiteral("4:4.31") });
    }));
    QCOMPARE(int(ImageEdit::Output(1).delay), before1 + 48);
    QCOMPARE(int(ImageEdit::Output(4).delay), before4 + 48);
    // Compares the list gathered inside the dialog; CheckWrites would wait for new writes after
    // the dialog had gone.
    CheckWriteList(writes, { QStringLiteral("4:1.31"), QStringLiteral("4:4.31") },
                { QStringLiteral("4:1.31"), QStringLiteral("4:4.31") });
    QVERIFY(messages.shown.isEmpty());
}

void TstE2EPanels::delayDialogWalkSendsNothing()
{
    MessageLog messages;
    QVERIFY(OpenLinked());
    QVector<int> before;
    for (int i = 0; i < 8; ++i)
        before << ImageEdit::Output(i).delay;
    // Starts non-empty, so if the callback returns before collecting, the emptiness check below
    // fails rather than passing.
    QList<QByteArray> writes { QByteArray("not run") };
    int visited = 0;
    QVERIFY(InDelayDialog([&](NewDelayDlg *dlg) {
        const QList<NumSpin *> spins = dlg->spins();
        spins.first()->setFocus();
        if (!QTest::qWaitFor([&] { return spins.first()->hasFocus(); }))
            return;
        // Every box once, in ms, cm and inch: each is committed on leaving.
        for (int i = 0; i < spins.size(); ++i) {
            QWidget *focused = QApplication::focusWidget();
            // Every third key is Return, so boxes are left both by moving and by committing;
            // either way an unchanged value must send nothing.
            QTest::keyClick(focused, i % 3 == 2 ? Qt::Key_Return : Qt::Key_Right);
            ++visited;
        }
        writes = WritesUntilIdle();
    }));
    // Eight outputs with three unit boxes each give at least 24 steps.
    QVERIFY(visited >= 24);
    QVERIFY2(writes.isEmpty(), qPrintable(writes.isEmpty() ? QString() : DescribeFrame(writes.first())));
    for (int i = 0; i < 8; ++i)
        QCOMPARE(int(ImageEdit::Output(i).delay), before[i]);
    QVERIFY(messages.shown.isEmpty());
}

void TstE2EPanels::bandDragOnTheGraph()
{
    MessageLog messages;
    QVERIFY(OpenLinked());
    CCFStatic *graph = m_window->Form()->QOutputEQ_Map;
    const QRectF r = graph->EditModel()->MarkerRect(5);
    // The marker rectangle's edges are truncated before averaging, giving an integer point inside
    // band 5's marker.
    const QPoint start((int(r.left()) + int(r.right())) / 2, (int(r.top()) + int(r.bottom())) / 2);
    const int before = ImageEdit::Output(0).bands[5].gain;
    // Dragging the marker 40 px up raises that band's gain.
    Drag(graph, start, QPoint(0, -40));
    QVERIFY(ImageEdit::Output(0).bands[5].gain > before);
    CheckWrites({ QStringLiteral("4:0.5"), QStringLiteral("9:0.0"), QStringLiteral("9:7.0") },
                { QStringLiteral("4:0.5"), QStringLiteral("9:0.0") });
    QVERIFY(messages.shown.isEmpty());
}

void TstE2EPanels::typedGainInABandControl()
{
    MessageLog messages;
    QVERIFY(OpenLinked());
    auto *gain = m_window->BandControl(9)->findChild<NumSpin *>(QStringLiteral("QSpin_EQDB"));
    TypeInto(gain, QStringLiteral("3"));
    // The band-gain scale in the preset messages runs 480 … 720 for −12 … +12 dB, so 3 dB is
    // stored as 600 + 30.
    QCOMPARE(int(ImageEdit::Output(0).bands[9].gain), 630);
    CheckWrites({ QStringLiteral("4:0.9"), QStringLiteral("9:0.0"), QStringLiteral("9:7.0") },
                { QStringLiteral("4:0.9"), QStringLiteral("9:0.0") });
    QVERIFY(messages.shown.isEmpty());
}

void TstE2EPanels::crossoverSlopeChoice()
{
    MessageLog messages;
    QVERIFY(OpenLinked());
    auto *slope = m_window->CrossoverPanel()->findChild<ComBoxBtn *>(QStringLiteral("QComBox_HiOct"));
    const XoverData before = ImageEdit::Output(0).crossover;
    // Toggles between indexes 2 and 3, so the slope always changes whatever it was.
    slope->setCurrentIndex(slope->currentIndex() == 2 ? 3 : 2);
    const XoverData after = ImageEdit::Output(0).crossover;
    // The whole crossover record is compared, catching a change in any of its fields.
    QVERIFY(std::memcmp(&before, &after, sizeof before) != 0);
    CheckWrites({ QStringLiteral("4:0.32"), QStringLiteral("9:0.0"), QStringLiteral("9:7.0") },
                { QStringLiteral("4:0.32"), QStringLiteral("9:0.0") });
    QVERIFY(messages.shown.isEmpty());
}

void TstE2EPanels::mixerViewKeepsKeysAndWheelFromCoveredBoxes_data()
{
    QTest::addColumn<QString>("box");
    QTest::newRow("CH1 delay") << "delay";
    QTest::newRow("band 10 gain") << "EQ gain";
}

void TstE2EPanels::mixerViewKeepsKeysAndWheelFromCoveredBoxes()
{
    // The box has the focus and its text selected, ready to be typed over,
    // when the user opens the mixer view; what is typed and turned next is
    // meant for the mixer.
    QFETCH(QString, box);
    MessageLog messages;
    QVERIFY(OpenLinked());
    NumSpin *spin = box == "delay" ? m_window->DelayPanel()->findChild<NumSpin *>(QStringLiteral("QSP_CH_Delay"))
                                   : m_window->BandControl(9)->findChild<NumSpin *>(QStringLiteral("QSpin_EQDB"));
    // The box must be on the key walk before the mixer opens, so the later check shows that
    // opening the mixer takes it off.
    QVERIFY(spin && m_window->WalkSpins().contains(spin));
    const QByteArray image = Records();
    SimDeviceState before;
    // The device's own state is kept as a second witness beside the window's records.
    QVERIFY(DeviceState(&before));
    spin->setFocus();
    QTRY_VERIFY(spin->hasFocus());
    // With the text selected, a "3" typed into the box would replace its value; that is the input
    // the mixer must swallow.
    spin->selectAll();

    QTest::mouseClick(m_window->Form()->QBtn_Mixer, Qt::LeftButton);
    QVERIFY(m_window->Mixer()->isVisible());
    QVERIFY(!spin->hasFocus());
    QVERIFY(!m_window->WalkSpins().contains(spin));

    // Keys go to whatever holds the focus now, or to the window if nothing does, as a user's keys
    // would.
    QWidget *keys = QApplication::focusWidget() ? QApplication::focusWidget() : m_window.get();
    QTest::keyClicks(keys, QStringLiteral("3"));
    QTest::keyClick(keys, Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_window.get(), Qt::Key_Up);
    // Three notches over the mixer, where the box lies beneath.
    const QPoint at = spin->mapTo(m_window.get(), spin->rect().center());
    QWidget *under = m_window->childAt(at);
    // The point over the box must hit the mixer or one of its children, proving the mixer covers
    // the box.
    QVERIFY(under && (under == m_window->Mixer() || m_window->Mixer()->isAncestorOf(under)));
    for (int notch = 0; notch < 3; ++notch) {
        const QPoint local = under->mapFrom(m_window.get(), at);
        // Each event is one downward notch of angle delta −120 with no pixel delta.
        QWheelEvent wheel(local, under->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(under, &wheel);
    }

    const QList<QByteArray> writes = WritesUntilIdle();
    QVERIFY2(writes.isEmpty(), qPrintable(writes.isEmpty() ? QString() : DescribeFrame(writes.first())));
    SimDeviceState after;
    QVERIFY(DeviceState(&after));
    QCOMPARE(int(after.current.output[0].delay), int(before.current.output[0].delay));
    QCOMPARE(int(after.current.output[0].bands[9].gain), int(before.current.output[0].bands[9].gain));
    // Beyond the two values the box could have changed, the whole current block must be identical.
    QVERIFY(std::memcmp(&after.current, &before.current, sizeof before.current) == 0);
    QVERIFY(Records() == image);
    QVERIFY(messages.shown.isEmpty());
}

bool TstE2EPanels::InDelayDialog(const std::function<void(NewDelayDlg *)> &use)
{
    bool ran = false;
    // The presenter takes over the dialog's modal run; any other dialog is rejected without being
    // shown.
    ScopedMsgPresenter presenter([&](QDialog &d) {
        auto *dlg = qobject_cast<NewDelayDlg *>(&d);
        if (!dlg)
            return int(QDialog::Rejected);
        dlg->show();
        // An intercepted dialog is not shown by its own run, so it is shown and activated here
        // before keys can reach it.
        QApplication::setActiveWindow(dlg);
        if (QTest::qWaitForWindowActive(dlg)) {
            ran = true;
            // use runs while the button's click is still on the stack, with the dialog up.
            use(dlg);
        }
        // Rejecting closes the dialog as cancelled once use has finished.
        return int(QDialog::Rejected);
    });
    // ran stays false if no delay dialog appeared or it never became active.
    m_window->DelayPanel()->findChild<QPushButton *>(QStringLiteral("QBtn_B_Delay"))->click();
    return ran;
}

QList<NumSpin *> TstE2EPanels::WalkFrom(NumSpin *start)
{
    QList<NumSpin *> visited;
    start->setFocus();
    if (!QTest::qWaitFor([start] { return start->hasFocus(); }))
        return visited;
    // The 500-step cap ends the loop if the walk never returns to start.
    for (int step = 0; step < 500; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        auto *at = qobject_cast<NumSpin *>(QApplication::focusWidget());
        // Stops when the focus leaves the boxes or comes back to start; start itself is never
        // listed.
        if (!at || at == start)
            break;
        visited.append(at);
    }
    return visited;
}

void TstE2EPanels::keyWalkReachesTheEQPageOnceTheMixerCloses()
{
    MessageLog messages;
    QVERIFY(OpenLinked());
    auto *master = m_window->MainGainPanel()->findChild<NumSpin *>(QStringLiteral("QSP_Gain"));
    auto *gain = m_window->BandControl(9)->findChild<NumSpin *>(QStringLiteral("QSpin_EQDB"));
    auto *delay = m_window->DelayPanel()->findChild<NumSpin *>(QStringLiteral("QSP_CH_Delay"));
    const QList<NumSpin *> mixerLevels = m_window->Mixer()->findChildren<NumSpin *>();

    // The mixer view shows: the walk keeps to the top bar and the mixer.
    QTest::mouseClick(m_window->Form()->QBtn_Mixer, Qt::LeftButton);
    QVERIFY(m_window->Mixer()->isVisible());
    QList<NumSpin *> walk = WalkFrom(master);
    QVERIFY(!walk.isEmpty());
    for (NumSpin *spin : qAsConst(walk))
        QVERIFY2(mixerLevels.contains(spin), qPrintable(spin->parentWidget()->objectName()));
    QVERIFY(!walk.contains(gain) && !walk.contains(delay));
    // Tab as well: it may land on the mixer's and the top bar's controls.
    for (int press = 0; press < 60; ++press) {
        QWidget *at = QApplication::focusWidget();
        QTest::keyClick(at ? at : m_window.get(), Qt::Key_Tab);
        at = QApplication::focusWidget();
        // Controls inside the mixer, or no focus at all, are fine; anything else must not lie
        // under the mixer.
        if (!at || m_window->Mixer()->isAncestorOf(at))
            continue;
        const QRect shown(at->mapTo(m_window.get(), QPoint()), at->size());
        // The focused control's rectangle, mapped to window coordinates, must not sit wholly
        // inside the mixer's geometry, where it would be hidden.
        QVERIFY2(!m_window->Mixer()->geometry().contains(shown), qPrintable(at->objectName()));
    }

    // Closed: the EQ page is on the walk again, and a step there is sent.
    QTest::mouseClick(m_window->Form()->QBtn_Mixer, Qt::LeftButton);
    QVERIFY(!m_window->Mixer()->isVisible());
    walk = WalkFrom(master);
    QVERIFY(walk.contains(gain) && walk.contains(delay));
    for (NumSpin *spin : qAsConst(walk))
        QVERIFY(!mixerLevels.contains(spin));
    // Walking alone commits unchanged values, which must send nothing.
    QVERIFY(WritesUntilIdle().isEmpty());   // a walk that edits nothing

    master->setFocus();
    QTRY_VERIFY(master->hasFocus());
    // At most one pass of the walk is tried; if band 10's gain never takes the focus, the next
    // check fails.
    for (int step = 0; step < walk.size() && !gain->hasFocus(); ++step)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QVERIFY(gain->hasFocus());
    const int before = ImageEdit::Output(0).bands[9].gain;
    // At the maximum an Up key would change nothing, so the test needs room for one step.
    QVERIFY(before < gain->maximum());
    QTest::keyClick(gain, Qt::Key_Up);
    QCOMPARE(int(ImageEdit::Output(0).bands[9].gain), before + 1);
    CheckWrites({ QStringLiteral("4:0.9"), QStringLiteral("9:0.0"), QStringLiteral("9:7.0") },
                { QStringLiteral("4:0.9"), QStringLiteral("9:0.0") });
    SimDeviceState device;
    QVERIFY(DeviceState(&device));
    QCOMPARE(int(device.current.output[0].bands[9].gain), before + 1);
    QVERIFY(messages.shown.isEmpty());
}

void TstE2EPanels::delayDialogEscapeDropsTheTypedValue_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("sent");
    QTest::newRow("Escape") << "escape" << false;
    QTest::newRow("Return") << "return" << true;
    QTest::newRow("click on another box") << "click" << true;
}

void TstE2EPanels::delayDialogEscapeDropsTheTypedValue()
{
    // "15" typed into CH3's ms box of the delay adjustment dialog.
    QFETCH(QString, ending);
    QFETCH(bool, sent);
    MessageLog messages;
    QVERIFY(OpenLinked());
    const int before = ImageEdit::Output(2).delay;
    // The raw value for 15 ms must differ from the old delay, or every ending would look the same.
    const int typed = DelayUnitToRaw(15.0, DELAY_UNIT_MS);
    QVERIFY(before != typed);
    // Starts non-empty, so a callback that ends early cannot pass the no-write check.
    QList<QByteArray> writes { QByteArray("not run") };
    QString shownAfter;
    bool closed = false;
    QVERIFY(InDelayDialog([&](NewDelayDlg *dlg) {
        auto *ms = dlg->Row(2)->findChild<NumSpin *>(QStringLiteral("QSpin_DelayMS"));
        ms->setFocus();
        if (!QTest::qWaitFor([ms] { return ms->hasFocus(); }))
            return;
        // Selecting first makes "15" replace the text instead of being added to it.
        ms->selectAll();
        QTest::keyClicks(ms, QStringLiteral("15"));
        if (ending == "escape")
            QTest::keyClick(ms, Qt::Key_Escape);
        else if (ending == "return")
            QTest::keyClick(ms, Qt::Key_Return);
        else
            QTest::mouseClick(dlg->Row(3)->findChild<NumSpin *>(QStringLiteral("QSpin_DelayMS")), Qt::LeftButton);
        closed = !dlg->isVisible();
        // Rows that send wait for the delay item to arrive; the Escape row only waits for quiet.
        writes = sent ? WritesUntil({ QStringLiteral("4:2.31") }) : WritesUntilIdle();
        // Read inside the callback, while the box still exists.
        shownAfter = ms->text();
    }));
    // Escape still closes the dialog; the others leave it open.
    QCOMPARE(closed, ending == "escape");
    SimDeviceState device;
    QVERIFY(DeviceState(&device));
    if (sent) {
        QCOMPARE(int(ImageEdit::Output(2).delay), typed);
        CheckWriteList(writes, { QStringLiteral("4:2.31") }, { QStringLiteral("4:2.31") });
        QCOMPARE(int(device.current.output[2].delay), typed);
        // The box reformats the committed value with three decimals.
        QCOMPARE(shownAfter, QStringLiteral("15.000"));
    } else {
        QVERIFY2(writes.isEmpty(), qPrintable(writes.isEmpty() ? QString() : DescribeFrame(writes.first())));
        QCOMPARE(int(ImageEdit::Output(2).delay), before);
        QCOMPARE(int(device.current.output[2].delay), before);
        // After Escape the box shows the old delay again, in the same three-decimal form.
        QCOMPARE(shownAfter, QString::number(DelayRawToUnit(before, DELAY_UNIT_MS), 'f', 3));
    }
    QVERIFY(messages.shown.isEmpty());
}

QTEST_MAIN(TstE2EPanels)
#include "tst_e2e_panels.moc"
