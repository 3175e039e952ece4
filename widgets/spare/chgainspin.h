#pragma once

#include <QSpinBox>

class QRegExpValidator;

// A round gain box: a disc with a level arc that grows clockwise from just
// left of straight down, the number on top. The raw value shows as
// value / step - offset.
class CHGainSpin : public QSpinBox
{
    Q_OBJECT
public:
    explicit CHGainSpin(QWidget *parent = nullptr);

    void setRange(int min, int max);
    void setStep(int step);
    void setOffset(int offset);
    void stepUp();
    void stepDown();

    int rangeMax() const { return m_max; }
    // The arc in whole degrees, 0..360 (0 for a maximum of 0 or less).
    int arcAngle() const;

    QValidator::State validate(QString &input, int &pos) const override;
    QString textFromValue(int value) const override;
    int valueFromText(const QString &text) const override;

public slots:
    void RightButtonMenuClicked(QPoint mPos);

signals:
    void spinClicked();
    void rightButtonClicked(QPoint globalPos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    int stepOrOne() const { return m_step != 0 ? m_step : 1; }

    QRegExpValidator *m_validator;
    int m_angle = 0;
    int m_max = 100;
    // Until the owner sets them the box shows the raw value.
    int m_step = 1;
    int m_offset = 0;
};
