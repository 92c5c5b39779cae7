#pragma once
// What tells two names of one folder apart from two folders: the device and inode numbers on
// POSIX, the volume serial number and file index on Windows (where the C runtime's stat gives
// no inode number, so every folder would look the same).
#include <cstdint>
#include <optional>
#include <string>

namespace quorvel {

struct FileIdentity {
    std::uint64_t volume = 0, index = 0;
    bool operator==(const FileIdentity&) const = default;
};

// Nothing when the entry does not exist or cannot be examined. Links are followed.
std::optional<FileIdentity> IdentityOf(const std::string& path);

}  // namespace quorvel
