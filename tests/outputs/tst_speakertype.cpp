// The speaker-type button and its menu: the conflict rules, what a choice
// writes and what the link then sends, the reset, display and language.

#include "ch_map_button.h"
#include "ch_outroute.h"
#include "imageedit.h"
#include "mymenuitem.h"
#include "scanlog.h"

#include "deviceimage.h"
#include "globals.h"
#include "language.h"
#include "resources.h"
#include "theme.h"

#include "mypushbutton.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>
#include <QWidgetAction>
#include <QtTest>

#include <cstring>
#include <functional>

using TypeMap = QMap<int, int>;   // output -> stored speaker type
using IntList = QList<int>;
using Step = std::function<void()>;
// Registering these types lets the data columns and QFETCH carry them.
Q_DECLARE_METATYPE(TypeMap)
Q_DECLARE_METATYPE(XoverData)
Q_DECLARE_METATYPE(Step)

namespace {

// Outputs missing from the map get type 0, and copying to g_SysSent afterwards leaves the scan no
// pending system change.
void setTypes(const TypeMap &types)
{
    SharedStateLock lock;
    for (int i = 0; i < OUTPUT_COUNT; ++i)
        g_SysData.speaker_type[i] = uint8_t(types.value(i, 0));
    g_SysSent = g_SysData;
}

// The menu's state as popupmenu() leaves it, read while it is open.
struct MenuState {
    // Holds the types whose actions are disabled, in ascending order because the loop below visits
    // them that way.
    IntList enabledOff;
    IntList checked;
    bool shown = false;
};

// The zero timer fires once the event loop turns inside popupmenu() while the menu is open; it
// records each action's state and closes the menu, so popupmenu() returns with the state filled
// in.
MenuState openAndRead(CH_Map_Button &button)
{
    MenuState state;
    QTimer::singleShot(0, button.Menu(), [&] {
        state.shown = button.Menu()->isVisible();
        for (int t = 0; t < CH_Map_Button::TypeCount; ++t) {
            if (!button.TypeAction(t)->isEnabled())
                state.enabledOff << t;
            if (button.TypeAction(t)->isChecked())
                state.checked << t;
        }
        button.Menu()->close();
    });
    button.popupmenu();
    return state;
}

void setLanguage(int language)
{
    g_Language = language;
    SetLanguage::instance()->setLanguage(language);
}

} // namespace

class TstSpeakerType : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup() { setLanguage(2); }

    void conflictTable_data();
    void conflictTable();
    void lockedShowsNoMenu();
    void menuLayout();

    void choiceAppliesDefaults_data();
    void choiceAppliesDefaults();
    void choiceOnStripKeepsLook();

    void reset_data();
    void reset();

    void displayNeverWrites_data();
    void displayNeverWrites();

    void englishNames();
    void retranslateDoesNotLeak();
};

void TstSpeakerType::initTestCase()
{
    InitVx9Resources();
    LoadTheme(0);
}

void TstSpeakerType::init()
{
    // Each test starts from a fresh image and fresh link groups in Chinese, so menu texts and
    // frames depend on the test alone.
    StartInStep();
    ResetLinkGroups();
    setLanguage(2);
}

void TstSpeakerType::conflictTable_data()
{
    // Each row gives the stored types by output, then the types whose actions should be disabled
    // and the types that should be checked when output 0's menu opens.
    QTest::addColumn<TypeMap>("types");     // output 0 is the button's own
    QTest::addColumn<IntList>("disabled");
    QTest::addColumn<IntList>("checked");

    QTest::newRow("all empty") << TypeMap{} << IntList{} << IntList{};
    // Output 3 holding type 6 disables types 1 to 6 and checks 6, even though 6 is not output 0's
    // own type.
    QTest::newRow("other front-left full") << TypeMap{ { 3, 6 } } << IntList{ 1, 2, 3, 4, 5, 6 } << IntList{ 6 };
    QTest::newRow("other front-left mid-tweeter") << TypeMap{ { 5, 4 } } << IntList{ 1, 2, 4, 5, 6 } << IntList{ 4 };
    // A single other output holding type 1 disables only 1, 4 and 6, fewer than type 6 blocks.
    QTest::newRow("other front-left tweeter") << TypeMap{ { 1, 1 } } << IntList{ 1, 4, 6 } << IntList{ 1 };
    QTest::newRow("other front-left midrange") << TypeMap{ { 1, 2 } } << IntList{ 2, 4, 5, 6 } << IntList{ 2 };
    QTest::newRow("other front-right mid-tweeter") << TypeMap{ { 2, 10 } } << IntList{ 7, 8, 10, 11, 12 } << IntList{ 10 };
    QTest::newRow("other front-right mid-woofer") << TypeMap{ { 6, 11 } } << IntList{ 8, 9, 10, 11, 12 } << IntList{ 11 };
    QTest::newRow("other rear-right woofer") << TypeMap{ { 7, 17 } } << IntList{ 17, 18 } << IntList{ 17 };
    QTest::newRow("other left sub") << TypeMap{ { 2, 22 } } << IntList{ 22, 24 } << IntList{ 22 };
    QTest::newRow("other sub") << TypeMap{ { 2, 24 } } << IntList{ 22, 23, 24 } << IntList{ 24 };
    // Conflicts from two outputs add up: type 7 blocks 7, 10 and 12, and type 21 blocks 19 to 21.
    QTest::newRow("two others") << TypeMap{ { 1, 7 }, { 6, 21 } } << IntList{ 7, 10, 12, 19, 20, 21 }
                                << IntList{ 7, 21 };
    // When the button's own type is the only one set, it is checked but never blocked.
    QTest::newRow("own type stays choosable") << TypeMap{ { 0, 6 } } << IntList{} << IntList{ 6 };
    QTest::newRow("own type in conflict: checked and disabled")
        << TypeMap{ { 0, 6 }, { 4, 4 } } << IntList{ 1, 2, 4, 5, 6 } << IntList{ 4, 6 };
    QTest::newRow("own and other apart") << TypeMap{ { 0, 3 }, { 1, 9 } } << IntList{ 9, 11, 12 } << IntList{ 3, 9 };
    // Codes that have no action in the menu block nothing and check nothing.
    QTest::newRow("codes the menu lacks are ignored") << TypeMap{ { 0, 27 }, { 1, 25 }, { 2, 200 } } << IntList{}
                                                      << IntList{};
}

void TstSpeakerType::conflictTable()
{
    QFETCH(TypeMap, types);
    QFETCH(IntList, disabled);
    QFETCH(IntList, checked);
    setTypes(types);
    CH_Map_Button button;
    // Output 0 is the button's own channel, matching the row data.
    button.SetChannel(0);
    button.UpdateText();
    button.show();

    const MenuState state = openAndRead(button);
    QVERIFY(state.shown);
    QCOMPARE(state.enabledOff, disabled);
    QCOMPARE(state.checked, checked);
    // Reading the menu wrote nothing.
    QCOMPARE(ScanUntilIdle(), QStringList{});
}

void TstSpeakerType::lockedShowsNoMenu()
{
    CH_Map_Button button;
    button.SetChannel(0);
    button.show();
    // Locking disables the button and drops its pointing-hand cursor.
    button.SetLocked(true);
    QVERIFY(!button.isEnabled());
    QCOMPARE(button.cursor().shape(), Qt::ArrowCursor);
    bool shown = false;
    QTimer::singleShot(0, button.Menu(), [&] {
        shown = button.Menu()->isVisible();
        button.Menu()->close();
    });
    button.popupmenu();
    // If popupmenu() returned without opening the menu, the timer fires only here and finds the
    // menu hidden.
    QCoreApplication::processEvents();
    QVERIFY(!shown);

    button.SetLocked(false);
    QVERIFY(button.isEnabled());
    QCOMPARE(button.cursor().shape(), Qt::PointingHandCursor);
    // Unlocking restores the cursor, and the menu opens again.
    QVERIFY(openAndRead(button).shown);
}

void TstSpeakerType::menuLayout()
{
    CH_Map_Button button;
    QMenu *menu = button.Menu();
    const QList<QAction *> top = menu->actions();
    // The top level holds the empty type followed by the four submenus, in that order.
    QCOMPARE(top.size(), 5);
    QCOMPARE(top[0], button.TypeAction(0));
    QCOMPARE(top[0]->text(), QStringLiteral("空"));

    struct Sub { const char *title; QList<int> types; QStringList titles; };
    // A -1 marks a title row instead of a type; front and rear have left and right titles, while
    // center and sub have none.
    const Sub subs[] = {
        { "前置", { -1, 1, 2, 3, 4, 5, 6, -1, 7, 8, 9, 10, 11, 12 }, { "左", "右" } },
        { "后置", { -1, 13, 14, 15, -1, 16, 17, 18 }, { "左", "右" } },
        { "中置", { 19, 20, 21 }, {} },
        { "超低", { 22, 23, 24 }, {} },
    };
    // Level names in menu order; the text checks further down index into this list.
    const QStringList levels{ "高频", "中频", "低频", "中高频", "中低频", "全频" };
    for (int s = 0; s < 4; ++s) {
        QMenu *sub = top[s + 1]->menu();
        QVERIFY(sub);
        QCOMPARE(sub->title(), QString::fromUtf8(subs[s].title));
        const QList<QAction *> items = sub->actions();
        QCOMPARE(items.size(), subs[s].types.size());
        QStringList titles;
        for (int i = 0; i < items.size(); ++i) {
            const int t = subs[s].types[i];
            // Title rows are disabled widget actions whose MyMenuItem label carries the title.
            if (t < 0) {
                auto *row = qobject_cast<QWidgetAction *>(items[i]);
                QVERIFY(row && !row->isEnabled());
                auto *item = qobject_cast<MyMenuItem *>(row->defaultWidget());
                QVERIFY(item);
                QCOMPARE(item->label()->objectName(), QStringLiteral("MyQMenuTitle"));
                QCOMPARE(item->minimumHeight(), 28);
                titles << item->label()->text();
                continue;
            }
            QCOMPARE(items[i], button.TypeAction(t));
            // Each type action carries its code as data, which a choice uses to find the type.
            QCOMPARE(items[i]->data().toInt(), t);
            QVERIFY(items[i]->isCheckable());
        }
        QCOMPARE(titles, subs[s].titles);
    }
    // Type actions show the level name alone, because the submenu and title row give the position;
    // the sub types 22 and 24 keep their full names.
    QCOMPARE(button.TypeAction(3)->text(), levels[2]);
    QCOMPARE(button.TypeAction(11)->text(), levels[4]);
    QCOMPARE(button.TypeAction(14)->text(), levels[2]);
    QCOMPARE(button.TypeAction(21)->text(), levels[5]);
    QCOMPARE(button.TypeAction(22)->text(), QStringLiteral("左超低"));
    QCOMPARE(button.TypeAction(24)->text(), QStringLiteral("超低"));
    // The Chinese menu uses 12px text and a minimum width of 103px.
    QCOMPARE(menu->styleSheet(), QStringLiteral("font-size:12px;min-width:103px;"));
}

void TstSpeakerType::choiceAppliesDefaults_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("type");
    QTest::addColumn<Step>("before");
    QTest::addColumn<XoverData>("xover");
    // The expected mixer levels for the chosen type, one byte per input.
    QTest::addColumn<QByteArray>("mix");      // 16 levels
    QTest::addColumn<QStringList>("frames");

    const auto nothing = Step([] {});
    // Builds a mixer row with the listed inputs at one level and every other input at 0, so
    // mix({}, 0) is all zero.
    auto mix = [](std::initializer_list<int> inputs, int level) {
        QByteArray m(MIX_COUNT, '\0');
        for (int i : inputs)
            m[i] = char(level);
        return m;
    };
    // The default map: 6 12 15 18 22 23 19 20, with their defaults applied;
    // phase_type starts at 420.
    QTest::newRow("rear-left full to front-left woofer")
        << 2 << 3 << nothing << XoverData{ 70, 2, 1, 320, 2, 1 } << mix({ 0, 2, 14 }, 100)
        << QStringList{ "sendSYSData(6)", "sendOutputData(2,32)", "sendOutputData(2,33)", "sendOutputData(2,33)",
                        "sendOutputData(2,35)" };
    // A sub type sets six inputs to 100 and sets the crossover to 27 and 55.
    QTest::newRow("center woofer to subwoofer")
        << 7 << 24 << nothing << XoverData{ 27, 2, 1, 55, 2, 1 } << mix({ 0, 1, 2, 3, 14, 15 }, 100)
        << QStringList{ "sendSYSData(6)", "sendOutputData(7,32)", "sendOutputData(7,33)", "sendOutputData(7,33)",
                        "sendOutputData(7,33)", "sendOutputData(7,33)", "sendOutputData(7,34)",
                        "sendOutputData(7,34)", "sendOutputData(7,35)" };
    // Choosing the empty type zeroes every mixer level.
    QTest::newRow("left sub to empty silences the output")
        << 4 << 0 << nothing << XoverData{ 20, 2, 1, 20000, 2, 1 } << mix({}, 0)
        << QStringList{ "sendSYSData(6)", "sendOutputData(4,32)", "sendOutputData(4,33)", "sendOutputData(4,33)",
                        "sendOutputData(4,34)", "sendOutputData(4,35)" };
    QTest::newRow("the same type again restores its defaults")
        << 0 << 6 << Step([] {
               SharedStateLock lock;
               g_CurGroup.output[0].crossover.lpf_freq = 1000;
               g_CurGroup.output[0].mix[0] = 30;
               g_CurGroup.output[0].phase_type = 20;
               g_DevGroup = g_CurGroup;
           })
        << XoverData{ 70, 2, 1, 20000, 2, 1 } << mix({ 0, 2, 14 }, 100)
        << QStringList{ "sendOutputData(0,32)", "sendOutputData(0,33)" };
    QTest::newRow("front-right full to tweeter, in an EQ link group")
        << 1 << 7 << Step([] { g_EQLinkGroup[5] = g_EQLinkGroup[1]; })
        << XoverData{ 3400, 2, 1, 20000, 2, 1 } << mix({ 1, 3, 15 }, 100)
        << QStringList{ "sendSYSData(6)", "sendOutputData(1,32)", "sendOutputData(1,35)" };
}

void TstSpeakerType::choiceAppliesDefaults()
{
    QFETCH(int, channel);
    QFETCH(int, type);
    QFETCH(Step, before);
    QFETCH(XoverData, xover);
    QFETCH(QByteArray, mix);
    QFETCH(QStringList, frames);
    // The setup step runs before the snapshot, so its changes are not counted as writes made by
    // the choice.
    before();
    const GroupData was = g_CurGroup;

    CH_Map_Button button;
    button.SetChannel(channel);
    button.UpdateText();
    QSignalSpy changed(&button, &CH_Map_Button::CHTypeChanged);
    // The slot is called directly with the action, the way a menu choice would trigger it.
    button.CH_Map_Changed(button.TypeAction(type));

    // One choice emits CHTypeChanged exactly once and stores the type both in the image and on the
    // button.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(ImageEdit::SpeakerType(channel), type);
    QCOMPARE(button.CurrentType(), type);
    QCOMPARE(button.text(), button.TypeName(type));
    const OutputData out = ImageEdit::Output(channel);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(&out.crossover), sizeof out.crossover),
             QByteArray(reinterpret_cast<const char *>(&xover), sizeof xover));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(out.mix), MIX_COUNT), mix);
    QCOMPARE(int(out.phase_type), 20);
    // Every other output must be untouched, byte for byte.
    for (int i = 0; i < OUTPUT_COUNT; ++i)
        if (i != channel)
            QVERIFY2(std::memcmp(&was.output[i], &g_CurGroup.output[i], sizeof(OutputData)) == 0,
                     qPrintable(QStringLiteral("output %1 was written").arg(i)));

    QCOMPARE(ScanUntilIdle(), frames);
    // After the scan the device image matches the current one, so every write was sent.
    QVERIFY(std::memcmp(&g_DevGroup, &g_CurGroup, sizeof g_CurGroup) == 0);
}

void TstSpeakerType::choiceOnStripKeepsLook()
{
    g_CurChannel = 3;
    CH_OutRoute selected, other;
    selected.SetRouteID(3);
    other.SetRouteID(4);
    // The spy watches only the selected strip; the choice on strip 4 emits on strip 4 instead.
    QSignalSpy typed(&selected, &CH_OutRoute::typeChanged);
    for (CH_OutRoute *strip : { &selected, &other }) {
        CH_Map_Button *b = strip->TypeButton();
        // Strip 3 gets type 13 and strip 4 gets type 16, both from the rear submenu.
        b->CH_Map_Changed(b->TypeAction(strip == &selected ? 13 : 16));
    }
    QCOMPARE(typed.count(), 1);
    // The signal carries the strip's route id, which is 3 here.
    QCOMPARE(typed.first().first().toInt(), 3);
    // A choice keeps each strip's look: the selected strip stays selected and the other stays
    // plain.
    QCOMPARE(selected.TypeButton()->styleSheet(), CH_OutRoute::TypeButtonStyle(true));
    QCOMPARE(other.TypeButton()->styleSheet(), CH_OutRoute::TypeButtonStyle(false));
    QVERIFY(selected.ChannelButton()->isSelected());
    QVERIFY(!other.ChannelButton()->isSelected());
}

void TstSpeakerType::reset_data()
{
    QTest::addColumn<bool>("toDefaults");
    QTest::addColumn<QByteArray>("startTypes");
    QTest::addColumn<bool>("block7Set");
    QTest::addColumn<QByteArray>("types");
    QTest::addColumn<QStringList>("systemFrames");

    // The default map as stored bytes, one byte per output.
    const QByteArray defaults("\x06\x0c\x0f\x12\x16\x17\x13\x14", 8);
    const QByteArray cleared(8, '\0');
    QTest::newRow("clear") << false << defaults << false << cleared << QStringList{ "sendSYSData(6)" };
    QTest::newRow("clear keeps block 7") << false << defaults << true << cleared << QStringList{ "sendSYSData(6)" };
    // Defaults are restored starting from a map of arbitrary types.
    QTest::newRow("default") << true << QByteArray("\x01\x00\x18\x00\x00\x00\x00\x02", 8) << false << defaults
                             << QStringList{ "sendSYSData(6)" };
    // Only a reset to defaults with block 7 set clears block 7 and sends it as a second system
    // frame.
    QTest::newRow("default clears block 7") << true << cleared << true << defaults
                                            << QStringList{ "sendSYSData(6)", "sendSYSData(7)" };
}

void TstSpeakerType::reset()
{
    QFETCH(bool, toDefaults);
    QFETCH(QByteArray, startTypes);
    QFETCH(bool, block7Set);
    QFETCH(QByteArray, types);
    QFETCH(QStringList, systemFrames);
    {
        // Each output first gets the defaults of its starting type, so the image is consistent
        // before the reset.
        SharedStateLock lock;
        std::memcpy(g_SysData.speaker_type, startTypes.constData(), OUTPUT_COUNT);
        if (block7Set)
            std::memset(g_SysData.block7_b0_3, 5, 4);
        for (int i = 0; i < OUTPUT_COUNT; ++i) {
            SetTypeDefaultMix(i);
            SetTypeDefaultXover(i);
        }
    }
    {
        SharedStateLock lock;
        // The shadows are brought in step, so only what the reset changes gets sent.
        g_SysSent = g_SysData;
        g_DevGroup = g_CurGroup;
    }

    ImageEdit::ResetSpeakerMap(toDefaults);

    const SysData sys = ImageEdit::System();
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(sys.speaker_type), OUTPUT_COUNT), types);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(sys.block7_b0_3), 4),
             QByteArray(4, char(block7Set && !toDefaults ? 5 : 0)));
    // Each output has the defaults of its new type: worked out again here by
    // the core helpers on a copy.
    for (int i = 0; i < OUTPUT_COUNT; ++i) {
        const OutputData out = ImageEdit::Output(i);
        OutputData expected;
        {
            SharedStateLock lock;
            const OutputData keep = g_CurGroup.output[i];
            SetTypeDefaultMix(i);
            SetTypeDefaultXover(i);
            expected = g_CurGroup.output[i];
            g_CurGroup.output[i] = keep;
        }
        QVERIFY(std::memcmp(&out, &expected, sizeof out) == 0);
        // A cleared map gives every output type 0, whose mixer levels are all zero.
        if (!toDefaults)
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(out.mix), MIX_COUNT), QByteArray(MIX_COUNT, '\0'));
    }

    // The system blocks first, then only crossover and mixer items.
    const QStringList frames = ScanUntilIdle();
    QCOMPARE(frames.mid(0, systemFrames.size()), systemFrames);
    // Every frame after the system frames must be item 32, 33 or 34 for some output.
    for (const QString &f : frames.mid(systemFrames.size()))
        QVERIFY2(f.endsWith(",32)") || f.endsWith(",33)") || f.endsWith(",34)"), qPrintable(f));
    QVERIFY(std::memcmp(&g_DevGroup, &g_CurGroup, sizeof g_CurGroup) == 0);
}

void TstSpeakerType::displayNeverWrites_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("shown");
    // Codes the menu lacks show as the empty name, while 24 shows its own name.
    QTest::newRow("rear-left midrange (25)") << 25 << QStringLiteral("空");
    QTest::newRow("rear center (29)") << 29 << QStringLiteral("空");
    QTest::newRow("30") << 30 << QStringLiteral("空");
    QTest::newRow("255") << 255 << QStringLiteral("空");
    QTest::newRow("subwoofer (24)") << 24 << QStringLiteral("超低");
}

void TstSpeakerType::displayNeverWrites()
{
    QFETCH(int, stored);
    QFETCH(QString, shown);
    {
        SharedStateLock lock;
        g_SysData.speaker_type[5] = uint8_t(stored);
        g_SysSent = g_SysData;
    }
    CH_OutRoute strip;
    strip.SetRouteID(5);
    // Refresh and retranslate only read the stored type, so the image keeps the code and nothing
    // is sent.
    strip.RefreshFromData();
    strip.RetranslateUi();
    QCOMPARE(strip.TypeButton()->text(), shown);
    QCOMPARE(ImageEdit::SpeakerType(5), stored);
    QCOMPARE(ScanUntilIdle(), QStringList{});
    // The menu shows no own type then.
    strip.TypeButton()->show();
    const MenuState state = openAndRead(*strip.TypeButton());
    // Only a code that has a menu action can be checked; an unknown code leaves no action checked
    // for it.
    QCOMPARE(state.checked.contains(stored), stored < CH_Map_Button::TypeCount);
}

void TstSpeakerType::englishNames()
{
    // Output 0 holds type 4, whose English short name contains an ampersand.
    setTypes({ { 0, 4 } });
    // English is set before the button is built, so its first texts come out in English.
    setLanguage(1);
    CH_Map_Button button;
    button.SetChannel(0);
    button.UpdateText();
    // The doubled ampersand is Qt's escape for a literal ampersand in button text.
    QCOMPARE(button.text(), QStringLiteral("FL-M && T"));
    // English uses smaller fonts, 10px on the button and 9px in the menu, while Chinese uses 12px
    // for both.
    QCOMPARE(button.styleSheet(), QStringLiteral("font-size:10px;"));
    QCOMPARE(button.Menu()->styleSheet(), QStringLiteral("font-size:9px;min-width:103px;"));
    QCOMPARE(button.TypeAction(0)->text(), QStringLiteral("NULL"));
    QCOMPARE(button.TypeAction(4)->text(), QStringLiteral("Midrange Tweeter"));
    QCOMPARE(button.Menu()->actions()[1]->menu()->title(), QStringLiteral("Front"));

    setLanguage(2);
    // RetranslateUi updates the text and both style sheets for the new language.
    button.RetranslateUi();
    QCOMPARE(button.text(), QStringLiteral("前左中高"));
    QCOMPARE(button.styleSheet(), QStringLiteral("font-size:12px;"));
    QCOMPARE(button.Menu()->styleSheet(), QStringLiteral("font-size:12px;min-width:103px;"));
}

void TstSpeakerType::retranslateDoesNotLeak()
{
    CH_OutRoute strip;
    strip.SetRouteID(1);
    CH_Map_Button *button = strip.TypeButton();
    // Children are counted before the language changes, once for the button and once for the whole
    // strip.
    const int objects = button->findChildren<QObject *>().size();
    const int all = strip.findChildren<QObject *>().size();
    QSignalSpy changed(button, &CH_Map_Button::CHTypeChanged);
    for (int i = 0; i < 40; ++i) {
        // Odd passes switch to Chinese and even passes to English, so every pass changes the
        // language.
        setLanguage(i % 2 ? 2 : 1);
        strip.RetranslateUi();
        // Objects removed with deleteLater are destroyed here, so the counts below see only live
        // children.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QCOMPARE(button->findChildren<QObject *>().size(), objects);
    QCOMPARE(strip.findChildren<QObject *>().size(), all);
    // The rebuilt menu still answers a choice, once.
    button->TypeAction(0)->activate(QAction::Trigger);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(ImageEdit::SpeakerType(1), 0);
}

QTEST_MAIN(TstSpeakerType)
#include "tst_speakertype.moc"
