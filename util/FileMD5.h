#pragma once
#include <string>

namespace quorvel {

// The addon key: MD5 of the whole file as 32 upper-case hexadecimal digits. Reads the file once
// through a small buffer. Throws Error("Cannot open file "%s". %s") when it cannot be opened.
std::string FileMD5Hex(const std::string& path);

}  // namespace quorvel
