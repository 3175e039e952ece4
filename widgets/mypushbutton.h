#pragma once

#include <QColor>
#include <QPixmap>
#include <QPushButton>
#include <QRect>

// A flat picture button drawn by two states of its own: hover (the pointer
// is over it) and selected (set by the owner). Owners react to clicked().
class myPushButton : public QPushButton
{
    Q_OBJECT
public:
    explicit myPushButton(QWidget *parent = nullptr);

    // Picture paths in the order normal, hover, selected, selected-hover,
    // disabled, disabled-selected; an empty path gives no picture.
    void setPixmaps(const QString &normal, const QString &hover, const QString &selected,
                    const QString &selectedHover = QString(), const QString &disabled = QString(),
                    const QString &disabledSelected = QString());
    void setDisabledPixmaps(const QString &disabled, const QString &disabledSelected);
    void setTextColors(const QColor &normal, const QColor &hover, const QColor &selected,
                       const QColor &selectedHover = QColor());
    void setTexts(const QString &normal, const QString &selected = QString());
    void setSelected(bool selected, bool notify = true);
    bool isSelected() const { return m_selected; }
    bool isHover() const { return m_hover; }
    void setTextTop(int top);
    void setTextLeft(int left);
    void setTextHeight(int bottom);
    void setFontSize(int pointSize);
    void setTextAlignLeft();
    void setNoSignalWhenDisabled(bool on);
    void setDisabledLook(bool on);

    QRect textRect() const { return m_textRect; }
    QPoint pictureOffset() const { return QPoint(m_picX, m_picY); }

    // Free for the owner; the button never reads it.
    int route = -1;

signals:
    void mouseEntered();
    void mouseLeaved();
    void rightButtonClicked(QPoint globalPos);
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void fixSizeTo(const QPixmap &picture);

    bool m_hover = false;
    bool m_selected = false;
    QString m_normalText;
    QString m_selectedText;
    QPixmap m_normal;
    QPixmap m_hoverPic;
    QPixmap m_selectedPic;
    QPixmap m_selectedHover;
    QPixmap m_disabled;
    QPixmap m_disabledSelected;
    QColor m_normalColour = QColor(QStringLiteral("#000"));
    QColor m_hoverColour = QColor(QStringLiteral("#F00"));
    QColor m_selectedColour = QColor(QStringLiteral("#FFF"));
    QColor m_selectedHoverColour;
    QColor m_disabledColour = QColor(QStringLiteral("#434d57"));
    QRect m_textRect;
    int m_picX = 0;
    int m_picY = 0;
    bool m_disabledLook = false;
    bool m_alignLeft = false;
    int m_textTop = 0;
    int m_textLeft = 0;
    int m_textBottom = 0;
    int m_pointSize = 9;
    bool m_noSignalWhenDisabled = false;
    bool m_doubleClickedFlag = false;
};
