#pragma once
// The Qt window's folder choosers.
#include <QFileDialog>
#include <functional>
#include <string>

#include "app/logic/FolderChooser.h"

namespace quorvel {

class QtFolderChooser : public FolderChooser {
public:
    explicit QtFolderChooser(QWidget* owner) : owner_(owner) {}
    std::string browseForFolder(const std::string& title) override;
    bool selectDirectory(std::string& path) override;

private:
    QWidget* owner_;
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
