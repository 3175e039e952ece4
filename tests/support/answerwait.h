#pragma once

// The one wait for what a link has delivered to the UI thread. A device
// holding a frame says nothing of the answer to it: the link thread may not
// have stored it yet, and a busy UI thread may not have taken the signals it
// queued. But the link writes a frame only once the answer to the frame
// before is stored and its signals posted, so a device holding frame n + 1
// proves both for the first n; delivering what is posted to this thread then
// brings every signal of those answers to its receivers. A check that
// something was NOT signalled waits here for the answers after which it
// would have been.

#include <QCoreApplication>
#include <QtTest>

#include <functional>

namespace AnswerWait {

// The link has handled its answers to the first `frames` frames a device
// received, and this thread has had their signals. `received` counts the
// device's frames so far, or those of one kind (the meter polls): the one
// after the first `frames` of them proves the same.
inline bool Handled(const std::function<int()> &received, int frames, int timeoutMs = 5000)
{
    if (!QTest::qWaitFor([&] { return received() > frames; }, timeoutMs))
        return false;
    QCoreApplication::sendPostedEvents();
    return true;
}

// The same for `more` frames beyond those the device has now.
inline bool HandledMore(const std::function<int()> &received, int more, int timeoutMs = 5000)
{
    return Handled(received, received() + more, timeoutMs);
}

} // namespace AnswerWait
