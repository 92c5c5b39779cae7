#pragma once
// Re-packing only what changed: archives an earlier "Pack And Copy" left in the upload folder that
// a new run may keep as they are instead of writing them again.
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "host/ZipWriter.h"

namespace quorvel {

class KeptArchives {
public:
    // Reads the server list of the earlier run from the upload folder; none when it is missing.
    explicit KeptArchives(const std::string& uploadFolder);

    // The archives the earlier server list names: spared when the upload folder is emptied.
    const std::set<std::string>& named() const { return archives_; }
    // True when the earlier server list has a record of `archiveName` for this addon and key.
    bool recorded(const std::string& archiveName, const std::string& addonName, const std::string& key) const;

private:
    std::set<std::string> archives_;
    std::set<std::tuple<std::string, std::string, std::string>> records_;  // archive, addon, key
};

// True when the archive at `path` holds exactly the entries `inputs` would give, each with its
// file's present size and modification time, and (with `checkData`) every entry's data checks
// against its CRC.
bool ArchiveMatches(const std::string& path, const std::vector<ZipInput>& inputs, bool checkData = true);

}  // namespace quorvel
