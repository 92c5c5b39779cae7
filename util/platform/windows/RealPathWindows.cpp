#include <windows.h>

#include "util/RealPath.h"
#include "util/platform/windows/WinText.h"

namespace quorvel {

std::optional<std::string> RealPathOf(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
    // Opening follows every link; the system then names the file it reached.
    const win::Handle file(win::OpenExisting(path, 0));
    if (!file) return std::nullopt;
    std::wstring name(MAX_PATH, L'\0');
    DWORD n = GetFinalPathNameByHandleW(file.get(), name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
    if (n >= name.size()) {
        name.resize(n + 1);
        n = GetFinalPathNameByHandleW(file.get(), name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
    }
    if (n == 0 || n >= name.size()) return std::nullopt;
    name.resize(n);
    // "\\?\C:\..." for a drive, "\\?\UNC\server\share\..." for a network share.
    if (name.starts_with(L"\\\\?\\UNC\\")) name = L"\\\\" + name.substr(8);
    else if (name.starts_with(L"\\\\?\\")) name = name.substr(4);
    return win::Narrow(name);
}

bool IsSymbolicLink(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(win::Widen(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace quorvel
