/*
 * Lists the entries of one folder that match a wildcard, using the system's find API, and fills
 * DirEntry records with attributes, size and times. The constructor splits the pattern into folder
 * and wildcard and asks the system for every name. next() first yields "." and "..", when
 * directories are asked for, through GetEntryInfo. It then walks the find results, matching names
 * itself and skipping entries whose flagged attribute bits the mask does not ask for. Native owns
 * the find handle and keeps one entry read ahead, and symbolic links are described by their
 * target.
 */
#include <windows.h>

#include "util/DirSearch.h"
#include "util/Paths.h"
#include "util/platform/windows/WinText.h"

namespace quorvel {

namespace {

// An entry with any of these bits is skipped by next() unless the same bit is set in the search
// mask.
constexpr std::uint32_t kPassedOverUnlessAsked = Attr::Hidden | Attr::System | Attr::VolumeLabel | Attr::Directory;

bool IsDots(std::wstring_view name) { return name == L"." || name == L".."; }

// Keeps what follows the last separator or drive colon once trailing separators are gone, e.g.
// "C:\a\b\" gives "b" and "C:x" gives "x".
std::string BaseName(const std::string& path) {
    const std::string trimmed = StripTrailingSeparators(path);
    std::size_t i = trimmed.size();
    while (i > 0 && !IsPathSeparator(trimmed[i - 1]) && trimmed[i - 1] != ':') --i;
    return trimmed.substr(i);
}

void Fill(DirEntry& entry, DWORD attributes, DWORD sizeHigh, DWORD sizeLow, const FILETIME& created,
          const FILETIME& accessed, const FILETIME& written) {
    entry.attributes = attributes;
    // A folder reports size 0; otherwise the halves are joined, e.g. high 1 and low 5 give
    // 4294967301.
    entry.size = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : (static_cast<std::uint64_t>(sizeHigh) << 32) | sizeLow;
    entry.creationTime = win::Ticks(created);
    entry.lastAccessTime = win::Ticks(accessed);
    entry.lastWriteTime = win::Ticks(written);
}

// The target of a symbolic link or junction, through a handle that follows it.
bool DescribeTarget(const std::string& path, DirEntry& entry) {
    const win::Handle target(win::OpenExisting(path, FILE_READ_ATTRIBUTES));
    BY_HANDLE_FILE_INFORMATION info{};
    // A link whose target cannot be opened still counts as found, with only the System bit and
    // size 0, so next() skips it unless System is in the mask.
    if (!target || !GetFileInformationByHandle(target.get(), &info)) {
        entry.attributes = Attr::System;  // a link whose target is missing
        entry.size = 0;
        return true;
    }
    Fill(entry, info.dwFileAttributes, info.nFileSizeHigh, info.nFileSizeLow, info.ftCreationTime,
         info.ftLastAccessTime, info.ftLastWriteTime);
    return true;
}

}  // namespace

struct DirSearch::Native {
    HANDLE find = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW data{};
    bool haveData = false;  // `data` holds an entry not yet looked at
    ~Native() {
        if (find != INVALID_HANDLE_VALUE) FindClose(find);
    }
};

DirSearch::DirSearch(const std::string& pattern, std::uint32_t mask) : mask_(mask), native_(std::make_unique<Native>()) {
    std::size_t cut = pattern.size();
    while (cut > 0 && !IsPathSeparator(pattern[cut - 1]) && pattern[cut - 1] != ':') --cut;
    folder_ = pattern.substr(0, cut);
    wildcard_ = pattern.substr(cut);
    // Every name is asked for and matched here, so that "*" and "?" behave as on POSIX (the
    // system would also match 8.3 short names).
    native_->find = FindFirstFileExW(win::Widen(folder_ + "*").c_str(), FindExInfoBasic, &native_->data,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    // When the find fails, next() returns false at once, so not even "." and ".." are produced.
    native_->haveData = native_->find != INVALID_HANDLE_VALUE;
    // Without Directory in the mask, both dots count as already given and are never produced.
    if (!(mask_ & Attr::Directory)) dotsGiven_ = 2;
}

DirSearch::~DirSearch() = default;

bool DirSearch::next(DirEntry& entry) {
    if (native_->find == INVALID_HANDLE_VALUE) return false;
    while (dotsGiven_ < 2) {
        // The counter moves on before the test, so a dot that fails to match or to be read is not
        // tried again.
        const char* dots = dotsGiven_++ == 0 ? "." : "..";
        if (MatchesPattern(dots, wildcard_) && GetEntryInfo(folder_ + dots, entry)) {
            entry.name = dots;
            return true;
        }
    }
    for (; native_->haveData; native_->haveData = FindNextFileW(native_->find, &native_->data)) {
        const WIN32_FIND_DATAW& d = native_->data;
        // The system's own dot entries are passed over, as the dots are handled above.
        if (IsDots(d.cFileName)) continue;
        std::string name = win::Narrow(d.cFileName);
        if (!MatchesPattern(name, wildcard_)) continue;
        // Only a reparse point tagged as a symbolic link is followed; other reparse points are
        // filled from the find data itself.
        entry.symbolicLink = (d.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && d.dwReserved0 == IO_REPARSE_TAG_SYMLINK;
        if (entry.symbolicLink)
            DescribeTarget(folder_ + name, entry);
        else
            Fill(entry, d.dwFileAttributes, d.nFileSizeHigh, d.nFileSizeLow, d.ftCreationTime, d.ftLastAccessTime,
                 d.ftLastWriteTime);
        entry.name = std::move(name);
        // The entry is already overwritten when it is filtered out here, so a caller must only use
        // it after a true return.
        if (entry.attributes & kPassedOverUnlessAsked & ~mask_) continue;
        // Moves ahead before returning, so the next call starts at an entry not yet handed out.
        native_->haveData = FindNextFileW(native_->find, &native_->data);
        return true;
    }
    return false;
}

std::uint32_t GetFileAttributesOf(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(win::Widen(path).c_str());
    return attributes == INVALID_FILE_ATTRIBUTES ? Attr::Invalid : attributes;
}

bool SetFileAttributesOf(const std::string& path, std::uint32_t attributes) {
    return SetFileAttributesW(win::Widen(path).c_str(), attributes) != 0;
}

// Unlike next(), this follows any reparse point to its target.
bool GetEntryInfo(const std::string& path, DirEntry& entry) {
    if (path.empty()) return false;
    WIN32_FILE_ATTRIBUTE_DATA d{};
    if (!GetFileAttributesExW(win::Widen(path).c_str(), GetFileExInfoStandard, &d)) return false;
    entry.name = BaseName(path);
    entry.symbolicLink = d.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
    if (entry.symbolicLink) return DescribeTarget(path, entry);
    Fill(entry, d.dwFileAttributes, d.nFileSizeHigh, d.nFileSizeLow, d.ftCreationTime, d.ftLastAccessTime,
         d.ftLastWriteTime);
    return true;
}

}  // namespace quorvel
