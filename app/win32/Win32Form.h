#pragma once
// The Win32 window joined to the window's logic: every control shows what the logic binds to its
// component name, clicks and edits reach the logic, and closing runs its close sequence.
#include <windows.h>

#include <memory>
#include <string>

#include "app/logic/WindowLogic.h"
#include "app/win32/Win32Shell.h"
#include "app/win32/Win32Window.h"

namespace quorvel::win32 {

class Win32Form {
public:
    // `settingsFile` empty: the settings file named after the program. `chooser` null: the
    // platform's folder dialog. The window is made hidden, its settings loaded into its fields.
    explicit Win32Form(HINSTANCE instance, std::string settingsFile = {},
                       std::unique_ptr<FolderChooser> chooser = nullptr);
    ~Win32Form();
    Win32Form(const Win32Form&) = delete;
    Win32Form& operator=(const Win32Form&) = delete;

    MainWindow& window() { return window_; }
    Win32Shell& shell() { return shell_; }
    WindowLogic& logic() { return *logic_; }

private:
    MainWindow window_;
    Win32Shell shell_;
    std::unique_ptr<WindowLogic> logic_;
};

}  // namespace quorvel::win32
