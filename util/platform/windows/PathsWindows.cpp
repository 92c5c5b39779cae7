/*
 * Answers size and existence questions for paths from system attributes, and finds the per-user
 * local application data folder.
 */
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "util/Paths.h"
#include "util/platform/windows/WinText.h"

namespace quorvel {

namespace {
DWORD AttributesOf(const std::string& path) { return GetFileAttributesW(win::Widen(path).c_str()); }
}  // namespace

std::int64_t FileSizeOf(const std::string& path) {
    // Opened for reading, as on POSIX: a file that cannot be opened gives 0.
    const win::Handle file(win::OpenExisting(path, GENERIC_READ));
    BY_HANDLE_FILE_INFORMATION info{};
    // A file that cannot be opened for reading, cannot be queried, or is a folder gives 0.
    if (!file || !GetFileInformationByHandle(file.get(), &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return 0;
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
}

bool FileExists(const std::string& path) {
    const DWORD a = AttributesOf(path);
    // True for anything that exists and is not a folder.
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::string& path) {
    const DWORD a = AttributesOf(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string UserCacheFolder() {
    PWSTR folder = nullptr;
    std::string path;
    // Gives an empty string when the folder cannot be found; CoTaskMemFree is called on both
    // paths.
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &folder)))
        path = win::Narrow(folder);
    CoTaskMemFree(folder);
    return path;
}

}  // namespace quorvel
