#pragma once

#include <functional>

class QDialog;

// Every message the program shows (ShowMsgBox and the spin boxes' range
// warning) is run by one presenter. By default that is the dialog's own
// modal exec(); tests and headless runs install their own, which may answer
// the dialog without a modal loop. A presenter returns the dialog's result
// code (QDialog::Accepted or Rejected, or a QMessageBox button).
using MsgPresenter = std::function<int(QDialog &dialog)>;

// Installs a presenter; an empty one restores exec(). Returns the previous.
MsgPresenter SetMsgPresenter(MsgPresenter presenter);

// Runs the dialog through the current presenter. UI thread only.
int PresentDialog(QDialog &dialog);

// Installs a presenter for one scope and restores the previous one after.
class ScopedMsgPresenter
{
public:
    explicit ScopedMsgPresenter(MsgPresenter presenter)
        : m_previous(SetMsgPresenter(std::move(presenter))) {}
    ~ScopedMsgPresenter() { SetMsgPresenter(std::move(m_previous)); }
    ScopedMsgPresenter(const ScopedMsgPresenter &) = delete;
    ScopedMsgPresenter &operator=(const ScopedMsgPresenter &) = delete;

private:
    MsgPresenter m_previous;
};
