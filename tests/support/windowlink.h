#pragma once

// What the suites that run the real window against a simulated device share:
// the messages the window shows, recorded and answered without a modal loop;
// the waits for a link and its read-all, on the event itself (those for the
// bus notices in busnotice.h); the program's pauses cut short.

#include "answerwait.h"
#include "busnotice.h"
#include "hidtransport.h"
#include "linkstate.h"
#include "loaddisplaydlg.h"
#include "msgpresenter.h"
#include "nvq370.h"
#include "qmsgbox.h"
#include "simdevice.h"
#include "timings.h"
#include "ui_nvq370.h"

#include <QList>
#include <QSignalSpy>
#include <QString>
#include <QtTest>

#include <functional>

struct ShownMessage {
    QString text;
    int kind = 0;
    int buttons = 0;
    int autoCloseMs = 0;
};

// Records every message box and answers it: OK/Yes by default, or what
// onShow decides (it may also run whatever should happen while the box is
// open, and returns the dialog result).
class MessageLog
{
public:
    MessageLog()
        : m_scope([this](QDialog &dialog) {
              auto *box = qobject_cast<QMsgBox *>(&dialog);
              if (!box)
                  return onDialog ? onDialog(dialog) : int(QDialog::Rejected);
              shown.append({ box->text(), box->kind(), box->buttons(), box->autoCloseMs() });
              if (onShow)
                  return onShow(*box);
              return int(answer);
          })
    {
    }

    QStringList Texts() const
    {
        QStringList t;
        for (const ShownMessage &m : shown)
            t.append(m.text);
        return t;
    }

    QList<ShownMessage> shown;
    QDialog::DialogCode answer = QDialog::Accepted;
    std::function<int(QMsgBox &)> onShow;
    // Answers the other dialogs the presenter runs (rejected without one).
    std::function<int(QDialog &)> onDialog;

private:
    ScopedMsgPresenter m_scope;
};

namespace WindowLink {

// The program's pauses that nothing in these suites measures, short; each
// still well above what the simulated device takes. The meter hold and the
// overlay's give-up keep their lengths: a shorter hold would let a meter
// answer overtake an edit on a loaded machine, and a shorter give-up would
// end the read-all's modal run before the read-all.
inline Timings ShortTimings()
{
    Timings t;
    t.autoConnectMs = 50;
    t.closeFadeMs = 100;
    t.overlayFadeOutMs = 20;
    t.upgradeDialogCloseMs = 100;
    t.upgradeOpenDelayMs = 50;
    t.connectBurstMs = 100;
    t.firmwareAnswerLimitPercent = 40;
    // Still far above a free lock's taking; a held one is what it bounds.
    t.settingsLockWaitMs = 250;
    return t;
}

// The window linked (the normal link) and its read-all done: the current
// sound's name shown and the overlay gone.
inline bool LinkedAndRead(NVQ370 *window)
{
    return g_USBLinked && !g_UpgradeMode && !window->Form()->QLabel_CurEffName->text().isEmpty()
        && !window->LoadDisplay()->isVisible();
}

inline bool WaitLinkedAndRead(NVQ370 *window, int timeoutMs = 10000)
{
    // The overlay's modal run ends inside the wait when the read-all is done.
    return QTest::qWaitFor([window] { return LinkedAndRead(window); }, timeoutMs);
}

// The window's quiet connect, then the wait.
inline bool LinkAndRead(NVQ370 *window, int timeoutMs = 10000)
{
    window->ConnectUSB(true);
    return g_USBLinked && WaitLinkedAndRead(window, timeoutMs);
}

} // namespace WindowLink
