#include <windows.h>

#include "util/FileOps.h"
#include "util/platform/windows/WinText.h"

namespace quorvel {

int RemoveFile(const std::string& path) {
    const std::wstring wide = win::Widen(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
        !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        SetFileAttributesW(wide.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    if (DeleteFileW(wide.c_str())) return 0;
    const DWORD code = GetLastError();
    // A file that stays is left as it was found.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesW(wide.c_str(), attributes);
    return static_cast<int>(code);
}

int MoveReplacing(const std::string& from, const std::string& to) {
    const std::wstring target = win::Widen(to);
    // A read-only file in the way is replaced, as on POSIX where only the folder's rights count;
    // when the move fails it keeps its attribute.
    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool readOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
                          !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    if (readOnly) SetFileAttributesW(target.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    if (MoveFileExW(win::Widen(from).c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED))
        return 0;
    const DWORD code = GetLastError();
    if (readOnly) SetFileAttributesW(target.c_str(), attributes);
    return static_cast<int>(code);
}

namespace {

// Turns one attribute of an existing file on or off, leaving the others; a file that cannot be
// changed stays as it is.
void SetAttribute(const std::string& path, DWORD attribute, bool on) {
    const std::wstring wide = win::Widen(path);
    const DWORD old = GetFileAttributesW(wide.c_str());
    if (old == INVALID_FILE_ATTRIBUTES) return;
    const DWORD wanted = on ? old | attribute : old & ~attribute;
    if (wanted != old) SetFileAttributesW(wide.c_str(), wanted ? wanted : FILE_ATTRIBUTE_NORMAL);
}

}  // namespace

void SetReadOnly(const std::string& path, bool readOnly) { SetAttribute(path, FILE_ATTRIBUTE_READONLY, readOnly); }

void SetHidden(const std::string& path, bool hidden) { SetAttribute(path, FILE_ATTRIBUTE_HIDDEN, hidden); }

}  // namespace quorvel
