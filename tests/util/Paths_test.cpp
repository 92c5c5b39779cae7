/*
 * Tests the separator helpers, JoinPath and the file queries FileSizeOf, FileExists and
 * DirectoryExists. Checks that depend on permissions run through AsUnprivilegedUser, which forks
 * and drops root so that the mode bits really refuse access.
 */
#include "util/Paths.h"

#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string_view>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "tests/support/TempDir.h"

namespace quorvel {
namespace {

#ifndef _WIN32
// Answers `check` as a user whom permissions stop: in a child process that gives up root when
// the tests run as root. Nothing when no such user can be taken on.
std::optional<bool> AsUnprivilegedUser(const std::function<bool()>& check) {
    // Without root the permissions already apply, so the check runs in this process.
    if (::geteuid() != 0) return check();
    constexpr uid_t kNobody = 65534;
    const pid_t child = ::fork();
    if (child == 0) {
        // The group is dropped first because after setuid the process could no longer change it.
        // Exit code 2 marks a failed drop, and _exit skips the exit handlers the child copied from
        // the parent.
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    // A failed fork or wait, an abnormal end or code 2 give nullopt. Code 0 means the check held
    // and 1 that it did not.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 2)
        return std::nullopt;
    return WEXITSTATUS(status) == 0;
}
#endif

TEST(Paths, SeparatorTexts) {
    struct Case {
        std::string_view in, stripped, normalized;
    };
    // Stripping removes any trailing run of either separator, down to the empty string.
    // Normalizing turns '/' into a backslash and shrinks runs by pairs: two separators give one,
    // three give two and four give two.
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
#ifdef _WIN32
    GTEST_SKIP() << "the separator is a backslash on Windows (tests/windows checks JoinPath there)";
#endif
    EXPECT_EQ(JoinPath("/up", "a.zip"), "/up/a.zip");
    EXPECT_EQ(JoinPath("/up/", "a.zip"), "/up/a.zip");
    // An empty base still gets the separator, which gives a rooted name.
    EXPECT_EQ(JoinPath("", "a.zip"), "/a.zip");
}

TEST(Paths, FileQueries) {
    test::TempDir dir;
    dir.write("three.pbo", "abc");
    std::filesystem::create_directory(dir.path() / "arma2.exe");  // a folder of a file's name

    // A sparse file: the size comes from the file system, not from reading it.
    const std::string big = (dir.path() / "big.pbo").string();
    dir.write("big.pbo", "");
    std::filesystem::resize_file(big, 3221225472LL);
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

TEST(Paths, FileSizeOfIsZeroForAFileThatCannotBeOpened) {
#ifdef _WIN32
    GTEST_SKIP() << "mode bits and other users are POSIX (tests/windows checks a locked file)";
#else
    test::TempDir dir;
    ::chmod(dir.path().c_str(), 0755);  // the folder itself stays open to everyone
    struct Case {
        const char* name;
        mode_t mode;
        std::int64_t size;
    };
    static constexpr std::array kCases{
        Case{"readable.pbo", 0644, 3},
        Case{"write-only.pbo", 0200, 0},
        Case{"no-access.pbo", 0000, 0},
    };
    for (const auto& [name, mode, size] : kCases) ::chmod(dir.write(name, "abc").c_str(), mode);
    const auto answer = AsUnprivilegedUser([&] {
        bool all = true;
        // As the unprivileged user, every file must give its listed size. The write-only and
        // no-access files give 0 because they cannot be opened for reading.
        for (const auto& [name, mode, size] : kCases) all = all && FileSizeOf((dir.path() / name).string()) == size;
        return all;
    });
    // The test is skipped rather than failed when it runs as root and the drop to kNobody does not
    // work.
    if (!answer) GTEST_SKIP() << "no unprivileged user to check as";
    EXPECT_TRUE(*answer) << "a file that cannot be opened for reading has size 0";
#endif
}

}  // namespace
}  // namespace quorvel
