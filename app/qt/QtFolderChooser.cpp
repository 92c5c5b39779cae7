/*
 * Gives the Qt window two ways to choose a folder. The first is a plain pick of an existing folder
 * through the toolkit's static dialog. The second is a Select Directory dialog that lets the user
 * type a folder, resolves it against the folder shown and leaves it to AcceptChosenFolder whether
 * OK may close it. The dialog's question goes to a message box unless the caller passes its own
 * Confirm, so a test can answer without a window.
 */
#include "app/qt/QtFolderChooser.h"

#include <QDir>
#include <QMessageBox>

namespace quorvel {

std::string QtFolderChooser::browseForFolder(const std::string& title) {
    // Only folders of the file system can be confirmed; cancel gives empty text.
    return QFileDialog::getExistingDirectory(owner_, QString::fromStdString(title), QDir::homePath(),
                                             QFileDialog::ShowDirsOnly)
        .toStdString();
}

// The caller's path is both the starting folder and, on OK, the result; on cancel it is left as it
// was and false comes back.
bool QtFolderChooser::selectDirectory(std::string& path) {
    SelectDirectoryDialog dialog(owner_, QString::fromStdString(path));
    if (dialog.exec() != QDialog::Accepted) return false;
    path = dialog.chosenFolder().toStdString();
    return true;
}

SelectDirectoryDialog::SelectDirectoryDialog(QWidget* owner, const QString& start, Confirm confirm)
    : QFileDialog(owner, "Select Directory", start), confirm_(std::move(confirm)) {
    if (!confirm_) {
        // The default question box is a child of the dialog and takes the dialog's title.
        confirm_ = [this](const QString& question) {
            return QMessageBox::question(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No) ==
                   QMessageBox::Yes;
        };
    }
    // The toolkit's own dialog: the platform's native one cannot take a folder that is not there.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setFileMode(QFileDialog::Directory);
    setOption(QFileDialog::ShowDirsOnly, false);  // files show too, for orientation
    setAcceptMode(QFileDialog::AcceptOpen);
    setLabelText(QFileDialog::FileName, "Directory &Name:");
    setLabelText(QFileDialog::Accept, "OK");
    setModal(true);
}

QString SelectDirectoryDialog::chosenFolder() const {
    const QStringList files = selectedFiles();
    // With nothing selected the folder shown stands; a relative name like "new" typed at /home/a
    // becomes /home/a/new, an absolute one is kept, and cleanPath folds "." and "..".
    QString folder = files.isEmpty() ? directory().absolutePath() : files.first();
    return QDir::cleanPath(QDir(directory()).absoluteFilePath(folder));
}

void SelectDirectoryDialog::accept() {
    const auto confirm = [this](const std::string& question) { return confirm_(QString::fromStdString(question)); };
    // The dialog closes only when AcceptChosenFolder returns true; otherwise it stays open for
    // another choice.
    if (AcceptChosenFolder(chosenFolder().toStdString(), confirm)) QDialog::accept();
}

}  // namespace quorvel
