#pragma once

// What the window suites share: the messages the window shows, recorded and
// answered without a modal loop, and the state of a link at a moment.

#include "msgpresenter.h"
#include "qmsgbox.h"

#include <QList>
#include <QString>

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
