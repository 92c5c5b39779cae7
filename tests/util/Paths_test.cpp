#include "util/Paths.h"

#include <array>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string_view>
#include <unistd.h>

#include "tests/support/TempDir.h"

namespace quorvel {
namespace {

TEST(Paths, SeparatorTexts) {
    struct Case {
        std::string_view in, stripped, normalized;
    };
    static constexpr std::array kCases{
        Case{"/a/b//\\", "/a/b", "\\a\\b\\\\"},
        Case{"\\\\", "", "\\"},
        Case{"C:\\up//sub\\\\\\file.zip", "C:\\up//sub\\\\\\file.zip", "C:\\up\\sub\\\\file.zip"},
        Case{"\\\\\\\\", "", "\\\\"},
        Case{"", "", ""},
        Case{"Mixed/Case\\Name", "Mixed/Case\\Name", "Mixed\\Case\\Name"},
        Case{"a\\/b", "a\\/b", "a\\b"},
    };
    for (const auto& [in, stripped, normalized] : kCases) {
        EXPECT_EQ(StripTrailingSeparators(std::string(in)), stripped) << in;
        EXPECT_EQ(NormalizeSeparators(std::string(in)), normalized) << in;
    }
}

TEST(Paths, JoinPathAddsOneSeparator) {
    EXPECT_EQ(JoinPath("/up", "a.zip"), "/up/a.zip");
    EXPECT_EQ(JoinPath("/up/", "a.zip"), "/up/a.zip");
    EXPECT_EQ(JoinPath("", "a.zip"), "/a.zip");
}

TEST(Paths, FileQueries) {
    test::TempDir dir;
    dir.write("three.pbo", "abc");
    std::filesystem::create_directory(dir.path() / "arma2.exe");  // a folder of a file's name

    // A sparse file: the size comes from the file system, not from reading it.
    const std::string big = (dir.path() / "big.pbo").string();
    {
        const int fd = ::open(big.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, 3221225472LL), 0);
        ::close(fd);
    }
    struct Case {
        std::string name;
        std::int64_t size;
        bool file, folder;
    };
    const std::array kCases{
        Case{"three.pbo", 3, true, false},
        Case{"big.pbo", 3221225472LL, true, false},
        Case{"missing.pbo", 0, false, false},
        Case{"arma2.exe", 0, false, true},
    };
    for (const auto& [name, size, file, folder] : kCases) {
        const std::string path = (dir.path() / name).string();
        EXPECT_EQ(FileSizeOf(path), size) << name;
        EXPECT_EQ(FileExists(path), file) << name;
        EXPECT_EQ(DirectoryExists(path), folder) << name;
    }
}

}  // namespace
}  // namespace quorvel
