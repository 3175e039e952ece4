#pragma once

// The preset menu asks for file names through one chooser. By default that
// is the toolkit's standard file dialog, run modally; tests install their
// own, which answers without a modal loop.

#include <QString>
#include <functional>

class QWidget;

struct FileChoice {
    enum Mode { Open, Save };
    Mode mode = Open;
    QWidget *parent = nullptr;
    QString caption;
    QString dir;       // where the dialog starts
    QString filter;
};

// Returns the chosen path, or an empty text for a cancelled dialog.
using FileChooser = std::function<QString(const FileChoice &choice)>;

// Installs a chooser; an empty one restores the standard dialog. Returns
// the previous one.
FileChooser SetFileChooser(FileChooser chooser);

// Asks the current chooser. UI thread only.
QString ChooseFile(const FileChoice &choice);

class ScopedFileChooser
{
public:
    explicit ScopedFileChooser(FileChooser chooser)
        : m_previous(SetFileChooser(std::move(chooser))) {}
    ~ScopedFileChooser() { SetFileChooser(std::move(m_previous)); }
    ScopedFileChooser(const ScopedFileChooser &) = delete;
    ScopedFileChooser &operator=(const ScopedFileChooser &) = delete;

private:
    FileChooser m_previous;
};
