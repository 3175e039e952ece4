#pragma once

#include <QWidget>

class QLabel;

// A title row of the speaker-type menu ("左" or "右"); the application style
// sheet draws it through the label's object name MyQMenuTitle.
class MyMenuItem : public QWidget
{
    Q_OBJECT
public:
    explicit MyMenuItem(const QString &text, QWidget *parent = nullptr);

    QLabel *label() const;
};
