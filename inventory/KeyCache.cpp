/*
 * Keeps file keys together with the file facts they were read under, and turns them into a cache
 * file and back. The file holds the magic line, the folder, the records and a trailing CRC-32.
 * Decoding checks every part and gives an empty cache on any fault. Recording takes only keys
 * whose file times rule out an unseen change. Saving writes only a size that loading will accept
 * again.
 */
#include "inventory/KeyCache.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>
#include <zlib.h>

#include "util/Confinement.h"
#include "util/Paths.h"
#include "util/WholeFile.h"

namespace quorvel {

namespace {

// Layout: the magic line, the game folder (32-bit length, bytes), then one record per file
// (16-bit path length, path, 32-digit key, size, modification and change time, device, inode,
// 64 bits each), then the CRC-32 of everything before it. Numbers in the machine's byte order:
// the cache never leaves the machine.
constexpr std::string_view kMagic = "quorvel keys 1\n";
// Keys are 32 hexadecimal digits in upper case; IsKey rejects lower case.
constexpr std::size_t kKeyChars = 32;

// Appends the raw bytes of value, so a std::uint16_t adds 2 bytes and a std::int64_t adds 8, in
// this machine's byte order.
template <typename T>
void Put(std::string& out, T value) {
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    out.append(bytes, sizeof value);
}

// Reads fields from a buffer, never past its end; once a read fails every later one fails too.
class Reader {
public:
    explicit Reader(std::string_view data) : data_(data) {}
    template <typename T>
    bool get(T& value) {
        // Assigning false to ok_ makes the failure sticky: every later get or text fails, so one
        // check at the end of a record chain is enough.
        if (!ok_ || data_.size() < sizeof value) return ok_ = false;
        std::memcpy(&value, data_.data(), sizeof value);
        data_.remove_prefix(sizeof value);
        return true;
    }
    bool text(std::size_t length, std::string_view& value) {
        if (!ok_ || data_.size() < length) return ok_ = false;
        // The result is a view into the decoded buffer; Decode copies it into a std::string before
        // storing it.
        value = data_.substr(0, length);
        data_.remove_prefix(length);
        return true;
    }
    bool empty() const { return data_.empty(); }

private:
    std::string_view data_;
    bool ok_ = true;
};

bool IsKey(std::string_view key) {
    return key.size() == kKeyChars && std::all_of(key.begin(), key.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
           });
}

// zlib takes the length as uInt, so the data goes in chunks of at most 1 GiB; crc32(0, nullptr, 0)
// supplies the starting value.
std::uint32_t Crc(std::string_view data) {
    uLong crc = crc32(0, nullptr, 0);
    while (!data.empty()) {
        const auto n = static_cast<uInt>(std::min<std::size_t>(data.size(), 1u << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data()), n);
        data.remove_prefix(n);
    }
    return static_cast<std::uint32_t>(crc);
}

// The folder's real path, so that every way of writing it finds the same cache.
std::string FolderIdentity(const std::string& gameFolder) { return CanonicalPath(gameFolder).value_or(gameFolder); }

}  // namespace

std::int64_t KeyCache::NowNs() {
#ifdef _WIN32
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
#else
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // For example, 5 s and 250 ns give 5'000'000'250.
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
#endif
}

// The name is the CRC of the real path in 8 hex digits plus the path length, such as
// "1a2b3c4d-12.keys", so two folders whose CRCs match but whose lengths differ still get separate
// files.
std::string KeyCache::FileFor(const std::string& gameFolder, std::string_view kind) {
    const std::string root = UserCacheFolder();
    // An empty name makes Load return an empty cache and makes save return false.
    if (root.empty()) return {};
    const std::string folder = FolderIdentity(gameFolder);
    char name[9];
    std::snprintf(name, sizeof name, "%08x", Crc(folder));
    const std::string keys = JoinPath(JoinPath(root, "quorvel"), std::string(kind));
    return JoinPath(keys, std::string(name) + "-" + std::to_string(folder.size()) + ".keys");
}

KeyCache KeyCache::Load(const std::string& file, const std::string& gameFolder) {
    std::string data;
    if (file.empty() || !ReadWholeFile(file, kMaxFileBytes, data)) return KeyCache();
    return Decode(data, FolderIdentity(gameFolder));
}

KeyCache KeyCache::Decode(std::string_view data, std::string_view folder) {
    KeyCache cache;
    // The smallest possible file holds the magic line and the 4 CRC bytes.
    if (data.size() < kMagic.size() + 4 || data.size() > kMaxFileBytes) return cache;
    std::uint32_t crc = 0;
    // The CRC sits in the last 4 bytes; memcpy reads it without assuming alignment.
    std::memcpy(&crc, data.data() + data.size() - 4, 4);
    const std::string_view body = data.substr(0, data.size() - 4);
    if (!body.starts_with(kMagic) || Crc(body) != crc) return cache;

    Reader in(body.substr(kMagic.size()));
    std::uint32_t folderLength = 0;
    std::string_view recordedFolder;
    // The recorded folder must equal the real path exactly, so a cache whose name collides with
    // another folder's is ignored.
    if (!in.get(folderLength) || folderLength > kMaxPathBytes || !in.text(folderLength, recordedFolder) ||
        recordedFolder != folder)
        return cache;
    while (!in.empty()) {
        std::uint16_t pathLength = 0;
        std::string_view path, key;
        FileFacts facts;
        if (!in.get(pathLength) || pathLength > kMaxPathBytes || !in.text(pathLength, path) ||
            !in.text(kKeyChars, key) || !in.get(facts.size) || !in.get(facts.modifiedNs) ||
            !in.get(facts.changedNs) || !in.get(facts.device) || !in.get(facts.inode) || !IsKey(key)) {
            cache.entries_.clear();  // a damaged cache is not used at all
            return cache;
        }
        // A path that appears twice keeps its later record.
        cache.entries_.insert_or_assign(std::string(path), Entry{facts, std::string(key)});
    }
    return cache;
}

const std::string* KeyCache::find(const std::string& path, const FileFacts& facts) const {
    const auto it = entries_.find(path);
    // The pointer stays valid only until entries_ next changes.
    return it != entries_.end() && it->second.facts == facts ? &it->second.key : nullptr;
}

bool KeyCache::record(const std::string& path, const FileFacts& facts, const std::string& key) {
    // Both times must lie at least 2 s before the scan began. With a start at 100 s, a change at
    // 98.5 s is refused and one at 97 s is kept.
    const bool settled = std::max(facts.modifiedNs, facts.changedNs) <= scanStartNs_ - kSettleNs;
    if (!settled || path.size() > kMaxPathBytes || !IsKey(key)) return false;
    entries_.insert_or_assign(path, Entry{facts, key});
    return true;
}

bool KeyCache::recordWritten(const std::string& path, const FileFacts& facts, const std::string& key) {
    constexpr std::int64_t kSecondNs = 1'000'000'000;
    // If both times are whole seconds, the file system probably counts seconds, and a change is
    // refused. 5'000'000'000 and 7'000'000'000 fail; 5'000'000'001 passes.
    const bool fineTimes = facts.modifiedNs % kSecondNs != 0 || facts.changedNs % kSecondNs != 0;
    if (!fineTimes || path.size() > kMaxPathBytes || !IsKey(key)) return false;
    entries_.insert_or_assign(path, Entry{facts, key});
    return true;
}

// Mirrors Decode field for field. Every stored path has at most kMaxPathBytes, so the 16-bit
// length cannot wrap. Records come in the map's iteration order.
std::string KeyCache::encode(std::string_view folder) const {
    std::string data(kMagic);
    Put(data, static_cast<std::uint32_t>(folder.size()));
    data += folder;
    for (const auto& [path, entry] : entries_) {
        Put(data, static_cast<std::uint16_t>(path.size()));
        data += path;
        data += entry.key;
        Put(data, entry.facts.size);
        Put(data, entry.facts.modifiedNs);
        Put(data, entry.facts.changedNs);
        Put(data, entry.facts.device);
        Put(data, entry.facts.inode);
    }
    Put(data, Crc(data));
    return data;
}

bool KeyCache::save(const std::string& file, const std::string& gameFolder) const {
    // cut ends up just after the last separator. For "/c/q/keys/ab-2.keys" the folder made is
    // "/c/q/keys"; cut 0 means there is no folder part.
    std::size_t cut = file.size();
    while (cut > 0 && !IsPathSeparator(file[cut - 1])) --cut;
    const std::string folder = FolderIdentity(gameFolder);
    if (file.empty() || cut == 0 || folder.size() > kMaxPathBytes) return false;
    const std::string data = encode(folder);
    // Larger data is not written, because Load would refuse it anyway.
    return data.size() <= kMaxFileBytes && MakeFolders(file.substr(0, cut - 1)) && WriteWholeFile(file, data);
}

}  // namespace quorvel
