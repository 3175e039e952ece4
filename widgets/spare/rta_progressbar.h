#pragma once

#include <QWidget>

class QTimer;

// A vertical level meter: the bar jumps up with the level and sinks one
// unit every 20 ms, a thin hold line jumps up with it and sinks one unit
// every 100 ms. The falling runs only while the meter is shown.
class RTA_ProgressBar : public QWidget
{
    Q_OBJECT
public:
    explicit RTA_ProgressBar(QWidget *parent = nullptr);

    void setRange(int min, int max);
    void setLevel(int level);

    int level() const { return m_level; }
    int barLevel() const { return m_barLevel; }
    int holdLevel() const { return m_holdLevel; }
    // Tops of the bar and of the hold line for the current height; the
    // height (off the widget) when there is no range.
    int barTop() const;
    int holdTop() const;

public slots:
    void RTA_Buffer();
    void RTALine_Buffer();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int topOf(int level) const;

    QTimer *barTimer;
    QTimer *holdTimer;
    int m_width = 0;
    int m_height = 0;
    int m_level = 0;
    int m_min = 0;
    int m_max = 60;
    double m_scale = 0;
    int m_holdLevel = 0;
    int m_barLevel = 0;
};
