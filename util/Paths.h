#pragma once
// Path texts and small file queries shared by the scan, the packer and the file service.
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel {

// Deletes trailing "/" and "\" characters; separators inside stay.
std::string StripTrailingSeparators(std::string text);
// "/" becomes "\", then each pair of backslashes becomes one, in one left-to-right pass.
std::string NormalizeSeparators(std::string text);
// Size in bytes of an existing file; 0 on any failure.
std::int64_t FileSizeOf(const std::string& path);

// Native separator for paths on disk; Windows takes "/" as well.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
constexpr bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }
#else
inline constexpr char kPathSeparator = '/';
constexpr bool IsPathSeparator(char c) { return c == '/'; }
#endif
// Folder + separator + name, adding the separator only when the folder does not end in one.
std::string JoinPath(std::string_view folder, std::string_view name);
// True for an existing regular file (a folder of that name does not count).
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);

// The user's own folder for caches: $XDG_CACHE_HOME when it is an absolute path, else ~/.cache
// (POSIX); the user's local application-data folder (Windows). Empty when there is none.
std::string UserCacheFolder();

}  // namespace quorvel
