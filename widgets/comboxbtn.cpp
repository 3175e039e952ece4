#include "comboxbtn.h"
#include "themepicture.h"

#include <QMouseEvent>
#include <QPainter>

PopupLineEdit::PopupLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void PopupLineEdit::mouseReleaseEvent(QMouseEvent *)
{
    emit clicked();
}

void PopupLineEdit::mouseDoubleClickEvent(QMouseEvent *)
{
    // No word selection on the face.
}

ComboBoxDelegate::ComboBoxDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void ComboBoxDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    QStyleOptionViewItem centred(option);
    centred.displayAlignment = Qt::AlignCenter;
    QStyledItemDelegate::paint(painter, centred, index);
}

ComBoxBtn::ComBoxBtn(QWidget *parent)
    : QComboBox(parent)
{
    setCursor(Qt::PointingHandCursor);
    // The face is an editable combo's line edit, but nothing typed or
    // returned there may become an item.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    auto *edit = new PopupLineEdit(this);
    edit->setReadOnly(true);
    edit->setAlignment(Qt::AlignCenter);
    setLineEdit(edit);
    setCompleter(nullptr);
    connect(edit, &PopupLineEdit::clicked, this, &ComBoxBtn::popupTop);
    setItemDelegate(new ComboBoxDelegate(this));
    setMaxVisibleItems(20);
}

void ComBoxBtn::setPixmaps(const QString &normal, const QString &hover)
{
    m_normal = LoadPicture(normal);
    m_hoverPic = LoadPicture(hover);
    // Without a picture the toolkit's own combo box stays as the form sized it.
    if (!m_normal.isNull())
        setFixedSize(PictureSize(m_normal));
    setStyleSheet(QStringLiteral("QComboBox{background:transparent;padding:0;}"));
    update();
}

void ComBoxBtn::popupTop()
{
    if (count() >= 2)
        showPopup();
}

void ComBoxBtn::showPopup()
{
    // The toolkit opens the list itself for a press on the drop-down arrow,
    // which the face picture covers, or for F4 and Alt+Down.
    if (count() >= 2)
        QComboBox::showPopup();
}

void ComBoxBtn::paintEvent(QPaintEvent *event)
{
    QComboBox::paintEvent(event);
    if (m_normal.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_hover && !m_hoverPic.isNull() ? m_hoverPic : m_normal);
}

void ComBoxBtn::enterEvent(QEvent *event)
{
    QComboBox::enterEvent(event);
    if (isEnabled()) {
        m_hover = true;
        update();
    }
}

void ComBoxBtn::leaveEvent(QEvent *event)
{
    QComboBox::leaveEvent(event);
    m_hover = false;
    update();
}
