#include "chgainspin.h"

#include <QWheelEvent>
#include <QPainter>
#include <QRegExpValidator>

CHGainSpin::CHGainSpin(QWidget *parent)
    : QSpinBox(parent)
    , m_validator(new QRegExpValidator(
          QRegExp(QStringLiteral("-?[0-9]?[0-9]"), Qt::CaseSensitive, QRegExp::RegExp), this))
{
    connect(this, &QWidget::customContextMenuRequested, this, &CHGainSpin::RightButtonMenuClicked);
    // The disc is the box's face: the edit field on top must not cover it,
    // and the number sits in its middle. It draws no arrows, so it has none
    // that a click could step.
    setStyleSheet(QStringLiteral("background:transparent;border:none;"));
    setAlignment(Qt::AlignCenter);
    setButtonSymbols(QAbstractSpinBox::NoButtons);
}

void CHGainSpin::setRange(int min, int max)
{
    m_max = max;
    QSpinBox::setRange(min, max);
    update();
}

void CHGainSpin::setStep(int step)
{
    m_step = step;
    // The toolkit's own steps (arrows, keys, wheel) move one shown unit.
    setSingleStep(qMax(1, step));
    // Re-setting the value rewrites the text in the new scale.
    setValue(value());
}

void CHGainSpin::setOffset(int offset)
{
    m_offset = offset;
    setValue(value());
}

void CHGainSpin::stepUp()
{
    setValue(value() + m_step);
}

void CHGainSpin::stepDown()
{
    setValue(value() - m_step);
}

int CHGainSpin::arcAngle() const
{
    if (m_max <= 0)
        return 0;
    return int(qBound<qint64>(0, qint64(value()) * 360 / m_max, 360));
}

QValidator::State CHGainSpin::validate(QString &input, int &pos) const
{
    return m_validator->validate(input, pos);
}

QString CHGainSpin::textFromValue(int value) const
{
    return QString::number(qint64(value / stepOrOne()) - m_offset);
}

int CHGainSpin::valueFromText(const QString &text) const
{
    bool ok = false;
    const int shown = text.toInt(&ok, 10);
    const qint64 raw = (qint64(ok ? shown : 0) + m_offset) * stepOrOne();
    return int(qBound<qint64>(minimum(), raw, maximum()));
}

void CHGainSpin::RightButtonMenuClicked(QPoint mPos)
{
    emit rightButtonClicked(mapToGlobal(mPos));
}

void CHGainSpin::paintEvent(QPaintEvent *)
{
    // Drawn instead of the toolkit's frame; the edit field shows the text.
    m_angle = arcAngle();
    const int side = qMin(width(), height());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(QStringLiteral("#26333b")));
    painter.drawEllipse(0, 0, side, side);
    if (m_angle > 0) {
        painter.setBrush(isEnabled() ? QColor(49, 154, 244) : QColor(QStringLiteral("#32414c")));
        painter.drawPie(0, 0, side, side, (260 - m_angle) * 16, m_angle * 16);
    }
    painter.setBrush(QColor(26, 33, 39));
    painter.drawEllipse(1, 1, side - 2, side - 2);
}

void CHGainSpin::wheelEvent(QWheelEvent *event)
{
    if (hasFocus())
        QSpinBox::wheelEvent(event);
    else
        event->ignore();
}

void CHGainSpin::focusInEvent(QFocusEvent *event)
{
    if (hasFocus())
        emit spinClicked();
    QSpinBox::focusInEvent(event);
}
