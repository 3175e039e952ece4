/*
 * A flat, transparent push button that paints its own picture and text for the current combination
 * of hover, selected and enabled state. The setters load the pictures, colours and texts, fill in
 * the missing selected and disabled variants from others, and the picture setters fix the button's
 * size to one picture. enterEvent and leaveEvent keep the hover flag, the owner sets the selected
 * flag, and paintEvent turns both flags into one picture, colour and text. Extra signals report
 * the pointer entering and leaving, a right-button release with its screen position, and a left
 * double-click.
 */
#include "mypushbutton.h"
#include "themepicture.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>

myPushButton::myPushButton(QWidget *parent)
    : QPushButton(parent)
{
    // The pixmap cache limit is in kilobytes and is global to the application, so every button
    // constructed sets it again for all widgets.
    QPixmapCache::setCacheLimit(1);
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    setStyleSheet(QStringLiteral("QPushButton{background:transparent;}"));
}

void myPushButton::fixSizeTo(const QPixmap &picture)
{
    // A missing picture keeps the size the form gave, so the button stays
    // visible (it then shows its filled text area).
    if (picture.isNull())
        return;
    // Equal minimum and maximum sizes stop layouts from stretching or shrinking the button away
    // from its picture.
    const QSize size = PictureSize(picture);
    resize(size);
    setMinimumSize(size);
    setMaximumSize(size);
}

void myPushButton::setPixmaps(const QString &normal, const QString &hover, const QString &selected,
                              const QString &selectedHover, const QString &disabled,
                              const QString &disabledSelected)
{
    m_normal = LoadPicture(normal);
    m_hoverPic = LoadPicture(hover);
    m_selectedPic = LoadPicture(selected);
    // An empty selected-hover path reuses the selected picture rather than loading from an empty
    // path.
    m_selectedHover = selectedHover.isEmpty() ? m_selectedPic : LoadPicture(selectedHover);
    m_disabled = LoadPicture(disabled);
    m_disabledSelected = LoadPicture(disabledSelected);
    // Without its own disabled-selected picture, a selected disabled button shows the plain
    // disabled picture.
    if (m_disabledSelected.isNull() && !m_disabled.isNull())
        m_disabledSelected = m_disabled;
    fixSizeTo(m_normal);
    update();
}

void myPushButton::setDisabledPixmaps(const QString &disabled, const QString &disabledSelected)
{
    m_disabled = LoadPicture(disabled);
    m_disabledSelected = LoadPicture(disabledSelected);
    if (m_disabledSelected.isNull() && !m_disabled.isNull())
        m_disabledSelected = m_disabled;
    // The size follows the disabled picture here, so calling setPixmaps afterwards resizes the
    // button to the normal picture again.
    fixSizeTo(m_disabled);
    update();
}

void myPushButton::setTextColors(const QColor &normal, const QColor &hover, const QColor &selected,
                                 const QColor &selectedHover)
{
    m_normalColour = normal;
    m_hoverColour = hover;
    m_selectedColour = selected;
    // A default-constructed, and so invalid, colour makes the selected-hover text use the hover
    // colour.
    m_selectedHoverColour = selectedHover.isValid() ? selectedHover : hover;
    update();
}

void myPushButton::setTexts(const QString &normal, const QString &selected)
{
    m_normalText = normal;
    // An empty selected text shows the normal text in both states.
    m_selectedText = selected.isEmpty() ? normal : selected;
    update();
}

void myPushButton::setSelected(bool selected, bool notify)
{
    if (selected != m_selected) {
        m_selected = selected;
        update();
    }
    // The signal comes even when the state is unchanged, so a call with notify set always reaches
    // the mouseEntered handlers.
    if (notify)
        emit mouseEntered();
}

// These layout setters do not repaint; their values take effect at the next paintEvent.
void myPushButton::setTextTop(int top)
{
    m_textTop = top;
}

void myPushButton::setTextLeft(int left)
{
    m_textLeft = left;
}

void myPushButton::setTextHeight(int bottom)
{
    m_textBottom = bottom;
}

void myPushButton::setFontSize(int pointSize)
{
    m_pointSize = pointSize;
}

void myPushButton::setTextAlignLeft()
{
    m_alignLeft = true;
}

void myPushButton::setNoSignalWhenDisabled(bool on)
{
    m_noSignalWhenDisabled = on;
}

void myPushButton::setDisabledLook(bool on)
{
    m_disabledLook = on;
    if (on) {
        setCursor(Qt::ArrowCursor);
        setEnabled(false);
        setStyleSheet(QStringLiteral("background:transparent;border:none;"));
    } else {
        setCursor(Qt::PointingHandCursor);
        setEnabled(true);
    }
    update();
}

void myPushButton::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    // With the disabled look, only the base button is painted: no pictures and no text.
    if (m_disabledLook)
        return;

    // The top edge is twice the stored top, and a bottom of 0 means the full height; for example,
    // left 4, top 3 and a height of 30 give a rect from (4,6) to (width,30).
    m_textRect = QRect(QPoint(m_textLeft, 2 * m_textTop),
                       QPoint(width(), m_textBottom != 0 ? m_textBottom : height()));
    const QPixmap &measure = m_normal.isNull() ? m_disabled : m_normal;
    const QSize measured = PictureSize(measure);
    // The picture is centred: a width of 100 and a picture 80 wide give x = 10.
    m_picX = (width() - measured.width()) / 2;
    m_picY = (height() - measured.height()) / 2;

    QPainter painter(this);
    // Without any picture, only the text rect is filled with the window brush, and no text is
    // drawn.
    if (m_normal.isNull() && m_disabled.isNull()) {
        painter.fillRect(m_textRect, palette().brush(QPalette::Window));
        return;
    }
    // A disabled button with a disabled picture shows only that picture, without text.
    if (!isEnabled() && !m_disabled.isNull()) {
        painter.drawPixmap(m_picX, m_picY, m_selected ? m_disabledSelected : m_disabled);
        return;
    }

    QFont font;
    font.setPointSize(m_pointSize);
    painter.setFont(font);
    QString normalText = m_normalText;
    QString selectedText = m_selectedText;
    // Without texts of its own, the button's text() serves for both states.
    if (normalText.isEmpty())
        normalText = selectedText = text();

    const QPixmap *picture;
    QColor colour;
    const QString *shown;
    if (m_hover && m_selected) {
        picture = &m_selectedHover;
        colour = m_selectedHoverColour;
        shown = &selectedText;
    } else if (m_hover) {
        picture = &m_hoverPic;
        colour = m_hoverColour;
        shown = &normalText;
    } else if (m_selected) {
        picture = &m_selectedPic;
        colour = m_selectedColour;
        shown = &selectedText;
    } else {
        picture = &m_normal;
        // A disabled button without a disabled picture reaches this branch, so only the colour
        // shows that it is disabled.
        colour = isEnabled() ? m_normalColour : m_disabledColour;
        shown = &normalText;
    }
    painter.drawPixmap(m_picX, m_picY, *picture);
    if (!shown->isEmpty()) {
        painter.setPen(colour);
        const int flags = (m_alignLeft ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter;
        painter.drawText(m_textRect, flags, *shown);
    }
}

void myPushButton::enterEvent(QEvent *event)
{
    QPushButton::enterEvent(event);
    // Hover is only recorded while enabled, but the signal still fires for a disabled button
    // unless setNoSignalWhenDisabled(true) was called.
    if (isEnabled()) {
        m_hover = true;
        update();
    }
    if (isEnabled() || !m_noSignalWhenDisabled)
        emit mouseEntered();
}

void myPushButton::leaveEvent(QEvent *event)
{
    QPushButton::leaveEvent(event);
    // Leaving always clears hover and emits, whatever the enabled state.
    m_hover = false;
    update();
    emit mouseLeaved();
}

void myPushButton::mouseReleaseEvent(QMouseEvent *event)
{
    QPushButton::mouseReleaseEvent(event);
    if (event->button() == Qt::RightButton)
        emit rightButtonClicked(mapToGlobal(event->localPos().toPoint()));
}

void myPushButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    QPushButton::mouseDoubleClickEvent(event);
    // Only a left double-click sets the flag and emits, after the base handling.
    if (event->button() == Qt::LeftButton) {
        m_doubleClickedFlag = true;
        emit doubleClicked();
    }
}
