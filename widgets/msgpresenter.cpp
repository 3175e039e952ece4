#include "msgpresenter.h"

#include <QDialog>

namespace {
MsgPresenter &current()
{
    static MsgPresenter presenter;
    return presenter;
}
} // namespace

MsgPresenter SetMsgPresenter(MsgPresenter presenter)
{
    MsgPresenter previous = std::move(current());
    current() = std::move(presenter);
    return previous;
}

int PresentDialog(QDialog &dialog)
{
    // A copy, so that a presenter may replace itself while it runs.
    const MsgPresenter presenter = current();
    if (presenter)
        return presenter(dialog);
    return dialog.exec();
}
