// The archive writer on its own: date words, archives without entries, cancelling.
#include <gtest/gtest.h>

#include <array>
#include <atomic>

#include "host/ZipWriter.h"
#include "tests/host/pack_Support.h"
#include "tests/support/TempDir.h"
#include "util/Errors.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

TEST(PackZipWriter, DosStampsAreUtcAndClampedTo1980Through2107) {
    struct Case {
        std::int64_t unixSeconds;
        int year, month, day, hour, minute, second;
    };
    static constexpr std::array kCases{
        Case{1241345731, 2009, 5, 3, 10, 15, 30},   // odd seconds round down
        Case{315532800, 1980, 1, 1, 0, 0, 0},       // first moment that fits
        Case{315532799, 1980, 1, 1, 0, 0, 0},       // 1979 clamps up
        Case{0, 1980, 1, 1, 0, 0, 0},
        Case{4354819200, 2107, 12, 31, 23, 59, 58}, // 2108 clamps down
    };
    for (const auto& c : kCases) {
        const DosStamp s = DosStampFromUnix(c.unixSeconds);
        EXPECT_EQ(1980 + (s.date >> 9), c.year) << c.unixSeconds;
        EXPECT_EQ((s.date >> 5) & 15, c.month) << c.unixSeconds;
        EXPECT_EQ(s.date & 31, c.day) << c.unixSeconds;
        EXPECT_EQ(s.time >> 11, c.hour) << c.unixSeconds;
        EXPECT_EQ((s.time >> 5) & 63, c.minute) << c.unixSeconds;
        EXPECT_EQ(2 * (s.time & 31), c.second) << c.unixSeconds;
    }
}

TEST(PackZipWriter, AnArchiveWithoutEntriesIsStillAnArchive) {
    test::TempDir root;
    const auto archive = root.path() / "none.pbo.zip";
    WriteZipArchive(archive.string(), {});
    EXPECT_EQ(test::ZipfileListing(archive), "");
    EXPECT_EQ(fs::file_size(archive), 22u);
}

TEST(PackZipWriter, ACancelledArchiveLeavesNothingBehind) {
    test::TempDir root;
    const auto file = root.write("AddOns/a.pbo", std::string(1 << 20, 'a'));
    std::atomic<bool> cancel{true};
    const auto archive = root.path() / "out" / "a.pbo.zip";
    fs::create_directories(archive.parent_path());
    EXPECT_THROW(WriteZipArchive(archive.string(), {{file.string(), "AddOns/a.pbo"}}, {nullptr, &cancel, {}}), Error);
    EXPECT_TRUE(fs::is_empty(archive.parent_path()));
}

TEST(PackZipWriter, FilesByNameIgnoreLetterCaseAndTakeEachEntryNameOnce) {
#ifdef _WIN32
    GTEST_SKIP() << "names that differ only in case and folder links are POSIX";
#endif
    test::TempDir root;
    root.write("AddOns/x.pbo", "1");
    root.write("addons/X.pbo", "2");  // same entry name but for letter case: taken once
    root.write("b/c/x.PBO", "3");
    root.write("b/.d/x.pbo", "hidden folder");
    root.write("b/y.pbo", "other name");
    fs::create_directory_symlink(root.path() / "b", root.path() / "b" / "c" / "loop");

    std::vector<std::string> names;
    for (const auto& input : AddonFileIndex(root.str()).filesNamed("x.pbo")) names.push_back(input.entryName);

    EXPECT_EQ(names, (std::vector<std::string>{"AddOns/x.pbo", "b/c/x.PBO"}));
}

}  // namespace
}  // namespace quorvel
