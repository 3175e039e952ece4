// The main-window background. The window paints nothing but this picture,
// so every panel frame and static caption sits exactly where the panels
// place their widgets (absolute window coordinates, 1280 x 730).
#include "picgen.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

struct Caption
{
    const char *en;
    const char *zh;
};

QString pick(const Caption &c, bool chinese)
{
    return chinese ? QString::fromUtf8(c.zh) : QString::fromUtf8(c.en);
}

void panel(QPainter &p, const QRectF &r, const Palette &pal, const QColor &fill)
{
    p.setPen(QPen(pal.frame, 1));
    p.setBrush(fill);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
}

// Panel heading: accent bar and a small caps caption.
void heading(QPainter &p, qreal x, qreal y, const QString &text, const Palette &pal)
{
    p.fillRect(QRectF(x, y + 3, 3, 11), pal.accent);
    drawLabel(p, QRectF(x + 8, y, 200, 17), text, 11, pal.text, Qt::AlignLeft | Qt::AlignVCenter, true);
}

void caption(QPainter &p, const QRectF &r, const QString &text, const Palette &pal,
             int align = Qt::AlignRight | Qt::AlignVCenter, qreal px = 11)
{
    drawLabel(p, r, text, px, pal.caption, align);
}

// Top view of a car, nose up, drawn as quiet outlines behind the speaker
// buttons of the time-alignment panel.
void car(QPainter &p)
{
    const QRectF body(30, 150, 166, 244);
    QPainterPath shell;
    shell.moveTo(body.left() + 30, body.top());
    shell.cubicTo(body.left() + 6, body.top() + 2, body.left(), body.top() + 26, body.left(), body.top() + 52);
    shell.lineTo(body.left(), body.bottom() - 34);
    shell.cubicTo(body.left(), body.bottom() - 8, body.left() + 12, body.bottom(), body.left() + 34, body.bottom());
    shell.lineTo(body.right() - 34, body.bottom());
    shell.cubicTo(body.right() - 12, body.bottom(), body.right(), body.bottom() - 8, body.right(), body.bottom() - 34);
    shell.lineTo(body.right(), body.top() + 52);
    shell.cubicTo(body.right(), body.top() + 26, body.right() - 6, body.top() + 2, body.right() - 30, body.top());
    shell.closeSubpath();
    QLinearGradient g(body.topLeft(), body.topRight());
    g.setColorAt(0, QColor(0x24, 0x24, 0x23));
    g.setColorAt(0.5, QColor(0x2c, 0x2c, 0x2a));
    g.setColorAt(1, QColor(0x24, 0x24, 0x23));
    p.setPen(QPen(QColor(0x4a, 0x4a, 0x46), 1.5));
    p.setBrush(g);
    p.drawPath(shell);

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x3c, 0x3c, 0x39), 1.2));
    // Windscreen and rear window.
    QPainterPath ws;
    ws.moveTo(body.left() + 26, body.top() + 64);
    ws.quadTo(body.center().x(), body.top() + 46, body.right() - 26, body.top() + 64);
    ws.lineTo(body.right() - 32, body.top() + 84);
    ws.quadTo(body.center().x(), body.top() + 72, body.left() + 32, body.top() + 84);
    ws.closeSubpath();
    p.setBrush(QColor(0x1d, 0x1d, 0x1c));
    p.drawPath(ws);
    QPainterPath rw;
    rw.moveTo(body.left() + 34, body.bottom() - 58);
    rw.quadTo(body.center().x(), body.bottom() - 64, body.right() - 34, body.bottom() - 58);
    rw.lineTo(body.right() - 28, body.bottom() - 46);
    rw.quadTo(body.center().x(), body.bottom() - 40, body.left() + 28, body.bottom() - 46);
    rw.closeSubpath();
    p.drawPath(rw);
    // Four seats.
    p.setBrush(QColor(0x26, 0x26, 0x25));
    for (int row = 0; row < 2; ++row)
        for (int side = 0; side < 2; ++side) {
            const QRectF seat(body.left() + 44 + side * 50, body.top() + 92 + row * 54, 28, 36);
            p.drawRoundedRect(seat, 6, 6);
        }
    // Centre line of the listening position.
    p.setPen(QPen(QColor(0x33, 0x33, 0x31), 1, Qt::DashLine));
    p.drawLine(QPointF(body.center().x() + 0.5, body.top() + 90), QPointF(body.center().x() + 0.5, body.bottom() - 90));
}

} // namespace

void drawFace(QPainter &p, const QSize &size, bool zh, const Palette &pal)
{
    p.save();
    p.scale(size.width() / 1280.0, size.height() / 730.0);
    p.fillRect(QRect(0, 0, 1280, 730), pal.window);

    // Title strip with the logo and model name at the left (drag area).
    QLinearGradient strip(0, 0, 0, 29);
    strip.setColorAt(0, pal.strip.lighter(118));
    strip.setColorAt(1, pal.strip);
    p.fillRect(QRect(0, 0, 1280, 29), strip);
    p.setPen(QPen(QColor(0, 0, 0, 160), 1));
    p.drawLine(QPointF(0, 28.5), QPointF(1280, 28.5));
    drawLogoMark(p, QRectF(10, 6, 17, 17), pal);
    drawLabel(p, QRectF(33, 4, 60, 21), QStringLiteral("VX-9"), 15, pal.text, Qt::AlignLeft | Qt::AlignVCenter, true);
    drawLabel(p, QRectF(76, 4, 64, 21), QStringLiteral("DSP"), 10, pal.textDim, Qt::AlignLeft | Qt::AlignVCenter, true);

    // Top bar: input source, presets, master volume, link.
    p.fillRect(QRect(0, 29, 1280, 33), QColor(0x24, 0x24, 0x23));
    p.setPen(QPen(pal.frame, 1));
    p.drawLine(QPointF(0, 61.5), QPointF(1280, 61.5));
    for (qreal x : {146.5, 520.5, 700.5, 1160.5}) {
        p.setPen(QPen(pal.frame, 1));
        p.drawLine(QPointF(x, 35), QPointF(x, 56));
    }
    caption(p, QRectF(150, 35, 88, 20), pick({"Source", "音源"}, zh), pal);
    caption(p, QRectF(328, 35, 73, 20), pick({"Presets", "预置"}, zh), pal);
    caption(p, QRectF(700, 34, 86, 20), pick({"Main Vol", "主音量"}, zh), pal);

    // Channel strips: one cell per output behind its channel and type buttons.
    panel(p, QRectF(6, 64, 1268, 58), pal, QColor(0x23, 0x23, 0x22));
    for (int i = 0; i < 8; ++i) {
        const qreal x = 13 + 162 * i;
        p.setPen(QPen(pal.frame, 1));
        p.setBrush(pal.panel);
        p.drawRoundedRect(QRectF(x + 0.5, 67.5, 117, 52), 4, 4);
    }

    // EQ: header band with the curve toggles and mode buttons, the plot
    // area (the graph draws frame, grid and curves itself) and the band rows.
    panel(p, QRectF(222, 126, 1052, 597), pal, pal.panel);
    p.setPen(QPen(pal.frame, 1));
    p.drawLine(QPointF(223, 159.5), QPointF(1273, 159.5));
    p.fillRect(QRect(223, 160, 1050, 291), pal.plot);
    p.setPen(QPen(pal.frame, 1));
    p.drawLine(QPointF(223, 451.5), QPointF(1273, 451.5));

    // Band rows: alternate column shading keeps the 31 bands apart.
    for (int j = 0; j < 31; ++j) {
        const int x = 259 + int(32.49 * j);
        if (j % 2 == 0)
            p.fillRect(QRect(x, 456, 31, 264), QColor(0x2c, 0x2c, 0x2a));
    }
    const qreal rows[] = {470, 499, 519, 540};
    p.setPen(QPen(QColor(0x33, 0x33, 0x31), 1));
    for (qreal y : {485.5, 507.5, 528.5, 550.5, 696.5})
        p.drawLine(QPointF(224, y), QPointF(1268, y));
    const Caption bandCaps[] = {{"ID", "序号"}, {"Freq", "频率"}, {"Q", "Q值"}, {"dB", "增益"}};
    for (int i = 0; i < 4; ++i)
        caption(p, QRectF(222, rows[i] - 10, 34, 20), pick(bandCaps[i], zh), pal, Qt::AlignCenter, 10);
    // dB scale beside the band faders (track 553..693, 0 dB in the middle).
    for (int k = 0; k <= 4; ++k) {
        const qreal y = 556 + (690 - 556) * k / 4.0;
        const char *label[] = {"+12", "+6", "0", "-6", "-12"};
        caption(p, QRectF(222, y - 7, 30, 14), QString::fromLatin1(label[k]), pal, Qt::AlignRight | Qt::AlignVCenter, 9);
        p.setPen(QPen(k == 2 ? pal.text : pal.frameHi, 1));
        p.drawLine(QPointF(253, std::floor(y) + 0.5), QPointF(257, std::floor(y) + 0.5));
    }
    caption(p, QRectF(222, 701, 36, 16), pick({"Bypass", "直通"}, zh), pal, Qt::AlignCenter, 9);

    // Time alignment: car top view behind the speaker buttons, then the
    // delay, unit and channel volume controls.
    panel(p, QRectF(4, 126, 214, 432), pal, pal.panel);
    heading(p, 12, 131, pick({"TIME ALIGNMENT", "延时设置"}, zh), pal);
    car(p);
    p.setPen(QPen(pal.frame, 1));
    p.drawLine(QPointF(10, 397.5), QPointF(212, 397.5));
    caption(p, QRectF(6, 403, 37, 22), pick({"Delay", "延时"}, zh), pal);
    caption(p, QRectF(98, 405, 55, 20), pick({"Unit", "单位"}, zh), pal);
    p.drawLine(QPointF(10, 438.5), QPointF(212, 438.5));
    caption(p, QRectF(13, 443, 200, 20), pick({"CH Volume", "通道音量"}, zh), pal, Qt::AlignLeft | Qt::AlignVCenter);

    // Crossover: high-pass and low-pass columns with slope and type rows.
    panel(p, QRectF(4, 566, 214, 157), pal, pal.panel);
    caption(p, QRectF(20, 578, 71, 20), pick({"Hi-Pass", "高通"}, zh), pal, Qt::AlignCenter);
    caption(p, QRectF(133, 578, 71, 20), pick({"Lo-Pass", "低通"}, zh), pal, Qt::AlignCenter);
    caption(p, QRectF(17, 624, 196, 20), pick({"Slope", "斜率"}, zh), pal, Qt::AlignCenter);
    caption(p, QRectF(17, 669, 196, 20), pick({"Type", "类型"}, zh), pal, Qt::AlignCenter);
    p.setPen(QPen(pal.frame, 1));
    for (qreal y : {633.5, 678.5}) {
        p.drawLine(QPointF(16, y), QPointF(84, y));
        p.drawLine(QPointF(146, y), QPointF(212, y));
    }
    p.drawLine(QPointF(110.5, 600), QPointF(110.5, 620));
    p.restore();
}
