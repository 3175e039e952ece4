#pragma once

#include <QPixmap>
#include <QSlider>

// A picture slider on the toolkit's slider: a groove, a fill up to the
// handle's left edge and a handle, horizontal. The toolkit handles presses
// (a press on the handle drags it, a press beside it pages while held); its
// hit test sees the handle where the picture is drawn.
class CustomSlider : public QSlider
{
    Q_OBJECT
public:
    explicit CustomSlider(QWidget *parent = nullptr);

    void setValue(int value);
    void setRange(int min, int max);
    void stepUp();
    void stepDown();
    void setFocusBuddy(QWidget *buddy, bool use = true);
    void setGroovePixmaps(const QString &groove, const QString &fill);
    void setHandlePixmaps(const QString &handle, const QString &second);

    // Where the handle's left edge is drawn for a value, and the value a
    // drag puts at a handle position: the largest value drawn at or left of
    // it. Both 0 / the minimum for an empty range.
    int handleLeft(int value) const;
    int valueAt(int x) const;
    QRect handleRect(int value) const;
    QRect widgetRect() const { return m_rect; }
    // A press beside the handle is paging while held.
    bool isPaging() const { return repeatAction() != SliderNoAction; }

signals:
    void sliderClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    bool drawable() const;
    void endHeldPress();

    QPixmap m_groove;
    QPixmap m_fill;
    QPixmap m_handle;
    QPixmap m_second;
    QRect m_rect;
    bool m_useBuddy = false;
    QWidget *m_buddy = nullptr;
    int m_grab = 0;   // pointer minus handle left at the press on the handle
};
