#pragma once

#include <QFont>
#include <QLabel>
#include <QSpinBox>

class QRegExpValidator;

// The value kinds of NumSpin: what text a raw device value shows as and how
// typed text is read back. Delay boxes take g_DelayUnit (4, 5, 6) as kind.
enum NumSpinType {
    NumType_Q = 0,
    NumType_EQFreq = 1,
    NumType_EQGain = 2,
    NumType_CHVolume = 3,
    NumType_DelayMS = 4,
    NumType_DelayCM = 5,
    NumType_DelayInch = 6,
    NumType_HLFreq = 7,
    NumType_MainVol = 8,
    NumType_Attenuation = 9,
    NumType_IntDB = 10,
    NumType_Mix = 11,
    NumType_Int = 12,
    NumType_BassPhase = 13,
    NumType_NoiseGate = 14,
    NumType_MixStart = 15,
    NumType_ReleaseTime = 16,
};

// A small coloured label with a normal and a focus colour that can report
// clicks.
class NumLabel : public QLabel
{
    Q_OBJECT
public:
    explicit NumLabel(QWidget *parent = nullptr);

    void setTextColor(const QString &colour);
    void showFocusColor();
    void showNormalColor();
    void setClickable(bool clickable);
    bool isClickable() const { return m_clickable; }
    void setFontSize(int pointSize);
    void setBold(bool bold);
    QString textColor() const { return m_colour; }

signals:
    void clicked();
    void doubleClicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QString m_colour = QStringLiteral("#666");
    QString m_focusColour = QStringLiteral("#F00");
    QString m_normalColour = QStringLiteral("#666");
    QFont m_font;
    bool m_clickable = false;
};

// A spin box without arrows that holds the device's raw integer value and
// shows it in the unit of its kind. Keys and pastes may enter only digits,
// one point (a comma counts as the point) and a leading minus; the unit the
// box wrote may stay or be deleted, never typed. Typed text takes effect
// when the box loses the focus, read whole as one number (in the box's unit
// when that follows it); that commit and the key steps are reported by
// spinValue_Changed, nothing else is. A text that is no number commits
// nothing and is not reported; Escape drops what was typed.
class NumSpin : public QSpinBox
{
    Q_OBJECT
public:
    explicit NumSpin(QWidget *parent = nullptr);

    void setSpinRange(int min, int max);
    void setValueType(int kind, bool refresh = false);
    void setStep(double step);
    void setOffset(double offset);
    // Shows a value from the device image; warns when it lies outside the
    // range and then shows the nearest bound. Emits nothing.
    void setSpinValue(int raw);
    // Off for a box the user never sees or edits: it shows the nearest
    // bound without a warning nobody could place.
    void setRangeWarning(bool on) { m_rangeWarning = on; }

    // While one lives, setSpinValue shows at most count range warnings in
    // all boxes together; the other values out of range show the nearest
    // bound without one. A refresh of many boxes from a damaged image
    // allows one, a graph drag none. Nested limits keep the smaller
    // allowance, and warnings shown inside count for the enclosing one too.
    class WarningLimit
    {
    public:
        explicit WarningLimit(int count);
        ~WarningLimit();
        WarningLimit(const WarningLimit &) = delete;
        WarningLimit &operator=(const WarningLimit &) = delete;

    private:
        int m_outer;   // what the enclosing limit had left; -1 without one
        int m_given;
    };
    void stepValueUp();
    void stepValueDown();
    void setBuddyLabel(NumLabel *label, bool enable = true);
    void setTextColor(const QString &colour);

    int valueType() const { return m_kind; }
    int lastRaw() const { return m_lastRaw; }

    // The kind's rules, as the box applies them: the text shown for a raw
    // value (without the special text), and the raw value, held to the
    // range, that typed text commits. A text that is not one number, with
    // or without the box's unit after it (nothing, a blank, letters, a lone
    // "-" or ".", other characters in or around the number), commits
    // nothing: it gives the value the box holds.
    QString textForRaw(int raw) const;
    int rawForText(const QString &text) const;
    // False for such a text; the special text counts as a number.
    bool readsNumber(const QString &text) const;

    QValidator::State validate(QString &input, int &pos) const override;

signals:
    void spinValue_Changed(int value, int Route = -1);
    void spinClicked();
    void spinFocusOut();

protected:
    QString textFromValue(int value) const override;
    int valueFromText(const QString &text) const override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool showsCurrentValue(const QString &text) const;
    // The kind's unit, written after the number ("dB", "Hz", ...; empty
    // for most kinds); how much of it, from its start, ends text; text
    // without the whole unit at its end.
    QString unit() const;
    int unitTail(const QString &text) const;
    QString numberPart(const QString &text) const;
    bool isSpecialText(const QString &text) const;
    void stepBy1(bool up);

    QRegExpValidator *m_validator;
    NumLabel *m_buddy = nullptr;
    bool m_buddyEnabled = false;
    int m_lastRaw = 0;
    int m_kind = 0;
    int m_min = 0;
    int m_max = 99;
    double m_step = 0;
    int m_offset = 0;
    bool m_stepUpward = false;
    int m_route = -1;
    bool m_rangeWarning = true;
    // The edit field's text before the change being checked.
    QString m_edited;
};
