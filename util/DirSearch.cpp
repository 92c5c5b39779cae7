#include "util/DirSearch.h"

#include "util/Paths.h"
#ifndef _WIN32  // the Windows search and attributes are in util/platform/windows
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace quorvel {

namespace {

// ASCII letters only, whatever the process's locale: other bytes compare as they are.
char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

#ifndef _WIN32
constexpr std::uint32_t kPassedOverUnlessAsked = Attr::Hidden | Attr::System | Attr::VolumeLabel | Attr::Directory;

bool IsDots(std::string_view name) { return name == "." || name == ".."; }

FileTime ToFileTime(const statx_timestamp& t) {
    std::timespec ts{};
    ts.tv_sec = static_cast<std::time_t>(t.tv_sec);
    ts.tv_nsec = static_cast<long>(t.tv_nsec);
    return FileTimeFromUnix(ts);
}

// Fills `entry` from the entry `name` relative to the folder `dirFd` (or AT_FDCWD); a symbolic
// link is described by its target, or as a system entry when the target is missing.
bool Describe(int dirFd, const char* name, std::string_view shownName, DirEntry& entry) {
    struct statx sx {};
    constexpr unsigned kWanted = STATX_BASIC_STATS | STATX_BTIME;
    if (::statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT, kWanted, &sx) != 0) return false;
    entry.symbolicLink = S_ISLNK(sx.stx_mode);
    if (entry.symbolicLink) {
        struct statx target {};
        if (::statx(dirFd, name, AT_STATX_SYNC_AS_STAT, kWanted, &target) == 0) sx = target;
    }
    std::uint32_t attributes = 0;
    if (S_ISDIR(sx.stx_mode))
        attributes |= Attr::Directory;
    else if (S_ISREG(sx.stx_mode))
        attributes |= Attr::Archive;
    else
        attributes |= Attr::System;
    if (!shownName.empty() && shownName.front() == '.' && !IsDots(shownName)) attributes |= Attr::Hidden;
    if (!(sx.stx_mode & S_IWUSR)) attributes |= Attr::ReadOnly;

    entry.name = std::string(shownName);
    entry.attributes = attributes;
    entry.size = S_ISREG(sx.stx_mode) ? sx.stx_size : 0;
    entry.lastWriteTime = ToFileTime(sx.stx_mtime);
    entry.lastAccessTime = ToFileTime(sx.stx_atime);
    entry.creationTime = ToFileTime((sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_ctime);
    return true;
}

std::string BaseName(const std::string& path) {
    const std::string trimmed = StripTrailingSeparators(path);
    const auto slash = trimmed.rfind(kPathSeparator);
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}
#endif

}  // namespace

bool MatchesPattern(std::string_view name, std::string_view pattern) {
    if (pattern == "*.*") return true;
    // Greedy matching that backs up to the last "*" on a mismatch: linear in practice, never exponential.
    std::size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || Fold(pattern[p]) == Fold(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

#ifndef _WIN32
DirSearch::DirSearch(const std::string& pattern, std::uint32_t mask) : mask_(mask) {
    const auto slash = pattern.rfind(kPathSeparator);
    if (slash == std::string::npos) {
        wildcard_ = pattern;
    } else {
        folder_ = pattern.substr(0, slash + 1);
        wildcard_ = pattern.substr(slash + 1);
    }
    dir_ = ::opendir(folder_.empty() ? "." : folder_.c_str());
    // A search inside a folder yields "." and ".." first, when the mask admits folders.
    if (!(mask_ & Attr::Directory)) dotsGiven_ = 2;
}

DirSearch::~DirSearch() {
    if (dir_) ::closedir(dir_);
}

bool DirSearch::next(DirEntry& entry) {
    if (!dir_) return false;
    const int dirFd = ::dirfd(dir_);
    while (dotsGiven_ < 2) {
        const char* dots = dotsGiven_++ == 0 ? "." : "..";
        if (MatchesPattern(dots, wildcard_) && Describe(dirFd, dots, dots, entry)) return true;
    }
    while (const dirent* d = ::readdir(dir_)) {
        const std::string_view name = d->d_name;
        if (IsDots(name) || !MatchesPattern(name, wildcard_)) continue;
        if (!Describe(dirFd, d->d_name, name, entry)) continue;  // vanished meanwhile
        if (entry.attributes & kPassedOverUnlessAsked & ~mask_) continue;
        return true;
    }
    return false;
}
#endif

void ListFolderNames(const std::string& pattern, std::uint32_t mask, std::vector<std::string>& list) {
    DirSearch search(pattern, mask);
    DirEntry entry;
    while (search.next(entry)) list.push_back(entry.name);
}

#ifndef _WIN32
std::uint32_t GetFileAttributesOf(const std::string& path) {
    DirEntry entry;
    return GetEntryInfo(path, entry) ? entry.attributes : Attr::Invalid;
}

bool SetFileAttributesOf(const std::string& path, std::uint32_t attributes) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    // A folder's read-only attribute never stops writing into it: folders keep their permissions.
    if (S_ISDIR(st.st_mode)) return true;
    // Read-only is the owner's write bit alone, so that setting and clearing it gives back the
    // mode the file had.
    const mode_t mode = (attributes & Attr::ReadOnly) ? (st.st_mode & 07777 & ~static_cast<mode_t>(S_IWUSR))
                                                      : (st.st_mode & 07777) | S_IWUSR;
    return ::chmod(path.c_str(), mode) == 0;
}

bool GetEntryInfo(const std::string& path, DirEntry& entry) {
    if (path.empty()) return false;
    return Describe(AT_FDCWD, path.c_str(), BaseName(path), entry);
}

#endif

}  // namespace quorvel
