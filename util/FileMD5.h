#pragma once
#include <atomic>
#include <string>

namespace quorvel {

// The addon key: MD5 of the whole file as 32 upper-case hexadecimal digits. Reads the file once
// through a small buffer. Throws Error("Cannot open file "%s". %s") when it cannot be opened.
std::string FileMD5Hex(const std::string& path);

// The same, giving up between reads once `cancel` is set (then it throws Error("cancelled")),
// so that a scan ending early need not wait for a large file to be read to its end.
std::string FileMD5Hex(const std::string& path, const std::atomic<bool>& cancel);

}  // namespace quorvel
