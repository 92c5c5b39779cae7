#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvel {

// The addon key: MD5 of the whole file as 32 upper-case hexadecimal digits. Reads the file once
// through a small buffer. Throws Error("Cannot open file "%s". %s") when it cannot be opened.
std::string FileMD5Hex(const std::string& path);

// The same, giving up between reads once `cancel` is set (then it throws Error("cancelled")),
// so that a scan ending early need not wait for a large file to be read to its end.
std::string FileMD5Hex(const std::string& path, const std::atomic<bool>& cancel);

// What identifies one state of a file's content without reading it: any write to the file
// changes its change time, and a replaced file has another identity.
struct FileFacts {
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;  // nanoseconds since 1970
    std::int64_t changedNs = 0;   // status change, nanoseconds since 1970
    std::uint64_t device = 0, inode = 0;
    bool operator==(const FileFacts&) const = default;
};

// Facts of the file a path names (links followed); none for anything but a regular file.
std::optional<FileFacts> FileFactsOf(const std::string& path);

struct HashedFile {
    std::string key;
    FileFacts facts;  // as the file stood when it was opened
};

// Computes keys one file after another, keeping its digest context and read buffer between
// files; one per thread.
class FileHasher {
public:
    FileHasher();
    ~FileHasher();
    FileHasher(const FileHasher&) = delete;
    FileHasher& operator=(const FileHasher&) = delete;

    HashedFile hash(const std::string& path, const std::atomic<bool>& cancel);

private:
    struct Digest;
    std::unique_ptr<Digest> digest_;
    std::vector<unsigned char> buffer_;
};

}  // namespace quorvel
