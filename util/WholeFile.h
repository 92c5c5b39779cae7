#pragma once
// Small files of the program's own (the key cache), read and written whole.
#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel {

// Reads a regular file of at most `maxBytes` bytes into `data`; false for anything else.
bool ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& data);

// Replaces `path` as a whole: `data` is written to a temporary file beside it, which only the
// user may read, and moved over it. False when that fails; no temporary file is left then.
bool WriteWholeFile(const std::string& path, std::string_view data);

// Creates `folder` and whatever is missing above it (on POSIX for the user alone); true when it
// is there.
bool MakeFolders(const std::string& folder);

}  // namespace quorvel
