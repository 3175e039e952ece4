#pragma once

#include <QPixmap>
#include <QRect>
#include <QWidget>

// A slider drawn from theme pictures: groove, fill up to the handle centre,
// and a handle with a normal and a focused look. Horizontal or vertical by
// the shape of its groove; in a vertical slider larger values sit higher.
// A click beside the handle steps once toward the click, a press on the
// handle drags it.
class PixmapSlider : public QWidget
{
    Q_OBJECT
public:
    explicit PixmapSlider(QWidget *parent = nullptr);

    void setGroovePixmaps(const QString &back, const QString &fill);
    void setHandlePixmaps(const QString &normal, const QString &focused);
    void setMargins(int left, int top, int right, int bottom);
    void setRange(int min, int max);
    void setValue(int v, bool notify = false);
    void stepUp();
    void stepDown();
    void setFocusBuddy(QWidget *buddy, bool use = true);
    void setDisabledLook(bool on);

    int value() const { return m_value; }
    bool isVertical() const { return m_vertical; }
    bool hasFocusedLook() const { return m_focusedLook; }
    bool disabledLook() const { return m_disabledLook; }
    QSize handleSize() const { return QSize(m_handleWidth, m_handleHeight); }

    // Geometry along the slider's axis, in widget pixels: the handle centre
    // for a value, and the value at a (track-held) position.
    int handleCentre(int value) const;
    int valueAt(int position) const;
    QRect handleRect() const;

signals:
    void sliderClicked();
    void valueChanged(int value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool drawable() const;
    int track() const;
    int trackStart() const;
    int holdToTrack(int position) const;
    int axisOf(const QPoint &p) const { return m_vertical ? p.y() : p.x(); }

    bool m_focusedLook = false;
    bool m_pressed = false;
    bool m_dragging = false;
    bool m_disabledLook = false;
    int m_grabOffset = 0;
    int m_dragAt = 0;   // the held pointer position of the last press or drag move
    bool m_vertical = false;
    int m_step = 1;
    int m_value = 0;
    int m_max = 0;
    int m_min = 0;
    int m_handleHeight = 0;
    int m_handleWidth = 0;
    bool m_useBuddy = false;
    QWidget *m_buddy = nullptr;
    QPixmap m_groove;
    QPixmap m_fill;
    QPixmap m_handle;
    QPixmap m_handleFocused;
    QRect m_widgetRect;
    QRect m_handleRect;
    QRect m_fillRect;
    int m_left = 0;
    int m_right = 0;
    int m_top = 0;
    int m_bottom = 0;
};
