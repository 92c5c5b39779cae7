/*
 * The Windows confinement checks compare names regardless of case, ask the file system for the
 * final name of an opened handle, and replace short 8.3 aliases with their stored long names, so
 * that different spellings of one file compare equal.
 */
#include <windows.h>

#include "util/Confinement.h"
#include "util/Paths.h"
#include "util/platform/windows/WinText.h"

namespace quorvel {

bool IsPlainName(std::string_view part) { return !IsMisleadingOnWindows(part); }

std::string SameFileKey(std::string_view path) {
    std::wstring wide = win::Widen(path);
    // Upper case as the file system compares names, the same whatever the user's language.
    LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(), static_cast<int>(wide.size()), wide.data(),
                  static_cast<int>(wide.size()), nullptr, nullptr, 0);
    return win::Narrow(wide);
}

std::optional<std::string> CanonicalPath(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
    // Only attribute access is asked for, so the name resolves without read rights to the
    // contents.
    const win::Handle file(win::OpenExisting(path, FILE_READ_ATTRIBUTES));
    if (!file) return std::nullopt;
    // The final name has links resolved, long names and the stored letter case.
    std::wstring name(MAX_PATH, L'\0');
    // On success GetFinalPathNameByHandleW returns the length without the NUL; when the buffer is
    // too small it returns the size needed, so the buffer grows to n and the call repeats until n
    // is smaller than it.
    for (;;) {
        const DWORD n = GetFinalPathNameByHandleW(file.get(), name.data(), static_cast<DWORD>(name.size()),
                                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) return std::nullopt;
        const bool whole = n < name.size();
        name.resize(n);
        if (whole) break;
    }
    if (name.starts_with(L"\\\\?\\UNC\\"))
        name = L"\\\\" + name.substr(8);
    else if (name.starts_with(L"\\\\?\\"))
        name.erase(0, 4);
    return win::Narrow(name);
}

bool IsInsideFolder(const std::string& root, const std::string& path) {
    const std::wstring folder = win::Widen(StripTrailingSeparators(root)), inner = win::Widen(path);
    if (folder.empty() || inner.size() < folder.size()) return false;
    const int length = static_cast<int>(folder.size());
    // The prefix is compared ordinally without regard to case; then the next character must be a
    // separator, so C:\games holds C:\games\a but not C:\gamesX.
    if (CompareStringOrdinal(inner.data(), length, folder.data(), length, TRUE) != CSTR_EQUAL) return false;
    return inner.size() == folder.size() || inner[folder.size()] == L'\\' || inner[folder.size()] == L'/';
}

std::optional<std::vector<std::string>> WithLongNames(const std::string& folder, std::vector<std::string> parts) {
    std::string current = folder;
    for (std::string& part : parts) {
        // Only a name holding '~' can be a short alias of another.
        if (part.find('~') != std::string::npos) {
            const std::wstring path = win::Widen(JoinPath(current, part));
            std::wstring full(path.size() + MAX_PATH, L'\0');
            // The buffer is the path's length plus MAX_PATH; a result at least that large means
            // the name did not fit, and the whole call fails.
            const DWORD n = GetLongPathNameW(path.c_str(), full.data(), static_cast<DWORD>(full.size()));
            if (n == 0) {
                const DWORD code = GetLastError();
                // A part that does not exist yet keeps its name; any other error fails the whole
                // path.
                if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) return std::nullopt;
            } else {
                if (n >= full.size()) return std::nullopt;
                full.resize(n);
                const auto cut = full.find_last_of(L"\\/");
                // Only the last component of the long path replaces the part; the earlier ones are
                // already settled in `current`.
                part = win::Narrow(cut == std::wstring::npos ? full : full.substr(cut + 1));
            }
        }
        // `current` grows part by part, so each lookup starts from the long names found so far.
        current = JoinPath(current, part);
    }
    return parts;
}

}  // namespace quorvel
