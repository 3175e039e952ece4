#include "numspin.h"
#include "msgpresenter.h"

#include "conversions.h"
#include "deviceimage.h"
#include "globals.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QRegExpValidator>
#include <QWheelEvent>

#include <cmath>

namespace {

// Names of the kinds in the out-of-range warning; null where a kind has none.
const char *const kWarnNames[] = {
    QT_TRANSLATE_NOOP("NumSpin", "Q值"),
    QT_TRANSLATE_NOOP("NumSpin", "EQ频率"),
    QT_TRANSLATE_NOOP("NumSpin", "EQ增益"),
    QT_TRANSLATE_NOOP("NumSpin", "通道音量"),
    QT_TRANSLATE_NOOP("NumSpin", "延时"),
    QT_TRANSLATE_NOOP("NumSpin", "延时"),
    QT_TRANSLATE_NOOP("NumSpin", "延时"),
    QT_TRANSLATE_NOOP("NumSpin", "高低通频率"),
    QT_TRANSLATE_NOOP("NumSpin", "主音量"),
    nullptr,
    nullptr,
    QT_TRANSLATE_NOOP("NumSpin", "混音"),
    nullptr,
    QT_TRANSLATE_NOOP("NumSpin", "低音相位"),
    nullptr,
    nullptr,
    nullptr,
};
constexpr int kKindCount = int(sizeof kWarnNames / sizeof kWarnNames[0]);

static_assert(int(NumType_DelayMS) == int(DELAY_UNIT_MS) && int(NumType_DelayCM) == int(DELAY_UNIT_CM)
                  && int(NumType_DelayInch) == int(DELAY_UNIT_INCH),
              "a delay box takes the delay unit as its kind");

// Range warnings still allowed under the innermost WarningLimit; -1 when
// none lives, so every box warns for itself. UI thread only.
int s_warningsLeft = -1;

QString general(double v)
{
    return QString::number(v, 'g', 6);
}

} // namespace

NumLabel::NumLabel(QWidget *parent)
    : QLabel(parent)
{
}

void NumLabel::setTextColor(const QString &colour)
{
    m_colour = colour;
    setStyleSheet(QStringLiteral("color:") + colour);
}

void NumLabel::showFocusColor()
{
    setTextColor(m_focusColour);
}

void NumLabel::showNormalColor()
{
    setTextColor(m_normalColour);
}

void NumLabel::setClickable(bool clickable)
{
    m_clickable = clickable;
}

void NumLabel::setFontSize(int pointSize)
{
    m_font.setPointSize(pointSize);
    setFont(m_font);
}

void NumLabel::setBold(bool bold)
{
    m_font.setWeight(bold ? QFont::Bold : QFont::Normal);
    setFont(m_font);
}

void NumLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_clickable)
        emit clicked();
}

void NumLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}

NumSpin::NumSpin(QWidget *parent)
    : QSpinBox(parent)
    , m_validator(new QRegExpValidator(
          QRegExp(QStringLiteral("-?[0-9]{0,9}\\.?[0-9]{0,9}"), Qt::CaseSensitive, QRegExp::RegExp),
          this))
{
    setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setFocusPolicy(Qt::ClickFocus);
    // Typed text is read once, at the commit.
    setKeyboardTracking(false);
    connect(lineEdit(), &QLineEdit::textChanged, this, [this](const QString &text) { m_edited = text; });
    // The look a focus change gives, from the start: else a box would keep
    // the plain spin-box background until it is first clicked.
    setStyleSheet(SpinFocusOutStyle);
}

void NumSpin::setSpinRange(int min, int max)
{
    m_min = min;
    m_max = max;
    setRange(min, max);
}

void NumSpin::setValueType(int kind, bool refresh)
{
    m_kind = kind;
    if (refresh) {
        // Re-setting an unchanged value still rewrites the text.
        setValue(value());
    }
}

void NumSpin::setStep(double step)
{
    m_step = step;
    setSingleStep(int(step));
}

void NumSpin::setOffset(double offset)
{
    m_offset = int(offset);
}

NumSpin::WarningLimit::WarningLimit(int count)
    : m_outer(s_warningsLeft)
    , m_given(s_warningsLeft < 0 ? qMax(count, 0) : qMin(s_warningsLeft, qMax(count, 0)))
{
    s_warningsLeft = m_given;
}

NumSpin::WarningLimit::~WarningLimit()
{
    const int shown = m_given - s_warningsLeft;
    s_warningsLeft = m_outer < 0 ? -1 : m_outer - shown;
}

void NumSpin::setSpinValue(int raw)
{
    m_lastRaw = raw;
    if (m_rangeWarning && s_warningsLeft != 0 && (raw > m_max || raw < m_min)) {
        // Counted before the box runs its modal loop, in which further
        // refreshes may come.
        if (s_warningsLeft > 0)
            --s_warningsLeft;
        QString text;
        if (m_kind >= 0 && m_kind < kKindCount && kWarnNames[m_kind])
            text = tr(kWarnNames[m_kind]);
        text += tr("Pos数据错误：") + QString::number(raw);
        QMessageBox box(QMessageBox::Warning, tr("警告"), text, QMessageBox::Yes, nullptr);
        PresentDialog(box);
    }
    setValue(raw);
}

void NumSpin::stepBy1(bool up)
{
    m_stepUpward = up;
    m_lastRaw = value();
    if (m_kind == NumType_HLFreq && value() > 50) {
        // Above 50 Hz the crossover frequency walks along the EQ grid, from
        // the grid entry nearest to the value.
        const int i = FreqToTableIndex(m_lastRaw);
        const int j = up ? qMin(i + 1, FREQ_TABLE_SIZE - 1) : qMax(i - 1, 1);
        int f = int(g_FreqTable[j]);
        f = up ? qMin(f, maximum()) : qMax(f, minimum());
        m_lastRaw = f;
        setValue(f);
    } else {
        const int v = value();
        setValue(up ? (v < maximum() ? v + 1 : v) : (v > minimum() ? v - 1 : v));
    }
    emit spinValue_Changed(value(), m_route);
}

void NumSpin::stepValueUp()
{
    stepBy1(true);
}

void NumSpin::stepValueDown()
{
    stepBy1(false);
}

void NumSpin::setBuddyLabel(NumLabel *label, bool enable)
{
    m_buddy = label;
    m_buddyEnabled = enable;
}

void NumSpin::setTextColor(const QString &colour)
{
    setStyleSheet(QStringLiteral("color:") + colour);
}

QString NumSpin::unit() const
{
    switch (m_kind) {
    case NumType_CHVolume:
    case NumType_MainVol:
    case NumType_IntDB:
        return QStringLiteral("dB");
    case NumType_HLFreq:
        return QStringLiteral("Hz");
    case NumType_BassPhase:
        return QStringLiteral("°");
    case NumType_NoiseGate:
        return QStringLiteral("dBu");
    default:
        return QString();
    }
}

int NumSpin::unitTail(const QString &text) const
{
    const QString u = unit();
    for (int n = qMin(u.size(), text.size()); n > 0; --n)
        if (text.endsWith(QStringView(u).left(n)))
            return n;
    return 0;
}

QString NumSpin::numberPart(const QString &text) const
{
    const QString u = unit();
    return !u.isEmpty() && text.endsWith(u) ? text.left(text.size() - u.size()) : text;
}

QValidator::State NumSpin::validate(QString &input, int &pos) const
{
    if (showsCurrentValue(input))
        return QValidator::Acceptable;
    // The unit is the box's: it may stay, or be deleted from its end, but
    // no key types it.
    const int tail = unitTail(input);
    if (tail > unitTail(m_edited))
        return QValidator::Invalid;
    QString number = input.left(input.size() - tail);
    // A comma typed or pasted for the point becomes the point, so that the
    // box shows the number it will send.
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    int at = qMin(pos, number.size());
    const QValidator::State state = m_validator->validate(number, at);
    if (state == QValidator::Invalid)
        return state;
    input.replace(0, number.size(), number);
    return tail == 0 || tail == unit().size() ? state : QValidator::Intermediate;
}

QString NumSpin::textForRaw(int raw) const
{
    const double step = m_step != 0 ? m_step : 1.0;
    const int off = m_offset;
    QString number;
    switch (m_kind) {
    case NumType_Q:
        number = QString::number(BWIndexToQ(raw), 'f', 3);
        break;
    case NumType_EQFreq:
    case NumType_Mix:
    case NumType_Int:
    case NumType_ReleaseTime:
    case NumType_HLFreq:
        number = QString::number(raw);
        break;
    case NumType_EQGain:
    case NumType_CHVolume:
        number = QString::number((raw - off) / step, 'f', 1);
        break;
    case NumType_DelayMS:
    case NumType_DelayCM:
    case NumType_DelayInch: {
        // The kinds are the delay units.
        const double v = DelayRawToUnit(raw, m_kind);
        number = m_kind == NumType_DelayMS ? QString::number(v, 'f', 3) : general(v);
        break;
    }
    case NumType_MainVol:
        number = general((raw - off) / step);
        break;
    case NumType_Attenuation:
        number = general((off - raw) / step);
        break;
    case NumType_IntDB:
        number = QString::number(qint64(raw) - off);
        break;
    case NumType_BassPhase:
        number = QString::number((qint64(raw) - off) * 2);
        break;
    case NumType_NoiseGate:
    case NumType_MixStart:
        number = general(step * raw - off);
        break;
    default:
        return QStringLiteral("null");
    }
    return number + unit();
}

bool NumSpin::isSpecialText(const QString &text) const
{
    return !specialValueText().isEmpty() && text == specialValueText();
}

bool NumSpin::readsNumber(const QString &text) const
{
    bool ok = false;
    TextToDouble(numberPart(text), &ok);
    return ok || isSpecialText(text);
}

int NumSpin::rawForText(const QString &text) const
{
    if (isSpecialText(text))
        return minimum();
    // An empty box read as 0 would be 0 dB on a volume box: the loudest.
    bool ok = false;
    const double x = TextToDouble(numberPart(text), &ok);
    if (!ok)
        return value();
    const double step = m_step != 0 ? m_step : 1.0;
    const double off = m_offset;
    double r = 0;
    switch (m_kind) {
    case NumType_Q:
        r = QToBWIndex(x);
        break;
    case NumType_EQFreq:
    case NumType_HLFreq:
    case NumType_Mix:
    case NumType_Int:
    case NumType_ReleaseTime:
        r = x;
        break;
    case NumType_EQGain:
    case NumType_CHVolume:
    case NumType_MainVol:
        r = off + x * step;
        break;
    case NumType_Attenuation:
        r = off - x * step;
        break;
    case NumType_NoiseGate:
    case NumType_MixStart:
        r = (x + off) / step;
        break;
    case NumType_DelayMS:
    case NumType_DelayCM:
    case NumType_DelayInch:
        r = DelayUnitToRaw(x, m_kind);
        break;
    case NumType_IntDB: {
        QString digits = text;
        digits.remove(QLatin1Char('d')).remove(QLatin1Char('B'));
        digits = digits.trimmed();
        bool ok = false;
        static const QRegExp integer(QStringLiteral("[+-]?[0-9]+"));
        const double v = integer.exactMatch(digits) ? QLocale::c().toDouble(digits, &ok) : 0.0;
        r = (ok ? v : 0.0) + off;
        break;
    }
    case NumType_BassPhase:
        r = std::trunc(std::trunc(x) / 2.0) + off;
        break;
    default:
        r = 0;
        break;
    }
    // Held to the range while still floating point: a huge entry must give
    // the maximum, never an overflowed integer.
    if (!(r == r))
        r = 0;
    r = std::trunc(r);
    if (r > maximum())
        return maximum();
    if (r < minimum())
        return minimum();
    return int(r);
}

bool NumSpin::showsCurrentValue(const QString &text) const
{
    const bool special = value() == minimum() && !specialValueText().isEmpty();
    return text == (special ? specialValueText() : textFromValue(value()));
}

QString NumSpin::textFromValue(int value) const
{
    return textForRaw(value);
}

int NumSpin::valueFromText(const QString &text) const
{
    // The toolkit reads the text on its own paths too (Return, stepping);
    // a text that still shows the current value keeps the raw value, since
    // a rounded unit text read back could name a neighbouring value.
    if (showsCurrentValue(text))
        return value();
    return rawForText(text);
}

void NumSpin::wheelEvent(QWheelEvent *event)
{
    if (hasFocus())
        QSpinBox::wheelEvent(event);
    else
        event->ignore();
}

void NumSpin::keyPressEvent(QKeyEvent *event)
{
    // The box's own writing of its text tells the edit field's signals
    // nothing.
    m_edited = lineEdit()->text();
    if (event->key() == Qt::Key_Escape) {
        // What was half typed is dropped before the key closes a dialog, so
        // the commit at the focus loss sends nothing.
        setValue(value());
        event->ignore();
        return;
    }
    QSpinBox::keyPressEvent(event);
}

void NumSpin::contextMenuEvent(QContextMenuEvent *event)
{
    // Its paste is checked against the text as it is now.
    m_edited = lineEdit()->text();
    QSpinBox::contextMenuEvent(event);
}

void NumSpin::focusInEvent(QFocusEvent *event)
{
    m_edited = lineEdit()->text();
    if (hasFocus()) {
        if (m_buddyEnabled && m_buddy)
            m_buddy->showFocusColor();
        setStyleSheet(SpinFocusInStyle);
        emit spinClicked();
    }
    QSpinBox::focusInEvent(event);
}

void NumSpin::focusOutEvent(QFocusEvent *event)
{
    if (!hasFocus()) {
        const QString text = lineEdit()->displayText();
        const bool unchanged = showsCurrentValue(text);
        if (unchanged || readsNumber(text)) {
            setValue(unchanged ? value() : rawForText(text));
            emit spinValue_Changed(value(), m_route);
        } else {
            // Nothing to read: the box shows its value again and tells no one.
            setValue(value());
        }
        if (m_buddyEnabled && m_buddy)
            m_buddy->showNormalColor();
        setStyleSheet(SpinFocusOutStyle);
        emit spinFocusOut();
    }
    QSpinBox::focusOutEvent(event);
}
