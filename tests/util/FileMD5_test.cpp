/*
 * Checks that FileMD5Hex returns the upper-case hex key of a file's contents. Entries it cannot
 * open raise Error, carrying the path in quotes followed by the system's reason text.
 */
#include "util/FileMD5.h"

#include <array>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/TempDir.h"
#include "util/Errors.h"

namespace quorvel {
namespace {

TEST(FileMD5, KeysOfKnownContents) {
    struct Case {
        std::string content;
        const char* key;
    };
    // The keys equal the values the Digest tests expect for the same inputs, including the empty
    // file.
    const std::array kCases{
        Case{"abc", "900150983CD24FB0D6963F7D28E17F72"},
        Case{"", "D41D8CD98F00B204E9800998ECF8427E"},
        // Longer than the read buffer, so the digest spans several reads.
        Case{std::string(1'000'000, 'a'), "7707D6AE4E027C70EEA2A935C2296F21"},
    };
    test::TempDir dir;
    for (const auto& [content, key] : kCases) {
        const auto file = dir.write("f.pbo", content);
        EXPECT_EQ(FileMD5Hex(file.string()), key) << content.size();
    }
}

TEST(FileMD5, UnopenableEntriesGiveTheFileOpenError) {
#ifdef _WIN32
    GTEST_SKIP() << "FIFOs and errno texts are POSIX (tests/windows checks locked files and device names)";
#else
    test::TempDir dir;
    ASSERT_EQ(::mkfifo((dir.path() / "pipe.pbo").c_str(), 0644), 0);  // would block a plain open
    std::filesystem::create_directory(dir.path() / "folder.pbo");
    struct Case {
        const char* name;
        const char* reason;
    };
    // A missing name, a folder and a FIFO each fail, and the reasons are compared word for word
    // with the POSIX errno texts.
    static constexpr std::array kCases{
        Case{"missing.pbo", "No such file or directory"},
        Case{"folder.pbo", "Is a directory"},
        Case{"pipe.pbo", "Invalid argument"},
    };
    for (const auto& [name, reason] : kCases) {
        const std::string path = (dir.path() / name).string();
        try {
            FileMD5Hex(path);
            // Reached only when FileMD5Hex returned instead of throwing.
            ADD_FAILURE() << name;
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + path + "\". " + reason);
        }
    }
#endif
}

}  // namespace
}  // namespace quorvel
