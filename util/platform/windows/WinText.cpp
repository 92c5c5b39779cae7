/*
 * Converts text between UTF-8 and UTF-16, and opens an existing file or folder with the given
 * access and all sharing. Each conversion first asks for the needed length and then converts into
 * a string of exactly that size.
 */
#include "util/platform/windows/WinText.h"

namespace quorvel::win {

std::wstring Widen(std::string_view utf8) {
    // Empty input gives empty output without calling the system, which treats a length of 0 as an
    // error.
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), n);
    return wide;
}

std::string Narrow(std::wstring_view utf16) {
    if (utf16.empty()) return {};
    const int size = static_cast<int>(utf16.size());
    const int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, text.data(), n, nullptr, nullptr);
    return text;
}

// Other openers may read, write or delete the entry while this handle is open.
HANDLE OpenExisting(const std::string& path, DWORD access) {
    // FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened too.
    return CreateFileW(Widen(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace quorvel::win
