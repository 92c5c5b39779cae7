#pragma once
// The keys of a scan's files: taken from the game folder's key cache where a file still is as it
// was recorded, read on worker threads otherwise, and recorded again for the next scan.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "inventory/KeyCache.h"
#include "inventory/KeyPipeline.h"

namespace quorvel {

class AddonKeys {
public:
    // `rehash`: every file is read, whatever the cache holds. `scanStartNs`: when the scan began,
    // which tells the files that have settled and may be recorded.
    AddonKeys(const std::string& gameFolder, std::vector<std::string> paths, bool rehash,
              std::int64_t scanStartNs = KeyCache::NowNs());

    bool ready(std::size_t index) const { return pipeline_.ready(index); }
    void wait(std::size_t index) const { pipeline_.wait(index); }
    std::string take(std::size_t index);  // as KeyPipeline::take
    // Rewrites the cache with the keys taken so far; a cache that cannot be written is left as it was.
    void keep() const;
    std::size_t fromCache() const { return fromCache_; }

    // Distance the workers may run ahead of the reader: enough for batches of small files.
    static constexpr std::size_t kAhead = 512;

private:
    std::string gameFolder_, file_;
    KeyCache known_, next_;
    KeyPipeline pipeline_;
    std::size_t fromCache_ = 0;
};

}  // namespace quorvel
