/*
 * Renders the small pictures of a dark audio-control interface (keys, sliders, toggles, speakers,
 * icons, whole panels) from a text list of entries. readPictureList turns each list line into a
 * PicEntry with a name, a logical size, a recipe word and key=value parameters. drawPicture builds
 * a palette from the "accent" parameter, makes a transparent image at the requested scale and
 * sends the entry to the recipe function of that name. The recipes share drawKey, drawChevron,
 * drawLabel and drawLogoMark for their common pieces. drawPicture stores the entry name in
 * g_current before drawing, so that drawLabel can name the picture when a font lacks a glyph.
 */
#include "picgen.h"

#include <QFile>
#include <QFontDatabase>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRawFont>
#include <QRegularExpression>
#include <QTextStream>

#include <cmath>

namespace {

// The picture being drawn, for error messages.
QString g_current;

// Interaction state of a control, read from the "state" parameter; recipes pick colours and ink
// from it.
enum class St { Normal, Focus, Sel, SelFocus, Disabled, DisabledSel };

// Maps the "state" text to St, with "normal" as the default when the parameter is absent; any
// other unlisted word throws, so a typo in the list stops the build instead of drawing a normal
// key.
St stateOf(const PicEntry &e)
{
    const QString s = e.get(QStringLiteral("state"), QStringLiteral("normal"));
    if (s == QLatin1String("focus")) return St::Focus;
    if (s == QLatin1String("sel")) return St::Sel;
    if (s == QLatin1String("selfocus")) return St::SelFocus;
    if (s == QLatin1String("disabled")) return St::Disabled;
    if (s == QLatin1String("disabledsel")) return St::DisabledSel;
    if (s != QLatin1String("normal"))
        throw PicError(QStringLiteral("unknown state \"%1\"").arg(s).toStdString());
    return St::Normal;
}

// SelFocus counts as both selected and hovered, so isSel and isHover overlap on that one state.
bool isSel(St s) { return s == St::Sel || s == St::SelFocus; }
bool isHover(St s) { return s == St::Focus || s == St::SelFocus; }

QColor mix(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t,
                            a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t,
                            a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

// Returns a copy with only the alpha replaced, so palette colours can be reused at lower opacity
// without changing them.
QColor alpha(QColor c, int a)
{
    c.setAlpha(a);
    return c;
}

// A 1 px border looks crisp only on half-pixel coordinates.
QRectF inner(const QSize &s, qreal inset = 0)
{
    // For a 20x10 picture with no inset this gives (0.5, 0.5, 19, 9), so a 1 px pen on its edge
    // covers exactly the outer pixel ring; an inset of 2 gives (2.5, 2.5, 15, 5).
    return QRectF(0.5 + inset, 0.5 + inset, s.width() - 1 - 2 * inset, s.height() - 1 - 2 * inset);
}

// Key styles: "dark" keys carry light text, "bright" selected keys dark text
// (the code draws #000 on them), "glow" selected keys keep light text.
enum class Sel { Bright, Glow };

// Paints a rounded key with a vertical gradient from top to bottom colour and a 1 px border, all
// three chosen by state; hover lightens the normal colours by 25 % and borders in the accent.
// Selected keys either fill with accent colours (Bright) or only tint the raised greys towards the
// accent (Glow), with hover tinting more. Both disabled states look the same: a flat panel fill
// with the plain frame, and no highlight line.
void drawKey(QPainter &p, const QRectF &r, qreal radius, St s, const Palette &pal,
             Sel selStyle = Sel::Bright)
{
    QColor top, bottom, border;
    switch (s) {
    case St::Normal:
        top = pal.raisedHi; bottom = pal.raised; border = pal.frameHi;
        break;
    case St::Focus:
        top = pal.raisedHi.lighter(125); bottom = pal.raised.lighter(125); border = pal.accent;
        break;
    case St::Sel:
    case St::SelFocus:
        if (selStyle == Sel::Bright) {
            top = s == St::Sel ? pal.accentHi : pal.accentHi.lighter(110);
            bottom = s == St::Sel ? pal.accent : pal.accentHi;
            border = s == St::Sel ? pal.accentLo : QColor(255, 236, 190);
        } else {
            top = mix(pal.raisedHi, pal.accent, s == St::Sel ? 0.30 : 0.42);
            bottom = mix(pal.raised, pal.accent, s == St::Sel ? 0.16 : 0.26);
            border = s == St::Sel ? pal.accent : pal.accentHi;
        }
        break;
    case St::Disabled:
    case St::DisabledSel:
        top = bottom = pal.panel; border = pal.frame;
        break;
    }
    // The gradient runs from the rect's top edge to its bottom edge, so its stops follow the key
    // height whatever the size.
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(QPen(border, 1));
    p.setBrush(g);
    p.drawRoundedRect(r, radius, radius);
    // Top highlight: one soft line inside the border.
    if (s != St::Disabled && s != St::DisabledSel && r.height() > 8) {
        // Bright selected keys get a stronger highlight (alpha 70) because their fill is light;
        // every other state uses 22.
        p.setPen(QPen(QColor(255, 255, 255, isSel(s) && selStyle == Sel::Bright ? 70 : 22), 1));
        // The line starts and ends one radius in from the sides so it stays inside the rounded
        // corners.
        p.drawLine(QPointF(r.left() + radius, r.top() + 1), QPointF(r.right() - radius, r.top() + 1));
    }
}

// Text colour that matches drawKey for the same state and style: dark ink on bright selected keys,
// white on glow-selected and hovered keys, a darkened dim grey when disabled, the palette text
// colour otherwise.
QColor keyText(St s, const Palette &pal, Sel selStyle = Sel::Bright)
{
    if (isSel(s))
        return selStyle == Sel::Bright ? QColor(0x1a, 0x16, 0x10) : QColor(255, 255, 255);
    if (s == St::Focus)
        return QColor(255, 255, 255);
    if (s == St::Disabled || s == St::DisabledSel)
        return pal.textDim.darker(140);
    return pal.text;
}

// The box spans the left 28 % of the width and the middle third of the height (34 %–66 %); the
// cone widens from there to the full height at 62 % of the width, leaving the right part free for
// sound waves or a cross.
QPainterPath speakerPath(const QRectF &r)
{
    // Loudspeaker seen from the side: a box and a cone opening to the right.
    QPainterPath path;
    const qreal w = r.width(), h = r.height();
    path.moveTo(r.left(), r.top() + h * 0.34);
    path.lineTo(r.left() + w * 0.28, r.top() + h * 0.34);
    path.lineTo(r.left() + w * 0.62, r.top());
    path.lineTo(r.left() + w * 0.62, r.bottom());
    path.lineTo(r.left() + w * 0.28, r.top() + h * 0.66);
    path.lineTo(r.left(), r.top() + h * 0.66);
    path.closeSubpath();
    return path;
}

// Draws an open V of width w and height w / 2 centred on c, point down; for w = 6 the path runs
// (-3, -1.5) → (0, 1.5) → (3, -1.5) around the centre. Round caps and joins keep the thin stroke
// from ending in sharp corners.
void drawChevron(QPainter &p, const QPointF &c, qreal w, const QColor &col, qreal width = 1.6)
{
    QPen pen(col, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(c.x() - w / 2, c.y() - w / 4);
    path.lineTo(c.x(), c.y() + w / 4);
    path.lineTo(c.x() + w / 2, c.y() - w / 4);
    p.drawPath(path);
}

// ---------------------------------------------------------------- recipes

void rButton(QPainter &p, const PicEntry &e, const Palette &base)
{
    // "lift" raises a key that sits on the lighter dialog grey.
    Palette pal = base;
    // Works on a copy of the palette, so the lighter greys affect only this picture.
    if (e.flag(QStringLiteral("lift"))) {
        pal.raised = pal.raised.lighter(122);
        pal.raisedHi = pal.raisedHi.lighter(122);
        pal.frameHi = pal.frameHi.lighter(118);
    }
    const St s = stateOf(e);
    // Any "sel" value other than "glow", including none, gives the bright style.
    const Sel style = e.get(QStringLiteral("sel")) == QLatin1String("glow") ? Sel::Glow : Sel::Bright;
    // Corner radius defaults to 3 px; a non-numeric value converts to 0, which draws square
    // corners.
    const qreal radius = e.get(QStringLiteral("radius"), QStringLiteral("3")).toDouble();
    const QRectF r = inner(e.size);
    drawKey(p, r, radius, s, pal, style);

    const QString led = e.get(QStringLiteral("led"));
    QRectF textRect = r;
    // Any non-empty "led" value draws a lamp, but only the exact value "on" lights it.
    if (!led.isEmpty()) {
        // Status lamp at the left; the text moves right of it.
        const qreal d = 7;
        // A 7 px lamp, 7 px in from the key's left edge and centred vertically.
        const QRectF lamp(r.left() + 7, r.center().y() - d / 2, d, d);
        const bool on = led == QLatin1String("on");
        if (on) {
            // The glow disc has radius 1.6 × 7 = 11.2 px and fades from alpha 110 to fully clear.
            QRadialGradient glow(lamp.center(), d * 1.6);
            glow.setColorAt(0, alpha(pal.accent, 110));
            glow.setColorAt(1, alpha(pal.accent, 0));
            p.setPen(Qt::NoPen);
            p.setBrush(glow);
            p.drawEllipse(lamp.center(), d * 1.6, d * 1.6);
        }
        p.setPen(QPen(on ? pal.accentHi : pal.frameHi.lighter(120), 1));
        p.setBrush(on ? pal.accent : pal.plot);
        p.drawEllipse(lamp);
        // The text box then starts 2 px right of the lamp and is still centred in what remains.
        textRect.setLeft(lamp.right() + 2);
    }
    const QString text = e.get(QStringLiteral("text"));
    if (!text.isEmpty()) {
        // Text size defaults to 11 px; text is bold unless "bold" is set to anything other than
        // "1".
        const qreal px = e.get(QStringLiteral("px"), QStringLiteral("11")).toDouble();
        drawLabel(p, textRect, text, px, keyText(s, pal, style), Qt::AlignCenter,
                  e.get(QStringLiteral("bold"), QStringLiteral("1")) == QLatin1String("1"));
    }
    // The menu chevron sits 8 px from the right edge; its ink is dark on selected keys to match
    // the bright selected text.
    if (e.flag(QStringLiteral("menu"))) {
        // A small down chevron: the button opens a list.
        drawChevron(p, QPointF(r.right() - 8, r.center().y()), 6,
                    isSel(s) ? QColor(0x1a, 0x16, 0x10, 160) : alpha(pal.textDim, 200), 1.3);
    }
}

void rCombo(QPainter &p, const PicEntry &e, const Palette &pal)
{
    const St s = stateOf(e);
    const QRectF r = inner(e.size);
    drawKey(p, r, 3, s, pal);
    // The arrow area is at most 14 px wide and shrinks to a quarter of the width on narrow combos:
    // at 40 px the inner rect is 39 px and the area is 9.75 px.
    const qreal arrowW = qMin<qreal>(14, r.width() / 4);
    p.setPen(QPen(alpha(pal.frameHi, 160), 1));
    // A faint divider separates the arrow area from the text area, 4 px short of top and bottom.
    p.drawLine(QPointF(r.right() - arrowW - 1, r.top() + 4), QPointF(r.right() - arrowW - 1, r.bottom() - 4));
    drawChevron(p, QPointF(r.right() - arrowW / 2 - 0.5, r.center().y()), 6,
                s == St::Focus ? pal.accentHi : pal.textDim, 1.5);
}

// Draws the groove of a slider, horizontal by default or vertical with orient=v, with optional
// tick marks on both sides, an optional zero line, and an unlit or accent-lit fill.
void rTrack(QPainter &p, const PicEntry &e, const Palette &pal)
{
    const bool vertical = e.get(QStringLiteral("orient")) == QLatin1String("v");
    const bool lit = e.flag(QStringLiteral("lit"));
    const bool disabled = e.flag(QStringLiteral("disabled"));
    const int w = e.size.width(), h = e.size.height();
    const qreal across = vertical ? w : h;
    // Slot thickness defaults to 28 % of the cross size, rounded and kept within 4–8 px: a 20 px
    // tall horizontal track gives round(5.6) = 6 px. The slot is centred across the picture and
    // runs its full length minus half a pixel at each end.
    const qreal slot = e.get(QStringLiteral("slot"), QString::number(qBound(4.0, std::round(across * 0.28), 8.0))).toDouble();
    QRectF r = vertical ? QRectF((w - slot) / 2, 0.5, slot, h - 1) : QRectF(0.5, (h - slot) / 2, w - 1, slot);

    // Ticks are drawn identically on lit and unlit tracks so the two stay aligned.
    const int ticks = e.get(QStringLiteral("ticks"), QStringLiteral("0")).toInt();
    // A single tick has no spacing to divide by, so ticks are drawn only from two upwards.
    if (ticks > 1) {
        // Tick length is the free space on one side of the slot minus 2 px, capped at 4: across =
        // 20 and slot = 6 give min(4, 5) = 4.
        const qreal len = qMin<qreal>(4, (across - slot) / 2 - 2);
        const qreal a0 = vertical ? e.get(QStringLiteral("m0"), QStringLiteral("4")).toDouble()
                                  : e.get(QStringLiteral("m0"), QStringLiteral("4")).toDouble();
        const qreal a1 = (vertical ? h : w) - e.get(QStringLiteral("m1"), QStringLiteral("4")).toDouble();
        for (int i = 0; i < ticks; ++i) {
            // Ticks are spread evenly from m0 to the length minus m1, rounded to whole pixels and
            // shifted by 0.5 for crisp 1 px lines. With w = 104, 5 ticks and default margins, tick
            // 2 lands at 4 + 96 * 2 / 4 = 52, drawn at 52.5.
            const qreal t = std::round(a0 + (a1 - a0) * i / (ticks - 1)) + 0.5;
            // First, last and, for odd counts only, the exact middle tick are major: brighter and
            // 1.5 px longer than the others.
            const bool major = (i == 0 || i == ticks - 1 || i * 2 == ticks - 1);
            p.setPen(QPen(alpha(pal.textDim, major ? 150 : 80), 1));
            const qreal l = major ? len : len - 1.5;
            if (vertical) {
                // Ticks stand 2 px clear of the slot on both sides.
                p.drawLine(QPointF(r.left() - 2 - l, t), QPointF(r.left() - 2, t));
                p.drawLine(QPointF(r.right() + 2, t), QPointF(r.right() + 2 + l, t));
            } else {
                p.drawLine(QPointF(t, r.top() - 2 - l), QPointF(t, r.top() - 2));
                p.drawLine(QPointF(t, r.bottom() + 2), QPointF(t, r.bottom() + 2 + l));
            }
        }
    }
    // A zero line is drawn across the whole picture at the given offset along the track; the
    // default -1 means none.
    const qreal zero = e.get(QStringLiteral("zero"), QStringLiteral("-1")).toDouble();
    if (zero >= 0) {
        p.setPen(QPen(alpha(pal.text, 170), 1));
        if (vertical)
            p.drawLine(QPointF(1, zero + 0.5), QPointF(w - 1, zero + 0.5));
        else
            p.drawLine(QPointF(zero + 0.5, 1), QPointF(zero + 0.5, h - 1));
    }

    const qreal rad = slot / 2;
    if (!lit) {
        // The unlit groove is a near-black slot with a darker frame; disabled swaps in the panel
        // fill and plain frame.
        p.setPen(QPen(disabled ? pal.frame : pal.frameHi.darker(115), 1));
        p.setBrush(disabled ? pal.panel : QColor(0x0f, 0x0f, 0x0e));
        p.drawRoundedRect(r, rad, rad);
        if (!disabled) {
            p.setPen(QPen(QColor(0, 0, 0, 120), 1));
            if (vertical)
                p.drawLine(QPointF(r.left() + 1.5, r.top() + rad), QPointF(r.left() + 1.5, r.bottom() - rad));
            else
                p.drawLine(QPointF(r.left() + rad, r.top() + 1.5), QPointF(r.right() - rad, r.top() + 1.5));
        }
    } else {
        // Lit tracks use accent colours, or fixed greys when disabled, with the gradient running
        // across the slot rather than along it.
        const QColor a = disabled ? QColor(0x6a, 0x6a, 0x66) : pal.accentHi;
        const QColor b = disabled ? QColor(0x50, 0x50, 0x4d) : pal.accent;
        if (!disabled) {
            // Soft glow around the lit part.
            p.setPen(QPen(alpha(pal.accent, 40), 3));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(r.adjusted(-1, -1, 1, 1), rad + 1, rad + 1);
        }
        QLinearGradient g(vertical ? QPointF(r.left(), 0) : QPointF(0, r.top()),
                          vertical ? QPointF(r.right(), 0) : QPointF(0, r.bottom()));
        g.setColorAt(0, a);
        g.setColorAt(1, b);
        p.setPen(QPen(disabled ? QColor(0x44, 0x44, 0x41) : pal.accentLo, 1));
        p.setBrush(g);
        p.drawRoundedRect(r, rad, rad);
    }
}

// Draws a slider knob: a shaded "dot" with an accent ring, or a metal cap with a drop shadow, grip
// lines and an accent notch. Kind "cap" puts the grip lines horizontally for a vertical slider;
// "fader", the default, and any other kind put them vertically.
void rThumb(QPainter &p, const PicEntry &e, const Palette &pal)
{
    const QString kind = e.get(QStringLiteral("kind"), QStringLiteral("fader"));
    const bool disabled = e.flag(QStringLiteral("disabled"));
    const QRectF r = inner(e.size);
    if (kind == QLatin1String("dot")) {
        QRadialGradient g(r.center() - QPointF(1, 1), r.width() / 1.6);
        g.setColorAt(0, QColor(0xf4, 0xf4, 0xf0));
        g.setColorAt(1, QColor(0x9a, 0x9a, 0x95));
        p.setPen(QPen(pal.accent, 1.2));
        p.setBrush(g);
        p.drawEllipse(r.adjusted(0.3, 0.3, -0.3, -0.3));
        return;
    }
    const bool vertical = kind == QLatin1String("cap");
    // Drop shadow, then the metal cap.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 90));
    // The shadow is the knob shape moved 1 px down; the body below is shortened by 1 px, so only a
    // 1 px shadow edge shows.
    p.drawRoundedRect(r.translated(0, 1), 3, 3);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, disabled ? QColor(0x6c, 0x6c, 0x69) : QColor(0xee, 0xee, 0xea));
    g.setColorAt(0.5, disabled ? QColor(0x5a, 0x5a, 0x57) : QColor(0xc4, 0xc4, 0xbf));
    g.setColorAt(1, disabled ? QColor(0x4a, 0x4a, 0x47) : QColor(0x93, 0x93, 0x8e));
    p.setPen(QPen(QColor(0x12, 0x12, 0x11), 1));
    p.setBrush(g);
    p.drawRoundedRect(r.adjusted(0, 0, 0, -1), 3, 3);
    // Grip lines and the centre notch in the accent colour.
    const QPointF c = r.center() - QPointF(0, 0.5);
    const QColor notch = disabled ? QColor(0x3a, 0x3a, 0x38) : pal.accentDeep;
    if (vertical) {
        p.setPen(QPen(QColor(0, 0, 0, 50), 1));
        // Grip lines at 4 and 6 px each side of the centre leave a gap for the 2 px notch drawn
        // over the centre line.
        for (int d : {-6, -4, 4, 6})
            p.drawLine(QPointF(r.left() + 3, std::floor(c.y()) + d + 0.5), QPointF(r.right() - 3, std::floor(c.y()) + d + 0.5));
        p.setPen(QPen(notch, 2));
        p.drawLine(QPointF(r.left() + 2, std::floor(c.y()) + 0.5), QPointF(r.right() - 2, std::floor(c.y()) + 0.5));
    } else {
        p.setPen(QPen(QColor(0, 0, 0, 50), 1));
        for (int d : {-6, -4, 4, 6})
            p.drawLine(QPointF(std::floor(c.x()) + d + 0.5, r.top() + 3), QPointF(std::floor(c.x()) + d + 0.5, r.bottom() - 4));
        p.setPen(QPen(notch, 2));
        p.drawLine(QPointF(std::floor(c.x()) + 0.5, r.top() + 2), QPointF(std::floor(c.x()) + 0.5, r.bottom() - 3));
    }
}

// Draws a mute key with a loudspeaker glyph: muted keys are tinted towards the danger colour and
// show a cross after the speaker, unmuted keys use drawKey and show two sound-wave arcs.
void rMute(QPainter &p, const PicEntry &e, const Palette &pal)
{
    const St s = stateOf(e);
    const bool muted = e.flag(QStringLiteral("muted"));
    const QRectF r = inner(e.size);
    if (muted) {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        // Hover mixes in more danger colour (42 % and 28 % instead of 30 % and 18 %) and lightens
        // the border.
        g.setColorAt(0, mix(pal.raisedHi, pal.danger, isHover(s) ? 0.42 : 0.30));
        g.setColorAt(1, mix(pal.raised, pal.danger, isHover(s) ? 0.28 : 0.18));
        p.setPen(QPen(isHover(s) ? pal.danger.lighter(130) : pal.danger, 1));
        p.setBrush(g);
        p.drawRoundedRect(r, 3, 3);
    } else {
        drawKey(p, r, 3, s, pal);
    }
    const QColor ink = muted ? QColor(0xff, 0xd6, 0xd2) : (s == St::Focus ? QColor(255, 255, 255) : pal.text);
    // The glyph is a square 4 px in from top and bottom, placed so its left edge sits 0.85 of its
    // size left of centre, which leaves room for the waves on the right. A 24 px tall key has an
    // inner height of 23, so gh = 15.
    const qreal gh = r.height() - 8;
    const QRectF glyph(r.center().x() - gh * 0.85, r.top() + 4, gh, gh);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPath(speakerPath(glyph));
    const qreal x0 = glyph.right() + 1;
    const qreal cy = glyph.center().y();
    if (muted) {
        p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
        // The cross is 7 px wide and 7 px tall, starting 1 px right of the speaker.
        p.drawLine(QPointF(x0 + 1, cy - 3.5), QPointF(x0 + 8, cy + 3.5));
        p.drawLine(QPointF(x0 + 1, cy + 3.5), QPointF(x0 + 8, cy - 3.5));
    } else {
        p.setPen(QPen(ink, 1.3, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Qt arc angles are in 1/16 degree: each arc spans from -50° to +50°, opening to the
        // right, with radii 4 and 7 centred on the glyph's right edge.
        p.drawArc(QRectF(x0 - 4, cy - 4, 8, 8), -50 * 16, 100 * 16);
        p.drawArc(QRectF(x0 - 7, cy - 7, 14, 14), -50 * 16, 100 * 16);
    }
}

void rDot(QPainter &p, const PicEntry &e, const Palette &pal)
{
    const bool lit = e.flag(QStringLiteral("lit"));
    // An inset of 2 leaves room for the lit glow, which fills the whole picture.
    const QRectF r = inner(e.size, 2);
    if (lit) {
        QRadialGradient glow(r.center(), e.size.width() / 2.0);
        // The glow holds alpha 120 out to half its radius and then fades to clear at the picture's
        // edge.
        glow.setColorAt(0.5, alpha(pal.accent, 120));
        glow.setColorAt(1, alpha(pal.accent, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(QRectF(QPointF(0, 0), e.size));
        // The light spot is offset 1.5 px up and left, so the lit lamp reads as a lit dome.
        QRadialGradient g(r.center() - QPointF(1.5, 1.5), r.width() * 0.7);
        g.setColorAt(0, pal.accentHi.lighter(115));
        g.setColorAt(1, pal.accent);
        p.setPen(QPen(pal.accentLo, 1));
        p.setBrush(g);
        p.drawEllipse(r.adjusted(1, 1, -1, -1));
    } else {
        p.setPen(QPen(pal.frameHi.lighter(115), 1.2));
        p.setBrush(QColor(0x14, 0x14, 0x13));
        p.drawEllipse(r.adjusted(1, 1, -1, -1));
    }
}

void rToggle(QPainter &p, const PicEntry &e, const Palette &pal)
{
    const bool on = e.flag(QStringLiteral("on"));
    const bool disabled = e.flag(QStringLiteral("disabled"));
    const QRectF r = inner(e.size, 2);
    // A radius of half the height makes both ends fully round.
    const qreal rad = r.height() / 2;
    QColor track = on ? (disabled ? QColor(0x5e, 0x52, 0x3a) : pal.accent) : (disabled ? pal.panel : QColor(0x14, 0x14, 0x13));
    p.setPen(QPen(on ? (disabled ? QColor(0x6e, 0x60, 0x44) : pal.accentLo) : (disabled ? pal.frame : pal.frameHi), 1));
    p.setBrush(track);
    p.drawRoundedRect(r, rad, rad);
    // The knob is 4 px smaller than the track height, leaving a 2 px gap all round.
    const qreal d = r.height() - 4;
    const QRectF knob(on ? r.right() - 2 - d : r.left() + 2, r.top() + 2, d, d);
    QLinearGradient g(knob.topLeft(), knob.bottomLeft());
    g.setColorAt(0, disabled ? QColor(0x70, 0x70, 0x6c) : QColor(0xf2, 0xf2, 0xee));
    g.setColorAt(1, disabled ? QColor(0x55, 0x55, 0x52) : QColor(0xb0, 0xb0, 0xab));
    p.setPen(QPen(QColor(0, 0, 0, 110), 1));
    p.setBrush(g);
    p.drawEllipse(knob);
    // A tiny "I"/"O" mark in the free half says the state without colour.
    const QRectF freeHalf = on ? QRectF(r.left(), r.top(), r.width() - d - 2, r.height())
                               : QRectF(knob.right(), r.top(), r.right() - knob.right(), r.height());
    p.setBrush(Qt::NoBrush);
    if (on) {
        p.setPen(QPen(disabled ? QColor(0x8a, 0x80, 0x6a) : QColor(0x2a, 0x1e, 0x05), 1.4));
        const qreal x = std::round(freeHalf.center().x()) + 0.5;
        p.drawLine(QPointF(x, freeHalf.center().y() - 3.5), QPointF(x, freeHalf.center().y() + 3.5));
    } else {
        p.setPen(QPen(disabled ? pal.frameHi : pal.textDim, 1.3));
        p.drawEllipse(freeHalf.center(), 3.2, 3.2);
    }
}

// Speaker seen from above inside the car: a cabinet with its driver.
void rSpeaker(QPainter &p, const PicEntry &e, const Palette &pal)
{
    // Draws a speaker cabinet as a rounded box with a driver: "tweeter" gets a small shaded dome,
    // "sub" and every other kind get a larger cone with a ring and a centre cap. Selection tints
    // the box towards the accent and hover lightens it.
    const St s = stateOf(e);
    const QString kind = e.get(QStringLiteral("kind"));
    const QString side = e.get(QStringLiteral("side"));
    const QRectF r = inner(e.size, 1);
    const bool sel = isSel(s);
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, sel ? mix(pal.raisedHi, pal.accent, 0.35) : (s == St::Focus ? pal.raisedHi.lighter(125) : pal.raisedHi));
    g.setColorAt(1, sel ? mix(pal.raised, pal.accent, 0.2) : (s == St::Focus ? pal.raised.lighter(125) : pal.raised));
    p.setPen(QPen(sel ? pal.accentHi : (s == St::Focus ? pal.accent : pal.frameHi), 1));
    p.setBrush(g);
    p.drawRoundedRect(r, 4, 4);

    const QPointF c = r.center();
    // Driver sizes scale with the shorter side, so the driver stays round in oblong cabinets.
    const qreal m = qMin(r.width(), r.height());
    const QColor cone = sel ? pal.accent : (s == St::Focus ? QColor(0xd8, 0xd8, 0xd4) : QColor(0x9a, 0x9a, 0x95));
    const QColor ink = QColor(0x10, 0x10, 0x0f);
    p.setPen(QPen(cone, 1.2));
    if (kind == QLatin1String("tweeter")) {
        const qreal rr = m * 0.30;
        p.setBrush(ink);
        p.drawEllipse(c, rr, rr);
        QRadialGradient dome(c - QPointF(rr * 0.3, rr * 0.3), rr);
        dome.setColorAt(0, cone.lighter(140));
        dome.setColorAt(1, cone.darker(130));
        p.setPen(Qt::NoPen);
        p.setBrush(dome);
        p.drawEllipse(c, rr * 0.62, rr * 0.62);
    } else {
        // A sub's cone is slightly larger (40 % of the shorter side) than other woofers (38 %).
        const qreal rr = m * (kind == QLatin1String("sub") ? 0.40 : 0.38);
        p.setBrush(ink);
        p.drawEllipse(c, rr, rr);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(alpha(cone, 170), 1));
        p.drawEllipse(c, rr * 0.72, rr * 0.72);
        p.setPen(Qt::NoPen);
        p.setBrush(cone);
        p.drawEllipse(c, rr * 0.28, rr * 0.28);
    }
    // The driver's aim: a small wedge on the side facing the listener.
    if (kind != QLatin1String("sub") && !side.isEmpty()) {
        const QColor wedge = sel ? pal.accentHi : (s == St::Focus ? pal.accent : pal.textDim);
        QPainterPath w;
        if (side == QLatin1String("L")) {
            w.moveTo(r.right() - 1, c.y() - 3);
            w.lineTo(r.right() + 0.5, c.y());
            w.lineTo(r.right() - 1, c.y() + 3);
            w.lineTo(r.right() - 3, c.y());
        } else if (side == QLatin1String("R")) {
            w.moveTo(r.left() + 1, c.y() - 3);
            w.lineTo(r.left() - 0.5, c.y());
            w.lineTo(r.left() + 1, c.y() + 3);
            w.lineTo(r.left() + 3, c.y());
        } else {
            w.moveTo(c.x() - 3, r.bottom() - 1);
            w.lineTo(c.x(), r.bottom() + 0.5);
            w.lineTo(c.x() + 3, r.bottom() - 1);
            w.lineTo(c.x(), r.bottom() - 3);
        }
        w.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(wedge);
        p.drawPath(w);
    }
    // Instead of a wedge, a sub shows its side text as an 8 px bold label in the top-left corner.
    if (!side.isEmpty() && kind == QLatin1String("sub")) {
        drawLabel(p, QRectF(r.left() + 2, r.top() + 1, 10, 10), side, 8,
                  sel ? QColor(255, 255, 255) : pal.textDim, Qt::AlignCenter, true);
    }
}

// Draws a chip body with four pins per side at 20, 40, 60 and 80 % of its length, each 5 px long
// with flat caps, then the body on top, and a small ring near the top-left corner.
void drawChip(QPainter &p, const QRectF &r, const QColor &body, const QColor &pins)
{
    p.setPen(QPen(pins, 2, Qt::SolidLine, Qt::FlatCap));
    for (int i = 0; i < 4; ++i) {
        const qreal t = r.top() + r.height() * (0.2 + 0.2 * i);
        const qreal u = r.left() + r.width() * (0.2 + 0.2 * i);
        p.drawLine(QPointF(r.left() - 5, t), QPointF(r.left(), t));
        p.drawLine(QPointF(r.right(), t), QPointF(r.right() + 5, t));
        p.drawLine(QPointF(u, r.top() - 5), QPointF(u, r.top()));
        p.drawLine(QPointF(u, r.bottom()), QPointF(u, r.bottom() + 5));
    }
    p.setPen(QPen(pins, 1.5));
    p.setBrush(body);
    p.drawRoundedRect(r, 3, 3);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(alpha(pins, 120), 1));
    p.drawEllipse(QRectF(r.left() + 4, r.top() + 4, 4, 4));
}

// Draws a round badge with a dark 2.5 px outline and a white tick (check = true) or cross; the
// mark's half-size is 45 % of the radius, so a 12 px badge gives 5.4 px.
void drawBadge(QPainter &p, const QPointF &c, qreal rad, const QColor &fill, bool check)
{
    p.setPen(QPen(QColor(0x1b, 0x1b, 0x1a), 2.5));
    p.setBrush(fill);
    p.drawEllipse(c, rad, rad);
    p.setPen(QPen(Qt::white, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const qreal k = rad * 0.45;
    if (check) {
        QPainterPath path;
        path.moveTo(c + QPointF(-k, 0.1 * k));
        path.lineTo(c + QPointF(-0.25 * k, 0.8 * k));
        path.lineTo(c + QPointF(k, -0.7 * k));
        p.drawPath(path);
    } else {
        p.drawLine(c + QPointF(-k, -k), c + QPointF(k, k));
        p.drawLine(c + QPointF(-k, k), c + QPointF(k, -k));
    }
}

// Draws one icon chosen by "kind"; an unlisted kind throws. The warn, info, error, chip, usb and
// lock icons use fixed coordinates centred on 32, so they line up only on a picture about 64 px
// square. The plus, minus, min, close, arrow and folder kinds follow the state, and plus, minus
// and folder sit on a drawKey background.
void rGlyph(QPainter &p, const PicEntry &e, const Palette &pal)
{
    const QString kind = e.get(QStringLiteral("kind"));
    const St s = stateOf(e);
    const QSizeF sz = e.size;
    const QPointF c(sz.width() / 2, sz.height() / 2);
    const QColor light(0xf2, 0xf2, 0xee);

    if (kind == QLatin1String("warn")) {
        QPainterPath tri;
        tri.moveTo(32, 6);
        tri.lineTo(59, 55);
        tri.lineTo(5, 55);
        tri.closeSubpath();
        QLinearGradient g(0, 6, 0, 56);
        g.setColorAt(0, pal.accentHi);
        g.setColorAt(1, pal.accent);
        p.setPen(QPen(pal.accentLo, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(g);
        p.drawPath(tri);
        p.setPen(QPen(QColor(0x22, 0x1a, 0x08), 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(32, 22), QPointF(32, 38));
        p.drawPoint(QPointF(32, 47));
    } else if (kind == QLatin1String("info") || kind == QLatin1String("error")) {
        const QColor base = kind == QLatin1String("info") ? pal.info : pal.danger;
        // The light spot sits 8 px up and left of centre, and the disc has a fixed 27 px radius.
        QRadialGradient g(c - QPointF(8, 8), 36);
        g.setColorAt(0, base.lighter(125));
        g.setColorAt(1, base.darker(115));
        p.setPen(QPen(base.darker(140), 2));
        p.setBrush(g);
        p.drawEllipse(c, 27, 27);
        if (kind == QLatin1String("info")) {
            p.setPen(QPen(light, 6, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(32, 29), QPointF(32, 45));
            p.drawPoint(QPointF(32, 19));
        } else {
            p.setPen(QPen(light, 5.5, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(22, 22), QPointF(42, 42));
            p.drawLine(QPointF(22, 42), QPointF(42, 22));
        }
    } else if (kind == QLatin1String("chipfail") || kind == QLatin1String("chipok")) {
        drawChip(p, QRectF(12, 12, 34, 34), QColor(0x2b, 0x2b, 0x29), QColor(0xb8, 0xb8, 0xb3));
        // The badge centre sits on the chip's lower-right corner (12 + 34 = 46), so it overlaps
        // both the body and its pins.
        drawBadge(p, QPointF(46, 46), 12, kind == QLatin1String("chipok") ? pal.good : pal.danger,
                  kind == QLatin1String("chipok"));
    } else if (kind == QLatin1String("usb")) {
        // A plug pulled out of its socket.
        const QColor metal(0xc8, 0xc8, 0xc3);
        p.setPen(QPen(metal.darker(140), 6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3, 32), QPointF(9, 32));
        p.setPen(QPen(metal.darker(160), 1.5));
        p.setBrush(QColor(0x44, 0x44, 0x41));
        p.drawRoundedRect(QRectF(8, 21, 20, 22), 3, 3);
        p.setBrush(metal);
        p.drawRect(QRectF(28, 24.5, 11, 15));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x3a, 0x3a, 0x38));
        p.drawRect(QRectF(31, 28, 5, 2.5));
        p.drawRect(QRectF(31, 34, 5, 2.5));
        p.setPen(QPen(metal.darker(160), 1.5));
        p.setBrush(QColor(0x2e, 0x2e, 0x2c));
        p.drawRoundedRect(QRectF(47, 17, 15, 30), 3, 3);
        p.setBrush(QColor(0x0e, 0x0e, 0x0d));
        p.drawRect(QRectF(49.5, 24.5, 8, 15));
        // The break, in the danger colour.
        p.setPen(QPen(pal.danger, 3, Qt::SolidLine, Qt::RoundCap));
        // Four short strokes, two above and two below, in the gap between plug and socket.
        p.drawLine(QPointF(41, 9), QPointF(43.5, 18));
        p.drawLine(QPointF(35, 11), QPointF(39.5, 19));
        p.drawLine(QPointF(41, 55), QPointF(43.5, 46));
        p.drawLine(QPointF(35, 53), QPointF(39.5, 45));
    } else if (kind == QLatin1String("lock")) {
        p.setPen(QPen(QColor(0xb8, 0xb8, 0xb3), 5, Qt::SolidLine, Qt::FlatCap));
        p.setBrush(Qt::NoBrush);
        // The shackle is the upper half of a 24x30 ellipse; 0 to 180 × 16 sixteenths of a degree
        // is the top half-turn, and the two straight legs carry it down into the body.
        p.drawArc(QRectF(20, 8, 24, 30), 0, 180 * 16);
        p.drawLine(QPointF(20, 23), QPointF(20, 30));
        p.drawLine(QPointF(44, 23), QPointF(44, 30));
        QLinearGradient g(0, 28, 0, 58);
        g.setColorAt(0, pal.accentHi);
        g.setColorAt(1, pal.accent);
        p.setPen(QPen(pal.accentLo, 1.5));
        p.setBrush(g);
        p.drawRoundedRect(QRectF(12, 28, 40, 30), 5, 5);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x22, 0x1a, 0x08));
        p.drawEllipse(QPointF(32, 40), 4, 4);
        p.drawRect(QRectF(30.5, 41, 3, 9));
    } else if (kind == QLatin1String("plus") || kind == QLatin1String("minus")) {
        // A radius of half the width turns the key into a circle on a square picture.
        drawKey(p, inner(e.size), sz.width() / 2 - 0.5, s, pal);
        p.setPen(QPen(s == St::Focus ? QColor(255, 255, 255) : pal.text, 1.6, Qt::SolidLine, Qt::FlatCap));
        // Both strokes reach 28 % of the width either side of the centre.
        const qreal k = sz.width() * 0.28;
        p.drawLine(QPointF(c.x() - k, c.y()), QPointF(c.x() + k, c.y()));
        if (kind == QLatin1String("plus"))
            p.drawLine(QPointF(c.x(), c.y() - k), QPointF(c.x(), c.y() + k));
    } else if (kind == QLatin1String("min") || kind == QLatin1String("close")) {
        // Only Focus counts as hover here; selected states draw the same as normal.
        const bool hover = s == St::Focus;
        if (hover) {
            p.setPen(Qt::NoPen);
            p.setBrush(kind == QLatin1String("close") ? pal.danger : pal.raisedHi.lighter(130));
            p.drawRoundedRect(inner(e.size), 3, 3);
        }
        // The min bar sits below the centre, at 60 % of the stroke half-size.
        const QColor ink = hover ? QColor(255, 255, 255) : pal.textDim.lighter(115);
        const qreal k = sz.width() * 0.22;
        p.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap));
        if (kind == QLatin1String("min")) {
            p.drawLine(QPointF(c.x() - k, c.y() + k * 0.6), QPointF(c.x() + k, c.y() + k * 0.6));
        } else {
            p.drawLine(QPointF(c.x() - k, c.y() - k), QPointF(c.x() + k, c.y() + k));
            p.drawLine(QPointF(c.x() - k, c.y() + k), QPointF(c.x() + k, c.y() - k));
        }
    } else if (kind == QLatin1String("arrow")) {
        // The chevron spans the width minus 2 px, so its round caps stay inside the picture.
        drawChevron(p, c, sz.width() - 2, s == St::Focus ? pal.accentHi : pal.textDim, 1.5);
    } else if (kind == QLatin1String("folder")) {
        drawKey(p, inner(e.size), 3, s, pal);
        const QColor ink = s == St::Focus ? pal.accentHi : pal.text;
        QPainterPath f;
        f.moveTo(8, 8.5);
        f.lineTo(12.5, 8.5);
        f.lineTo(14, 10.5);
        f.lineTo(21, 10.5);
        f.lineTo(21, 17.5);
        f.lineTo(8, 17.5);
        f.closeSubpath();
        p.setPen(QPen(ink, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(alpha(ink, 60));
        p.drawPath(f);
    } else {
        throw PicError(QStringLiteral("unknown glyph \"%1\"").arg(kind).toStdString());
    }
}

void rRing(QPainter &p, const PicEntry &e, const Palette &pal)
{
    const bool bright = e.flag(QStringLiteral("bright"));
    // The outer ellipse is inset 1 px; the inner one is a further "width" px (18 by default)
    // inside it.
    const QRectF outer(1, 1, e.size.width() - 2, e.size.height() - 2);
    const qreal width = e.get(QStringLiteral("width"), QStringLiteral("18")).toDouble();
    QPainterPath ring;
    ring.addEllipse(outer);
    ring.addEllipse(outer.adjusted(width, width, -width, -width));
    // With odd-even fill, the area inside both ellipses is left empty, so only the band between
    // them is painted.
    ring.setFillRule(Qt::OddEvenFill);
    QLinearGradient g(outer.topLeft(), outer.bottomRight());
    // The bright ring has no outline and an accent gradient; the unlit ring uses fixed greys with
    // a 1 px border.
    if (bright) {
        g.setColorAt(0, pal.accentHi);
        g.setColorAt(1, pal.accentDeep);
        p.setPen(Qt::NoPen);
    } else {
        g.setColorAt(0, QColor(0x3c, 0x3c, 0x3a));
        g.setColorAt(1, QColor(0x26, 0x26, 0x25));
        p.setPen(QPen(QColor(0x4a, 0x4a, 0x47), 1));
    }
    p.setBrush(g);
    p.drawPath(ring);
}

void rBar(QPainter &p, const PicEntry &e, const Palette &pal)
{
    const bool filled = e.flag(QStringLiteral("filled"));
    const QRectF r = inner(e.size, 2);
    // A radius of half the height rounds the bar's ends fully.
    const qreal rad = r.height() / 2;
    if (filled) {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, pal.accentHi);
        g.setColorAt(1, pal.accentDeep);
        p.setPen(QPen(pal.accentLo, 1));
        p.setBrush(g);
    } else {
        p.setPen(QPen(pal.frameHi, 1));
        p.setBrush(QColor(0x12, 0x12, 0x11));
    }
    p.drawRoundedRect(r, rad, rad);
}

void rDial(QPainter &p, const PicEntry &e, const Palette &pal)
{
    const QPointF c(e.size.width() / 2.0, e.size.height() / 2.0);
    // R leaves 1 px of margin; tick marks run from R - 3 to R and the knob body has radius R - 5.
    const qreal R = e.size.width() / 2.0 - 1;
    if (e.get(QStringLiteral("part")) == QLatin1String("pointer")) {
        // Pointing straight down at angle 0; the dial rotates it about the centre.
        p.setPen(QPen(pal.accent, 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(c + QPointF(0, R * 0.35), c + QPointF(0, R * 0.78));
        return;
    }
    p.setPen(QPen(alpha(pal.textDim, 140), 1));
    for (int i = 0; i <= 10; ++i) {
        // Eleven ticks 27° apart cover 45° to 315°. d = (-sin a, cos a) points straight down at
        // 0°, so the ticks leave a 90° gap at the bottom, centred on the pointer's rest direction.
        const qreal a = (45 + 27 * i) * M_PI / 180.0;
        const QPointF d(-std::sin(a), std::cos(a));
        p.drawLine(c + d * (R - 3), c + d * R);
    }
    QRadialGradient g(c - QPointF(4, 5), R);
    g.setColorAt(0, QColor(0x5a, 0x5a, 0x57));
    g.setColorAt(1, QColor(0x26, 0x26, 0x25));
    p.setPen(QPen(QColor(0x10, 0x10, 0x0f), 1));
    p.setBrush(g);
    p.drawEllipse(c, R - 5, R - 5);
}

void rField(QPainter &p, const PicEntry &e, const Palette &pal)
{
    p.setPen(QPen(pal.frameHi, 1));
    p.setBrush(QColor(0x17, 0x17, 0x16));
    // A dark input box with a frame, and a shadow line along the inside top edge, 3 px in from
    // each end, for an inset look.
    p.drawRoundedRect(inner(e.size), 3, 3);
    p.setPen(QPen(QColor(0, 0, 0, 110), 1));
    p.drawLine(QPointF(3, 1.5), QPointF(e.size.width() - 3, 1.5));
}

// Title strip, frame and close-button area of a frameless dialog.
void drawDialogChrome(QPainter &p, const QSize &sz, int strip, const Palette &pal)
{
    // Fills the window colour first so the whole picture is opaque, then draws the strip gradient
    // over it.
    p.fillRect(QRect(QPoint(0, 0), sz), pal.window);
    QLinearGradient g(0, 0, 0, strip);
    g.setColorAt(0, pal.strip.lighter(115));
    g.setColorAt(1, pal.strip);
    p.fillRect(QRect(0, 0, sz.width(), strip), g);
    p.setPen(QPen(alpha(pal.accent, 150), 1));
    // The accent line sits on the strip's last pixel row (strip - 0.5), so a strip of 25 draws it
    // through row 24.
    p.drawLine(QPointF(0, strip - 0.5), QPointF(sz.width(), strip - 0.5));
    p.setPen(QPen(pal.frame, 1));
    p.setBrush(Qt::NoBrush);
    // The 1 px frame around the whole dialog is drawn last so nothing covers it.
    p.drawRect(inner(sz));
}

void drawFrame(QPainter &p, const QRectF &r, const Palette &pal, const QColor &fill = QColor())
{
    p.setPen(QPen(pal.frame, 1));
    // An invalid, default-constructed QColor means "no fill given" and falls back to the panel
    // colour.
    p.setBrush(fill.isValid() ? fill : pal.panel);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}

// Draws full-size backdrops chosen by "kind", mostly laid out with fixed pixel positions; an
// unlisted kind throws.
void rPanel(QPainter &p, const PicEntry &e, const Palette &pal)
{
    const QString kind = e.get(QStringLiteral("kind"));
    const QSize sz = e.size;
    if (kind == QLatin1String("mixer")) {
        p.fillRect(QRect(QPoint(0, 0), sz), pal.window);
        QLinearGradient g(0, 0, 0, 80);
        g.setColorAt(0, pal.strip);
        g.setColorAt(1, pal.window);
        // The top 80 px fade from the strip colour into the window colour.
        p.fillRect(QRect(0, 0, sz.width(), 80), g);
        p.setPen(QPen(alpha(pal.accent, 150), 1));
        p.drawLine(QPointF(560, 71.5), QPointF(900, 71.5));
        // Two columns of five rows; the rows paint their own fill.
        for (int col = 0; col < 2; ++col) {
            const int x = col == 0 ? 25 : 650;
            drawFrame(p, QRectF(x - 8, 88, 622, 500), pal);
            for (int row = 0; row < 5; ++row) {
                // Row tops are listed one by one because their spacing varies between 104 and 105
                // px.
                const int y = QVector<int>{100, 204, 309, 413, 518}.at(row);
                drawFrame(p, QRectF(x - 3, y - 3, 612, 65), pal, pal.plot);
            }
        }
    } else if (kind == QLatin1String("delay")) {
        drawDialogChrome(p, sz, 25, pal);
        // Each row is a 106x180 frame with three unit captions stacked at fixed offsets and a
        // divider 38.5 px down; x is the column's left edge.
        const auto row = [&](int x, int y) {
            drawFrame(p, QRectF(x + 1, y, 106, 180), pal);
            // Unit cues left of the ms, inch and cm boxes.
            const char *units[] = {"ms", "in", "cm"};
            const int ys[] = {43, 75, 106};
            for (int i = 0; i < 3; ++i)
                drawLabel(p, QRectF(x + 2, y + ys[i], 20, 22), QString::fromLatin1(units[i]), 9,
                          pal.caption, Qt::AlignCenter);
            p.setPen(QPen(alpha(pal.frameHi, 120), 1));
            p.drawLine(QPointF(x + 8, y + 38.5), QPointF(x + 100, y + 38.5));
        };
        // Six columns 138 px apart at y = 70, then two more columns at y = 260 under the first
        // two.
        for (int i = 0; i < 6; ++i)
            row(138 * i, 70);
        row(0, 260);
        row(138, 260);
    } else if (kind == QLatin1String("about")) {
        drawDialogChrome(p, sz, 28, pal);
        drawLogoMark(p, QRectF(70, 46, 44, 44), pal);
        drawLabel(p, QRectF(124, 42, 200, 34), QStringLiteral("VX-9"), 28, pal.text, Qt::AlignLeft | Qt::AlignVCenter, true);
        drawLabel(p, QRectF(125, 74, 200, 18), QStringLiteral("DSP CONFIGURATION"), 10, pal.caption, Qt::AlignLeft | Qt::AlignVCenter);
        p.setPen(QPen(pal.frame, 1));
        p.drawLine(QPointF(70, 101.5), QPointF(320, 101.5));
    } else if (kind == QLatin1String("logo")) {
        // The large faint mark uses opacity 0.06, and the text alpha of 13 out of 255 keeps it
        // just as faint.
        drawLogoMark(p, QRectF(40, 30, 100, 100), pal, 0.06);
        QColor c(255, 255, 255, 13);
        drawLabel(p, QRectF(160, 20, 320, 120), QStringLiteral("VX-9"), 96, c, Qt::AlignLeft | Qt::AlignVCenter, true);
    } else if (kind == QLatin1String("icon")) {
        // The desktop's application icon: the logo mark alone, opaque.
        drawLogoMark(p, QRectF(QPointF(0, 0), sz), pal);
    } else if (kind == QLatin1String("tile")) {
        drawFrame(p, QRectF(QPointF(0, 0), sz), pal, pal.panel);
        p.fillRect(QRectF(1, 1, sz.width() - 2, 29), pal.raised);
        p.setPen(QPen(pal.accent, 1));
        p.drawLine(QPointF(1, 30.5), QPointF(sz.width() - 1, 30.5));
        p.setPen(QPen(pal.frame, 1));
        p.drawLine(QPointF(6, 62.5), QPointF(sz.width() - 6, 62.5));
    } else if (kind == QLatin1String("thumb")) {
        // The face is first drawn at 1280x730 on its own transparent image with the same render
        // hints, then scaled down to the entry size with smooth filtering.
        QImage face(1280, 730, QImage::Format_ARGB32_Premultiplied);
        face.fill(Qt::transparent);
        {
            // The inner painter is scoped so it ends before the image is drawn, since an image
            // still being painted must not be read.
            QPainter fp(&face);
            fp.setRenderHint(QPainter::Antialiasing);
            fp.setRenderHint(QPainter::TextAntialiasing);
            drawFace(fp, face.size(), false, pal);
        }
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(QPointF(0, 0), sz), face);
        p.setPen(QPen(pal.frameHi, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(inner(sz));
    } else {
        throw PicError(QStringLiteral("unknown panel \"%1\"").arg(kind).toStdString());
    }
}

} // namespace

// ---------------------------------------------------------------- public

Palette paletteFor(const QString &accent)
{
    Palette p;
    p.window = QColor(0x1f, 0x1f, 0x1e);
    p.strip = QColor(0x15, 0x15, 0x14);
    p.panel = QColor(0x28, 0x28, 0x26);
    p.raised = QColor(0x2f, 0x2f, 0x2d);
    p.raisedHi = QColor(0x3d, 0x3d, 0x3a);
    p.frame = QColor(0x3a, 0x3a, 0x37);
    p.frameHi = QColor(0x56, 0x56, 0x52);
    p.plot = QColor(0x19, 0x19, 0x18);
    p.text = QColor(0xcd, 0xd6, 0xe1);
    p.textDim = QColor(0x8d, 0x92, 0x99);
    p.caption = QColor(0x9f, 0x9f, 0x9f);
    p.danger = QColor(0xe0, 0x55, 0x4b);
    p.good = QColor(0x4c, 0xb0, 0x6a);
    p.info = QColor(0x4f, 0x8f, 0xc8);
    // Only "ember" changes the palette; every other accent, unknown ones included, gets the
    // default accent colours. Ember also warms the window, strip and panel greys, while the other
    // colours stay shared.
    if (accent == QLatin1String("ember")) {
        p.accent = QColor(0xf2, 0x6b, 0x2f);
        p.accentHi = QColor(0xff, 0x95, 0x5c);
        p.accentLo = QColor(0xb8, 0x48, 0x18);
        p.accentDeep = QColor(0xc4, 0x4e, 0x1c);
        p.window = QColor(0x21, 0x1d, 0x1b);
        p.strip = QColor(0x17, 0x13, 0x12);
        p.panel = QColor(0x2b, 0x26, 0x23);
    } else {
        p.accent = QColor(0xfe, 0xb2, 0x29);
        p.accentHi = QColor(0xff, 0xcc, 0x66);
        p.accentLo = QColor(0xc0, 0x82, 0x14);
        p.accentDeep = QColor(0xd5, 0x9b, 0x41);
    }
    return p;
}

// Draws text after checking that the chosen font can show every character, throwing otherwise; the
// painter's state is saved and restored, so the font and pen do not leak into the caller's
// drawing.
void drawLabel(QPainter &p, const QRectF &r, const QString &text, qreal px,
               const QColor &c, int flags, bool bold)
{
    bool cjk = false;
    // Any code point in the CJK ranges 0x2E80–0x9FFF or the full-width forms 0xFF00–0xFFEE
    // switches the whole string to the CJK font.
    for (uint u : text.toUcs4())
        cjk = cjk || (u >= 0x2e80 && u < 0xa000) || (u >= 0xff00 && u < 0xffef);
    QFont f(cjk ? QStringLiteral("WenQuanYi Micro Hei") : QStringLiteral("Liberation Sans"));
    f.setPixelSize(qRound(px));
    // Bold is dropped for CJK text, even when requested.
    f.setBold(bold && !cjk);
    // No silent substitution: a missing glyph must fail the build, not
    // turn into an empty box in a shipped picture.
    f.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferAntialias));
    const QRawFont raw = QRawFont::fromFont(f);
    // Spaces and newlines are skipped because a font need not map them to a glyph; every other
    // character must be supported by the raw font.
    for (uint u : text.toUcs4()) {
        if (u == ' ' || u == '\n')
            continue;
        if (!raw.isValid() || !raw.supportsCharacter(u)) {
            // The error names the current picture from g_current, the font family and the code
            // point as four or more hex digits, e.g. U+4e2d.
            throw PicError(QStringLiteral("%1: font \"%2\" cannot show U+%3 of \"%4\"; install fonts-wqy-microhei and fonts-liberation2")
                               .arg(g_current, raw.familyName())
                               .arg(u, 4, 16, QLatin1Char('0'))
                               .arg(text)
                               .toStdString());
        }
    }
    p.save();
    p.setFont(f);
    p.setPen(c);
    p.drawText(r, flags, text);
    p.restore();
}

// Draws the logo: a rounded square, with corner radius 22 % of its width, filled with an accent
// gradient, and three dark rounded bars over it, all at opacity a. For a 100x100 rect the bars
// start at x = 22, 44 and 66, are 13 px wide, are 38, 62 and 46 px tall, and all end at y = 80.
void drawLogoMark(QPainter &p, const QRectF &r, const Palette &pal, qreal a)
{
    p.save();
    p.setOpacity(a);
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, pal.accentHi);
    g.setColorAt(1, pal.accentDeep);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(r, r.width() * 0.22, r.width() * 0.22);
    // Three EQ bars cut out of the mark.
    p.setBrush(QColor(0x15, 0x15, 0x14));
    const qreal bw = r.width() * 0.13;
    const qreal heights[] = {0.38, 0.62, 0.46};
    for (int i = 0; i < 3; ++i) {
        const qreal x = r.left() + r.width() * (0.22 + 0.22 * i);
        const qreal h = r.height() * heights[i];
        p.drawRoundedRect(QRectF(x, r.bottom() - r.height() * 0.2 - h, bw, h), bw / 2, bw / 2);
    }
    p.restore();
}

QString outputFileName(const QString &name, int scale)
{
    const QString base = name.endsWith(QLatin1String(".png")) ? name.chopped(4) : name;
    return scale == 1 ? base + QLatin1String(".png") : QStringLiteral("%1@%2x.png").arg(base).arg(scale);
}

// Parses a picture list. Each line has the form "name WxH recipe key=value ..."; blank lines and
// lines starting with '#' are skipped. Errors throw with the file path and line number.
QVector<PicEntry> readPictureList(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw PicError(QStringLiteral("cannot read %1").arg(path).toStdString());
    QTextStream in(&f);
    in.setCodec("UTF-8");
    // The size must be exactly digits, 'x', digits; for example "64x64" gives QSize(64, 64).
    static const QRegularExpression size(QStringLiteral("^(\\d+)x(\\d+)$"));
    // A value is either a double-quoted string, which may contain spaces but no quote, or a run of
    // non-space characters.
    static const QRegularExpression param(QStringLiteral("(\\w+)=(\"[^\"]*\"|\\S+)"));
    QVector<PicEntry> out;
    int lineNo = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        ++lineNo;
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1Char('#')))
            continue;
        // The name, size and recipe are read from the text before any '#', split on spaces.
        const QStringList head = t.section(QLatin1Char('#'), 0, 0).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const auto fail = [&](const QString &why) {
            return PicError(QStringLiteral("%1:%2: %3").arg(path).arg(lineNo).arg(why).toStdString());
        };
        if (head.size() < 3)
            throw fail(QStringLiteral("expected: name WxH recipe [key=value ...]"));
        PicEntry e;
        e.name = head.at(0);
        e.line = lineNo;
        const auto m = size.match(head.at(1));
        if (!m.hasMatch())
            throw fail(QStringLiteral("bad size \"%1\"").arg(head.at(1)));
        e.size = QSize(m.captured(1).toInt(), m.captured(2).toInt());
        e.recipe = head.at(2);
        // Parameters are matched in the text after the recipe word, found by searching past the
        // size token so that a recipe word also used in the name is not taken.
        const int from = t.indexOf(head.at(2), t.indexOf(head.at(1)) + head.at(1).size()) + head.at(2).size();
        auto it = param.globalMatch(t.mid(from));
        while (it.hasNext()) {
            const auto pm = it.next();
            QString v = pm.captured(2);
            // The surrounding quotes are removed, so text="Main out" stores Main out.
            if (v.startsWith(QLatin1Char('"')))
                v = v.mid(1, v.size() - 2);
            e.params.insert(pm.captured(1), v);
        }
        // Names must be unique, because each name becomes an output file; a repeat throws at the
        // line of the second entry.
        for (const PicEntry &o : qAsConst(out))
            if (o.name == e.name)
                throw fail(QStringLiteral("%1 listed twice").arg(e.name));
        out.append(e);
    }
    return out;
}

QImage drawPicture(const PicEntry &e, int scale)
{
    // drawLabel reads this to name the picture in its errors.
    g_current = e.name;
    const Palette pal = paletteFor(e.get(QStringLiteral("accent"), QStringLiteral("amber")));
    // The image holds size × scale pixels, and the device pixel ratio makes recipes draw in
    // logical units: a 20x10 entry at scale 2 gives 40x20 pixels drawn with 20x10 coordinates.
    QImage img(e.size * scale, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(scale);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Each recipe word maps to one drawing function; "face" is passed the language flag "lang=zh"
    // directly, and an unknown word throws with the picture name.
    const QString &r = e.recipe;
    if (r == QLatin1String("button"))
        rButton(p, e, pal);
    else if (r == QLatin1String("combo"))
        rCombo(p, e, pal);
    else if (r == QLatin1String("track"))
        rTrack(p, e, pal);
    else if (r == QLatin1String("thumb"))
        rThumb(p, e, pal);
    else if (r == QLatin1String("mute"))
        rMute(p, e, pal);
    else if (r == QLatin1String("dot"))
        rDot(p, e, pal);
    else if (r == QLatin1String("toggle"))
        rToggle(p, e, pal);
    else if (r == QLatin1String("speaker"))
        rSpeaker(p, e, pal);
    else if (r == QLatin1String("glyph"))
        rGlyph(p, e, pal);
    else if (r == QLatin1String("ring"))
        rRing(p, e, pal);
    else if (r == QLatin1String("bar"))
        rBar(p, e, pal);
    else if (r == QLatin1String("dial"))
        rDial(p, e, pal);
    else if (r == QLatin1String("field"))
        rField(p, e, pal);
    else if (r == QLatin1String("panel"))
        rPanel(p, e, pal);
    else if (r == QLatin1String("face"))
        drawFace(p, e.size, e.get(QStringLiteral("lang")) == QLatin1String("zh"), pal);
    else
        throw PicError(QStringLiteral("%1: unknown recipe \"%2\"").arg(e.name, r).toStdString());
    // The painter must end before the image is converted and returned.
    p.end();
    // Converts from the premultiplied format used for painting to straight ARGB32.
    return img.convertToFormat(QImage::Format_ARGB32);
}
