/*
 * Picks a starting folder and builds a save dialog that keeps offering the same file name while
 * the user moves between folders. There are two ways into a folder, the dialog's directoryEntered
 * signal and Save pressed on a folder, and both end in proposeName.
 */
#include "SaveFolderDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QStandardPaths>

#include <utility>

namespace SaveFolderDialog {
namespace {

bool isFolder(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

// Puts the proposed name back into the name box, selected.
void proposeName(QFileDialog &dialog, const QString &fileName)
{
    // This is the object name of the edit box inside Qt's own dialog. Without such a child nothing
    // is proposed.
    auto *nameBox = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (!nameBox)
        return;
    nameBox->setText(fileName);
    nameBox->selectAll();
}

// Save on a folder's name or path goes into the folder, as Qt's own dialog
// does, but gives the proposed name back too.
class FolderSaveDialog : public QFileDialog {
public:
    FolderSaveDialog(QWidget *parent, const QString &caption, const QString &folder, const QString &filter,
                     QString fileName)
        : QFileDialog(parent, caption, folder, filter), fileName_(std::move(fileName))
    {
        connect(this, &QFileDialog::directoryEntered, this, [this] { proposeName(*this, fileName_); });
    }

    void accept() override
    {
        const QStringList files = selectedFiles();
        // Returning without the base accept keeps the dialog open, so a folder never becomes the
        // result.
        if (!files.isEmpty() && QFileInfo(files.front()).isDir()) {
            setDirectory(files.front());
            proposeName(*this, fileName_);
            return;
        }
        QFileDialog::accept();
    }

private:
    // An own copy, as it is needed again each time a folder is entered, long after make has
    // returned.
    const QString fileName_;
};

} // namespace

QString startFolder(const QString &lastFolder)
{
    if (isFolder(lastFolder))
        return lastFolder;
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    if (isFolder(music))
        return music;
    return QDir::homePath();
}

QFileDialog *make(QWidget *parent, const QString &caption, const QString &folder, const QString &fileName,
                  const QString &filter)
{
    auto *dialog = new FolderSaveDialog(parent, caption, folder, filter, fileName);
    // Set before the rest because Qt wants options chosen first; proposeName also relies on the
    // non-native dialog for its name box.
    dialog->setOptions(QFileDialog::DontConfirmOverwrite | QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // Lets a name be accepted that does not exist yet.
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->selectFile(fileName);
    proposeName(*dialog, fileName);
    return dialog;
}

} // namespace SaveFolderDialog
