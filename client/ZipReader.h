#pragma once
// Reading an addon archive: its entries and their data, streamed through a fixed buffer and
// checked against what the archive states (size and CRC), never trusted for allocation.
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

struct zip;

namespace quorvel {

struct ZipEntryInfo {
    std::string name;          // as stored
    std::uint64_t size = 0;    // stated uncompressed size
    bool readable = false;     // a method this reader unpacks, not encrypted
    bool isDirectory = false;  // name ends in "/" (or "\")
    std::time_t modified = 0;  // the entry's MS-DOS date and time, read as UTC
    std::uint32_t mode = 0;    // permission bits to give the file (never set-id or sticky bits)
};

class ZipReader {
public:
    // Opens the archive for reading. Throws quorvel::Error naming the file when it is missing,
    // empty, or not an archive.
    explicit ZipReader(const std::string& path);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    const std::string& path() const { return path_; }
    std::uint64_t count() const { return count_; }
    ZipEntryInfo entry(std::uint64_t index) const;

    // Hands the entry's data to `sink` block by block. Throws quorvel::Error when the data are
    // damaged: a read or CRC failure, or more or fewer bytes than the stated size. `progress`
    // gets the bytes done so far.
    using Sink = std::function<void(const char* data, std::size_t size)>;
    void read(std::uint64_t index, const Sink& sink,
              const std::function<void(std::uint64_t done, std::uint64_t size)>& progress = {}) const;

private:
    std::string path_;
    struct zip* zip_ = nullptr;
    std::uint64_t count_ = 0;
};

}  // namespace quorvel
