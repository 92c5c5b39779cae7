#include "util/FileOps.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "tests/support/TempDir.h"
#include "util/DirSearch.h"
#include "util/Errors.h"
#include "util/Paths.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

void MakeReadOnly(const fs::path& file) {
    ASSERT_TRUE(SetFileAttributesOf(file.string(), Attr::ReadOnly));
    ASSERT_TRUE(GetFileAttributesOf(file.string()) & Attr::ReadOnly);
}

// Cleaning out the upload folder and unpacking over an older copy both remove read-only files.
TEST(RemoveFile, RemovesPlainAndReadOnlyFiles) {
    test::TempDir dir;
    const auto plain = dir.write("plain.zip", "x"), locked = dir.write("readonly.zip", "y");
    MakeReadOnly(locked);
    EXPECT_EQ(RemoveFile(plain.string()), 0);
    EXPECT_EQ(RemoveFile(locked.string()), 0);
    EXPECT_FALSE(fs::exists(plain));
    EXPECT_FALSE(fs::exists(locked));
}

TEST(RemoveFile, AMissingFileGivesTheSystemsReason) {
    test::TempDir dir;
    const int code = RemoveFile((dir.path() / "missing.zip").string());
    ASSERT_NE(code, 0);
    EXPECT_FALSE(SystemErrorText(code).empty());
    EXPECT_EQ(OSErrorMessage(code).rfind("System Error.  Code: " + std::to_string(code) + ".\n", 0), 0u);
}

// Settings, archives, downloads and extracted files are all written aside and moved into place
// over an older copy.
TEST(MoveReplacing, ReplacesAnExistingFileAndMovesToANewName) {
    test::TempDir dir;
    const auto fresh = dir.write("fresh.tmp", "new"), old = dir.write("target.dat", "old contents");
    EXPECT_EQ(MoveReplacing(fresh.string(), old.string()), 0);
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_EQ(test::ReadFile(old), "new");

    const auto second = dir.write("second.tmp", "2");
    EXPECT_EQ(MoveReplacing(second.string(), (dir.path() / "other.dat").string()), 0);
    EXPECT_EQ(test::ReadFile(dir.path() / "other.dat"), "2");
    EXPECT_NE(MoveReplacing(second.string(), old.string()), 0);  // gone already
    EXPECT_EQ(test::ReadFile(old), "new");
}

// Extraction, download and archive temporaries begin with "."; on Windows they also carry the
// hidden attribute while they are temporaries, and lose it before they take their final names.
TEST(SetHidden, HidesATemporaryUntilItTakesItsFinalName) {
#ifdef _WIN32
    constexpr bool kAttributeHides = true;
#else
    constexpr bool kAttributeHides = false;  // the name alone hides
#endif
    struct Case {
        const char* name;
        bool hiddenByName;
    };
    for (const auto& [name, hiddenByName] : {Case{".incoming-a.pbo.host-21.9.part", true}, Case{"a.zip.part", false}}) {
        test::TempDir dir;
        const std::string temporary = dir.write(name, "x").string();
        SetHidden(temporary, true);
        EXPECT_EQ((GetFileAttributesOf(temporary) & Attr::Hidden) != 0, hiddenByName || kAttributeHides) << name;

        SetHidden(temporary, false);
        const std::string final = (dir.path() / "a.pbo").string();
        ASSERT_EQ(MoveReplacing(temporary, final), 0);
        EXPECT_EQ(GetFileAttributesOf(final) & Attr::Hidden, 0u) << name;
        EXPECT_EQ(test::ReadFile(final), "x");
    }
}

TEST(SetHidden, KeepsTheOtherAttributesAndPassesOverAMissingFile) {
    test::TempDir dir;
    const std::string file = dir.write(".a.zip.1-1.part", "x").string();
    MakeReadOnly(file);
    SetHidden(file, true);
    SetHidden(file, false);
    EXPECT_TRUE(GetFileAttributesOf(file) & Attr::ReadOnly);
    SetHidden((dir.path() / "missing.part").string(), true);
    EXPECT_EQ(GetFileAttributesOf((dir.path() / "missing.part").string()), Attr::Invalid);
}

}  // namespace
}  // namespace quorvel
