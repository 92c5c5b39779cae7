#pragma once
// The Win32 window joined to the window's logic: every control shows what the logic binds to its
// component name, clicks and edits reach the logic, and closing runs its close sequence.
#include "app/logic/WindowLogic.h"
#include "app/win32/Win32Shell.h"
#include "app/win32/Win32Window.h"

namespace quorvel::win32 {

void BindWindow(MainWindow& window, Win32Shell& shell, WindowLogic& logic);

}  // namespace quorvel::win32
