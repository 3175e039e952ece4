#pragma once

// What the settings tests share: messages answered and recorded without a
// modal loop, and a clean start (Chinese, nothing stored, nothing raised).

#include "msgpresenter.h"
#include "qmsgbox.h"

#include "deviceimage.h"
#include "globals.h"
#include "language.h"
#include "linkstate.h"
#include "requestflags.h"
#include "sharedstate.h"

#include <QApplication>
#include <QSettings>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <functional>

struct ShownMsg {
    QString text;
    int kind = -1;
    int buttons = -1;
    int autoCloseMs = -1;
};

// Answers every message box with `answer` (1 for Yes/OK, 0 for No) and
// keeps what it showed.
class MsgRecorder
{
public:
    explicit MsgRecorder(int answer = 1)
        : m_presenter([this](QDialog &dialog) {
              auto *box = qobject_cast<QMsgBox *>(&dialog);
              if (!box)
                  return int(QDialog::Rejected);
              shown.append({ box->text(), box->kind(), box->buttons(), box->autoCloseMs() });
              return m_answer == 1 ? int(QDialog::Accepted) : int(QDialog::Rejected);
          })
        , m_answer(answer)
    {
    }

    QStringList texts() const
    {
        QStringList out;
        for (const ShownMsg &m : shown)
            out << m.text;
        return out;
    }

    QList<ShownMsg> shown;

private:
    ScopedMsgPresenter m_presenter;
    int m_answer;
};

inline void ResetSettingsState()
{
    SetLanguage::instance()->setLanguage(2);
    g_Language = 2;
    QSettings(g_SettingsOrg, g_AppSetting).clear();
    InitDefaultData();
    ClearRequestFlags();
    {
        SharedStateLock lock;
        g_SysSent = g_SysData;
        g_DevGroup = g_CurGroup;
        g_DevVersion.clear();
    }
    g_USBLinked = 0;
}

// Runs `check` on the modal dialog that `open` starts, then closes it.
inline void WithModal(const std::function<void()> &open, const std::function<void(QWidget *)> &check)
{
    bool seen = false;
    QTimer::singleShot(0, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        seen = modal != nullptr;
        if (modal) {
            check(modal);
            modal->close();
        }
    });
    open();
    QVERIFY2(seen, "no modal dialog opened");
}
