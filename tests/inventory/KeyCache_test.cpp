/*
 * Checks the key cache. A key recorded for a path comes back from find only while every recorded
 * file fact is unchanged, and files changed within kSettleNs before the scan time are refused. The
 * text from encode, or the file from save, is used only when intact and made for the same folder.
 * A cache is built with a scan time, filled by record, then written out. Decode and Load take the
 * folder again and give an empty cache on any mismatch.
 */
#include "inventory/KeyCache.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

constexpr const char* kKeyA = "900150983CD24FB0D6963F7D28E17F72";
constexpr const char* kKeyB = "D41D8CD98F00B204E9800998ECF8427E";
constexpr std::int64_t kHour = 3600LL * 1'000'000'000;
const FileFacts kFacts{1234, 1'600'000'000'000'000'001, 1'600'000'000'500'000'000, 2049, 777};

// A cache recording as a scan an hour from now would, so that every fact counts as settled.
KeyCache Settled() { return KeyCache(KeyCache::NowNs() + kHour); }

TEST(KeyCache, AKeyIsFoundOnlyWhenEveryRecordedFactStillHolds) {
    KeyCache recorded = Settled();
    ASSERT_TRUE(recorded.record("/g/a.pbo", kFacts, kKeyA));
    // Queries go to the decoded copy, not to recorded, so each fact and the key must survive
    // encode and Decode for /g.
    const KeyCache cache = KeyCache::Decode(recorded.encode("/g"), "/g");
    ASSERT_NE(cache.find("/g/a.pbo", kFacts), nullptr);
    EXPECT_EQ(*cache.find("/g/a.pbo", kFacts), kKeyA);
    EXPECT_EQ(cache.find("/g/b.pbo", kFacts), nullptr);

    struct Case {
        const char* fact;
        void (*change)(FileFacts&);
    };
    // Each case raises one fact by one from kFacts. find has to miss for every one, so no fact is
    // left out of the match.
    static constexpr std::array kCases{
        Case{"size", [](FileFacts& f) { ++f.size; }},
        Case{"modification time", [](FileFacts& f) { ++f.modifiedNs; }},
        Case{"change time", [](FileFacts& f) { ++f.changedNs; }},
        Case{"device", [](FileFacts& f) { ++f.device; }},
        Case{"inode", [](FileFacts& f) { ++f.inode; }},
    };
    for (const auto& [fact, change] : kCases) {
        FileFacts other = kFacts;
        change(other);
        EXPECT_EQ(cache.find("/g/a.pbo", other), nullptr) << fact;
    }
}

TEST(KeyCache, FilesChangedShortlyBeforeTheScanAreNotRecorded) {
    const std::int64_t start = 2'000'000'000'000'000'000;
    KeyCache cache(start);
    FileFacts facts = kFacts;
    struct Case {
        std::int64_t modified, changed;
        bool recorded;
    };
    // With start fixed, the table marks the settle edge. Times exactly kSettleNs before start are
    // recorded. One nanosecond later, in either the modification or the change time, is refused,
    // and so is a change time after the scan.
    const std::array kCases{
        Case{start - KeyCache::kSettleNs, start - KeyCache::kSettleNs, true},
        Case{start - kHour, start - KeyCache::kSettleNs + 1, false},
        Case{start - KeyCache::kSettleNs + 1, start - kHour, false},
        Case{start - kHour, start + kHour, false},
    };
    for (const auto& [modified, changed, recorded] : kCases) {
        facts.modifiedNs = modified;
        facts.changedNs = changed;
        EXPECT_EQ(cache.record("/g/a.pbo", facts, kKeyA), recorded) << modified << " " << changed;
    }
    // A key not in the expected form is refused even when every time is settled.
    EXPECT_FALSE(Settled().record("/g/a.pbo", kFacts, "not a key"));
}

TEST(KeyCache, AnythingButAnIntactCacheOfTheSameFolderIsEmpty) {
    KeyCache recorded = Settled();
    ASSERT_TRUE(recorded.record("/g/a.pbo", kFacts, kKeyA));
    ASSERT_TRUE(recorded.record("/g/sub/b.bisign", kFacts, kKeyB));
    const std::string good = recorded.encode("/g");
    ASSERT_EQ(KeyCache::Decode(good, "/g").size(), 2u);

    EXPECT_EQ(KeyCache::Decode(good, "/other").size(), 0u);
    EXPECT_EQ(KeyCache::Decode("", "/g").size(), 0u);
    // Cut anywhere, or with any byte changed: nothing is used.
    for (std::size_t length = 0; length < good.size(); ++length)
        EXPECT_EQ(KeyCache::Decode(good.substr(0, length), "/g").size(), 0u) << length;
    // XOR 0x20 flips one bit of each byte in turn. On a letter it only changes case, and even that
    // must make Decode give nothing.
    for (std::size_t at = 0; at < good.size(); ++at) {
        std::string damaged = good;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x20);
        EXPECT_EQ(KeyCache::Decode(damaged, "/g").size(), 0u) << at;
    }
}

// On POSIX, XDG_CACHE_HOME points at a temp folder so FileFor lands inside it. On Windows the name
// is checked against LOCALAPPDATA and the file is saved under the test's folder.
TEST(KeyCache, SavedWholeUnderTheUsersCacheFolderAndLoadedBack) {
    test::TempDir home, game;
#ifdef _WIN32
    // The local application-data folder cannot be moved for a test: the file is named there and
    // saved under the same name in a folder of the test's own.
    const char* local = std::getenv("LOCALAPPDATA");
    ASSERT_TRUE(local);
    const std::string named = KeyCache::FileFor(game.str());
    EXPECT_EQ(named.rfind(std::string(local) + "\\quorvel\\keys\\", 0), 0u) << named;
    const std::string file = (home.path() / "quorvel" / "keys" / fs::path(named).filename()).string();
    std::string upper = game.str();
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(KeyCache::FileFor(upper), named);  // letter case tells no folders apart here
#else
    ::setenv("XDG_CACHE_HOME", home.str().c_str(), 1);
    const std::string file = KeyCache::FileFor(game.str());
    const std::string named = file;
    EXPECT_EQ(file.rfind(home.str() + "/quorvel/keys/", 0), 0u) << file;
#endif
    // Every way of writing the folder finds the same cache.
    EXPECT_EQ(KeyCache::FileFor(game.str() + "/."), named);

    KeyCache recorded = Settled();
    ASSERT_TRUE(recorded.record(game.str() + "/a.pbo", kFacts, kKeyA));
    ASSERT_TRUE(recorded.save(file, game.str()));
    // After save, the keys folder holds only the cache file itself.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(file).parent_path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{fs::path(file).filename().string()});  // no temporary left

    EXPECT_EQ(KeyCache::Load(file, game.str()).size(), 1u);
    EXPECT_EQ(KeyCache::Load(file, home.str()).size(), 0u);  // another folder's cache
    EXPECT_EQ(KeyCache::Load(file + ".missing", game.str()).size(), 0u);
    // Growing the file past kMaxFileBytes makes Load give an empty cache although the saved bytes
    // still start the file.
    fs::resize_file(file, KeyCache::kMaxFileBytes + 1);  // too large to be read at all
    EXPECT_EQ(KeyCache::Load(file, game.str()).size(), 0u);
#ifndef _WIN32
    ::unsetenv("XDG_CACHE_HOME");
#endif
}

}  // namespace
}  // namespace quorvel
