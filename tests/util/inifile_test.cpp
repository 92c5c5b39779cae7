/*
 * Tests IniFile as a parser, an editor and a saver of settings text. Reading matches names without
 * regard to case, trims blanks around keys and values, removes one pair of matching quotes, and
 * lets the first section of a name win. Writing edits the text in place, keeping other lines,
 * spellings and line endings. save replaces the file on disk, keeping its mode and following
 * symbolic links.
 */
#include "util/IniFile.h"

#include <array>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>

#include "tests/support/TempDir.h"
#include "util/Errors.h"

namespace quorvel {
namespace {

TEST(IniFile, ReadsValuesByTheProfileRules) {
    const IniFile ini(
        "top=outside any section\n"
        "[Paths]\n"
        "  Plain =  C:\\Games\\Arma2  \n"
        "quoted=\"  kept blanks  \"\n"
        "single='x'\n"
        "twice=\"\"inner\"\"\n"
        "lopsided=\"open\n"
        "equals=a=b=c\n"
        "empty=\n"
        "no equals sign here\n"
        "[paths]\n"
        "second=the first section of a name wins\n"
        "[CRLF]\r\n"
        "k=v\r\n");
    struct Case {
        std::string_view section, key;
        std::optional<std::string_view> value;
    };
    // Worked from the text: "Plain" is trimmed on both sides of the equals sign. Only the outer
    // pair of quotes goes, so "twice" keeps one pair and a lone opening quote stays. The value
    // runs on from the first '='. An empty value is present but empty. "second" sits in a later
    // section named like Paths and is never seen. The carriage return belongs neither to the
    // section name nor to the value.
    static constexpr std::array cases{
        Case{"PATHS", "plain", "C:\\Games\\Arma2"},
        Case{"Paths", "QUOTED", "  kept blanks  "},
        Case{"Paths", "single", "x"},
        Case{"Paths", "twice", "\"inner\""},
        Case{"Paths", "lopsided", "\"open"},
        Case{"Paths", "equals", "a=b=c"},
        Case{"Paths", "empty", ""},
        Case{"Paths", "second", std::nullopt},
        Case{"Paths", "top", std::nullopt},
        Case{"Paths", "no equals sign here", std::nullopt},
        Case{"Missing", "plain", std::nullopt},
        Case{"crlf", "K", "v"},
    };
    for (const auto& [section, key, value] : cases) {
        SCOPED_TRACE(std::string(section) + "/" + std::string(key));
        auto got = ini.read(section, key);
        ASSERT_EQ(got.has_value(), value.has_value());
        if (value) {
            EXPECT_EQ(*got, *value);
        }
    }
    // readString gives its third argument when the key is absent.
    EXPECT_EQ(ini.readString("Missing", "x", "fallback"), "fallback");
}

TEST(IniFile, CutsValuesAt2047Characters) {
    const std::string longValue(3000, 'v');
    const IniFile ini("[s]\nk=" + longValue + "\n");
    // A 3000-character value comes back cut to kMaxValueChars characters.
    EXPECT_EQ(ini.read("s", "k"), std::string(IniFile::kMaxValueChars, 'v'));
}

TEST(IniFile, WritingKeepsNamesPlacesAndEveryOtherLine) {
    IniFile ini(
        "; kept comment\n"
        "[DOWNLOADPATH]\n"
        "DownLast=old\n"
        "other=untouched\n"
        "\n"
        "[Unknown]\n"
        "x=1\n");
    ini.write("downloadPath", "downLast", "/new/place");  // existing section and key, other case
    ini.write("downloadPath", "added", "2");               // new key in an existing section
    ini.write("serverport", "serverportLast", "2121");     // new section
    // The written key keeps the file's own spelling, DOWNLOADPATH and DownLast. A new key goes
    // after the section's last key but before the blank line. A new section is added at the end
    // with the caller's spelling.
    EXPECT_EQ(ini.text(),
              "; kept comment\n"
              "[DOWNLOADPATH]\n"
              "DownLast=/new/place\n"
              "other=untouched\n"
              "added=2\n"
              "\n"
              "[Unknown]\n"
              "x=1\n"
              "[serverport]\n"
              "serverportLast=2121\n");
}

TEST(IniFile, KeepsLineEndingsAndAMissingLastLineEnd) {
    IniFile crlf("[a]\r\nk=1\r\n");
    crlf.write("a", "k", "2");
    crlf.write("b", "k", "3");
    EXPECT_EQ(crlf.text(), "[a]\r\nk=2\r\n[b]\r\nk=3\r\n");

    IniFile open("[a]\nk=1");
    open.write("a", "k", "2");
    // A file without a final line end keeps that shape after editing.
    EXPECT_EQ(open.text(), "[a]\nk=2");
}

TEST(IniFile, WrittenValuesReadBackAsTheyWere) {
    static constexpr std::array<std::string_view, 6> values{
        "", "plain", " leading blank", "trailing blank\t", "\"quoted\"", "'single'",
    };
    IniFile ini;
    for (auto value : values) {
        SCOPED_TRACE(std::string(value));
        ini.write("s", "k", value);
        // Each value is read back from a fresh parse of the text, so blanks and quotes that
        // reading would trim or strip must survive writing.
        EXPECT_EQ(IniFile(ini.text()).read("s", "k"), std::string(value));
    }
}

TEST(IniFile, AValueCannotAddLines) {
    IniFile ini;
    ini.write("s", "k", "first line\n[injected]\nk=evil");
    // Everything from the first line break in the value on is dropped, so no new section or key
    // can appear.
    EXPECT_EQ(ini.text(), "[s]\nk=first line\n");
}

TEST(IniFile, SaveReplacesTheFileAndKeepsItsPermissions) {
#ifdef _WIN32
    GTEST_SKIP() << "mode bits are POSIX (tests/windows checks replacing the file there)";
#else
    test::TempDir dir;
    const auto path = dir.write("q.ini", "[a]\nk=old\n");
    ::chmod(path.c_str(), 0640);
    IniFile ini = IniFile::Load(path.string());
    ini.write("a", "k", "new");
    ini.save(path.string());
    EXPECT_EQ(test::ReadFile(path), "[a]\nk=new\n");
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary left";

    const auto fresh = dir.path() / "fresh.ini";
    ini.save(fresh.string());
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "a new file is its owner's alone";
#endif
}

TEST(IniFile, SaveFailureNamesTheFile) {
    test::TempDir dir;
    // A folder that is a regular file cannot hold anything, also for root.
    const auto notAFolder = dir.write("plain-file", "x");
    const std::string path = (notAFolder / "q.ini").string();
    try {
        // The path lies inside a regular file, so creating it fails with an error that names the
        // path.
        IniFile().save(path);
        FAIL() << "saved into a regular file";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
    }
    // Loading from the same unreachable path gives empty text instead of throwing.
    EXPECT_TRUE(IniFile::Load(path).text().empty()) << "a missing file reads as empty";
}

TEST(IniFile, AReadOnlyFileIsNotReplaced) {
#ifdef _WIN32
    GTEST_SKIP() << "mode bits are POSIX (tests/windows checks the read-only attribute)";
#else
    test::TempDir dir;
    // The folder may be written; the file's own read-only permission still counts, also for root.
    static constexpr std::array<mode_t, 2> kReadOnly{0444, 0400};
    for (const mode_t mode : kReadOnly) {
        SCOPED_TRACE(mode);
        const auto path = dir.write("q.ini", "[a]\nk=old\n");
        ::chmod(path.c_str(), mode);
        IniFile ini = IniFile::Load(path.string());
        ini.write("a", "k", "new");
        try {
            ini.save(path.string());
            ADD_FAILURE() << "replaced a read-only file";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), "Unable to write to " + path.string());
        }
        ::chmod(path.c_str(), 0600);
        EXPECT_EQ(test::ReadFile(path), "[a]\nk=old\n");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary left";
    }
#endif
}

// A settings file kept elsewhere through a link (dotfiles in a repository, a shared drive) is
// written where the link leads; the link stays. Chains of links and relative targets too.
TEST(IniFile, SavingThroughALinkWritesItsTarget) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need a privilege on Windows that a test cannot count on";
#endif
    test::TempDir dir;
    const auto target = dir.write("kept/real.ini", "[a]\nk=old\n");
    const auto relative = dir.path() / "kept/relative.ini";
    // The relative target resolves against the link's own folder, kept. chain leads to relative
    // and then on to real.ini.
    std::filesystem::create_symlink("real.ini", relative);
    const auto chain = dir.path() / "chain.ini";
    std::filesystem::create_symlink(relative, chain);
    for (const auto& link : {relative, chain}) {
        SCOPED_TRACE(link.string());
        IniFile ini = IniFile::Load(link.string());
        ini.write("a", "k", link.filename().string());
        ini.save(link.string());
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(test::ReadFile(target), "[a]\nk=" + link.filename().string() + "\n");
    }
    // kept holds only real.ini and relative.ini, since chain lies one folder up.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "kept"), {}), 2) << "no temporary left";
}

}  // namespace
}  // namespace quorvel
