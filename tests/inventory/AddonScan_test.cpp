#include "inventory/AddonScan.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <string_view>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include "inventory/AddonFiles.h"
#include "tests/inventory/RecordingFrontend.h"
#include "tests/support/HeldFile.h"
#include "tests/support/TempDir.h"
#include "util/Errors.h"
#include "util/FileMD5.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::string>;

constexpr const char* kKeyOfAbc = "900150983CD24FB0D6963F7D28E17F72";
constexpr const char* kKeyOfNothing = "D41D8CD98F00B204E9800998ECF8427E";
constexpr const char* kNotFound = "guard: Arma2.exe or Arma2Server.exe NOT found, change directory !";
constexpr const char* kListed = "info: All files have been listed !";

class AddonScan : public ::testing::Test {
protected:
    AddonScan() : game(dir.path() / "Arma 2"), gameFolder(game.string()) { dir.write("Arma 2/arma2.exe", ""); }
    fs::path put(const std::string& relative, const std::string& content = "") const {
        return dir.write("Arma 2/" + relative, content);
    }
    std::optional<int> scan() {
        test::RecordingScan rows(local, ui);
        return RunAddonScan(gameFolder, rows, ui, [this] { ui.events.push_back("sync"); });
    }
    Rows names() const {  // column 0 of the data rows
        Rows rows;
        for (int r = 1; r < local.table.rowCount(); ++r) rows.push_back(local.table.cell(0, r));
        return rows;
    }
    Rows sortedNames() const {
        Rows rows = names();
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    test::TempDir dir;
    fs::path game;
    std::string gameFolder;
    LocalAddonList local;
    test::RecordingFrontend ui;
};

TEST_F(AddonScan, ListsAllPboThenBisignThenBikeyWithBusyModeAroundThePasses) {
    put("AddOns/a.pbo", "abc");
    put("AddOns/a.pbo.x.bisign");
    put("Dta/core.pbo");
    put("keys/bi.bikey");
    put("keys/other.bikey");
    EXPECT_EQ(scan(), 3);

    EXPECT_EQ(names(), (Rows{"\\AddOns\\a.pbo", "\\AddOns\\a.pbo.x.bisign", "\\keys\\other.bikey"}));
    EXPECT_EQ(local.table.cell(1, 1), kKeyOfAbc);
    EXPECT_EQ(local.table.cell(1, 2), kKeyOfNothing);
    EXPECT_EQ(local.table.cell(1, 3), kKeyOfNothing);
    EXPECT_EQ(local.table.rowCount(), 4);
    EXPECT_EQ(local.listed, 3);
    // Each file shows in the row count and the count as it completes.
    EXPECT_EQ(ui.events, (Rows{"scan started", "row 1 of 2 listed 1", "row 2 of 3 listed 2", "row 3 of 4 listed 3",
                               "scan ended", "sync", kListed}));
}

TEST_F(AddonScan, AClosedWindowEndsTheScanAfterTheCurrentFileWithoutFurtherSteps) {
    put("AddOns/a.pbo", "abc");
    put("AddOns/b.pbo");
    put("AddOns/c.pbo");
    ui.stopAfterRows = 1;
    EXPECT_EQ(scan(), 1);

    EXPECT_EQ(local.table.rowCount(), 2);
    EXPECT_EQ(local.listed, 1);
    EXPECT_EQ(local.table.cell(1, 1).size(), 32u);
    // Neither "Sync List" nor the closing message; busy mode is left all the same.
    EXPECT_EQ(ui.events, (Rows{"scan started", "row 1 of 2 listed 1", "scan ended"}));
}

TEST_F(AddonScan, ExclusionsCompareLetterCaseWhilePatternsIgnoreIt) {
#ifdef _WIN32
    GTEST_SKIP() << "names that differ only in case, and hidden dot names, are POSIX";
#endif
    struct Case {
        const char* path;  // below the game folder; a trailing "/" makes a folder
        bool listed;
    };
    static constexpr std::array kCases{
        Case{"Dta2/x.pbo", false},           Case{"Dtafix.pbo", false},
        Case{"dta/x.pbo", true},             Case{"beta/x.pbo", false},
        Case{"Beta/x.pbo", true},            Case{"mpmissions/m.pbo", false},
        Case{"MPMissions/m.pbo", true},      Case{"missions/m.pbo", false},
        Case{"Missions/m.pbo", true},        Case{"keys/bi.bikey", false},
        Case{"keys/bi2.bikey", true},        Case{"Keys/bi.bikey", true},
        Case{"keys/BI.bikey", true},         Case{"AddOns/keys/bi.bikey", true},
        Case{"AddOns/Dta/x.pbo", true},      Case{"upper.PBO", true},
        Case{"mixed.BiSign", true},          Case{"loud.BIKEY", true},
        Case{"near.pbo2", false},            Case{"near.pbox", false},
        Case{"pbo", false},                  Case{"folder.pbo/", false},
        Case{".hidden/in-hidden.pbo", false}, Case{"shown/.hidden.pbo", true},
        Case{".hidden.pbo", true},
    };
    Rows expected;
    for (const auto& [path, listed] : kCases) {
        std::string relative = path;
        if (relative.back() == '/')
            fs::create_directories(game / relative);
        else
            put(relative);
        std::replace(relative.begin(), relative.end(), '/', '\\');
        if (listed) expected.push_back("\\" + relative);
    }
    std::sort(expected.begin(), expected.end());
    scan();
    EXPECT_EQ(sortedNames(), expected);
}

TEST_F(AddonScan, CutsRelativePathsAt100CharactersButKeysTheWholeFile) {
    const std::string folder(60, 'f'), name = std::string(60, 'n') + ".pbo";
    put(folder + "/" + name, "abc");
    scan();
    const std::string relative = "\\" + folder + "\\" + name;
    EXPECT_EQ(names(), Rows{relative.substr(0, 100)});
    EXPECT_EQ(local.table.cell(1, 1), kKeyOfAbc);
}

// "\\" + 60 bytes + "\\" leaves 38 bytes of the name within the 100: a character that would be
// split there is left out whole.
TEST_F(AddonScan, CutsRelativePathsOnlyBetweenWholeCharacters) {
    struct Case {
        std::string name;
        std::size_t kept;
    };
    const std::array kCases{
        Case{std::string(37, 'a') + "\xC3\xA9" "b.pbo", 99},           // two bytes across the limit
        Case{std::string(36, 'b') + "\xE2\x82\xAC" "b.pbo", 98},       // three bytes, the last past it
        Case{std::string(35, 'c') + "\xE2\x82\xAC" "b.pbo", 100},      // three bytes ending on it
        Case{std::string(35, 'd') + "\xF0\x9F\x98\x80" "b.pbo", 97},  // four bytes
    };
    const std::string folder(60, 'f');
    for (const auto& [name, kept] : kCases) put(folder + "/" + name);
    scan();
    Rows expected;
    for (const auto& [name, kept] : kCases) expected.push_back(("\\" + folder + "\\" + name).substr(0, kept));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sortedNames(), expected);
}

TEST_F(AddonScan, GameFolderTextEndingInASeparatorGivesPathsWithoutTheLeadingBackslash) {
    put("AddOns/a.pbo");
    put("Dta/core.pbo");
    put("keys/bi.bikey");
    gameFolder += "/";
    scan();
    EXPECT_EQ(sortedNames(), (Rows{"AddOns\\a.pbo", "Dta\\core.pbo", "keys\\bi.bikey"}));
}

TEST_F(AddonScan, ASecondShorterScanLeavesTheEarlierRowsPastTheRowCount) {
    for (int i = 0; i < 10; ++i) put("AddOns/a" + std::to_string(i) + ".pbo", std::to_string(i));
    scan();
    ASSERT_EQ(local.table.rowCount(), 11);
    const Rows first = names();

    for (int i = 3; i < 10; ++i) fs::remove(game / ("AddOns/a" + std::to_string(i) + ".pbo"));
    EXPECT_EQ(scan(), 3);
    EXPECT_EQ(local.table.rowCount(), 4);
    EXPECT_EQ(local.listed, 3);
    Rows now = names();
    std::sort(now.begin(), now.end());
    EXPECT_EQ(now, (Rows{"\\AddOns\\a0.pbo", "\\AddOns\\a1.pbo", "\\AddOns\\a2.pbo"}));
    for (int r = 4; r <= 10; ++r) EXPECT_EQ(local.table.cell(0, r), first[r - 1]) << r;
}

TEST_F(AddonScan, AScanFindingNothingLeavesTheTableAsItWas) {
    local.table.setCell(0, 1, "\\old.pbo");
    local.table.setRowCount(5);
    local.listed = 9;
    const auto version = local.table.version();
    EXPECT_EQ(scan(), 0);
    EXPECT_EQ(local.table.version(), version);
    EXPECT_EQ(local.table.rowCount(), 5);
    EXPECT_EQ(local.listed, 0);
    EXPECT_EQ(ui.events, (Rows{"scan started", "scan ended", "sync", kListed}));
}

TEST_F(AddonScan, GameFolderCheck) {
    struct Case {
        const char* folder;      // below the temp folder
        const char* executable;  // made in it; a trailing "/" makes a folder
        bool scans;
    };
    static constexpr std::array kCases{
        Case{"empty", nullptr, false},
        Case{"folder named so", "arma2.exe/", false},
        Case{"near", "arma2.exe.bak", false},
        Case{"server only", "arma2server.exe", true},
        Case{"capitals", "ARMA2SERVER.EXE", true},
        Case{"mixed", "Arma2.Exe", true},
    };
    for (const auto& [folder, executable, scans] : kCases) {
        fs::create_directories(dir.path() / folder);
        if (executable) {
            const std::string name = executable;
            if (name.back() == '/')
                fs::create_directories(dir.path() / folder / name);
            else
                dir.write(std::string(folder) + "/" + name, "");
        }
        LocalAddonList other;
        other.listed = 7;
        test::RecordingFrontend recorder;
        test::RecordingScan rows(other, recorder);
        const auto listed = RunAddonScan((dir.path() / folder).string(), rows, recorder, [] {});
        if (scans) {
            EXPECT_EQ(recorder.events.back(), kListed) << folder;
        } else {
            EXPECT_EQ(listed, std::nullopt) << folder;
            EXPECT_EQ(recorder.events, Rows{kNotFound}) << folder;
            EXPECT_EQ(other.listed, 7) << folder;
        }
    }
    for (const char* text : {"Nothing selected", "", "/no/such/folder"}) {
        LocalAddonList other;
        test::RecordingFrontend recorder;
        test::RecordingScan rows(other, recorder);
        RunAddonScan(text, rows, recorder, [] {});
        EXPECT_EQ(recorder.events, Rows{kNotFound}) << text;
    }
}

TEST_F(AddonScan, AFileThatCannotBeOpenedEndsTheScanOnItsRow) {
    struct Case {
        const char* kind;
        std::string reason;
    };
#ifdef _WIN32
    // No FIFOs, and links need a privilege: a file another handle holds without sharing cannot
    // be opened either.
    const std::array kCases{Case{"held file", SystemErrorText(ERROR_SHARING_VIOLATION)}};
#else
    const std::array kCases{
        Case{"pipe", "Invalid argument"},
        Case{"dangling link", "No such file or directory"},
    };
#endif
    for (const auto& [kind, reason] : kCases) {
        SCOPED_TRACE(kind);
        test::TempDir root;
        root.write("arma2.exe", "");
        root.write("good.pbo", "abc");
        root.write("later.bikey", "");
        const fs::path bad = root.path() / "bad.bisign";
#ifdef _WIN32
        root.write("bad.bisign", "");
        const test::HeldFile held(bad);
        ASSERT_TRUE(held.held());
#else
        if (std::string_view(kind) == "pipe")
            ASSERT_EQ(::mkfifo(bad.c_str(), 0644), 0);
        else
            fs::create_symlink(root.path() / "gone", bad);
#endif

        LocalAddonList other;
        test::RecordingFrontend recorder;
        test::RecordingScan rows(other, recorder);
        other.table.setCell(1, 2, "old key");
        bool sync = false;
        try {
            RunAddonScan(root.str(), rows, recorder, [&] { sync = true; });
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + bad.string() + "\". " + reason);
        }
        EXPECT_EQ(other.table.cell(0, 1), "\\good.pbo");
        EXPECT_EQ(other.table.cell(1, 1), kKeyOfAbc);
        EXPECT_EQ(other.table.cell(0, 2), "\\bad.bisign");
        EXPECT_EQ(other.table.cell(1, 2), "old key");
        EXPECT_EQ(other.table.rowCount(), 2);
        EXPECT_EQ(other.listed, 1);
        EXPECT_FALSE(sync);
        EXPECT_EQ(recorder.events, (Rows{"scan started", "row 1 of 2 listed 1", "scan ended"}));
    }
}

TEST_F(AddonScan, RowsKeepTheWalkOrderAndEachFileItsOwnKey) {
    for (int i = 0; i < 40; ++i)
        put("AddOns/f" + std::to_string(i % 5) + "/x" + std::to_string(i) + (i % 3 ? ".pbo" : ".bikey"),
            std::string(1000 * i, static_cast<char>('a' + i % 26)));
    std::vector<FoundAddon> walk;
    for (std::string_view pattern : kAddonPatterns) FindAddonFiles(gameFolder, pattern, gameFolder.size(), walk);
    ASSERT_EQ(walk.size(), 40u);

    scan();
    ASSERT_EQ(local.table.rowCount(), 41);
    for (int r = 1; r <= 40; ++r) {
        EXPECT_EQ(local.table.cell(0, r), walk[r - 1].relative) << r;
        EXPECT_EQ(local.table.cell(1, r), FileMD5Hex(walk[r - 1].full)) << r;
    }
    EXPECT_EQ(std::count(ui.events.begin(), ui.events.end(), "reported off the caller's thread"), 0);
    EXPECT_EQ(std::count(ui.events.begin(), ui.events.end(), "file reported outside the work"), 0);
}

TEST_F(AddonScan, LinkedFoldersAreEnteredButNeverInACircle) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need a privilege on Windows that a test cannot count on";
#endif
    put("AddOns/a.pbo");
    dir.write("elsewhere/b.pbo", "");
    fs::create_directory_symlink(game, game / "AddOns" / "back");
    fs::create_directory_symlink(dir.path() / "elsewhere", game / "linked");
    scan();
    EXPECT_EQ(sortedNames(), (Rows{"\\AddOns\\a.pbo", "\\linked\\b.pbo"}));
}

}  // namespace
}  // namespace quorvel
