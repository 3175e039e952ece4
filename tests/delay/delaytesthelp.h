#pragma once

// Shared steps of the delay tests: typing into a box and leaving it, and the
// raw delays whose rounded unit text would read back as a neighbour.

#include "numspin.h"

#include <QLineEdit>
#include <QtTest>

// Gives box the focus, replaces its text by typed (unless typed is null,
// which leaves the text as it is) and moves the focus to next, so that the
// box commits. Check QTest::currentTestFailed() after it.
inline void TypeAndLeave(NumSpin *box, const QString &typed, QWidget *next)
{
    box->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(box->hasFocus());
    if (!typed.isNull()) {
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, typed);
    }
    next->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(!box->hasFocus());
}

// Raw delays 0..960 whose text in kind reads back as another raw value.
inline QList<int> MovingRaws(int kind, int count)
{
    NumSpin probe;
    probe.setSpinRange(0, 960);
    probe.setValueType(kind);
    QList<int> raws;
    for (int raw = 0; raw <= 960 && raws.size() < count; ++raw)
        if (probe.rawForText(probe.textForRaw(raw)) != raw)
            raws << raw;
    return raws;
}
