// The output strip: what the window's 162 x 61 pixels show, the hidden
// phase, mute, gain and delay controls, and the selection look.

#include "ch_map_button.h"
#include "ch_outroute.h"
#include "imageedit.h"
#include "scanlog.h"

#include "deviceimage.h"
#include "globals.h"
#include "language.h"
#include "mypushbutton.h"
#include "numspin.h"
#include "pixmapslider.h"
#include "resources.h"
#include "theme.h"

#include <QtTest>

#include <cstring>
#include <memory>

namespace {

// Sets both the global language code and the language singleton, so code that reads either sees
// the same choice; as the languageSwitch rows show, 1 is English and 2 is Chinese.
void setLanguage(int language)
{
    g_Language = language;
    SetLanguage::instance()->setLanguage(language);
}

// A picture button shows exactly this theme picture.
bool shows(QWidget *button, const QString &picture)
{
    // Both images are converted to one pixel format, so the comparison depends on pixels alone; a
    // theme file that fails to load leaves want null, which makes the result false.
    const QImage want = QImage(picture).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage got = button->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return !want.isNull() && got.size() == want.size() && got == want;
}

QString channelPicture(const char *state, int route)
{
    // Pictures are numbered from 1, so route 0 in the selected state maps to CHTypeName_Sel_1
    // under the theme path.
    return g_ThemePath + QStringLiteral("CH_TypeName/CHTypeName_%1_%2").arg(QLatin1String(state)).arg(route + 1);
}

QString outputPicture(const char *name)
{
    return g_ThemeSubPaths[THEME_OUTPUT] + QLatin1String(name);
}

} // namespace

class TstOutRoute : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    // Every test ends back in Chinese, the same language init sets, so a failing English test does
    // not carry over into the next one.
    void cleanup() { setLanguage(2); }

    void form();
    void onlyTwoButtonsInTheWindowsPart();
    void muteAndPhaseWriteOwnChannelOnly();
    void hiddenGainAndDelay();
    void selectedLookAfterRefresh();
    void languageSwitch_data();
    void languageSwitch();
    void lockPassesToTypeButton();
};

void TstOutRoute::initTestCase()
{
    // Resources and theme 0 are loaded once, and the picture helpers above read their files from
    // the paths the theme sets.
    InitVx9Resources();
    LoadTheme(0);
}

void TstOutRoute::init()
{
    // Runs before each test: the image and link groups start afresh, delays show in ms and the
    // language is Chinese, so each test's frames and texts depend on that test alone.
    StartInStep();
    ResetLinkGroups();
    g_DelayUnit = DELAY_UNIT_MS;
    setLanguage(2);
}

void TstOutRoute::form()
{
    CH_OutRoute strip;
    QCOMPARE(strip.objectName(), QStringLiteral("CH_OutRoute"));
    // The strip is larger than the 162 x 61 part the window shows; onlyTwoButtonsInTheWindowsPart
    // checks which controls fall inside that part.
    QCOMPARE(strip.size(), QSize(286, 270));
    QCOMPARE(strip.RouteID(), 0);
    // Route 3 is set before the geometry checks, and the type button takes the route as its
    // channel, as the Channel() check below shows.
    strip.SetRouteID(3);
    QCOMPARE(strip.ChannelButton()->geometry(), QRect(1, 15, 108, 21));
    QCOMPARE(strip.TypeButton()->geometry(), QRect(1, 36, 109, 26));
    QCOMPARE(strip.PhaseButton()->size(), QSize(47, 21));
    QCOMPARE(strip.MuteButton()->size(), QSize(47, 21));
    QCOMPARE(strip.GainSlider()->size(), QSize(200, 20));
    QCOMPARE(strip.TypeButton()->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(strip.TypeButton()->focusPolicy(), Qt::NoFocus);
    QCOMPARE(strip.GainSpin()->focusPolicy(), Qt::ClickFocus);
    QCOMPARE(strip.TypeButton()->Channel(), 3);
    // Every direct child, the hidden controls included, has its context menu turned off.
    for (QWidget *w : strip.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        QCOMPARE(w->contextMenuPolicy(), Qt::NoContextMenu);

    NumSpin *gain = strip.GainSpin();
    QCOMPARE(gain->valueType(), int(NumType_CHVolume));
    QCOMPARE(gain->minimum(), 0);
    QCOMPARE(gain->maximum(), 600);
    // At its maximum the spin shows the same text that its own raw formatter gives for 600.
    gain->setSpinValue(600);
    QCOMPARE(gain->text(), gain->textForRaw(600));
    // Zero is the spin's special value, shown as the Chinese word for off because init chose
    // Chinese.
    gain->setSpinValue(0);
    QCOMPARE(gain->text(), QStringLiteral("关闭"));
    QCOMPARE(strip.DelaySpin()->valueType(), int(DELAY_UNIT_MS));
    QCOMPARE(strip.DelaySpin()->maximum(), 960);
}

void TstOutRoute::onlyTwoButtonsInTheWindowsPart()
{
    CH_OutRoute strip;
    strip.SetRouteID(0);
    // Resizing the strip to the window's part makes the rect below cover exactly what the user
    // sees.
    strip.setGeometry(16, 55, 162, 61);
    const QRect shown(0, 0, 162, 61);
    for (QWidget *w : strip.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        const bool reachable = w == strip.ChannelButton() || w == strip.TypeButton();
        // A child lies inside the visible part exactly when it is one of the two buttons, so any
        // other control placed there fails this check.
        QCOMPARE(shown.intersects(w->geometry()), reachable);
    }
    // Point (20,25) lies in the channel button's rows 15 to 35, and point (20,50) lies in the type
    // button's rows 36 to 61.
    QCOMPARE(strip.childAt(20, 25), strip.ChannelButton());
    QCOMPARE(strip.childAt(20, 50), strip.TypeButton());
}

void TstOutRoute::muteAndPhaseWriteOwnChannelOnly()
{
    // Output 3 is put in output 2's EQ link group, so the check on output 3 below proves that the
    // clicks do not follow the link.
    g_EQLinkGroup[3] = g_EQLinkGroup[2];   // linked: still only the strip's own channel
    CH_OutRoute strip;
    strip.SetRouteID(2);
    const OutputData other = ImageEdit::Output(3);

    QVERIFY(!strip.MuteButton()->isSelected());
    // The stored mute value runs opposite to the button's look: the first click stores 0 and shows
    // the button selected, and the second stores 1 and clears it.
    QTest::mouseClick(strip.MuteButton(), Qt::LeftButton);
    QCOMPARE(int(ImageEdit::Output(2).mute), 0);
    QVERIFY(strip.MuteButton()->isSelected());
    QTest::mouseClick(strip.MuteButton(), Qt::LeftButton);
    QCOMPARE(int(ImageEdit::Output(2).mute), 1);
    QVERIFY(!strip.MuteButton()->isSelected());

    // Phase follows the look directly: a selected button stores 1.
    QTest::mouseClick(strip.PhaseButton(), Qt::LeftButton);
    QCOMPARE(int(ImageEdit::Output(2).phase), 1);
    QVERIFY(strip.PhaseButton()->isSelected());
    QTest::mouseClick(strip.PhaseButton(), Qt::LeftButton);
    QCOMPARE(int(ImageEdit::Output(2).phase), 0);

    const OutputData now = ImageEdit::Output(3);
    // Output 3 is compared byte for byte with the copy taken before the clicks.
    QVERIFY(std::memcmp(&now, &other, sizeof now) == 0);
    // Back where it started: nothing left to send but the two items' last state.
    QCOMPARE(ScanUntilIdle(), QStringList{});
}

void TstOutRoute::hiddenGainAndDelay()
{
    ImageEdit::EditOutput(4, [](OutputData &o) { o.gain = 450; o.delay = 96; });
    CH_OutRoute strip;
    strip.SetRouteID(4);

    strip.On_Change_GainToSlider(450);   // equal to the image: stays
    // After SetRouteID the slider sits at 0, and a value equal to the image's 450 leaves it there.
    QCOMPARE(strip.GainSlider()->value(), 0);
    strip.On_Change_GainToSlider(300);
    QCOMPARE(strip.GainSlider()->value(), 300);
    // These handlers only move the widgets; the image's gain is still 450 afterwards.
    strip.On_Change_GainToSpin(120);
    QCOMPARE(strip.GainSpin()->value(), 120);
    QCOMPARE(int(ImageEdit::Output(4).gain), 450);

    // Both delay handlers write the image, and the dial one also moves the spin to the new value.
    strip.On_SPDelay_Changed(200);
    QCOMPARE(int(ImageEdit::Output(4).delay), 200);
    strip.On_DialDelay_Changed(300);
    QCOMPARE(int(ImageEdit::Output(4).delay), 300);
    QCOMPARE(strip.DelaySpin()->value(), 300);
    strip.On_Change_PhaseType(77);
    QCOMPARE(int(ImageEdit::Output(4).phase_type), 77);

    // Switching to cm changes the spin's unit but keeps its raw value of 300.
    g_DelayUnit = DELAY_UNIT_CM;
    strip.RefreshDelayUnit();
    QCOMPARE(strip.DelaySpin()->valueType(), int(DELAY_UNIT_CM));
    QCOMPARE(strip.DelaySpin()->value(), 300);
    // Three image writes, delay twice and phase_type once, come out as two frames for output 4,
    // and the unchanged gain sends nothing.
    QCOMPARE(ScanUntilIdle(), (QStringList{ "sendOutputData(4,31)", "sendOutputData(4,35)" }));
}

// As the window builds the strips and then refreshes them all: only the
// selected strip and the strips it highlights show the selected look.
void TstOutRoute::selectedLookAfterRefresh()
{
    // Output 2 becomes the current channel, which is what gives strip 2 its selected look on
    // refresh.
    g_CurChannel = 2;
    std::unique_ptr<CH_OutRoute> strips[OUTPUT_COUNT];
    for (int i = 0; i < OUTPUT_COUNT; ++i) {
        strips[i].reset(new CH_OutRoute);
        strips[i]->SetRouteID(i);
    }
    // Strip 5 is marked by hand, as the window does for strips linked to the selected one, and the
    // refresh below must keep that mark.
    strips[5]->SetSelectedStyle(true);   // in the selected strip's link group
    for (auto &s : strips)
        s->RefreshFromData();
    for (int i = 0; i < OUTPUT_COUNT; ++i) {
        const bool selected = i == 2 || i == 5;
        // The strip index is passed as the failure message, so a wrong picture names its strip.
        QVERIFY2(shows(strips[i]->ChannelButton(), channelPicture(selected ? "Sel" : "Normal", i)), qPrintable(QString::number(i)));
        const QString sheet = strips[i]->TypeButton()->styleSheet();
        QCOMPARE(sheet, CH_OutRoute::TypeButtonStyle(selected));
        QCOMPARE(sheet.contains(QLatin1String(selected ? "CH_Map_Sel);color:#000;" : "CH_Map_Normal);color:#cdd6e1;")), true);
    }
    // The window leaves strip 2 for strip 6.
    strips[2]->SetSelectedStyle(false);
    strips[5]->SetSelectedStyle(false);
    g_CurChannel = 6;
    strips[6]->SetSelectedStyle(true);
    // UpdateTypeText must not bring back a selected look that SetSelectedStyle(false) removed.
    for (auto &s : strips)
        s->UpdateTypeText();
    for (int i = 0; i < OUTPUT_COUNT; ++i)
        QCOMPARE(strips[i]->HasSelectedStyle(), i == 6);
}

void TstOutRoute::languageSwitch_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("phaseNormal");
    QTest::addColumn<QString>("phaseSelected");
    QTest::addColumn<QString>("fontSize");
    QTest::addColumn<QString>("off");
    // Each row gives the language code, then the theme pictures, font size and off-text that code
    // should produce.
    QTest::newRow("English") << 1 << "EN_Pol_Normal" << "EN_Sel_Pol_Normal" << "font-size:10px;" << "OFF";
    QTest::newRow("Chinese") << 2 << "CH_Pol_Normal" << "Sel_CH_Pol_Normal" << "font-size:12px;" << "关闭";
}

void TstOutRoute::languageSwitch()
{
    QFETCH(int, language);
    QFETCH(QString, phaseNormal);
    QFETCH(QString, phaseSelected);
    QFETCH(QString, fontSize);
    QFETCH(QString, off);
    g_CurChannel = 1;
    CH_OutRoute strip, other;
    strip.SetRouteID(1);
    other.SetRouteID(0);
    // The strip is first put in the other language, so the second RetranslateUi has a real change
    // to make.
    setLanguage(language == 1 ? 2 : 1);
    strip.RetranslateUi();
    setLanguage(language);
    strip.RetranslateUi();
    // The other strip is translated only once, from the language that init set, which shows one
    // pass is enough.
    other.RetranslateUi();

    QVERIFY(shows(strip.PhaseButton(), outputPicture(qPrintable(phaseNormal))));
    strip.PhaseButton()->setSelected(true, false);
    QVERIFY(shows(strip.PhaseButton(), outputPicture(qPrintable(phaseSelected))));
    QVERIFY(strip.TypeButton()->styleSheet().contains(fontSize));
    QVERIFY(other.TypeButton()->styleSheet().contains(fontSize));
    // Strip 1 is the current channel, so its type button carries the selected style and strip 0
    // carries the plain one.
    QCOMPARE(strip.TypeButton()->styleSheet(), CH_OutRoute::TypeButtonStyle(true));
    QCOMPARE(other.TypeButton()->styleSheet(), CH_OutRoute::TypeButtonStyle(false));
    QCOMPARE(strip.GainSpin()->specialValueText(), off);
}

void TstOutRoute::lockPassesToTypeButton()
{
    CH_OutRoute strip;
    strip.SetRouteID(0);
    // The argument works opposite to its name: true locks and disables the type button, and false
    // enables it again.
    strip.SetTypeBtnEnabled(true);
    QVERIFY(strip.TypeButton()->IsLocked());
    QVERIFY(!strip.TypeButton()->isEnabled());
    strip.SetTypeBtnEnabled(false);
    QVERIFY(strip.TypeButton()->isEnabled());
}

QTEST_MAIN(TstOutRoute)
#include "tst_outroute.moc"
