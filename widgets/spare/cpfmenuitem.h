#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;

// A menu row: a name, a small delete button at its left edge, a highlight
// under the pointer. A left click reports the name; the button asks for the
// row's removal.
class CPFMenuItem : public QWidget
{
    Q_OBJECT
public:
    CPFMenuItem(QWidget *parent, const QString &name);

    bool isHover() const { return m_hover; }

signals:
    void clicked(QString name);
    void delItem(QString name);

public slots:
    void On_Del_Item_Func();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_name;
    QLabel *m_title;
    QPushButton *m_delete;
    QHBoxLayout *m_layout;
    bool m_hover = false;
};
