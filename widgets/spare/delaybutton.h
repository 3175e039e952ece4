#pragma once

#include <QPushButton>

// A tile that shows an output's delay in the shared delay unit, the number
// on the left and the unit in a narrow column on the right.
class DelayButton : public QPushButton
{
    Q_OBJECT
public:
    explicit DelayButton(QWidget *parent = nullptr);

    void updateText();

    QString valueText() const { return m_valueText; }
    QString unitText() const { return m_unitText; }
    int unitWidth() const { return m_unitWidth; }
    int channel() const { return m_channel; }
    bool isHover() const { return m_hover; }

public slots:
    void CustomRightButtonClicked(QPoint mPos);

signals:
    void rightButtonClicked(QPoint globalPos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_valueText = QStringLiteral("0.000");
    QString m_unitText = QStringLiteral("ms");
    int m_channel = 0;
    int m_unitWidth = 13;
    bool m_hover = false;
};
