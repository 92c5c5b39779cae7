#pragma once
// The folder choosers of the Win32 window: the platform's folder dialog.
#include <windows.h>

#include <functional>
#include <string>

#include "app/logic/FolderChooser.h"

namespace quorvel::win32 {

class Win32FolderChooser : public FolderChooser {
public:
    explicit Win32FolderChooser(HWND owner) : owner_(owner) {}
    std::string browseForFolder(const std::string& title) override;
    bool selectDirectory(std::string& path) override;

private:
    HWND owner_;
};

// A folder named in the chooser: one that exists is taken as it stands; one that does not is
// created with its parents once `confirm` has said yes to "The specified directory does not
// exist. Create it?". False when the user said no (the chooser then stays open).
bool AcceptChosenFolder(const std::string& folder, const std::function<bool(const std::string& question)>& confirm);

}  // namespace quorvel::win32
