/*
 * Runs the scan command as a child process over temporary game folders, checking the table on
 * standard output, the messages on standard error, the exit status, and the list file
 * "addonlistfile.dat" saved in the working folder. Each run uses the work folder as its current
 * folder, so the list lands there and can be inspected or backdated between runs. The cases cover
 * a normal table, identical results on a rescan with or without `--rehash`, guards and read
 * failures that leave no list, empty scans beside an older list, and wrong arguments with status
 * 2.
 */
#include <array>
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include "tests/support/Process.h"
#include "tests/support/HeldFile.h"
#include "tests/support/TempDir.h"
#include "util/Errors.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

// The key column values expected for the file holding "abc" and for the empty files written below.
constexpr const char* kKeyOfAbc = "900150983CD24FB0D6963F7D28E17F72";
constexpr const char* kKeyOfNothing = "D41D8CD98F00B204E9800998ECF8427E";

// Puts the program path and "scan" before the arguments and runs in the work folder with a
// 60-second limit.
test::RunResult Scan(const test::TempDir& work, const std::vector<std::string>& args) {
    std::vector<std::string> argv{QUORVEL_CLI_PATH, "scan"};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::Run(argv, work.str(), std::chrono::seconds(60));
}

// Only a.pbo, its .bisign and keys/other.bikey appear in the table: the exe, Dta/core.pbo and
// keys/bi.bikey do not. Paths start with a backslash and use backslashes, and the last line of
// output is the row count, 3.
TEST(ScanCommand, PrintsTheTableAndSavesTheList) {
    test::TempDir game, work;
    game.write("arma2server.exe", "");
    game.write("AddOns/a.pbo", "abc");
    game.write("AddOns/a.pbo.x.bisign", "");
    game.write("Dta/core.pbo", "");
    game.write("keys/bi.bikey", "");
    game.write("keys/other.bikey", "");

    const auto result = Scan(work, {game.str()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, std::string("\\AddOns\\a.pbo\t") + kKeyOfAbc + "\n" + "\\AddOns\\a.pbo.x.bisign\t" +
                              kKeyOfNothing + "\n" + "\\keys\\other.bikey\t" + kKeyOfNothing + "\n3\n");
    EXPECT_EQ(result.err, "All files have been listed !\nFile has been saved\n");
    // Three data rows and the trailing record.
    EXPECT_EQ(fs::file_size(work.path() / "addonlistfile.dat"), 4 * 753u);
}

TEST(ScanCommand, RescansAndRehashesGiveTheSameTable) {
    test::TempDir game, work;
    game.write("arma2.exe", "");
    // Fifty files spread over @m0, @m1 and @m2, with sizes from 0 to 49 × 300 = 14700 bytes.
    for (int i = 0; i < 50; ++i) game.write("@m" + std::to_string(i % 3) + "/f" + std::to_string(i) + ".pbo", std::string(i * 300, 'k'));
    const auto first = Scan(work, {game.str()});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    // Rescanning, and `--rehash` placed before or after the folder, must print byte-for-byte what
    // the first scan printed.
    for (const auto& args : {std::vector<std::string>{game.str()}, std::vector<std::string>{game.str(), "--rehash"},
                             std::vector<std::string>{"--rehash", game.str()}}) {
        const auto again = Scan(work, args);
        EXPECT_EQ(again.exitCode, 0) << again.err;
        EXPECT_EQ(again.out, first.out);
        EXPECT_EQ(again.err, first.err);
    }
}

TEST(ScanCommand, GuardsAndFailuresGoToStandardErrorWithStatusOne) {
    test::TempDir game, work;
    game.write("arma2.exe", "");
    game.write("AddOns/good.pbo", "abc");
    const auto stuck = game.path() / "AddOns" / "stuck.bisign";
#ifdef _WIN32
    // No FIFOs on Windows: a file that another process holds without sharing cannot be read either.
    game.write("AddOns/stuck.bisign", "");
    const test::HeldFile held(stuck);
    ASSERT_TRUE(held.held());
    const std::string stuckText = SystemErrorText(ERROR_SHARING_VIOLATION);
#else
    // On POSIX the stuck file is a FIFO, and its expected error text is fixed literally here
    // instead of being taken from `SystemErrorText`.
    ASSERT_EQ(::mkfifo(stuck.c_str(), 0644), 0);
    const std::string stuckText = "Invalid argument";
#endif
    // The AddOns subfolder holds no game executable, so the folder guard refuses it.
    const std::string notGame = (game.path() / "AddOns").string();

    struct Case {
        std::string folder;
        std::string err;
    };
    const std::array kCases{
        Case{notGame, "Arma2.exe or Arma2Server.exe NOT found, change directory !\n"},
        Case{game.str(), "Cannot open file \"" + stuck.string() + "\". " + stuckText + "\n"},
    };
    // Both failures give status 1, nothing on standard output, exactly one line on standard error,
    // and no list file.
    for (const auto& [folder, err] : kCases) {
        const auto result = Scan(work, {folder});
        EXPECT_EQ(result.exitCode, 1) << folder;
        EXPECT_EQ(result.out, "") << folder;
        EXPECT_EQ(result.err, err) << folder;
        EXPECT_FALSE(fs::exists(work.path() / "addonlistfile.dat")) << folder;
    }
}

// A game folder with only the executable yields a table of just the count "0" and status 1, and no
// list is written.
TEST(ScanCommand, NothingFoundAndNoListToFallBackOn) {
    test::TempDir game, work;
    game.write("arma2.exe", "");
    const auto result = Scan(work, {game.str()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "0\n");
    EXPECT_NE(result.err.find("no list found to save\n"), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(work.path() / "addonlistfile.dat"));
}

// An older list in the current folder is neither shown nor saved again as the scan's result.
TEST(ScanCommand, NothingFoundBesideAnOlderList) {
    test::TempDir oldGame, game, work;
    oldGame.write("arma2.exe", "");
    oldGame.write("AddOns/old.pbo", "abc");
    ASSERT_EQ(Scan(work, {oldGame.str()}).exitCode, 0);
    const auto list = work.path() / "addonlistfile.dat";
    // Backdating the old list by an hour means any rewrite, even one of the same size, shows up in
    // the timestamp comparison below.
    const auto before = fs::last_write_time(list) - std::chrono::hours(1);
    fs::last_write_time(list, before);
    const auto size = fs::file_size(list);

    game.write("arma2.exe", "");
    const auto result = Scan(work, {game.str()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "0\n");
    EXPECT_NE(result.err.find("no list found to save\n"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("File has been saved"), std::string::npos) << result.err;
    EXPECT_EQ(fs::file_size(list), size);
    EXPECT_EQ(fs::last_write_time(list), before);
}

// No folder, two folders, and an unknown option each give status 2 and the usage naming
// GAME_FOLDER.
TEST(ScanCommand, WrongWordsGiveTheUsage) {
    test::TempDir work;
    for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"a", "b"},
                             std::vector<std::string>{"a", "--fast"}}) {
        const auto result = Scan(work, args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.err.find("quorvel-cli scan GAME_FOLDER"), std::string::npos);
    }
}

}  // namespace
}  // namespace quorvel
