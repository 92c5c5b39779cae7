/*
 * Reads a whole plain file into a string up to a size limit, and writes one through a temporary
 * file that is then moved over the target. It also makes a folder together with any missing
 * parents.
 */
#include <windows.h>

#include <algorithm>

#include "util/FileOps.h"
#include "util/Paths.h"
#include "util/WholeFile.h"
#include "util/platform/windows/WinText.h"

namespace quorvel {

bool ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& data) {
    const win::Handle file(win::OpenExisting(path, GENERIC_READ));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file || GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    const std::uint64_t size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    // A file over the limit gives false before data is touched.
    if (size > maxBytes) return false;
    data.resize(static_cast<std::size_t>(size));
    std::size_t done = 0;
    while (done < data.size()) {
        DWORD n = 0;
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(data.size() - done, 1 << 20));
        // A read that fails or ends early, as when the file shrank, gives false with data only
        // partly filled.
        if (!ReadFile(file.get(), data.data() + done, piece, &n, nullptr) || n == 0) return false;
        done += n;
    }
    return true;
}

bool WriteWholeFile(const std::string& path, std::string_view data) {
    // The process id keeps the temporary name apart from other processes, e.g. "a.ini" written by
    // process 42 uses "a.ini.42.tmp".
    const std::string temporary = path + "." + std::to_string(GetCurrentProcessId()) + ".tmp";
    const std::wstring wide = win::Widen(temporary);
    bool written = false;
    {
        // Shared with nobody while it is written; the user's own folder keeps others out.
        const win::Handle file(CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return false;
        written = true;
        // Stops at the first failed or empty write; the handle is closed at the end of the block,
        // before the move.
        while (written && !data.empty()) {
            DWORD n = 0;
            const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1 << 20));
            written = WriteFile(file.get(), data.data(), piece, &n, nullptr) && n > 0;
            data.remove_prefix(n);
        }
    }
    // MoveReplacing replaces even a read-only target; after any failure the temporary file is
    // removed.
    if (!written || MoveReplacing(temporary, path) != 0) {
        RemoveFile(temporary);
        return false;
    }
    return true;
}

bool MakeFolders(const std::string& folder) {
    if (folder.empty()) return false;
    if (DirectoryExists(folder)) return true;
    std::size_t cut = folder.size();
    while (cut > 0 && !IsPathSeparator(folder[cut - 1])) --cut;
    const std::string parent = StripTrailingSeparators(folder.substr(0, cut));
    // A drive ("C:") or a share's root is there or is not; it cannot be made.
    if (!parent.empty() && parent.back() != ':' && !MakeFolders(parent)) return false;
    // A folder that already exists when it is made, e.g. one made meanwhile, counts as success.
    return CreateDirectoryW(win::Widen(folder).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

}  // namespace quorvel
