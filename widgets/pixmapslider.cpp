/*
 * A slider widget drawn from pictures: a groove, a fill reaching up to the handle, and a handle
 * with a normal and a focused picture. The groove picture fixes the widget's size and its
 * orientation. A value maps linearly onto the handle centre along a track that is shortened by the
 * margins and the handle size, and vertical sliders are mirrored so that the maximum sits at the
 * top. paintEvent stores the handle rect, and mousePressEvent hit-tests against it, so a press
 * relies on the last paint. A press away from the handle moves one step toward the pointer, while
 * a press on the handle starts a drag.
 */
#include "pixmapslider.h"
#include "themepicture.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>

#include <cmath>
#include <cstdlib>

PixmapSlider::PixmapSlider(QWidget *parent)
    : QWidget(parent)
{
    // This sets the global pixmap cache limit, in kilobytes, for the whole application.
    QPixmapCache::setCacheLimit(1);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
}

void PixmapSlider::setGroovePixmaps(const QString &back, const QString &fill)
{
    m_groove = LoadPicture(back);
    m_fill = LoadPicture(fill);
    m_widgetRect = QRect(QPoint(0, 0), PictureSize(m_groove));
    setFixedSize(m_widgetRect.size());
    // A square groove counts as vertical.
    m_vertical = m_widgetRect.height() >= m_widgetRect.width();
    update();
}

void PixmapSlider::setHandlePixmaps(const QString &normal, const QString &focused)
{
    m_handle = LoadPicture(normal);
    m_handleFocused = LoadPicture(focused);
    const QSize handle = PictureSize(m_handle);
    m_handleWidth = handle.width();
    m_handleHeight = handle.height();
    update();
}

void PixmapSlider::setMargins(int left, int top, int right, int bottom)
{
    m_left = left;
    m_top = top;
    m_right = right;
    m_bottom = bottom;
    update();
}

// The current value is neither clamped nor repainted here; the next setValue clamps it.
void PixmapSlider::setRange(int min, int max)
{
    m_min = min;
    m_max = max;
}

// The value is clamped to [min, max]; with notify set, valueChanged fires even when the value is
// unchanged.
void PixmapSlider::setValue(int v, bool notify)
{
    if (v > m_max)
        v = m_max;
    if (v < m_min)
        v = m_min;
    m_value = v;
    if (notify)
        emit valueChanged(v);
    update();
}

void PixmapSlider::stepUp()
{
    // Comparing against max - step keeps the sum from passing the maximum: with max 100, step 5
    // and value 97, 97 < 95 fails and the value becomes 100.
    setValue(m_value < m_max - m_step ? m_value + m_step : m_max, true);
}

void PixmapSlider::stepDown()
{
    setValue(m_value > m_min + m_step ? m_value - m_step : m_min, true);
}

void PixmapSlider::setFocusBuddy(QWidget *buddy, bool use)
{
    m_buddy = buddy;
    m_useBuddy = use;
}

void PixmapSlider::setDisabledLook(bool on)
{
    m_disabledLook = on;
    setCursor(on ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

bool PixmapSlider::drawable() const
{
    // No groove or an empty range: nothing to draw and no value to map.
    return !m_groove.isNull() && m_max > m_min;
}

int PixmapSlider::track() const
{
    // This is the distance the handle centre travels: a height of 200 with top and bottom margins
    // of 10 and a handle 20 high gives 160.
    return m_vertical ? m_widgetRect.height() - m_top - m_bottom - m_handleHeight
                      : m_widgetRect.width() - m_left - m_right - m_handleWidth;
}

int PixmapSlider::trackStart() const
{
    // With the same numbers, the track starts at 10 + 10 = 20.
    return m_vertical ? m_top + m_handleHeight / 2 : m_left + m_handleWidth / 2;
}

int PixmapSlider::holdToTrack(int position) const
{
    const int end = m_vertical ? m_widgetRect.height() - m_bottom - m_handleHeight / 2
                               : m_widgetRect.width() - m_right - m_handleWidth / 2;
    // This clamps a position to [20, 180] in the example, where 180 = start + track.
    return qMax(trackStart(), qMin(end, position));
}

int PixmapSlider::handleCentre(int value) const
{
    const qint64 range = qint64(m_max) - m_min;
    if (range <= 0)
        return trackStart();
    // Mirroring puts the maximum at the top; for the range 0..100, value 75 on the vertical
    // example gives v = 25 and a centre of 20 + 160*25/100 = 60. The 64-bit product cannot
    // overflow.
    const qint64 v = m_vertical ? qint64(m_max) + m_min - value : value;
    return trackStart() + int(qint64(track()) * (v - m_min) / range);
}

int PixmapSlider::valueAt(int position) const
{
    const int t = track();
    const double range = double(m_max) - m_min;
    if (t <= 0 || range <= 0)
        return m_value;
    // This inverts handleCentre: position 60 gives 40/160*100 = 25, mirrored to 75. The result is
    // truncated and held to the int range before the conversion.
    const double v = std::trunc(m_min + double(position - trackStart()) / t * range);
    const double clamped = qBound(-2147483648.0, v, 2147483647.0);
    return m_vertical ? int(double(m_max) + m_min - clamped) : int(clamped);
}

QRect PixmapSlider::handleRect() const
{
    return m_handleRect;
}

void PixmapSlider::paintEvent(QPaintEvent *)
{
    // The empty handle rect makes later presses miss the handle, so no drag starts.
    if (!drawable()) {
        m_handleRect = QRect();
        m_fillRect = QRect();
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawPixmap(m_widgetRect, m_groove);

    const int centre = handleCentre(m_value);
    if (m_vertical) {
        // The fill runs from the widget's top or left edge to the handle centre; an empty rect at
        // centre 0 is skipped below.
        m_fillRect = QRect(0, 0, m_widgetRect.width(), centre);
        m_handleRect = QRect(m_left, centre - m_handleHeight / 2, m_handleWidth, m_handleHeight);
    } else {
        m_fillRect = QRect(0, 0, centre, m_widgetRect.height());
        m_handleRect = QRect(centre - m_handleWidth / 2, m_top, m_handleWidth, m_handleHeight);
    }
    if (m_fillRect.isValid())
        DrawPicturePart(painter, m_fillRect, m_fill);
    painter.drawPixmap(m_handleRect, m_focusedLook ? m_handleFocused : m_handle);
}

void PixmapSlider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_disabledLook) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    const QPoint pos = event->localPos().toPoint();
    m_dragging = m_handleRect.contains(pos);

    const int centre = handleCentre(m_value);
    m_grabOffset = axisOf(pos) - centre;
    const int half = (m_vertical ? m_handleHeight : m_handleWidth) / 2;
    // A grab off-centre keeps the handle at that offset from the pointer; for a press 5 px past
    // the centre of a 20 px handle, the offset stays 5. A press outside the handle uses no offset.
    if (std::abs(m_grabOffset) > half)
        m_grabOffset = 0;
    m_dragAt = holdToTrack(axisOf(pos) - m_grabOffset);

    if (drawable()) {
        const int at = m_dragAt;
        // A press away from the handle moves by only one step toward the pointer, clamped by
        // setValue; on a horizontal slider a tie counts as upward.
        if (at != centre) {
            const int target = valueAt(at);
            const bool up = m_vertical ? target > m_value : target >= m_value;
            setValue(up ? m_value + m_step : m_value - m_step, true);
        }
    }

    m_focusedLook = true;
    update();
    // The focus goes to the buddy when one is in use, otherwise to the slider, and the focused
    // handle picture is shown either way.
    if (m_useBuddy && m_buddy) {
        if (!m_buddy->hasFocus())
            m_buddy->setFocus(Qt::OtherFocusReason);
    } else {
        setFocus(Qt::OtherFocusReason);
    }
    emit sliderClicked();
    QWidget::mousePressEvent(event);
    // Handled here: the press must not reach a parent (a window drag).
    event->accept();
}

void PixmapSlider::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging && drawable()) {
        const int at = holdToTrack(axisOf(event->localPos().toPoint()) - m_grabOffset);
        // The value follows the pointer also where a neighbouring value
        // shares the handle position, else a drag could stop short of the
        // end value; but only once the pointer has moved along the axis: a
        // press on the handle that merely jitters must not change a value
        // that does not sit exactly on a pixel.
        const int target = valueAt(at);
        if (at != handleCentre(m_value) || (at != m_dragAt && target != m_value))
            setValue(target, true);
        // The position is kept so the next move can tell a real movement along the axis from a
        // jitter.
        m_dragAt = at;
    }
    QWidget::mouseMoveEvent(event);
    if (m_dragging)
        event->accept();
}

void PixmapSlider::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressed = false;
    // Release ends the drag, but the focused handle look remains until focus is lost.
    m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}

void PixmapSlider::focusOutEvent(QFocusEvent *event)
{
    // Losing the focus restores the normal handle picture.
    m_focusedLook = false;
    update();
    QWidget::focusOutEvent(event);
}
