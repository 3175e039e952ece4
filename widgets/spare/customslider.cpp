#include "customslider.h"

#include "heldpress.h"
#include "themepicture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionSlider>

namespace {

// Puts the toolkit's handle where the picture is drawn, so that its hit
// test (drag or page) and its page direction agree with what is seen.
class PictureSliderStyle : public QProxyStyle
{
public:
    QRect subControlRect(ComplexControl cc, const QStyleOptionComplex *opt, SubControl sc,
                         const QWidget *widget) const override
    {
        const auto *s = qobject_cast<const CustomSlider *>(widget);
        const auto *o = qstyleoption_cast<const QStyleOptionSlider *>(opt);
        if (cc == CC_Slider && s && o) {
            if (sc == SC_SliderHandle)
                return s->handleRect(o->sliderPosition);
            if (sc == SC_SliderGroove)
                return s->widgetRect();
        }
        return QProxyStyle::subControlRect(cc, opt, sc, widget);
    }
    SubControl hitTestComplexControl(ComplexControl cc, const QStyleOptionComplex *opt, const QPoint &pos,
                                     const QWidget *widget) const override
    {
        const auto *s = qobject_cast<const CustomSlider *>(widget);
        const auto *o = qstyleoption_cast<const QStyleOptionSlider *>(opt);
        if (cc == CC_Slider && s && o)
            return s->handleRect(o->sliderPosition).contains(pos) ? SC_SliderHandle : SC_SliderGroove;
        return QProxyStyle::hitTestComplexControl(cc, opt, pos, widget);
    }
};

QStyle *pictureSliderStyle()
{
    // One for all sliders; the application deletes it after the widgets.
    static QPointer<QStyle> style;
    if (!style) {
        style = new PictureSliderStyle;
        style->setParent(qApp);
    }
    return style;
}

} // namespace

CustomSlider::CustomSlider(QWidget *parent)
    : QSlider(Qt::Horizontal, parent)
    , m_rect(geometry())
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::ClickFocus);
    setStyle(pictureSliderStyle());
    setGroovePixmaps(QString(), QString());
    setHandlePixmaps(QString(), QString());
}

void CustomSlider::setValue(int value)
{
    QSlider::setValue(value);
}

void CustomSlider::setRange(int min, int max)
{
    QSlider::setRange(min, max);
}

void CustomSlider::stepUp()
{
    setValue(value() + 1);
}

void CustomSlider::stepDown()
{
    setValue(value() - 1);
}

void CustomSlider::setFocusBuddy(QWidget *buddy, bool use)
{
    m_buddy = buddy;
    m_useBuddy = use;
}

void CustomSlider::setGroovePixmaps(const QString &groove, const QString &fill)
{
    m_groove = LoadPicture(groove);
    m_fill = LoadPicture(fill);
    // A missing groove keeps the size the owner gave.
    if (!m_groove.isNull()) {
        m_rect = QRect(QPoint(0, 0), PictureSize(m_groove));
        setFixedSize(m_rect.size());
    }
    update();
}

void CustomSlider::setHandlePixmaps(const QString &handle, const QString &second)
{
    m_handle = LoadPicture(handle);
    // Loaded for the owner's sake; only the first handle is ever drawn.
    m_second = LoadPicture(second);
    update();
}

int CustomSlider::handleLeft(int value) const
{
    // The handle travels over the groove less its own width, so that it
    // stays inside the widget at the maximum.
    const qint64 range = qint64(maximum()) - minimum();
    const qint64 travel = qMax(0, m_rect.width() - PictureSize(m_handle).width());
    if (range <= 0)
        return 0;
    const qint64 v = qBound<qint64>(minimum(), value, maximum()) - minimum();
    return int(travel * v / range);
}

int CustomSlider::valueAt(int x) const
{
    // The smallest value whose handle sits at or right of x: both ends stay
    // reachable when several values share a pixel.
    const qint64 range = qint64(maximum()) - minimum();
    const qint64 travel = qMax(0, m_rect.width() - PictureSize(m_handle).width());
    if (range <= 0 || travel <= 0)
        return minimum();
    const qint64 at = qBound<qint64>(0, x, travel);
    return int(minimum() + (at * range + travel - 1) / travel);
}

QRect CustomSlider::handleRect(int value) const
{
    return QRect(QPoint(handleLeft(value), 0), PictureSize(m_handle));
}

bool CustomSlider::drawable() const
{
    return !m_groove.isNull() && maximum() > minimum();
}

void CustomSlider::paintEvent(QPaintEvent *)
{
    // Nothing to show without a groove or a range, and nothing to press.
    if (!drawable())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawPixmap(m_rect, m_groove);
    const int m = handleLeft(value());
    if (m > 0 && !m_fill.isNull()) {
        const QRect part(0, 0, m, m_rect.height());
        DrawPicturePart(painter, part, m_fill);
    }
    if (!m_handle.isNull())
        painter.drawPixmap(m, 0, m_handle);
}

void CustomSlider::mousePressEvent(QMouseEvent *event)
{
    if (!drawable()) {
        event->ignore();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        if (m_useBuddy && m_buddy)
            m_buddy->setFocus(Qt::OtherFocusReason);
        else
            setFocus(Qt::OtherFocusReason);
        emit sliderClicked();
        m_grab = event->localPos().toPoint().x() - handleLeft(value());
    }
    QSlider::mousePressEvent(event);
}

void CustomSlider::mouseMoveEvent(QMouseEvent *event)
{
    // A drag follows the picture's geometry, not the toolkit's own.
    if (!isSliderDown()) {
        QSlider::mouseMoveEvent(event);
        return;
    }
    event->accept();
    setSliderPosition(valueAt(event->localPos().toPoint().x() - m_grab));
}

void CustomSlider::wheelEvent(QWheelEvent *event)
{
    if (hasFocus())
        QSlider::wheelEvent(event);
    else
        event->ignore();
}

void CustomSlider::endHeldPress()
{
    setRepeatAction(SliderNoAction);
    setSliderDown(false);
}

bool CustomSlider::event(QEvent *event)
{
    if (EndsHeldPress(event, this))
        endHeldPress();
    return QSlider::event(event);
}

void CustomSlider::timerEvent(QTimerEvent *event)
{
    // The toolkit pages on while the press lasts, even after a popup or a
    // modal box took the mouse and the release will never come here.
    if (repeatAction() != SliderNoAction && HeldPressLost(this)) {
        endHeldPress();
        return;
    }
    QSlider::timerEvent(event);
}
