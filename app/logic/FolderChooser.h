#pragma once
// The folder choosers of the "Browse" buttons. The window's logic asks through this interface,
// so that each toolkit brings its own dialogs and tests can answer in place of the user.
#include <functional>
#include <string>

namespace quorvel {

class FolderChooser {
public:
    virtual ~FolderChooser() = default;
    // The game-folder browser: the chosen folder, or empty text when the user cancelled.
    virtual std::string browseForFolder(const std::string& title) = 0;
    // The chooser of the upload, download and extract folders, opened at `path`. True when a
    // folder was chosen: `path` then names it, and a folder typed that did not exist has been
    // created with its parents. False on cancel, with `path` unchanged.
    virtual bool selectDirectory(std::string& path) = 0;
};

// A folder named in the "Select Directory" chooser: one that exists is taken as it stands; one
// that does not is created with its parents once `confirm` has said yes to "The specified
// directory does not exist. Create it?". False when the user said no (the chooser stays open).
bool AcceptChosenFolder(const std::string& folder, const std::function<bool(const std::string& question)>& confirm);

}  // namespace quorvel
