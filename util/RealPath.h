#pragma once
// Where a name really leads, for the checks that keep reads and writes inside a folder.
#include <optional>
#include <string>

namespace quorvel {

// The absolute path of an existing entry with every link, "." and ".." resolved; none when
// the entry does not exist or cannot be examined.
std::optional<std::string> RealPathOf(const std::string& path);
// True when the name itself is a symbolic link (on Windows any reparse point: links and junctions).
bool IsSymbolicLink(const std::string& path);

}  // namespace quorvel
