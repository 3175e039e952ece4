#pragma once

#include "deviceimage.h"

#include <QString>
#include <QWidget>

// A picture tile that names an output's speaker type and shows its delay in
// the two units that are not the current display unit.
class DelayArrowWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DelayArrowWidget(QWidget *parent = nullptr);

    // Channel -1 (none) or outside 0..7 shows no name and no values.
    void SetChannel(int channel);

    int channel() const { return m_channel; }
    QString msText() const { return m_ms; }
    QString cmText() const { return m_cm; }
    QString inchText() const { return m_inch; }
    // The type name shown, empty for none or an unnamed type.
    QString typeName() const;
    // The two lines drawn (value, unit name), in the current unit.
    struct Line {
        QString value;
        QString unit;
    };
    QVector<Line> lines() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_channel = 0;
    QString m_ms;
    QString m_cm;
    QString m_inch;
    QString m_typeNames[SPK_NAMED_COUNT];
    QString m_unitMs;
    QString m_unitCm;
    QString m_unitInch;
};
