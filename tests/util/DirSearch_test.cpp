/*
 * Tests the wildcard matcher and the folder listing built on it: MatchesPattern on bare names,
 * then ListFolderNames, DirSearch, GetEntryInfo and the attribute getters and setters. The fixture
 * fills a fresh temporary folder on POSIX with one entry of each interesting kind: upper-case
 * names, hidden dot names, a read-only file, folders, a FIFO, and a live and a dangling symbolic
 * link. Search wraps ListFolderNames and sorts the result, so the expected lists can be written in
 * byte order.
 */
#include "util/DirSearch.h"

#include <algorithm>
#include <array>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string_view>
#include <sys/stat.h>

#include "tests/support/TempDir.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

TEST(DirSearch, PatternsIgnoreLetterCase) {
    struct Case {
        std::string_view name, pattern;
        bool matches;
    };
    // Letters of either case match each other. '?' cannot match nothing, and '*.*' also takes
    // names without a dot. The dot in '*.pbo' must really be present, so "pbo" fails. '*' matches
    // the empty name, while an empty pattern does not match "x".
    static constexpr std::array kCases{
        Case{"a.pbo", "*.pbo", true},
        Case{"A.PBO", "*.pbo", true},
        Case{"a.PbO", "*.pBo", true},
        Case{"a.pbo.x.bisign", "*.bisign", true},
        Case{"a.pbo.x.bisign", "*.pbo", false},
        Case{"a.pbox", "*.pbo", false},
        Case{"pbo", "*.pbo", false},
        Case{".pbo", "*.pbo", true},
        Case{"noext", "*.*", true},
        Case{".", "*.*", true},
        Case{"file.zip", "file.zip", true},
        Case{"FILE.ZIP", "file.zip", true},
        Case{"file.zip", "f?le.*", true},
        Case{"fle.zip", "f?le.*", false},
        Case{"aaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*b", true},
        Case{"aaaaaaaaaaaaaaaaaaaaaaaa", "*a*a*a*a*a*a*b", false},
        Case{"\xC9T\xC9.pbo", "\xE9t\xE9.pbo", false},  // only ASCII letters fold
        Case{"", "*", true},
        Case{"x", "", false},
    };
    for (const auto& [name, pattern, matches] : kCases)
        EXPECT_EQ(MatchesPattern(name, pattern), matches) << name << " ~ " << pattern;
}

class DirSearchFolder : public ::testing::Test {
protected:
    // Modes are set with chmod and mkfifo after the entries are made, and the dangling link points
    // at a name that is never created.
    void SetUp() override {
#ifdef _WIN32
        GTEST_SKIP() << "hidden dot names, FIFOs, symbolic links and mode bits are POSIX "
                        "(tests/windows checks the real attributes and times)";
#else
        dir.write("a.pbo", "12345");
        dir.write("B.PBO", "");
        dir.write(".hidden.pbo", "");
        dir.write("note.txt", "");
        dir.write("ro.pbo", "");
        ::chmod((dir.path() / "ro.pbo").c_str(), 0444);
        fs::create_directory(dir.path() / "sub");
        fs::create_directory(dir.path() / ".git");
        ::mkfifo((dir.path() / "pipe.pbo").c_str(), 0644);
        fs::create_directory_symlink(dir.path() / "sub", dir.path() / "link");
        fs::create_symlink(dir.path() / "gone", dir.path() / "dangling.pbo");
#endif
    }
    // Sorting uses plain byte order, so '.' sorts before letters and "B.PBO" before "a.pbo".
    // DotsComeFirst turns sorting off to see the listing order.
    Names Search(const std::string& wildcard, std::uint32_t mask, bool sorted = true) const {
        Names names;
        ListFolderNames(dir.str() + "/" + wildcard, mask, names);
        if (sorted) std::sort(names.begin(), names.end());
        return names;
    }
    test::TempDir dir;
};

TEST_F(DirSearchFolder, MasksPassOverHiddenSystemAndFolderEntriesUnlessAsked) {
    struct Case {
        const char* wildcard;
        std::uint32_t mask;
        Names names;
    };
    // Read from the expected lists: mask 0 yields only the four visible regular files. 47 adds the
    // hidden file, the FIFO and the dangling link, but no folder entries. 16 adds the folders, the
    // dot entries and the link to a folder, but nothing hidden and neither the FIFO nor the
    // dangling link. 63 yields all twelve entries.
    const std::array kCases{
        Case{"*.*", 63,
             {".", "..", ".git", ".hidden.pbo", "B.PBO", "a.pbo", "dangling.pbo", "link", "note.txt", "pipe.pbo",
              "ro.pbo", "sub"}},
        Case{"*.*", 47,
             {".hidden.pbo", "B.PBO", "a.pbo", "dangling.pbo", "note.txt", "pipe.pbo", "ro.pbo"}},
        Case{"*.*", 16, {".", "..", "B.PBO", "a.pbo", "link", "note.txt", "ro.pbo", "sub"}},
        Case{"*.*", 0, {"B.PBO", "a.pbo", "note.txt", "ro.pbo"}},
        Case{"*.pbo", 63, {".hidden.pbo", "B.PBO", "a.pbo", "dangling.pbo", "pipe.pbo", "ro.pbo"}},
        Case{"*.zip", 63, {}},
    };
    for (const auto& [wildcard, mask, names] : kCases) EXPECT_EQ(Search(wildcard, mask), names) << wildcard << " " << mask;
}

TEST_F(DirSearchFolder, DotsComeFirst) {
    const Names names = Search("*.*", 63, false);
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[0], ".");
    EXPECT_EQ(names[1], "..");
}

TEST_F(DirSearchFolder, AttributesSizesAndTimes) {
#ifndef _WIN32
    // Access and write time are both set to the same fixed moment, so lastWriteTime has a known
    // value.
    const std::timespec times[2] = {{1'241'345'731, 0}, {1'241'345'731, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir.path() / "a.pbo").c_str(), times, 0), 0);
    struct Case {
        const char* name;
        std::uint32_t attributes;
        bool link;
    };
    // A FIFO and a dangling link report System, and a link to a folder reports Directory with
    // symbolicLink set. Every regular file carries Archive, and '.' is not Hidden although ".git"
    // is.
    static constexpr std::array kCases{
        Case{"a.pbo", Attr::Archive, false},
        Case{".hidden.pbo", Attr::Archive | Attr::Hidden, false},
        Case{"ro.pbo", Attr::Archive | Attr::ReadOnly, false},
        Case{"sub", Attr::Directory, false},
        Case{".git", Attr::Directory | Attr::Hidden, false},
        Case{"pipe.pbo", Attr::System, false},
        Case{"link", Attr::Directory, true},
        Case{"dangling.pbo", Attr::System, true},
        Case{".", Attr::Directory, false},
    };
    std::map<std::string, DirEntry> found;
    DirSearch search(dir.str() + "/*.*", 63);
    for (DirEntry e; search.next(e);) found[e.name] = e;
    for (const auto& [name, attributes, link] : kCases) {
        ASSERT_TRUE(found.count(name)) << name;
        EXPECT_EQ(found[name].attributes, attributes) << name;
        EXPECT_EQ(found[name].symbolicLink, link) << name;
        // The single-path getter must agree with what the search reported for the same entry.
        EXPECT_EQ(GetFileAttributesOf((dir.path() / name).string()), attributes) << name;
    }
    EXPECT_EQ(found["a.pbo"].size, 5u);
    EXPECT_EQ(found["a.pbo"].lastWriteTime, FileTimeFromUnix(times[1]));
    EXPECT_NE(found["a.pbo"].creationTime, 0u);
    EXPECT_EQ(found["sub"].size, 0u);

    DirEntry info;
    ASSERT_TRUE(GetEntryInfo((dir.path() / "a.pbo").string(), info));
    EXPECT_EQ(info.name, "a.pbo");
    EXPECT_EQ(info.size, 5u);
    EXPECT_FALSE(GetEntryInfo((dir.path() / "missing").string(), info));
    EXPECT_EQ(GetFileAttributesOf((dir.path() / "missing").string()), Attr::Invalid);
#endif
}

// A regular file always reads back Archive, so setting Normal comes back as Archive alone.
TEST_F(DirSearchFolder, ReadOnlyIsTheOwnerWriteBit) {
    const std::string file = (dir.path() / "a.pbo").string();
    ASSERT_TRUE(SetFileAttributesOf(file, Attr::ReadOnly | Attr::Archive));
    EXPECT_EQ(GetFileAttributesOf(file), Attr::ReadOnly | Attr::Archive);
    ASSERT_TRUE(SetFileAttributesOf(file, Attr::Normal));
    EXPECT_EQ(GetFileAttributesOf(file), Attr::Archive);
    EXPECT_FALSE(SetFileAttributesOf((dir.path() / "missing").string(), Attr::Normal));
}

// Setting and clearing read-only gives a file back its mode; a folder keeps its permissions, so
// that what is written into it (archives packed into the upload folder) still can be.
TEST_F(DirSearchFolder, ReadOnlyAndBackKeepsEveryOtherBit) {
#ifndef _WIN32  // mode bits (the fixture skips on Windows)
    struct Case {
        std::string_view name;
        bool folder;
        mode_t mode, readOnly;
    };
    // ReadOnly clears only the owner write bit: 0664 becomes 0464 and 0777 becomes 0577, 0444
    // stays as it is, and a folder keeps 0775.
    static constexpr std::array kCases{
        Case{"shared.pbo", false, 0664, 0464},
        Case{"open.pbo", false, 0777, 0577},
        Case{"already.pbo", false, 0444, 0444},
        Case{"folder", true, 0775, 0775},
    };
    for (const auto& [name, folder, mode, readOnly] : kCases) {
        const auto path = dir.path() / name;
        if (folder)
            std::filesystem::create_directory(path);
        else
            dir.write(std::string(name), "");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        struct stat st {};
        ASSERT_TRUE(SetFileAttributesOf(path.string(), Attr::ReadOnly)) << name;
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, readOnly) << name;
        ASSERT_TRUE(SetFileAttributesOf(path.string(), Attr::Normal)) << name;
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // Clearing read-only gives back the old mode, except that a file that was already 0444
        // gains the owner write bit and comes back as 0644.
        EXPECT_EQ(st.st_mode & 07777, mode == 0444 ? 0644u : mode) << name;
    }
#endif
}

TEST(ListFolderNames, AppendsWithoutClearingAndLeavesTheListAloneOnAFailedSearch) {
    test::TempDir dir;
    fs::create_directory(dir.path() / "empty");
    Names list{"kept"};
    ListFolderNames(dir.str() + "/missing/*.*", 63, list);
    EXPECT_EQ(list, Names{"kept"});
    ListFolderNames(dir.str() + "/empty/*.*", 63, list);
    // An empty folder still lists '.' and '..' under mask 63, appended after the kept name.
    EXPECT_EQ(list, (Names{"kept", ".", ".."}));
    // Mask 47 takes no dot entries, so the list stays as it was.
    ListFolderNames(dir.str() + "/empty/*.*", 47, list);
    EXPECT_EQ(list, (Names{"kept", ".", ".."}));
}

}  // namespace
}  // namespace quorvel
