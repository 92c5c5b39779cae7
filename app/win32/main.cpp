// quorvel.exe: the window on Windows.
#include <windows.h>
#include <objbase.h>

#include "app/win32/Win32Form.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    // COM must be initialised before the form is made, since naming its controls creates a COM
    // object.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    int status = 0;
    {
        quorvel::win32::Win32Form form(instance);
        ShowWindow(form.window().handle(), show);
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) form.window().dispatch(message);
        // The WM_QUIT message that ended the loop carries PostQuitMessage's exit code in wParam.
        status = static_cast<int>(message.wParam);
    }
    CoUninitialize();
    return status;
}
