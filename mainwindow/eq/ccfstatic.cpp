/*
 * Draws the equaliser response of one channel and lets the mouse pick and drag its band and
 * crossover markers. An EQFilter model owns the curve and the hit testing; a second one recomputes
 * the curves of the other shown outputs, which are cached per output and drawn in grey. The
 * picture is built from cached layers in device pixels: a background, a grey layer, a curve layer
 * that copies the background, and the final frame with the markers, each rebuilt only when its
 * dirty flag or its size calls for it. A Circlewidget child pulses over the selected marker and
 * stops once it is given an empty geometry.
 */
#include "ccfstatic.h"

#include "conversions.h"
#include "eqfilter.h"
#include "globals.h"
#include "imageedit.h"
#include "numspin.h"
#include "themepicture.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace {

// Square caps and bevel joins for every line the graph draws, from the grid to the curve.
QPen linePen(const QColor &colour, int width)
{
    return QPen(QBrush(colour), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

} // namespace

// ---------------------------------------------------------------- Circlewidget

Circlewidget::Circlewidget(QWidget *parent)
    : QWidget(parent)
{
    m_timer.setInterval(60);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &Circlewidget::nextAnimationFrame);
}

void Circlewidget::SetAnimating(bool on)
{
    if (on)
        m_timer.start(60);
    else
        m_timer.stop();
}

void Circlewidget::SetRingColor(const QColor &colour)
{
    m_ringColour = colour;
    update();
}

void Circlewidget::nextAnimationFrame()
{
    // The ring grows from radius 5 to half the width, then restarts; once it comes within 6 px of
    // that edge, its opacity drops a tenth per frame. With width 41, half is 20: opacity stays 0.7
    // up to radius 13, then falls to 0 at radius 20.
    const int half = width() / 2;
    if (m_radius < half)
        ++m_radius;
    else
        m_radius = 5;
    if (m_radius + 6 < half)
        m_opacityStep = 7;
    else
        --m_opacityStep;
    update();
    // An empty geometry is how CCFStatic hides the marker, so the animation stops itself there.
    if (geometry() == QRect())
        m_timer.stop();
}

void Circlewidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2, height() / 2);
    p.setPen(Qt::NoPen);
    p.setBrush(m_ringColour);
    p.setOpacity(qBound(0.0, m_opacityStep * 0.1, 1.0));
    p.drawEllipse(QPointF(0, 0), m_radius, m_radius);
    p.setOpacity(1.0);
    // A 16 by 16 disc centred on the widget carries the marker's text over the expanding ring.
    const QRect disc(QPoint(-8, -8), QPoint(7, 7));
    p.setPen(m_ringColour);
    p.drawEllipse(disc);
    if (!m_text.isEmpty()) {
        p.setPen(m_textColour);
        p.drawText(disc, Qt::AlignCenter, m_text);
    }
}

// ---------------------------------------------------------------- CCFStatic

CCFStatic::CCFStatic(QWidget *parent)
    : QLabel(parent)
    , m_gridFreq { 20, 30, 40, 50, 60, 70, 80, 90, 100, 200, 300, 400, 500, 600,
                   700, 800, 900, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000 }
    , m_edit(new EQFilter)
    , m_spare(new EQFilter)
    , m_pulse(new Circlewidget(this))
    , m_markerFont(QStringLiteral("Arial"), 8)
    , m_dbLabels { QStringLiteral("+12"), QStringLiteral("+9"), QStringLiteral("+6"),
                   QStringLiteral("+3"), QStringLiteral("0"), QStringLiteral("-3"),
                   QStringLiteral("-6"), QStringLiteral("-9"), QStringLiteral("-12") }
{
    // Hover selects, so every move matters, not only those of a drag.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    m_pulse->SetRingColor(m_pulseColour);
    m_pulse->setFont(m_markerFont);
    // The marker sits on top of the item it marks; the graph must still
    // see every hover and press there.
    m_pulse->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Starts hidden: placePulse gives it a rectangle only once an item is selected.
    m_pulse->setGeometry(QRect());
}

CCFStatic::~CCFStatic()
{
    // The pulse marker is a child widget and goes with the label; only the two models are deleted
    // here.
    delete m_edit;
    delete m_spare;
}

void CCFStatic::SetupGraph(const QRect &rect, int kind, int channel)
{
    m_kind = kind;
    m_channel = channel;
    // The high-pass and low-pass markers take item numbers 10 and 11 for an input and 31 and 32
    // for an output.
    if (kind == EQFilter::KindInput) {
        m_count = MUSIC_BAND_COUNT;
        m_highPassItem = 10;
        m_lowPassItem = 11;
    } else if (kind == EQFilter::KindOutput) {
        m_count = OUT_BAND_COUNT;
        m_highPassItem = 31;
        m_lowPassItem = 32;
    }
    // The plot is inset from the given rectangle: a rectangle 800 wide and 300 high at (0, 0)
    // gives a plot ending at (785, 270).
    const QRect plot(QPoint(EQFilter::PlotLeft, EQFilter::PlotTop),
                     QPoint(rect.right() - rect.left() - 14, rect.bottom() - rect.top() - 29));
    // Cached grey curves are in plot pixels, so a new plot rectangle forces each of them to be
    // recomputed.
    if (plot != m_plotRect) {
        for (GreyCurve &g : m_grey)
            g.valid = false;
    }
    m_plotRect = plot;
    m_graphWidth = rect.right() - rect.left() + 1;
    m_graphHeight = rect.bottom() - rect.top() + 1;
    m_edit->SetChannel(m_plotRect, channel, kind);
    for (int i = 0; i < GridCount; ++i)
        m_gridX[i] = FreqToPixelX(m_gridFreq[i], m_plotRect.width()) + EQFilter::PlotLeft;
    m_clipRect = m_plotRect;

    // Drawn at the next paint; the window repaints when it selects.
    m_backgroundDirty = true;
    m_greyLayerDirty = true;
    m_pathDirty = true;
    m_frameDirty = true;
}

void CCFStatic::SelectBand(int item)
{
    m_selectedItem = m_hoverItem = item;
    // Unlike UpdateCurve, the model is set to the channel afresh rather than only recalculated;
    // the GEQ mode, reset and bypass changes all end here.
    m_edit->SetChannel(m_plotRect, m_channel, m_kind);
    modelChanged();
}

void CCFStatic::UpdateCurve(int item)
{
    m_selectedItem = m_hoverItem = item;
    m_edit->Recalc();
    modelChanged();
}

void CCFStatic::SetGEQMode(bool geq, bool reset)
{
    m_geq = geq;
    m_edit->SetGEQMode(geq, reset);
    SelectBand(m_selectedItem);
}

void CCFStatic::ResetEQ()
{
    m_edit->ResetBands();
    SelectBand(m_selectedItem);
}

void CCFStatic::SetEQBypass(bool restore)
{
    m_edit->BypassBands(restore);
    SelectBand(m_selectedItem);
}

void CCFStatic::SetFlatFlag(bool flat)
{
    Q_UNUSED(flat)
    // The value texts follow the model's own flag, taken from the gains:
    // "0.0" exactly when every gain is 0 dB, whatever a caller believes.
    // Every change of the gains already redraws, so nothing is left to do.
}

void CCFStatic::SetBandMarkersHidden(bool hidden)
{
    m_bandMarkersHidden = hidden;
    pictureChanged();
}

void CCFStatic::SetXoverMarkersHidden(bool hidden)
{
    m_xoverMarkersHidden = hidden;
    pictureChanged();
}

bool CCFStatic::IsFlat() const
{
    return m_edit->IsFlat();
}

QPainterPath CCFStatic::SplinePath(const QPolygonF &points, double tension, int steps)
{
    QPainterPath path;
    const int n = points.size();
    if (n == 0)
        return path;
    if (n == 1 || steps < 1) {
        path.moveTo(points.first());
        for (int k = 1; k < n; ++k)
            path.lineTo(points[k]);
        return path;
    }
    path.reserve((n - 1) * (steps + 1));
    // Indices past either end are clamped, so the first and last segments take their outer tangent
    // from the end point itself.
    const auto at = [&](int k) { return points[qBound(0, k, n - 1)]; };
    bool first = true;
    for (int k = 0; k + 1 < n; ++k) {
        const QPointF p0 = at(k);
        const QPointF p1 = at(k + 1);
        // Each tangent is the tension times the chord between the two neighbours; with tension 0.5
        // this is a Catmull-Rom spline through every point.
        const QPointF t1 = tension * (p1 - at(k - 1));
        const QPointF t2 = tension * (at(k + 2) - p0);
        // Each segment gives steps + 1 points, and its first repeats the previous segment's last,
        // which is why (n - 1) × (steps + 1) elements are reserved.
        for (int j = 0; j <= steps; ++j) {
            const double t = double(j) / steps;
            const double t2s = t * t;
            const double t3 = t2s * t;
            // Hermite basis: at t = 0.5 the weights are 0.5, 0.5, 0.125 and -0.125, so the
            // midpoint is the average of p0 and p1 nudged by the tangents.
            const double c1 = 2 * t3 - 3 * t2s + 1;
            const double c2 = 3 * t2s - 2 * t3;
            const double c3 = t3 - 2 * t2s + t;
            const double c4 = t3 - t2s;
            const QPointF q = c1 * p0 + c2 * p1 + c3 * t1 + c4 * t2;
            if (first) {
                path.moveTo(q);
                first = false;
            } else {
                path.lineTo(q);
            }
        }
    }
    return path;
}

QVector<QPainterPath> CCFStatic::Pieces(const QPainterPath &path)
{
    // Neighbouring pieces share their end point, so the curve stays one line.
    constexpr int kSegments = 16;
    QVector<QPainterPath> pieces;
    const int n = path.elementCount();
    // With 40 elements the pieces cover 0 to 16, 16 to 32 and 32 to 39; a path of a single element
    // gives no piece at all.
    for (int first = 0; first + 1 < n; first += kSegments) {
        QPainterPath piece;
        piece.moveTo(path.elementAt(first));
        const int last = qMin(n - 1, first + kSegments);
        for (int k = first + 1; k <= last; ++k)
            piece.lineTo(path.elementAt(k));
        pieces.append(piece);
    }
    return pieces;
}

void CCFStatic::StrokePieces(QPainter &p, const QVector<QPainterPath> &pieces)
{
    for (const QPainterPath &piece : pieces)
        p.drawPath(piece);
}

// ---------------------------------------------------------------- mouse

void CCFStatic::EmitEqChanged(int item)
{
    // The controls redraw the band at every step; a stored value they cannot
    // show must not raise a modal box, which would end the drag.
    const NumSpin::WarningLimit quiet(0);
    // The quiet limit lasts only while this emit runs, since the guard is destroyed when the
    // function returns.
    emit eqChanged(item, false);
}

void CCFStatic::mousePressEvent(QMouseEvent *event)
{
    // Without a hovered item the press is dropped entirely, not even passed to the base class.
    if (m_hoverItem == -1)
        return;
    const QPoint p = event->pos();
    if (!m_edit->PressAt(p, m_hoverItem)) {
        QLabel::mousePressEvent(event);
        return;
    }
    const bool selectionMoved = m_selectedItem != m_hoverItem;
    m_selectedItem = m_hoverItem;
    EmitEqChanged(m_hoverItem);
    // Only a change of selection or a press on a crossover marker needs the markers redrawn here;
    // the curve itself changes through the drag.
    if (selectionMoved || m_hoverItem == m_highPassItem || m_hoverItem == m_lowPassItem)
        pictureChanged();
    QLabel::mousePressEvent(event);
}

void CCFStatic::mouseReleaseEvent(QMouseEvent *event)
{
    m_edit->Release();
    QLabel::mouseReleaseEvent(event);
}

void CCFStatic::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = event->pos();
    const int dragged = m_edit->DraggedItem();
    // A move counts as a drag only while the model holds a dragged item and the left button is
    // down; any other move is a hover.
    if (dragged >= 0 && (event->buttons() & Qt::LeftButton)) {
        // The signal is sent and the curve rebuilt only when the model reports that the drag moved
        // a value.
        m_dragChanged = m_edit->DragTo(p);
        if (m_dragChanged) {
            EmitEqChanged(dragged);
            modelChanged();
        }
    } else {
        EQFilter::HitKind hit = EQFilter::HitNone;
        const int item = m_edit->ItemAt(p, &hit);
        if (item >= 0) {
            // Hovering selects: the item under the mouse becomes both hovered and selected, and
            // the markers are redrawn only when that changes.
            if (item != m_hoverItem || item != m_selectedItem) {
                m_hoverItem = m_selectedItem = item;
                pictureChanged();
            }
            switch (hit) {
            case EQFilter::HitBandMarker:
                setCursor(m_geq ? Qt::SizeVerCursor : Qt::SizeAllCursor);
                break;
            default:   // a Q handle or a crossover marker
                setCursor(Qt::SizeHorCursor);
                break;
            }
        } else {
            setCursor(Qt::ArrowCursor);
        }
    }
    QLabel::mouseMoveEvent(event);
}

// ---------------------------------------------------------------- painting

void CCFStatic::modelChanged()
{
    // A model change dirties the curve path and then everything pictureChanged covers; a picture
    // change leaves the path alone and only recomposes the frame.
    m_pathDirty = true;
    pictureChanged();
}

void CCFStatic::pictureChanged()
{
    m_frameDirty = true;
    // The pulse is placed at once: as a child widget it is not part of the composed frame.
    placePulse();
    update();
}

void CCFStatic::changeEvent(QEvent *event)
{
    // The crossover value text ("OFF") is translated when it is drawn.
    if (event->type() == QEvent::LanguageChange)
        pictureChanged();
    QLabel::changeEvent(event);
}

void CCFStatic::resizeEvent(QResizeEvent *event)
{
    // The curve path is not marked dirty here; only SetupGraph changes the plot it is drawn in.
    m_backgroundDirty = true;
    m_greyLayerDirty = true;
    m_frameDirty = true;
    QLabel::resizeEvent(event);
}

QSize CCFStatic::frameSize() const
{
    // Frame size in device pixels: a 400 by 300 widget at ratio 2 gives 800 by 600.
    return size() * devicePixelRatioF();
}

QString CCFStatic::markerText(int item) const
{
    // Crossover markers show H and L, bands their 1-based number, so item 0 reads 1.
    if (item == m_highPassItem)
        return QStringLiteral("H");
    if (item == m_lowPassItem)
        return QStringLiteral("L");
    return QString::number(item + 1);
}

const QPixmap &CCFStatic::markerSprite(int item)
{
    const QString text = markerText(item);
    auto it = m_sprites.find(text);
    if (it != m_sprites.end())
        return *it;
    // The disc's outline reaches half a pixel beyond its square.
    const qreal dpr = devicePixelRatioF();
    // The 17 px disc at offset 1 leaves a margin of one pixel on every side of the 19 px sprite.
    QPixmap sprite(QSize(19, 19) * dpr);
    sprite.setDevicePixelRatio(dpr);
    sprite.fill(Qt::transparent);
    QPainter p(&sprite);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF square(1, 1, 17, 17);
    p.setPen(linePen(m_markerColour, 1));
    p.setBrush(m_markerColour);
    p.drawEllipse(square);
    p.setFont(m_markerFont);
    p.setPen(m_markerTextColour);
    p.drawText(square, Qt::AlignCenter, text);
    p.end();
    return *m_sprites.insert(text, sprite);
}

void CCFStatic::placePulse()
{
    const int item = m_selectedItem;
    const bool isBand = item >= 0 && item < m_count;
    const bool isXover = item == m_highPassItem || item == m_lowPassItem;
    // The pulse is hidden when nothing is selected, when the item is neither a band nor a
    // crossover, or when the markers of its kind are hidden.
    if (item < 0 || (!isBand && !isXover) || (isBand && m_bandMarkersHidden)
        || (isXover && !isBand && m_xoverMarkersHidden)) {
        m_pulse->setGeometry(QRect());
        return;
    }
    const QRectF marker = m_edit->MarkerRect(item);
    // The ring extends the marker by 12 px on each side: a 17 by 17 marker at (100, 50) gives a 41
    // by 41 ring at (88, 38).
    const QRect ring(int(marker.left() - 12), int(marker.top() - 12), int(marker.width() + 24),
                     int(marker.height() + 24));
    if (m_pulse->geometry() != ring)
        m_pulse->setGeometry(ring);
    m_pulse->SetText(markerText(item));
    // Started only when not already running, so a running ring keeps its phase while it moves.
    if (!m_pulse->IsAnimating())
        m_pulse->SetAnimating(true);
}

bool CCFStatic::refreshGreyCurves()
{
    // Anything that changes which grey curves are drawn counts as a change: the edited channel, a
    // shown flag, or a rebuilt curve.
    bool changed = m_greyChannel != m_channel;
    m_greyChannel = m_channel;
    for (int i = 0; i < OUTPUT_COUNT; ++i) {
        // The edited channel never appears in grey; it is drawn as the main curve.
        const uint8_t shown = g_CurveShown[i] != 0 && i != m_channel;
        if (shown != m_greyShown[i])
            changed = true;
        m_greyShown[i] = shown;
        if (!shown)
            continue;
        GreyCurve &g = m_grey[i];
        const OutputData record = ImageEdit::Output(i);
        // The cache is reused while the stored bands and crossover bytes equal the copy taken when
        // it was built.
        if (g.valid && std::memcmp(g.bands, record.bands, sizeof g.bands) == 0
            && std::memcmp(&g.crossover, &record.crossover, sizeof g.crossover) == 0)
            continue;
        // The spare model computes the other output's curve, leaving the edited model untouched.
        m_spare->SetChannel(m_plotRect, i, m_kind);
        g.path = SplinePath(m_spare->CurvePolygon(), 0.5, 2);
        g.pieces = Pieces(g.path);
        std::memcpy(g.bands, record.bands, sizeof g.bands);
        g.crossover = record.crossover;
        g.valid = true;
        ++m_curveBuilds;
        changed = true;
    }
    return changed;
}

void CCFStatic::DrawBackground(QPainter &p)
{
    // Loaded once, when the theme is known; the background is redrawn only
    // when the geometry changes.
    if (m_logo.isNull())
        m_logo = LoadPicture(g_ThemeSubPaths[THEME_OUTPUT] + QLatin1String("LOGO"));
    if (!m_logo.isNull())
        p.drawPixmap(280, 35, m_logo);

    const QRect &r = m_plotRect;
    const int w = r.width();
    const int h = r.height();
    p.setPen(linePen(m_gridColour, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    for (int i = 1; i < GridCount; ++i)
        p.drawLine(m_gridX[i], r.top() + 1, m_gridX[i], r.bottom());
    // Seven inner lines split the height into eighths; with a plot 240 high they fall every 30 px.
    for (int j = 1; j <= 7; ++j) {
        const int y = r.top() + int(h * 0.125 * j);
        p.drawLine(r.left(), y, r.right(), y);
    }

    p.setPen(m_scaleColour);
    p.setFont(font());
    // Nine labels run from +12 at the top border to -12 at the bottom, so each eighth of the
    // height is 3 dB.
    for (int j = 0; j <= 8; ++j)
        p.drawText(QPoint(15, r.top() + 5 + int(h * 0.125 * j)), m_dbLabels[j]);
    static const struct {
        const char *text;
        int freq;
        int shift;
    } scale[] = { { "30", 30, 33 },     { "100", 100, 30 },   { "200", 200, 30 },
                  { "500", 500, 30 },   { "1K", 1000, 33 },   { "2K", 2000, 33 },
                  { "5K", 5000, 33 },   { "10K", 10000, 33 }, { "20K", 20000, 28 } };
    // The baseline is the plot height minus one plus 26, without adding the plot's top offset.
    const int baseline = (r.bottom() - r.top()) + 26;
    for (const auto &s : scale)
        p.drawText(QPoint(FreqToPixelX(s.freq, w) + s.shift, baseline), QLatin1String(s.text));
}

void CCFStatic::DrawBandMarker(QPainter &p, int item, bool notSelected)
{
    // The selected item is drawn by the pulse marker (placePulse).
    if (!notSelected)
        return;
    const QRectF m = m_edit->MarkerRect(item);
    // Shifted up and left by one pixel because the sprite's disc starts at (1, 1).
    p.drawPixmap(QPointF(m.left() - 1, m.top() - 1), markerSprite(item));
}

void CCFStatic::DrawCurves(QPainter &p)
{
    p.save();
    p.setClipRect(m_clipRect);
    p.setRenderHint(QPainter::Antialiasing);

    // The area under the response is tinted at 20% opacity before the grey curves and the main
    // line are drawn over it.
    p.setOpacity(0.2);
    p.setPen(linePen(m_fillColour, 1));
    p.setBrush(m_fillColour);
    p.drawPolygon(m_edit->FillPolygon(), Qt::OddEvenFill);
    p.setOpacity(1.0);

    if (m_greyLayerUsed)
        p.drawImage(QPoint(0, 0), m_greyLayer);

    p.setPen(linePen(m_curveColour, 2));
    p.setBrush(Qt::NoBrush);
    StrokePieces(p, m_currentPieces);
    p.restore();
}

void CCFStatic::DrawMarkers(QPainter &p)
{
    p.save();
    p.setClipRect(m_clipRect);
    p.setRenderHint(QPainter::Antialiasing);

    if (!m_bandMarkersHidden) {
        for (int b = 0; b < m_count; ++b)
            DrawBandMarker(p, b, b != m_selectedItem);
    }
    if (!m_xoverMarkersHidden) {
        DrawBandMarker(p, m_highPassItem, m_highPassItem != m_selectedItem);
        DrawBandMarker(p, m_lowPassItem, m_lowPassItem != m_selectedItem);
    }

    // The value text of the selected item is drawn even when the markers of its kind are hidden.
    if (m_selectedItem >= 0) {
        p.setFont(m_markerFont);
        p.setPen(m_valueColour);
        p.drawText(m_edit->LabelRect(m_selectedItem), Qt::AlignCenter, m_edit->LabelText(m_selectedItem));
        // Handles are drawn only for items numbered below the high-pass item, so the crossover
        // markers get none.
        if (m_selectedItem < m_highPassItem) {
            p.setPen(linePen(m_handleColour, 1));
            p.setBrush(Qt::NoBrush);
            // Half-pixel inset: the outline covers exactly the handle's pixels.
            const auto outline = [](const QRect &r) { return QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5); };
            p.drawRect(outline(m_edit->LeftHandleRect(m_selectedItem)));
            p.drawRect(outline(m_edit->RightHandleRect(m_selectedItem)));
        }
    }
    p.restore();
}

void CCFStatic::composeFrame()
{
    const QSize fs = frameSize();
    const qreal dpr = devicePixelRatioF();
    // A layer is reallocated when the frame size changes, as it does with the device ratio; true
    // then forces a full redraw, since a new image holds no picture yet.
    const auto layer = [&](QImage &image) {
        if (image.size() != fs) {
            image = QImage(fs, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(dpr);
            return true;
        }
        return false;
    };

    bool curvesChanged = false;
    // Layers are built in order: the curve layer copies the background and the frame copies the
    // curve layer, so a change in an earlier layer must reach every later one through
    // curvesChanged.
    if (layer(m_background) || m_backgroundDirty) {
        m_background.fill(Qt::transparent);
        QPainter p(&m_background);
        DrawBackground(p);
        m_backgroundDirty = false;
        curvesChanged = true;
    }

    const bool greyChanged = refreshGreyCurves();
    if (layer(m_greyLayer) || m_greyLayerDirty || greyChanged) {
        curvesChanged = true;
        m_greyLayer.fill(Qt::transparent);
        // Remembered so that DrawCurves skips blending an empty grey image.
        m_greyLayerUsed = std::any_of(std::begin(m_greyShown), std::end(m_greyShown), [](uint8_t s) { return s != 0; });
        QPainter p(&m_greyLayer);
        p.setClipRect(m_clipRect);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(linePen(m_greyColour, 2));
        p.setBrush(Qt::NoBrush);
        for (int i = 0; i < OUTPUT_COUNT; ++i)
            if (m_greyShown[i])
                StrokePieces(p, m_grey[i].pieces);
        m_greyLayerDirty = false;
    }

    if (m_pathDirty) {
        // Tension 0.5 and 2 steps per point, the same as the grey curves, so all the lines are
        // built alike.
        m_currentPath = SplinePath(m_edit->CurvePolygon(), 0.5, 2);
        m_currentPieces = Pieces(m_currentPath);
        ++m_curveBuilds;
        m_pathDirty = false;
        curvesChanged = true;
    }

    // Copies (the painter detaches them) are cheaper than clearing and
    // blending. The curves change with an edit; the markers and the value
    // text also with a hover, which then costs no stroke.
    if (curvesChanged || m_curveLayer.size() != fs) {
        m_curveLayer = m_background;
        QPainter p(&m_curveLayer);
        DrawCurves(p);
    }
    m_frame = m_curveLayer;
    QPainter p(&m_frame);
    DrawMarkers(p);
    m_frameDirty = false;
}

void CCFStatic::paintEvent(QPaintEvent *event)
{
    // A curve shown in grey may have been edited by someone who told no
    // one (a linked output, another panel): look at the records first.
    if (!m_frameDirty && refreshGreyCurves()) {
        m_greyLayerDirty = true;
        m_frameDirty = true;
        // A partial repaint would show the new grey curves only inside the exposed rectangle, so a
        // full one is queued.
        if (event->rect() != rect())
            update();
    }
    if (m_frameDirty || m_frame.size() != frameSize())
        composeFrame();
    QPainter p(this);
    // Only the exposed part is copied: at ratio 2, an exposed 20 by 20 rectangle at (10, 10) reads
    // the frame's 40 by 40 area at (20, 20).
    p.drawImage(event->rect().topLeft(), m_frame,
                QRectF(QPointF(event->rect().topLeft()) * devicePixelRatioF(),
                       QSizeF(event->rect().size()) * devicePixelRatioF()));
}
