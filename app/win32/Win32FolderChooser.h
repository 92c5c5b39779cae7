#pragma once
// The folder choosers of the Win32 window: the platform's folder dialog.
#include <windows.h>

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


}  // namespace quorvel::win32
