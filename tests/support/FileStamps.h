#pragma once
// File times and write permission of fixtures, the same way on every platform: seconds since 1970
// (UTC) for times, and "read-only" as the platform has it (no write bits on POSIX, the read-only
// attribute on Windows).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#ifdef _WIN32
#include <windows.h>
#include <sys/stat.h>

#include "util/EntryTimes.h"
#include "util/FileOps.h"
#include "util/FsPath.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace quorvel::test {

// Seconds since 1970 of a UTC calendar time (timegm is not on every platform).
inline std::int64_t UtcSeconds(int year, int month, int day, int hour, int minute, int second) {
    using namespace std::chrono;
    const sys_days date = std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
                          std::chrono::day{static_cast<unsigned>(day)};
    return duration_cast<seconds>(date.time_since_epoch()).count() + hour * 3600 + minute * 60 + second;
}

struct Stamps {
    std::int64_t access = 0, modified = 0;
};

// Last access and last write time of a file or folder; zeros when it cannot be read.
inline Stamps StampsOf(const std::filesystem::path& path) {
#ifdef _WIN32
    struct _stat64 st {};
    if (::_wstat64(path.c_str(), &st) != 0) return {};
    return {st.st_atime, st.st_mtime};
#else
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {st.st_atim.tv_sec, st.st_mtim.tv_sec};
#endif
}

// Takes write permission away from a file or folder, or gives it back.
inline void SetWritable(const std::filesystem::path& path, bool writable) {
#ifdef _WIN32
    // The C runtime's chmod leaves folders as they are: the attribute itself, for both.
    SetReadOnly(Utf8Of(path), !writable);
    return;
#endif
    using std::filesystem::perms;
    std::filesystem::permissions(path, perms::owner_write | perms::group_write | perms::others_write,
                                 writable ? std::filesystem::perm_options::add : std::filesystem::perm_options::remove);
}

inline bool OwnerMayWrite(const std::filesystem::path& path) {
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_READONLY);
#endif
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    return !ec && (status.permissions() & std::filesystem::perms::owner_write) != std::filesystem::perms::none;
}

// Sets the last access and last write time of a file or folder (not through a symbolic link);
// also of a read-only file; false when the system refuses.
inline bool SetStamps(const std::filesystem::path& path, std::int64_t access, std::int64_t modified) {
#ifdef _WIN32
    // Times are changed through write access, which the read-only attribute refuses: it is
    // taken away for the moment.
    const bool readOnly = !OwnerMayWrite(path) && !std::filesystem::is_directory(path);
    if (readOnly) SetWritable(path, true);
    const FileTime accessed = FileTimeFromUnix({static_cast<std::time_t>(access), 0}),
                   written = FileTimeFromUnix({static_cast<std::time_t>(modified), 0});
    bool set = false;
    if (EntryTimesWriter writer(Utf8Of(path)); writer) set = writer.set(nullptr, &accessed, &written);
    if (readOnly) SetWritable(path, false);
    return set;
#else
    const timespec times[2] = {{static_cast<std::time_t>(access), 0}, {static_cast<std::time_t>(modified), 0}};
    return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
#endif
}

}  // namespace quorvel::test
