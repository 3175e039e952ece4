#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QPixmap>
#include <QStyledItemDelegate>

// The read-only face text of a ComBoxBtn; any click on it is reported.
class PopupLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit PopupLineEdit(QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

// Draws the items of the open list centred.
class ComboBoxDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit ComboBoxDelegate(QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};

// A drop-down selector drawn as a picture (normal, or hover under the
// pointer) with the current text centred on top; a click on the face opens
// the list when there is something to choose.
class ComBoxBtn : public QComboBox
{
    Q_OBJECT
public:
    explicit ComBoxBtn(QWidget *parent = nullptr);

    void setPixmaps(const QString &normal, const QString &hover);
    bool isHover() const { return m_hover; }
    // Opens the list only when there is a choice, on every path (the face,
    // the arrow beside it, the keyboard).
    void showPopup() override;

public slots:
    void popupTop();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_hover = false;
    QPixmap m_normal;
    QPixmap m_hoverPic;
};
