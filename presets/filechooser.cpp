/*
 * Keeps one chooser for the whole process in a function-local static. SetFileChooser swaps it and
 * returns the old one; ChooseFile calls it, or, when it is empty, the standard open or save dialog
 * chosen by mode.
 */
#include "filechooser.h"

#include <QFileDialog>

namespace {
FileChooser &current()
{
    static FileChooser chooser;
    return chooser;
}
} // namespace

FileChooser SetFileChooser(FileChooser chooser)
{
    // Moving out leaves the static empty for a moment; the next line fills it at once.
    FileChooser previous = std::move(current());
    current() = std::move(chooser);
    return previous;
}

QString ChooseFile(const FileChoice &choice)
{
    // A copy, so that a chooser may replace itself while it runs.
    const FileChooser chooser = current();
    if (chooser)
        return chooser(choice);
    if (choice.mode == FileChoice::Save)
        return QFileDialog::getSaveFileName(choice.parent, choice.caption, choice.dir, choice.filter);
    return QFileDialog::getOpenFileName(choice.parent, choice.caption, choice.dir, choice.filter);
}
