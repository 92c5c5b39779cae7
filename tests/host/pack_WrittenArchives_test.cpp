// The archives a pack wrote, recorded with their facts: an archive counts as unchanged only while
// it stands exactly as recorded, for the same key, with the record read back from the cache.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/WrittenArchives.h"
#include "inventory/KeyCache.h"
#include "tests/support/TempDir.h"
#include "util/FileOps.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

const std::string kKey(32, 'A');

// The per-user cache folder inside the test's own folder while the test runs. Windows takes
// that folder from the system, not from the environment: there the records stay in the user's
// own cache, one file per upload folder, and the test removes them itself.
class CacheHome {
public:
    explicit CacheHome([[maybe_unused]] const fs::path& folder) {
#ifndef _WIN32
        if (const char* old = std::getenv("XDG_CACHE_HOME")) old_ = old;
        ::setenv("XDG_CACHE_HOME", folder.c_str(), 1);
#endif
    }
    ~CacheHome() {
#ifndef _WIN32
        if (old_.empty()) {
            ::unsetenv("XDG_CACHE_HOME");
        } else {
            ::setenv("XDG_CACHE_HOME", old_.c_str(), 1);
        }
#endif
    }

private:
    std::string old_;
};

// Removes the records of an upload folder from the cache.
void ForgetArchives(const fs::path& upload) {
    std::error_code ec;
    fs::remove(KeyCache::FileFor(upload.string(), "archives"), ec);
}

TEST(WrittenArchives, AnArchiveIsUnchangedOnlyWhileItStandsAsRecordedForTheSameKey) {
    struct Case {
        const char* label;
        void (*change)(const fs::path& upload, const std::string& cacheFile);
        std::string askedKey;
        bool unchanged;
    };
    const Case cases[] = {
        {"as written", [](const fs::path&, const std::string&) {}, kKey, true},
        {"asked for another key", [](const fs::path&, const std::string&) {}, std::string(32, 'B'), false},
        {"a byte rewritten in place", [](const fs::path& upload, const std::string&) {
             std::fstream f(upload / "a.pbo.zip", std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(3);
             f.put('x');
         }, kKey, false},
        {"replaced by a copy of itself", [](const fs::path& upload, const std::string&) {
             fs::copy_file(upload / "a.pbo.zip", upload / "copy");
             ASSERT_EQ(MoveReplacing((upload / "copy").string(), (upload / "a.pbo.zip").string()), 0);
         }, kKey, false},
        {"removed", [](const fs::path& upload, const std::string&) { fs::remove(upload / "a.pbo.zip"); }, kKey, false},
        {"cache lost", [](const fs::path&, const std::string& cacheFile) { fs::remove(cacheFile); }, kKey, false},
        {"cache damaged", [](const fs::path&, const std::string& cacheFile) {
             std::fstream f(cacheFile, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(-6, std::ios::end);
             f.put('\x01');
         }, kKey, false},
    };
    for (const auto& [label, change, askedKey, unchanged] : cases) {
        SCOPED_TRACE(label);
        test::TempDir dir;
        const CacheHome home(dir.path() / "cache");
        const fs::path upload = dir.path() / "upload";
        dir.write("upload/a.pbo.zip", "archive bytes");
        {
            WrittenArchives written(upload.string());
            written.record("a.pbo.zip", kKey);
            written.record("missing.zip", kKey);  // nothing there: nothing recorded
            written.save();
        }
        const std::string cacheFile = KeyCache::FileFor(upload.string(), "archives");
        ASSERT_TRUE(fs::exists(cacheFile));
        EXPECT_NE(cacheFile, KeyCache::FileFor(upload.string())) << "apart from the keys of a game folder";
        change(upload, cacheFile);
        const WrittenArchives known = WrittenArchives::Load(upload.string());
        EXPECT_EQ(known.unchanged("a.pbo.zip", askedKey), unchanged);
        EXPECT_FALSE(known.unchanged("missing.zip", kKey));
        ForgetArchives(upload);
    }
}

TEST(WrittenArchives, NothingIsKnownOfAnotherUploadFolder) {
    test::TempDir dir;
    const CacheHome home(dir.path() / "cache");
    dir.write("one/a.pbo.zip", "archive bytes");
    dir.write("two/a.pbo.zip", "archive bytes");
    WrittenArchives written((dir.path() / "one").string());
    written.record("a.pbo.zip", kKey);
    written.save();
    EXPECT_TRUE(WrittenArchives::Load((dir.path() / "one").string()).unchanged("a.pbo.zip", kKey));
    EXPECT_FALSE(WrittenArchives::Load((dir.path() / "two").string()).unchanged("a.pbo.zip", kKey));
    ForgetArchives(dir.path() / "one");
}

TEST(KeyCache, AFileJustWrittenIsRecordedUnlessItsTimesAreWholeSeconds) {
    KeyCache cache(0);  // a scan's rule would take nothing this recent
    const FileFacts fine{5, 1'700'000'000'123'456'789, 1'700'000'000'123'456'789, 1, 2};
    const FileFacts coarse{5, 1'700'000'000'000'000'000, 1'700'000'001'000'000'000, 1, 3};
    EXPECT_FALSE(cache.record("a", fine, kKey));
    EXPECT_TRUE(cache.recordWritten("a", fine, kKey));
    EXPECT_FALSE(cache.recordWritten("b", coarse, kKey));
    EXPECT_FALSE(cache.recordWritten("c", fine, "not a key"));
    ASSERT_NE(cache.find("a", fine), nullptr);
    EXPECT_EQ(*cache.find("a", fine), kKey);
    EXPECT_EQ(cache.find("b", coarse), nullptr);
}

}  // namespace
}  // namespace quorvel
