#pragma once
// The archives a pack put in the upload folder, each with the addon key it was made for and its
// facts as they stood right after it was put in place (size, modification and change time,
// device and inode), kept per upload folder in the per-user cache folder. An archive that still
// has exactly those facts holds the bytes the pack wrote, so a later pack that keeps unchanged
// archives need not read its data again; any other archive gets the full check.
#include <string>

#include "inventory/KeyCache.h"

namespace quorvel {

class WrittenArchives {
public:
    // Nothing recorded yet.
    explicit WrittenArchives(std::string uploadFolder);
    // What an earlier pack recorded for `uploadFolder`; nothing when that is missing or damaged.
    static WrittenArchives Load(const std::string& uploadFolder);

    // True when the archive `name` was recorded for `key` and stands exactly as it was then.
    bool unchanged(const std::string& name, const std::string& key) const;
    // Records the archive `name` as it stands now, made for `key`.
    void record(const std::string& name, const std::string& key);
    // Replaces the cache file with what has been recorded; a cache that cannot be written stays as it was.
    void save() const;

private:
    std::string folder_, file_;
    KeyCache archives_;  // archive name -> addon key
};

}  // namespace quorvel
