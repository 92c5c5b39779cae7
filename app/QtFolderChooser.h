#pragma once
// The folder choosers of the "Browse" buttons. The window asks through this interface so that
// tests can answer in place of the user.
#include <QFileDialog>
#include <functional>
#include <string>

namespace quorvel {

class FolderChooser {
public:
    virtual ~FolderChooser() = default;
    // The game-folder browser: the chosen folder, or empty text when the user cancelled.
    virtual std::string browseForFolder(QWidget* owner, const std::string& title) = 0;
    // The chooser of the upload, download and extract folders, opened at `path`. True when a
    // folder was chosen: `path` then names it, and a folder typed that did not exist has been
    // created with its parents. False on cancel, with `path` unchanged.
    virtual bool selectDirectory(QWidget* owner, std::string& path) = 0;
};

class QtFolderChooser : public FolderChooser {
public:
    std::string browseForFolder(QWidget* owner, const std::string& title) override;
    bool selectDirectory(QWidget* owner, std::string& path) override;
};

// "Select Directory": a folder tree with a "Directory &Name:" field into which the user may
// type a folder that does not exist yet. OK on a missing folder asks
// "The specified directory does not exist. Create it?"; No keeps the dialog open, Yes creates
// the folder with its parents and accepts.
class SelectDirectoryDialog : public QFileDialog {
public:
    using Confirm = std::function<bool(const QString& question)>;
    explicit SelectDirectoryDialog(QWidget* owner, const QString& start, Confirm confirm = {});

    // The folder the dialog would accept now (the typed text resolved against the folder shown).
    QString chosenFolder() const;
    void accept() override;

private:
    Confirm confirm_;
};

}  // namespace quorvel
