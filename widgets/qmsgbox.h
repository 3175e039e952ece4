#pragma once

#include "dialogdrag.h"

#include <QDialog>
#include <QString>

class QTimer;
namespace Ui { class QMsgBox; }

// Kinds pick the title and the picture; 0 and every unknown kind are warnings.
enum MsgKind {
    MsgKind_Warn = 1,
    MsgKind_Info = 2,
    MsgKind_Error = 3,
    MsgKind_UpgradeFail = 4,
    MsgKind_UpgradeSuccess = 5,
    MsgKind_CloseUSB = 6,
};

// Button sets; the three buttons stand left to right as QB_skip, QB_cancel,
// QB_next. Set 2 and unknown codes leave the form's empty buttons.
enum MsgBtn {
    MsgBtn_OK = 0,
    MsgBtn_OKCancel = 1,
    MsgBtn_IgnoreOKCancel = 3,
    MsgBtn_YesNo = 4,
    MsgBtn_ClearDefaultCancel = 5,
    MsgBtn_Quit = 6,
};

// The program's modal message box. Only ShowMsgBox builds one.
class QMsgBox : public QDialog
{
    Q_OBJECT
public:
    QMsgBox(QWidget *parent, const QString &text, int kind, int buttons, int autoCloseMs);
    ~QMsgBox() override;

    // The button that ended the box: 1 left, 2 middle, 0 right or none.
    int choice() const { return m_choice; }
    int buttons() const { return m_buttons; }
    int kind() const { return m_kind; }
    int autoCloseMs() const { return m_autoCloseMs; }
    QString text() const { return m_text; }

    // The title and picture name of a kind (unknown kinds give the warning).
    static QString kindTitle(int kind);
    static QString kindPicture(int kind);

public slots:
    void on_QB_CloseDlg_clicked();
    void on_QB_skip_clicked();
    void on_QB_next_clicked();
    void on_QB_cancel_clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void initDialog();
    void initTitleIcon();
    void initButtons();

    int m_choice = 0;
    Ui::QMsgBox *ui;
    int m_buttons;
    int m_autoCloseMs;
    int m_kind;
    QString m_text;
    DialogDrag m_drag;
    QTimer *m_autoClose = nullptr;
};

// Shows text modally and returns the answer: with MsgBtn_ClearDefaultCancel
// the choice (1 Clear, 2 Default, 0 Cancel or closed); with every other set
// 1 for the right-hand button (OK, Yes) or Return/Enter, else 0. The text is
// already translated by the caller. autoCloseMs 0 keeps the box open.
int ShowMsgBox(const QString &text, int kind = MsgKind_Warn, int buttons = MsgBtn_OK,
               int autoCloseMs = 0);

// How long a notice stays before it closes by itself.
constexpr int MSG_AUTO_CLOSE_MS = 2200;
