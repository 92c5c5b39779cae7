#pragma once
// Changing the times of an existing file or folder through an open handle.
#include <memory>
#include <optional>
#include <string>

#include "util/DateTime.h"

namespace quorvel {

class EntryTimesWriter {
public:
    // Opens the entry for changing its times. Times are changed through a handle with write
    // access, which a read-only file refuses (a folder opens all the same): such a file, like a
    // missing entry, leaves the writer empty.
    explicit EntryTimesWriter(const std::string& path);
    ~EntryTimesWriter();
    EntryTimesWriter(const EntryTimesWriter&) = delete;
    EntryTimesWriter& operator=(const EntryTimesWriter&) = delete;
    explicit operator bool() const;

    // Whether the platform can set a creation time (POSIX file systems record a birth time but
    // offer no way to set it).
    static bool CanSetCreation();
    // The times given; a null one stays as it is. False when the system refuses.
    bool set(const FileTime* created, const FileTime* accessed, const FileTime* modified);
    // The last write time as the file system keeps it now; none when it cannot be read.
    std::optional<FileTime> modified() const;

private:
    struct Native;
    std::unique_ptr<Native> native_;
};

}  // namespace quorvel
