#include "inventory/KeyCache.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <zlib.h>
#ifdef _WIN32
#include <chrono>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/FileOps.h"
#include "util/UniqueFd.h"
#endif

namespace quorvel {

namespace {

// Layout: the magic line, the game folder (32-bit length, bytes), then one record per file
// (16-bit path length, path, 32-digit key, size, modification and change time, device, inode,
// 64 bits each), then the CRC-32 of everything before it. Numbers in the machine's byte order:
// the cache never leaves the machine.
constexpr std::string_view kMagic = "quorvel keys 1\n";
constexpr std::size_t kKeyChars = 32;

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
        if (!ok_ || data_.size() < sizeof value) return ok_ = false;
        std::memcpy(&value, data_.data(), sizeof value);
        data_.remove_prefix(sizeof value);
        return true;
    }
    bool text(std::size_t length, std::string_view& value) {
        if (!ok_ || data_.size() < length) return ok_ = false;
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

std::uint32_t Crc(std::string_view data) {
    uLong crc = crc32(0, nullptr, 0);
    while (!data.empty()) {
        const auto n = static_cast<uInt>(std::min<std::size_t>(data.size(), 1u << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data()), n);
        data.remove_prefix(n);
    }
    return static_cast<std::uint32_t>(crc);
}

#ifdef _WIN32
// Keys are not kept between runs on Windows yet: no cache file is named, so none is read or written.
bool ReadWhole(const std::string&, std::string&) { return false; }
std::string FolderIdentity(const std::string& gameFolder) { return gameFolder; }
#else
bool ReadWhole(const std::string& file, std::string& data) {
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > KeyCache::kMaxFileBytes) return false;
    data.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::read(fd.get(), data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteWhole(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The folder's real path, so that every way of writing it finds the same cache.
std::string FolderIdentity(const std::string& gameFolder) {
    std::string folder = gameFolder;
    if (char* real = ::realpath(gameFolder.c_str(), nullptr)) {
        folder = real;
        std::free(real);
    }
    return folder;
}

bool MakeFolders(const std::string& folder) {
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) return true;
    }
}

#endif

}  // namespace

std::int64_t KeyCache::NowNs() {
#ifdef _WIN32
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
#else
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
#endif
}

std::string KeyCache::FileFor(const std::string& gameFolder, std::string_view kind) {
#ifdef _WIN32
    (void)gameFolder;
    (void)kind;
    return {};
#else
    std::string root;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/')
        root = xdg;
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        root = std::string(home) + "/.cache";
    else
        return {};
    const std::string folder = FolderIdentity(gameFolder);
    char name[9];
    std::snprintf(name, sizeof name, "%08x", Crc(folder));
    return root + "/quorvel/" + std::string(kind) + "/" + name + "-" + std::to_string(folder.size()) + ".keys";
#endif
}

KeyCache KeyCache::Load(const std::string& file, const std::string& gameFolder) {
    std::string data;
    if (file.empty() || !ReadWhole(file, data)) return KeyCache();
    return Decode(data, FolderIdentity(gameFolder));
}

KeyCache KeyCache::Decode(std::string_view data, std::string_view folder) {
    KeyCache cache;
    if (data.size() < kMagic.size() + 4 || data.size() > kMaxFileBytes) return cache;
    std::uint32_t crc = 0;
    std::memcpy(&crc, data.data() + data.size() - 4, 4);
    const std::string_view body = data.substr(0, data.size() - 4);
    if (!body.starts_with(kMagic) || Crc(body) != crc) return cache;

    Reader in(body.substr(kMagic.size()));
    std::uint32_t folderLength = 0;
    std::string_view recordedFolder;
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
        cache.entries_.insert_or_assign(std::string(path), Entry{facts, std::string(key)});
    }
    return cache;
}

const std::string* KeyCache::find(const std::string& path, const FileFacts& facts) const {
    const auto it = entries_.find(path);
    return it != entries_.end() && it->second.facts == facts ? &it->second.key : nullptr;
}

bool KeyCache::record(const std::string& path, const FileFacts& facts, const std::string& key) {
    const bool settled = std::max(facts.modifiedNs, facts.changedNs) <= scanStartNs_ - kSettleNs;
    if (!settled || path.size() > kMaxPathBytes || !IsKey(key)) return false;
    entries_.insert_or_assign(path, Entry{facts, key});
    return true;
}

bool KeyCache::recordWritten(const std::string& path, const FileFacts& facts, const std::string& key) {
    constexpr std::int64_t kSecondNs = 1'000'000'000;
    const bool fineTimes = facts.modifiedNs % kSecondNs != 0 || facts.changedNs % kSecondNs != 0;
    if (!fineTimes || path.size() > kMaxPathBytes || !IsKey(key)) return false;
    entries_.insert_or_assign(path, Entry{facts, key});
    return true;
}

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
#ifdef _WIN32
    (void)file, (void)gameFolder;
    return false;
#else
    const auto slash = file.rfind('/');
    const std::string folder = FolderIdentity(gameFolder);
    if (file.empty() || slash == std::string::npos || folder.size() > kMaxPathBytes) return false;
    const std::string data = encode(folder);
    if (data.size() > kMaxFileBytes || !MakeFolders(file.substr(0, slash))) return false;

    const std::string temporary = file + "." + std::to_string(::getpid()) + ".tmp";
    UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!fd) return false;
    const bool written = WriteWhole(fd.get(), data);
    const bool closed = ::close(fd.release()) == 0;
    if (!written || !closed || MoveReplacing(temporary, file) != 0) {
        RemoveFile(temporary);
        return false;
    }
    return true;
#endif
}

}  // namespace quorvel
