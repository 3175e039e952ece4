#pragma once

#include <QWidget>

class QLabel;

// One entry of the delay link menu: its text centred in the group's colour.
class LinkMenuItem : public QWidget
{
    Q_OBJECT
public:
    explicit LinkMenuItem(QWidget *parent = nullptr);

    void setEntry(const QString &text, const QString &colour);
    QLabel *label() const { return m_label; }

private:
    QLabel *m_label;
};
