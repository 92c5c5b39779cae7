#pragma once
// Directory search with attribute masks, as the scan, the packer and the file service use it.
// Attribute mapping on POSIX: folder = directory; hidden = a name that begins with "." (other
// than "." and ".."); system = neither a regular file nor a directory; read-only = no owner
// write permission; archive = a regular file. On Windows the file system's own attributes count.
#include <cstdint>
#ifndef _WIN32
#include <dirent.h>
#endif
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "util/DateTime.h"

namespace quorvel {

namespace Attr {
inline constexpr std::uint32_t ReadOnly = 1, Hidden = 2, System = 4, VolumeLabel = 8, Directory = 16,
                               Archive = 32, Device = 64, Normal = 128;
// Every attribute a search can be asked for: files of any kind, folders, "." and "..".
inline constexpr std::uint32_t AnyFile = ReadOnly | Hidden | System | VolumeLabel | Directory | Archive;
inline constexpr std::uint32_t Invalid = 0xFFFFFFFFu;
}  // namespace Attr

struct DirEntry {
    std::string name;  // without folder
    std::uint32_t attributes = 0;
    std::uint64_t size = 0;
    FileTime creationTime = 0, lastAccessTime = 0, lastWriteTime = 0;
    bool symbolicLink = false;  // the name is a symbolic link; the other fields describe its target
    bool isDirectory() const { return attributes & Attr::Directory; }
};

// "*" and "?" wildcards, ASCII letter case ignored; "*.*" matches every name.
bool MatchesPattern(std::string_view name, std::string_view pattern);

// A search over `pattern` (a folder, the native separator and a wildcard part). An entry whose
// attributes include hidden, system, volume label or folder is passed over unless the mask has
// that attribute too. Inside a folder "." and ".." come first when the pattern admits them,
// then the entries in directory order. Closed when destroyed.
class DirSearch {
public:
    DirSearch(const std::string& pattern, std::uint32_t mask);
    ~DirSearch();
    DirSearch(const DirSearch&) = delete;
    DirSearch& operator=(const DirSearch&) = delete;

    // False when there is no further entry (also for a folder that is missing or unreadable).
    bool next(DirEntry& entry);

private:
    std::string folder_, wildcard_;
    std::uint32_t mask_;
#ifdef _WIN32
    struct Native;  // the system's search handle and the entry it found last
    std::unique_ptr<Native> native_;
#else
    DIR* dir_ = nullptr;
#endif
    int dotsGiven_ = 0;
};

// Appends the name of every entry the search yields, unsorted; nothing on a failed search.
void ListFolderNames(const std::string& pattern, std::uint32_t mask, std::vector<std::string>& list);

// Attribute word of a path (Attr::Invalid when it does not exist), and the setter for
// read-only (a file's owner write bit; on a folder it changes nothing, since a read-only folder
// still takes new files); hidden, system and archive cannot be changed on POSIX (on Windows the
// whole attribute word is set).
std::uint32_t GetFileAttributesOf(const std::string& path);
bool SetFileAttributesOf(const std::string& path, std::uint32_t attributes);

// Times of an existing entry (creation time is the birth time where the file system gives one,
// otherwise the status-change time).
bool GetEntryInfo(const std::string& path, DirEntry& entry);

}  // namespace quorvel
