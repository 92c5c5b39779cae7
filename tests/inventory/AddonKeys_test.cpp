#include "inventory/AddonKeys.h"

#include <cstdlib>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#endif

#include "tests/support/TempDir.h"
#include "util/EntryTimes.h"
#include "util/FileMD5.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kHour = 3600LL * 1'000'000'000;
constexpr const char* kWrongKey = "00000000000000000000000000000000";

// Each test keeps its caches in a folder of its own. Windows takes the user's cache folder from
// the system, not from the environment: there the test's game folder gets a cache file of its
// own in it, which the test removes.
class AddonKeysTest : public ::testing::Test {
protected:
#ifdef _WIN32
    ~AddonKeysTest() override {
        std::error_code ec;
        fs::remove(KeyCache::FileFor(game.str()), ec);
    }
#else
    AddonKeysTest() { ::setenv("XDG_CACHE_HOME", cacheHome.str().c_str(), 1); }
    ~AddonKeysTest() override { ::unsetenv("XDG_CACHE_HOME"); }
#endif

    std::vector<std::string> make(int count) const {
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i)
            paths.push_back(game.write("m/f" + std::to_string(i) + ".pbo", std::string(100 + i * 700, 'a' + i % 26)).string());
        return paths;
    }
    // Keys of a scan as one an hour from now would make it, so that every file counts as settled.
    std::vector<std::string> scan(const std::vector<std::string>& paths, bool rehash, std::size_t* fromCache = nullptr) const {
        AddonKeys keys(game.str(), paths, rehash, KeyCache::NowNs() + kHour);
        std::vector<std::string> taken;
        for (std::size_t i = 0; i < paths.size(); ++i) taken.push_back(keys.take(i));
        keys.keep();
        if (fromCache) *fromCache = keys.fromCache();
        return taken;
    }
    static std::vector<std::string> truth(const std::vector<std::string>& paths) {
        std::vector<std::string> keys;
        for (const auto& p : paths) keys.push_back(FileMD5Hex(p));
        return keys;
    }

    test::TempDir cacheHome, game;
};

TEST_F(AddonKeysTest, ARescanTakesUnchangedFilesFromTheCacheWithTheSameKeys) {
    const auto paths = make(300);
    std::size_t fromCache = 99;
    EXPECT_EQ(scan(paths, false, &fromCache), truth(paths));
    EXPECT_EQ(fromCache, 0u);
    EXPECT_EQ(scan(paths, false, &fromCache), truth(paths));
    EXPECT_EQ(fromCache, paths.size());
    EXPECT_EQ(scan(paths, true, &fromCache), truth(paths));
    EXPECT_EQ(fromCache, 0u);
}

TEST_F(AddonKeysTest, AFileRewrittenWithItsSizeAndModificationTimeIsReadAgain) {
    const auto paths = make(3);
    scan(paths, false);
    // Same length, other bytes, and the old modification time put back: only the change time tells.
    const std::string content = test::ReadFile(paths[1]);
#ifdef _WIN32
    const std::optional<FileTime> modified = EntryTimesWriter(paths[1]).modified();
    ASSERT_TRUE(modified);
    game.write("m/f1.pbo", std::string(content.size(), '#'));
    EntryTimesWriter restore(paths[1]);
    ASSERT_TRUE(restore && restore.set(nullptr, nullptr, &*modified));
#else
    struct stat before {};
    ASSERT_EQ(::stat(paths[1].c_str(), &before), 0);
    game.write("m/f1.pbo", std::string(content.size(), '#'));
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, paths[1].c_str(), times, 0), 0);
#endif

    std::size_t fromCache = 0;
    EXPECT_EQ(scan(paths, false, &fromCache), truth(paths));
    EXPECT_EQ(fromCache, 2u);
}

TEST_F(AddonKeysTest, ACacheIsTrustedOnlyWhenItsFactsMatchAndNeverWithRehash) {
    const auto paths = make(2);
    // A cache naming a wrong key with the files' true facts: the scan believes it, which shows that
    // the files are not read; --rehash reads them all the same.
    KeyCache planted(KeyCache::NowNs() + kHour);
    for (const auto& p : paths) ASSERT_TRUE(planted.record(p, *FileFactsOf(p), kWrongKey));
    ASSERT_TRUE(planted.save(KeyCache::FileFor(game.str()), game.str()));

    AddonKeys believing(game.str(), paths, false);
    EXPECT_EQ(believing.take(0), kWrongKey);
    EXPECT_EQ(believing.take(1), kWrongKey);
    EXPECT_EQ(scan(paths, true), truth(paths));
}

TEST_F(AddonKeysTest, ADamagedCacheMeansReadingEveryFile) {
    const auto paths = make(20);
    scan(paths, false);
    const std::string file = KeyCache::FileFor(game.str());
    ASSERT_TRUE(fs::exists(file));
    std::string bytes = test::ReadFile(file);
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 1);
    {
        std::FILE* out = std::fopen(file.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    std::size_t fromCache = 99;
    EXPECT_EQ(scan(paths, false, &fromCache), truth(paths));
    EXPECT_EQ(fromCache, 0u);
}

}  // namespace
}  // namespace quorvel
