#pragma once

// Timers fired in a test's own time, so that a check of timing holds on a
// machine of any load: nothing waits for real. While a timer is watched,
// its real interval is pushed out of reach and the clock fires it when its
// time comes. A start by the code under test is seen by its interval, which
// start(msec) sets again: so that code must start its timers with start(msec).

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QTimer>
#include <QTimerEvent>

#include <limits>

class TimerClock
{
public:
    explicit TimerClock(QList<QTimer *> timers) : m_timers(std::move(timers)) { Sync(); }

    qint64 Now() const { return m_now; }

    // Runs the clock forward by ms, firing every timer that falls due on the
    // way, in order of time.
    void Advance(int ms)
    {
        const qint64 end = m_now + ms;
        for (;;) {
            Sync();
            QTimer *next = nullptr;
            for (QTimer *t : qAsConst(m_timers))
                if (m_watch.contains(t) && m_watch[t].due <= end && (!next || m_watch[t].due < m_watch[next].due))
                    next = t;
            if (!next)
                break;
            Watch &w = m_watch[next];
            m_now = w.due;
            w.due += w.period;   // the next time, unless the timeout stops or restarts it
            QTimerEvent timeout(next->timerId());
            QCoreApplication::sendEvent(next, &timeout);
        }
        m_now = end;
        Sync();
    }

private:
    static constexpr int kOutOfReach = std::numeric_limits<int>::max() / 2;

    struct Watch {
        qint64 due;
        int period;
    };

    void Sync()
    {
        for (QTimer *t : qAsConst(m_timers)) {
            if (!t->isActive()) {
                m_watch.remove(t);
            } else if (t->interval() != kOutOfReach) {
                m_watch[t] = { m_now + t->interval(), t->interval() };
                t->setInterval(kOutOfReach);
            }
        }
    }

    QList<QTimer *> m_timers;
    QHash<QTimer *, Watch> m_watch;
    qint64 m_now = 0;
};
