/*
 * Renders a gallery of the custom controls in their states and saves it as PNG files.
 * RenderWidgetGallery builds a main window of controls, two message boxes below it and a second
 * spare window. It shows them, lets them settle, opens one combo list and runs the g_beforeShot
 * callbacks. It then saves a screen shot of the main area and separate grabs of both windows.
 * Without the skin it first paints plain coloured pictures through TestPictures, under the same
 * relative names the controls load. g_pictures and g_beforeShot are shared module state that is
 * valid only during one call.
 */
#include "widget_gallery.h"

#include "channelanimationframe.h"
#include "chgainspin.h"
#include "comboxbtn.h"
#include "cpfmenuitem.h"
#include "customdial.h"
#include "custombutton.h"
#include "customslider.h"
#include "delaybutton.h"
#include "iconhelper.h"
#include "mypushbutton.h"
#include "numspin.h"
#include "pixmapslider.h"
#include "qcustomprogressbar.h"
#include "qmsgbox.h"
#include "radiusprogressbar.h"
#include "rta_progressbar.h"
#include "signalwidget.h"
#include "popupshot.h"
#include "testpictures.h"

#include "deviceimage.h"
#include "sharedstate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Set only while a RenderWidgetGallery call without skin runs. picture and ring dereference it, so
// they must only run while it is set.
TestPictures *g_pictures = nullptr;
// Run just before the pictures are taken, for controls that move on their own.
QList<std::function<void()>> g_beforeShot;

// Paints a rounded box of the given colour with a darker border and an optional white centred
// label, then saves it under name. The font pixel size is the height minus 6, clamped to 7..10: h
// 24 gives 10 and h 12 gives 7.
void picture(const QString &name, int w, int h, const QColor &colour, const QString &label = QString())
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(colour.darker(160));
    p.setBrush(colour);
    // The half-pixel offset with w - 1 and h - 1 keeps the antialiased 1 px border inside the
    // image.
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 3, 3);
    if (!label.isEmpty()) {
        QFont f;
        f.setPixelSize(qMax(7, qMin(h - 6, 10)));
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, w, h), Qt::AlignCenter, label);
    }
    p.end();
    g_pictures->save(name, image);
}

// A 22 px pen on a 232 px circle starting at 14 spans from 3 to 257, so the ring stays inside its
// 260 by 260 image.
void ring(const QString &name, const QColor &colour)
{
    QImage image(260, 260, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 22));
    p.drawEllipse(QRectF(14, 14, 232, 232));
    p.end();
    g_pictures->save(name, image);
}

// The names are relative to the theme root, matching the paths p() builds below. The slider, dial,
// progress and message icon sizes equal those the skin test expects of the real pictures.
void drawTestTheme()
{
    picture("Button/Btn_Normal", 64, 24, QColor("#505a64"), "normal");
    picture("Button/Btn_Focus", 64, 24, QColor("#3a7bd5"), "hover");
    picture("Button/Btn_Sel", 64, 24, QColor("#2e9e4f"), "selected");
    picture("Button/Btn_SelFocus", 64, 24, QColor("#8cc63f"), "sel+hover");
    picture("Button/Btn_Disable", 64, 24, QColor("#3a3a3a"), "disabled");
    picture("Button/Btn_DisableSel", 64, 24, QColor("#5a4a3a"), "dis+sel");
    picture("Output/SLGAINBack", 200, 20, QColor("#30363c"));
    picture("Output/SLGAINBack2", 200, 20, QColor("#2f8fdc"));
    picture("Output/Out_Gain_Thumb", 24, 19, QColor("#d0d0d0"));
    picture("Output/Out_Gain_Thumb_F", 24, 19, QColor("#ffb000"));
    picture("Output/EQ2", 22, 140, QColor("#30363c"));
    picture("Output/EQ", 22, 140, QColor("#2f8fdc"));
    picture("Output/EQ_Thumb", 18, 25, QColor("#d0d0d0"));
    picture("Output/EQ_Thumb_F", 18, 25, QColor("#ffb000"));
    picture("MixInput/Mix_SL_Disable_Normal", 336, 26, QColor("#3a3a3a"));
    picture("MixInput/Mix_SL_Disable_Focus", 336, 26, QColor("#555555"));
    picture("MixInput/Mix_thumb_Disable", 25, 18, QColor("#777777"));
    picture("Public/InputSource_Normal", 81, 20, QColor("#404850"));
    picture("Public/InputSource_Focus", 81, 20, QColor("#3a7bd5"));
    picture("MsgBox/Info_ico", 64, 64, QColor("#3a7bd5"), "Info");
    picture("MsgBox/Warn_ico", 64, 64, QColor("#d59a3a"), "Warn");
    ring("Processbar/progress_back.png", QColor("#3a3f44"));
    ring("Processbar/progress_front.png", QColor("#2f8fdc"));
    picture("Processbar/radius_back", 500, 20, QColor("#30363c"), "radius_back");
    picture("Processbar/radius_front", 500, 20, QColor("#2f8fdc"), "radius_front");
    picture("Public/QDial_BK", 41, 41, QColor("#404850"));
    // The pointer is a 3 px bar over columns 19 to 21, from row 22 down to row 37. It hangs below
    // the centre of the 41 by 41 image, on a transparent ground.
    QImage pointer(41, 41, QImage::Format_ARGB32);
    pointer.fill(Qt::transparent);
    QPainter pp(&pointer);
    pp.fillRect(QRect(19, 22, 3, 16), QColor("#ffb000"));
    pp.end();
    g_pictures->save("Public/QDial_Pic", pointer);
}

QLabel *caption(const QString &text)
{
    auto *l = new QLabel(text);
    l->setStyleSheet("color:#c8d0d8; background:transparent");
    return l;
}

// Sends a bare Enter event straight to the widget, so it takes on its hover look without a real
// mouse. No Leave follows, so the look stays.
void enter(QWidget *w)
{
    QEvent e(QEvent::Enter);
    QApplication::sendEvent(w, &e);
}

// Resolves a name against whatever g_ThemePath holds when called.
QString p(const QString &name)
{
    return g_ThemePath + name;
}

// Moves carry no button but report the left button held, so a press, moves and release form a
// drag. The release reports no buttons held.
void sendMouse(QWidget *w, QEvent::Type type, const QPoint &at)
{
    QMouseEvent e(type, at, w->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Stacks the widget above its caption with the given alignment.
QVBoxLayout *cell(QWidget *w, const QString &text, Qt::Alignment align = Qt::AlignLeft)
{
    auto *c = new QVBoxLayout;
    c->addWidget(w, 0, align);
    c->addWidget(caption(text));
    return c;
}

// The spare controls, each in its states, in a window of their own.
void buildSpare(QWidget &window, bool english)
{
    // The object name lets the style sheet colour only this window, not its children.
    window.setObjectName("spare");
    window.setStyleSheet("QWidget#spare{background:#1e2328}");
    auto *grid = new QGridLayout(&window);
    grid->setHorizontalSpacing(14);
    int row = 0;

    grid->addWidget(caption("CustomSlider"), row, 0);
    auto *sliders = new QHBoxLayout;
    for (int v : { 0, 300, 600 }) {
        auto *s = new CustomSlider;
        s->setGroovePixmaps(p("Output/SLGAINBack"), p("Output/SLGAINBack2"));
        s->setHandlePixmaps(p("Output/Out_Gain_Thumb"), p("Output/Out_Gain_Thumb"));
        s->setRange(0, 600);
        s->setValue(v);
        sliders->addLayout(cell(s, QString::number(v)));
    }
    {
        auto *s = new CustomSlider;
        s->setGroovePixmaps(p("Output/SLGAINBack"), p("Output/SLGAINBack2"));
        s->setHandlePixmaps(p("Output/Out_Gain_Thumb"), p("Output/Out_Gain_Thumb"));
        // A range with min equal to max; its caption records that nothing is drawn.
        s->setRange(5, 5);
        s->setValue(5);
        sliders->addLayout(cell(s, "empty range: nothing"));
    }
    grid->addLayout(sliders, row, 1, 1, 6);
    ++row;

    grid->addWidget(caption("CustomDial"), row, 0);
    auto *dials = new QHBoxLayout;
    for (int v : { 0, 25, 50, 75 }) {
        auto *d = new CustomDial;
        d->setFixedSize(41, 41);
        d->setValue(v);
        dials->addLayout(cell(d, QStringLiteral("bar %1").arg(v), Qt::AlignHCenter));
    }
    for (int v : { 0, 30, 70 }) {
        auto *d = new CustomDial;
        d->setBackground(p("Public/QDial_BK"));
        d->setPointer(p("Public/QDial_Pic"));
        d->setValue(v);
        dials->addLayout(cell(d, QStringLiteral("pictures %1").arg(v), Qt::AlignHCenter));
    }
    {
        // Turned by a drag from the left round to the top.
        auto *d = new CustomDial;
        d->setBackground(p("Public/QDial_BK"));
        d->setPointer(p("Public/QDial_Pic"));
        // Presses at (2, 20), the middle of the left edge of the 41 by 41 dial, then moves round
        // the upper-left arc to (20, 2) at the top. The events go in before the dial is shown, and
        // the caption prints whatever value the dial ends with.
        for (const QPoint &at : { QPoint(2, 20), QPoint(3, 14), QPoint(5, 9), QPoint(9, 5), QPoint(14, 3), QPoint(20, 2) })
            sendMouse(d, at == QPoint(2, 20) ? QEvent::MouseButtonPress : QEvent::MouseMove, at);
        sendMouse(d, QEvent::MouseButtonRelease, QPoint(20, 2));
        dials->addLayout(cell(d, QStringLiteral("dragged: %1").arg(d->value()), Qt::AlignHCenter));
    }
    grid->addLayout(dials, row, 1, 1, 6);
    ++row;

    grid->addWidget(caption("CHGainSpin"), row, 0);
    auto *gains = new QHBoxLayout;
    CHGainSpin *focusedGain = nullptr;
    // -1 and -2 are markers, not values: both show 300. -1 is disabled, and -2 gets the focus at
    // the end of buildSpare.
    for (int v : { 0, 150, 450, 600, -1, -2 }) {
        auto *g = new CHGainSpin;
        g->setFixedSize(40, 40);
        g->setRange(0, 600);
        g->setStep(10);
        g->setOffset(60);
        g->setValue(v < 0 ? 300 : v);
        QString what = QString::number(v);
        if (v == -1) {
            g->setEnabled(false);
            what = "disabled 300";
        } else if (v == -2) {
            focusedGain = g;
            what = "focused 300";
        }
        gains->addLayout(cell(g, what, Qt::AlignHCenter));
    }
    grid->addLayout(gains, row, 1, 1, 6);
    ++row;

    grid->addWidget(caption("DelayButton"), row, 0);
    auto *delays = new QHBoxLayout;
    {
        // The lock is held only for the write. Output 0's delay is 307 before any DelayButton is
        // built.
        const SharedStateLock lock;
        g_CurGroup.output[0].delay = 307;
    }
    // g_DelayUnit is set per tile, so each button is created while its tile's unit is current. It
    // is restored afterwards, so later code sees the unit it had before.
    const int oldUnit = g_DelayUnit;
    const struct { int unit; int state; const char *what; } tiles[] = {
        { DELAY_UNIT_MS, 0, "ms" }, { DELAY_UNIT_CM, 0, "cm" }, { DELAY_UNIT_INCH, 0, "inch" },
        { DELAY_UNIT_MS, 1, "hover" }, { DELAY_UNIT_MS, 2, "disabled" },
    };
    for (const auto &t : tiles) {
        g_DelayUnit = t.unit;
        auto *b = new DelayButton;
        b->setFixedSize(70, 24);
        if (t.state == 1)
            enter(b);
        if (t.state == 2)
            b->setEnabled(false);
        delays->addLayout(cell(b, t.what));
    }
    g_DelayUnit = oldUnit;
    grid->addLayout(delays, row, 1, 1, 6);
    ++row;

    grid->addWidget(caption("RadiusProgressBar"), row, 0);
    auto *bars = new QVBoxLayout;
    for (int v : { 0, 25, 70, 100 }) {
        auto *b = new RadiusProgressBar;
        b->setFixedSize(500, 20);
        b->setMaxRange(100);
        b->setValue(v);
        auto *line = new QHBoxLayout;
        auto *text = caption(QString());
        // Connected after setValue, so the label only receives emissions after this point.
        QObject::connect(b, &RadiusProgressBar::showCurPos, text, &QLabel::setText);
        line->addWidget(b);
        line->addWidget(text);
        bars->addLayout(line);
    }
    grid->addLayout(bars, row, 1, 1, 6);
    ++row;

    grid->addWidget(caption("RTA_ProgressBar"), row, 0);
    auto *meters = new QHBoxLayout;
    meters->setSpacing(24);
    for (int level : { 60, 45, 30, 0 }) {
        auto *m = new RTA_ProgressBar;
        m->setFixedSize(20, 120);
        // Levels are set just before the picture is taken: the meters fall.
        g_beforeShot.append([m, level] {
            m->setLevel(level);
            // A bar that has sunk below its hold line.
            if (level == 30)
                for (int i = 0; i < 12; ++i)
                    m->RTALine_Buffer();
        });
        meters->addLayout(cell(m, level == 30 ? QStringLiteral("30, bar at 18") : QString::number(level)));
    }
    meters->addStretch();
    grid->addLayout(meters, row, 1, 1, 6);
    ++row;

    grid->addWidget(caption("ChannelAnimationFrame\nSignalWidget"), row, 0);
    auto *pulses = new QHBoxLayout;
    for (int ticks : { 0, 5, 9 }) {
        auto *f = new ChannelAnimationFrame;
        f->setFixedSize(60, 30);
        auto *d = new SignalWidget;
        d->setFixedSize(14, 14);
        // Both frames advance by the same number of ticks, and the captions print the counters
        // they end with.
        for (int i = 0; i < ticks; ++i) {
            f->nextAnimationFrame();
            d->nextAnimationFrame();
        }
        pulses->addLayout(cell(f, QStringLiteral("counter %1").arg(f->counter())));
        pulses->addLayout(cell(d, QString::number(d->counter()), Qt::AlignHCenter));
    }
    pulses->addStretch();
    grid->addLayout(pulses, row, 1, 1, 6);
    ++row;

    grid->addWidget(caption("IconHelper"), row, 0);
    auto *icons = new QHBoxLayout;
    auto *helper = new IconHelper;
    auto *glyph = new QLabel;
    glyph->setStyleSheet("color:#e0e6ec");
    helper->setIcon(glyph, QChar(0xf015), 14);
    icons->addLayout(cell(glyph, QStringLiteral("U+F015 in \"%1\" (no icon font)").arg(helper->iconFont().family())));
    icons->addSpacing(16);
    auto *glyphButton = new QPushButton;
    glyphButton->setFixedSize(30, 24);
    helper->setIcon(glyphButton, QChar('X'), 10);
    icons->addLayout(cell(glyphButton, "button, X at 10 pt"));
    icons->addStretch();
    grid->addLayout(icons, row, 1, 1, 6);
    ++row;

    grid->addWidget(caption("CPFMenuItem"), row, 0);
    auto *items = new QHBoxLayout;
    // english picks the set of preset names; the third name is long enough to test wrapping.
    const QStringList names = english
        ? QStringList{ "Preset 1", "Preset 2 (hover)", "A long preset name that wraps onto a second line" }
        : QStringList{ "预设 1", "预设 2（悬停）", "一个很长的预设名称，会折到第二行显示出来" };
    for (int i = 0; i < names.size(); ++i) {
        auto *frame = new QWidget;
        frame->setFixedSize(160, 44);
        frame->setObjectName("menuFrame");
        frame->setStyleSheet("QWidget#menuFrame{background:#2a3036}");
        auto *item = new CPFMenuItem(frame, names.at(i));
        item->setGeometry(0, 7, 160, 30);
        if (i == 1)
            enter(item);
        items->addLayout(cell(frame, i == 1 ? "hover" : "normal"));
    }
    items->addStretch();
    grid->addLayout(items, row, 1, 1, 6);

    // The zero-delay timer defers the focus until the event loop runs in settle, after the windows
    // are shown.
    if (focusedGain)
        QTimer::singleShot(0, focusedGain, [focusedGain] { focusedGain->setFocus(); });
}

// Lets the windows show, lay out and paint, and timers run, for ms.
void settle(int ms)
{
    // A local event loop that quits after ms, so the windows show, lay out and paint, and timers
    // fire, in the meantime.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The part of the screen given, as shown. The offscreen platform has no
// screen to grab: there the visible top-level windows are drawn where they
// are, popups last.
QPixmap screenShot(const QRect &area)
{
    // On a real platform, grabbing window 0 captures that part of the primary screen's desktop.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    QList<QWidget *> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            windows << w;
    // The stable sort moves popups to the end and keeps the other windows in their order, so
    // popups are painted last, on top.
    std::stable_sort(windows.begin(), windows.end(), [](QWidget *a, QWidget *b) {
        return a->windowType() != Qt::Popup && b->windowType() == Qt::Popup;
    });
    // Areas that no window covers stay black.
    QPixmap shot(area.size());
    shot.fill(Qt::black);
    QPainter painter(&shot);
    for (QWidget *w : qAsConst(windows))
        painter.drawPixmap(w->geometry().topLeft() - area.topLeft(), w->grab());
    return shot;
}

} // namespace

// Each sibling file name is derived by replacing ".png" in out. If out has no ".png", all three
// saves write the same file. Only files that saved are returned.
QStringList RenderWidgetGallery(const QString &out, bool english, bool skin)
{
    // Drops callbacks left over from an earlier call.
    g_beforeShot.clear();
    std::unique_ptr<TestPictures> pictures;
    // The unique_ptr owns the test pictures for this call only. g_pictures is cleared again before
    // they are destroyed.
    if (!skin) {
        pictures.reset(new TestPictures);
        g_pictures = pictures.get();
        drawTestTheme();
    }

    QWidget window;
    window.setWindowTitle(QStringLiteral("VX-9 widgets"));
    window.setStyleSheet("QWidget#gallery{background:#1e2328}");
    window.setObjectName("gallery");
    auto *grid = new QGridLayout(&window);
    grid->setHorizontalSpacing(12);
    int row = 0;

    // myPushButton: the six pictures and the fallback without pictures.
    grid->addWidget(caption("myPushButton"), row, 0);
    // Seven states: indexes 0 to 5 use pictures, 6 is the fallback without them.
    const char *states[] = { "normal", "hover", "selected", "sel+hover", "disabled", "dis+sel", "no pictures" };
    for (int i = 0; i < 7; ++i) {
        auto *b = new myPushButton;
        // The skin's buttons have no disabled pictures, so they pass empty strings. The test
        // pictures supply all six.
        if (i < 6)
            b->setPixmaps(p(skin ? "Button/LinkUSB_Normal" : "Button/Btn_Normal"),
                          p(skin ? "Button/LinkUSB_Focus" : "Button/Btn_Focus"),
                          p(skin ? "Button/LinkUSB_Sel" : "Button/Btn_Sel"),
                          p(skin ? "Button/LinkUSB_SelFocus" : "Button/Btn_SelFocus"),
                          skin ? QString() : p("Button/Btn_Disable"),
                          skin ? QString() : p("Button/Btn_DisableSel"));
        else
            b->setFixedSize(64, 24);
        // Texts go only on skin buttons and the fallback, since each test picture carries its own
        // label.
        if (skin || i == 6)
            b->setTexts(QStringLiteral("CH%1").arg(i + 1));
        // 1 and 3 hover, 2, 3 and 5 are selected, 4 and 5 are disabled, matching the names in
        // states.
        if (i == 1 || i == 3)
            enter(b);
        if (i == 2 || i == 3 || i == 5)
            b->setSelected(true, false);
        if (i == 4 || i == 5)
            b->setEnabled(false);
        auto *cell = new QVBoxLayout;
        cell->addWidget(b);
        cell->addWidget(caption(states[i]));
        grid->addLayout(cell, row, i + 1);
    }
    ++row;

    // PixmapSlider: horizontal at 0 / middle / top (focused look), vertical.
    grid->addWidget(caption("PixmapSlider"), row, 0);
    auto *sliders = new QHBoxLayout;
    for (int v : { 0, 300, 600 }) {
        auto *s = new PixmapSlider;
        s->setGroovePixmaps(p("Output/SLGAINBack"), p("Output/SLGAINBack2"));
        // Only the test theme has a separate focused thumb, so the pressed slider looks different
        // only without the skin.
        s->setHandlePixmaps(p("Output/Out_Gain_Thumb"), p(skin ? "Output/Out_Gain_Thumb" : "Output/Out_Gain_Thumb_F"));
        s->setMargins(11, 4, 0, 4);
        s->setRange(0, 600);
        s->setValue(v);
        // A press and release on the handle at value 600 leave the slider with its focused handle,
        // as the caption states.
        if (v == 600) {
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(s->handleCentre(v), 10), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(s, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(s->handleCentre(v), 10), Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(s, &release);
        }
        auto *cell = new QVBoxLayout;
        cell->addWidget(s);
        cell->addWidget(caption(v == 600 ? "600 (pressed: focused handle)" : QString::number(v)));
        sliders->addLayout(cell);
    }
    // The EQ sliders show the lowest, middle and highest value of 480..720.
    for (int v : { 480, 600, 720 }) {
        auto *s = new PixmapSlider;
        s->setGroovePixmaps(p("Output/EQ2"), p("Output/EQ"));
        s->setHandlePixmaps(p("Output/EQ_Thumb"), p("Output/EQ_Thumb"));
        s->setMargins(2, 3, 0, 3);
        s->setRange(480, 720);
        s->setValue(v);
        auto *cell = new QVBoxLayout;
        cell->addWidget(s, 0, Qt::AlignHCenter);
        cell->addWidget(caption(QString::number(v)));
        sliders->addLayout(cell);
    }
    grid->addLayout(sliders, row, 1, 1, 7);
    ++row;
    {
        auto *s = new PixmapSlider;
        s->setGroovePixmaps(p("MixInput/Mix_SL_Disable_Normal"), p("MixInput/Mix_SL_Disable_Focus"));
        s->setHandlePixmaps(p("MixInput/Mix_thumb_Disable"), p("MixInput/Mix_thumb_Disable"));
        s->setMargins(0, 3, 0, 0);
        s->setRange(0, 100);
        s->setValue(40);
        s->setDisabledLook(true);
        grid->addWidget(caption("disabled mixer row, 40"), row, 0);
        grid->addWidget(s, row, 1, 1, 4);
        ++row;
    }

    // NumSpin: a value of each screen kind; the last one has the focus.
    grid->addWidget(caption("NumSpin"), row, 0);
    // Per kind: range, step (0 keeps the spin's own), offset, raw value, source text for the off
    // value or null, and caption.
    struct K { int kind, min, max; double step; int offset, raw; const char *special; const char *what; };
    const K kinds[] = {
        { NumType_Q, 0, 295, 1, 0, 95, nullptr, "Q" },
        { NumType_EQGain, 480, 720, 10, 600, 605, nullptr, "EQ gain" },
        { NumType_CHVolume, 0, 600, 10, 600, 455, "关闭", "volume" },
        { NumType_CHVolume, 0, 600, 10, 600, 0, "关闭", "volume min" },
        { NumType_DelayMS, 0, 960, 0, 0, 48, nullptr, "ms" },
        { NumType_DelayCM, 0, 960, 0, 0, 48, nullptr, "cm" },
        { NumType_DelayInch, 0, 960, 0, 0, 960, nullptr, "inch" },
        { NumType_HLFreq, 20, 20000, 0, 0, 1000, nullptr, "HL freq" },
        { NumType_MainVol, 0, 66, 1, 60, 59, "关闭", "master" },
        { NumType_BassPhase, 20, 200, 0, 20, 65, nullptr, "bass phase" },
        { NumType_NoiseGate, 0, 80, 1, 120, 40, nullptr, "noise gate" },
    };
    auto *spins = new QGridLayout;
    NumSpin *focused = nullptr;
    int col = 0;
    for (const K &k : kinds) {
        auto *s = new NumSpin;
        s->setFixedSize(70, 22);
        s->setSpinRange(k.min, k.max);
        s->setValueType(k.kind);
        if (k.step)
            s->setStep(k.step);
        s->setOffset(k.offset);
        // The off text as the screens give it, in their own context.
        if (k.special)
            s->setSpecialValueText(QCoreApplication::translate("MainGain_Dlg", k.special));
        s->setSpinValue(k.raw);
        s->setStyleSheet("color:#e0e6ec; background:#2a3036");
        spins->addWidget(s, 0, col);
        spins->addWidget(caption(k.what), 1, col);
        // Overwritten on every pass, so it ends as the last spin, the noise gate, which gets the
        // focus before the shot.
        focused = s;
        ++col;
    }
    grid->addLayout(spins, row, 1, 1, 7);
    ++row;

    grid->addWidget(caption("NumLabel"), row, 0);
    auto *normalLabel = new NumLabel;
    normalLabel->setText(QStringLiteral("normal #666"));
    normalLabel->showNormalColor();
    auto *focusLabel = new NumLabel;
    focusLabel->setText(QStringLiteral("focus #F00"));
    focusLabel->showFocusColor();
    grid->addWidget(normalLabel, row, 1);
    grid->addWidget(focusLabel, row, 2);
    ++row;

    // ComBoxBtn: normal, hover, disabled, and one with its list open.
    grid->addWidget(caption("ComBoxBtn"), row, 0);
    ComBoxBtn *openBox = nullptr;
    const char *comboStates[] = { "normal", "hover", "disabled", "one item", "list open" };
    for (int i = 0; i < 5; ++i) {
        auto *c = new ComBoxBtn;
        c->setPixmaps(g_ThemeSubPaths[THEME_PUBLIC] + "InputSource_Normal",
                      g_ThemeSubPaths[THEME_PUBLIC] + "InputSource_Focus");
        // Index 3 gets a single item. The others get three names translated in the InputSourceDlg
        // context.
        if (i == 3)
            c->addItem(QStringLiteral("AUX"));
        else
            c->addItems({ QCoreApplication::translate("InputSourceDlg", "高电平"),
                          QCoreApplication::translate("InputSourceDlg", "低电平"),
                          QCoreApplication::translate("InputSourceDlg", "蓝牙") });
        // Appends to the style sheet that setPixmaps left, instead of replacing it.
        c->setStyleSheet(c->styleSheet() + "QComboBox QLineEdit{color:#ffffff;background:transparent;}");
        if (i == 1)
            enter(c);
        if (i == 2)
            c->setEnabled(false);
        if (i == 4)
            openBox = c;
        auto *cell = new QVBoxLayout;
        cell->addWidget(c);
        cell->addWidget(caption(comboStates[i]));
        grid->addLayout(cell, row, i + 1);
    }
    ++row;

    // CustomButton and the progress ring at 0, 25 and 70 per cent.
    grid->addWidget(caption("CustomButton"), row, 0);
    auto *hold = new CustomButton;
    hold->setText(QStringLiteral("+"));
    hold->setFixedSize(24, 24);
    grid->addWidget(hold, row, 1);
    ++row;
    grid->addWidget(caption("QCustomProgressbar"), row, 0);
    auto *rings = new QHBoxLayout;
    for (int v : { 0, 25, 70 }) {
        auto *r = new QCustomProgressbar;
        r->setFixedSize(260, 260);
        r->setPersent(v);
        auto *cell = new QVBoxLayout;
        cell->addWidget(r);
        cell->addWidget(caption(QStringLiteral("%1 of 100").arg(v)));
        rings->addLayout(cell);
    }
    grid->addLayout(rings, row, 1, 1, 5);

    // The window is placed before show. The message boxes and the spare window are then placed
    // from its frame geometry.
    window.move(10, 10);
    window.show();

    // Two message boxes beside the window, shown without their modal loop.
    QMsgBox clear(nullptr, QCoreApplication::translate("NVQ370", "输出配置清空或恢复默认"), MsgKind_Info,
                  MsgBtn_ClearDefaultCancel, 0);
    clear.move(10, window.frameGeometry().bottom() + 20);
    clear.show();
    QMsgBox yesNo(nullptr, QCoreApplication::translate("OptionsMenuBtn", "是否恢复出厂设置？"), MsgKind_Warn,
                  MsgBtn_YesNo, 0);
    yesNo.move(370, window.frameGeometry().bottom() + 20);
    yesNo.show();

    QWidget spare;
    spare.setWindowTitle(QStringLiteral("VX-9 spare controls"));
    buildSpare(spare, english);
    spare.move(window.frameGeometry().right() + 20, 10);
    spare.show();

    // Focus is given before the first settle, so the focused look is painted by the time of the
    // shot.
    focused->setFocus();
    settle(300);
    // The list is opened only after the windows have settled, and the second settle lets the popup
    // paint.
    OpenList(openBox);
    settle(300);
    // The callbacks run now and are then cleared, since they hold pointers to meters that die with
    // the spare window.
    for (const auto &f : qAsConst(g_beforeShot))
        f();
    g_beforeShot.clear();
    // The screen shows what is painted, not what is asked for.
    QApplication::processEvents();
    QApplication::processEvents();

    QStringList files;
    // A file is listed only when saving the pixmap succeeds.
    const auto save = [&](const QPixmap &shot, const QString &file) {
        if (shot.save(file))
            files << file;
    };
    // The spare window is saved on its own: it does not fit on the screen
    // beside the rest.
    save(screenShot(window.frameGeometry() | clear.frameGeometry() | yesNo.frameGeometry()), out);
    save(window.grab(), QString(out).replace(QStringLiteral(".png"), QStringLiteral("-window.png")));
    save(spare.grab(), QString(out).replace(QStringLiteral(".png"), QStringLiteral("-spare.png")));
    // Closes the open list before the windows on this stack frame are destroyed.
    openBox->hidePopup();
    // Cleared before the unique_ptr deletes the test pictures at return, so it never points at
    // freed pictures.
    g_pictures = nullptr;
    return files;
}
