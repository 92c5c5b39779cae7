#pragma once
// Keys of files as an earlier scan found them, so that a re-scan reads only what changed. An entry
// is used only when every fact it recorded (size, modification and change time, device and inode)
// still holds; anything else, a missing or damaged cache included, means reading the file.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "util/FileMD5.h"

namespace quorvel {

class KeyCache {
public:
    // A change made within this time of a scan's start may share its time stamp with the state the
    // scan read (coarse clocks, file systems counting in seconds): such files are not recorded.
    static constexpr std::int64_t kSettleNs = 2'000'000'000;
    static constexpr std::size_t kMaxFileBytes = 64u << 20;  // a larger cache file is not read
    static constexpr std::size_t kMaxPathBytes = 4096;

    // `scanStartNs`: when the scan that records began (nanoseconds since 1970).
    explicit KeyCache(std::int64_t scanStartNs = 0) : scanStartNs_(scanStartNs) {}

    // The cache file of a game folder in the per-user cache folder ($XDG_CACHE_HOME, or else
    // ~/.cache; the local application-data folder on Windows), then quorvel/keys; empty when
    // there is no such folder. Caches of another `kind` (of files other than a game folder's)
    // lie in a folder of that name beside it.
    static std::string FileFor(const std::string& gameFolder, std::string_view kind = "keys");
    // What the file holds for `gameFolder`; an empty cache when it is missing, damaged, too large,
    // or made for another folder.
    static KeyCache Load(const std::string& file, const std::string& gameFolder);
    static std::int64_t NowNs();
    // The cache file's bytes, and back; `folder` is the game folder's real path. Decoding takes
    // any bytes: whatever is not a whole, intact cache for that folder gives an empty cache.
    std::string encode(std::string_view folder) const;
    static KeyCache Decode(std::string_view data, std::string_view folder);

    // The key recorded for `path` when `facts` are exactly those recorded with it.
    const std::string* find(const std::string& path, const FileFacts& facts) const;
    // Keeps the key of a file that had settled when the scan began; false when it had not.
    bool record(const std::string& path, const FileFacts& facts, const std::string& key);
    // Keeps the key of a file this program has just written and put in place itself, with the
    // facts read right after: nobody else changed it in between, so it need not have settled.
    // False where times are kept in whole seconds, so that a later change could keep them.
    bool recordWritten(const std::string& path, const FileFacts& facts, const std::string& key);
    // Replaces the file as a whole (a temporary file renamed over it); false when it cannot.
    bool save(const std::string& file, const std::string& gameFolder) const;

    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        FileFacts facts;
        std::string key;
    };
    std::int64_t scanStartNs_;
    std::unordered_map<std::string, Entry> entries_;
};

}  // namespace quorvel
