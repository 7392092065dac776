#pragma once

#include <QString>

class QFileDialog;
class QWidget;

// The save dialog of a copy-out run: the folder of the chosen name is where
// the songs go, so it is made to do what a person choosing a folder means.
// Threading: UI thread only.
namespace SaveFolderDialog {

// Where the dialog opens: the folder chosen last while it still exists,
// else the user's Music folder if there is one, else home; never the
// program's own folder.
QString startFolder(const QString &lastFolder);

// Makes the dialog (Qt's own, so it behaves the same on every desktop):
// no overwrite question, as no file is ever replaced; in folder, with
// fileName proposed and selected. Entering a folder (a typed path and
// Enter, or a double click) fills in the proposed name again, selected, so
// Save stays enabled and the next letter typed replaces the name instead of
// lengthening the folder. The caller owns the dialog.
QFileDialog *make(QWidget *parent, const QString &caption, const QString &folder, const QString &fileName,
                  const QString &filter);

} // namespace SaveFolderDialog
