/*
 * Finds the program's own path and the per-user settings folder, and tests whether a folder can be
 * written.
 */
#include <windows.h>

#include <cstdlib>
#include <vector>

#include "util/SettingsLocation.h"
#include "util/platform/windows/WinText.h"

namespace quorvel {

std::string ProgramPath() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        // A failed query falls back to the bare name "quorvel.exe".
        if (n == 0) return "quorvel.exe";
        // A result that fills the whole buffer may be cut short, so the buffer doubles (260, 520,
        // ...) until the path fits.
        if (n < buffer.size()) return win::Narrow(std::wstring_view(buffer.data(), n));
        buffer.resize(buffer.size() * 2);
    }
}

std::string UserConfigFolder() {
    const wchar_t* appData = _wgetenv(L"APPDATA");
    // With APPDATA unset or empty, the result is ".\quorvel".
    return (appData && *appData ? win::Narrow(appData) : std::string(".")) + "\\quorvel";
}

bool CanWriteIn(const std::string& folder) {
    // A file made and removed at once is the only sure test where access rights are inherited.
    const std::wstring probe = win::Widen(folder + "\\.quorvel-write-test");
    // The probe goes away when its handle closes; OPEN_ALWAYS lets a probe already there count as
    // well.
    const HANDLE file = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(file);
    return true;
}

}  // namespace quorvel
