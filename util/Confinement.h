#pragma once
// Keeping a path inside a root folder (the host's upload folder, the extract folder). On Windows
// a name can reach something other than the file it seems to name: an alternate data stream
// ("a.zip:more", "a.zip::$DATA"), a device ("CON", "nul.txt"), a name the system trims ("a.zip."
// or "a.zip "), or the 8.3 short alias of a longer name ("ADDONS~1"); and letter case does not
// tell two names apart. On POSIX all of those are ordinary names and paths compare byte for byte.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// True when Windows would not take `part` (one path component) at face value: it holds ':', is a
// device name with or without an extension in any letter case, or ends in '.' or ' ' ("." and
// ".." are left to the caller). The rule as text, the same on every platform.
bool IsMisleadingOnWindows(std::string_view part);

// True when `part` names an ordinary file or folder here: on Windows when it is not misleading,
// on POSIX always.
bool IsPlainName(std::string_view part);
// True when every component of `relative` ("/" and the native separator between them) is plain.
bool HasOnlyPlainNames(std::string_view relative);

// The real path of an existing file or folder: links followed and, on Windows, short names made
// long and letters as the file system keeps them. None when it cannot be resolved.
std::optional<std::string> CanonicalPath(const std::string& path);

// True when canonical `path` is canonical `root` or lies below it; on Windows regardless of
// letter case.
bool IsInsideFolder(const std::string& root, const std::string& path);

// The same text for two paths exactly when they name the same file: on Windows without regard
// to letter case, on POSIX the path itself.
std::string SameFileKey(std::string_view path);

// `parts` below `folder` with each part that is the short name of an existing file or folder
// replaced by its long name (Windows); a part naming nothing yet stays as it is. None when a
// short name cannot be resolved. On POSIX the parts come back unchanged.
std::optional<std::vector<std::string>> WithLongNames(const std::string& folder, std::vector<std::string> parts);

}  // namespace quorvel
