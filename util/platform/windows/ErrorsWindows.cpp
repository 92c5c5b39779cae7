#include <windows.h>

#include <cstdlib>

#include "util/Errors.h"
#include "util/platform/windows/WinText.h"

namespace quorvel {

// The system's own message for an error code, without the line break and full stop it ends with.
std::string SystemErrorText(int code) {
    wchar_t* buffer = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::wstring text(buffer ? buffer : L"", n);
    LocalFree(buffer);
    while (!text.empty() && (text.back() <= L' ' || text.back() == L'.')) text.pop_back();
    if (text.empty()) return "Unknown error " + std::to_string(code);
    return win::Narrow(text);
}

void RaiseLastOSError() { RaiseOSError(static_cast<int>(GetLastError())); }

int LastOSError() { return static_cast<int>(GetLastError()); }

int LastCRuntimeError() { return static_cast<int>(_doserrno); }

}  // namespace quorvel
