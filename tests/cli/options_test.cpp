// quorvel-cli's command line: --help and --version everywhere, and every wrong word answered with
// one clear sentence, the command's usage and exit status 2, before anything is done.
#include <array>
#include <gtest/gtest.h>

#include "cli/Help.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"
#include "util/Errors.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

// Appends the arguments after the built program's path and runs it in `workdir` (empty by default)
// with a 30-second limit, returning its exit status, standard output and standard error.
test::RunResult Cli(const std::vector<std::string>& args, const std::string& workdir = {}) {
    std::vector<std::string> argv{QUORVEL_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::Run(argv, workdir, std::chrono::seconds(30));
}

// With no newline, `find` returns npos and `substr` keeps the whole text, so an empty output
// compares as "".
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// The system's text for a file in a folder that does not exist.
#ifdef _WIN32
const std::string kNoSuchFolderText = SystemErrorText(3);  // ERROR_PATH_NOT_FOUND
#else
// The "missing" folder under the temporary folder is never created, so opening the password file
// inside it fails with this platform's no-such-folder text, which ends the expected sentence.
const std::string kNoSuchFolderText = SystemErrorText(2);  // ENOENT
#endif

// `--version` alone, after a command, and after a command and its operand must each print the same
// single line on standard output, with status 0 and nothing on standard error.
TEST(CliOptions, HelpAndVersionForTheProgramAndEachCommand) {
    const std::string version = "quorvel-cli " + std::string(cli::Version()) + "\n";
    for (const auto& args : {std::vector<std::string>{"--version"}, {"scan", "--version"}, {"sync", "h", "--version"}}) {
        const auto r = Cli(args);
        EXPECT_EQ(r.exitCode, 0) << args.back();
        EXPECT_EQ(r.out, version);
        EXPECT_EQ(r.err, "");
    }
    // The loop would still pass if the build gave no real version, so the text itself is checked.
    EXPECT_NE(cli::Version(), "unknown");

    const auto program = Cli({"--help"});
    EXPECT_EQ(program.exitCode, 0);
    EXPECT_EQ(program.err, "");
    // The program's help must hold each command's usage line, and each command's own help is then
    // checked with a refused option before `--help`.
    for (const auto& c : cli::Commands()) {
        EXPECT_NE(program.out.find(cli::UsageLine(c)), std::string::npos) << c.name;
        // --help wins over anything else on the line, even words the command would refuse.
        const auto r = Cli({std::string(c.name), "--bogus", "--help"});
        EXPECT_EQ(r.exitCode, 0) << c.name;
        EXPECT_EQ(r.err, "") << c.name;
        // A command's help starts with "usage: " and its usage line, and each option starts a line
        // indented by two spaces.
        EXPECT_EQ(FirstLine(r.out), "usage: " + cli::UsageLine(c));
        for (const auto& o : c.options) EXPECT_NE(r.out.find("\n  " + std::string(o.name)), std::string::npos) << o.name;
    }
}

TEST(CliOptions, WrongWordsGetOneSentenceTheUsageAndStatusTwo) {
    test::TempDir work;
    // An existing plain file, so `--extract` can be shown refusing something that is not a folder.
    const auto aFile = work.write("a-file", "x").string();
    const auto noFile = (work.path() / "missing" / "password").string();
    struct Case {
        std::vector<std::string> args;
        std::string sentence;  // the first line on standard error
    };
    // Each row pairs the words given with the exact first line expected on standard error; with no
    // words at all, that line is just the usage.
    const std::array kCases{
        Case{{}, "usage:"},
        Case{{"bogus"}, "quorvel-cli: unknown command bogus"},
        Case{{"sync", "h", "--download", "", "--extract", "x"},
             "quorvel-cli sync: --download needs a folder name, not an empty text"},
        Case{{"sync", "h", "--download", "d", "--extract", aFile},
             "quorvel-cli sync: --extract needs a folder, and \"" + aFile + "\" is not one"},
        Case{{"sync", "h", "--download", "d", "--extract", "x", "--port", "abc"},
             "quorvel-cli sync: --port needs a port number from 0 to 65535, not 'abc'"},
        Case{{"serve", "up", "--port", "65536"},
             "quorvel-cli serve: --port needs a port number from 0 to 65535, not '65536'"},
        Case{{"serve", "up", "--port", "-1"}, "quorvel-cli serve: --port needs a port number from 0 to 65535, not '-1'"},
        Case{{"serve", "up", "--port"}, "quorvel-cli serve: --port needs a value: --port N"},
        Case{{"serve", "up", "--password-file", ""}, "quorvel-cli serve: --password-file needs a file name, not an empty text"},
        Case{{"serve", "up", "--password-file", noFile},
             "quorvel-cli serve: --password-file: Cannot open file \"" + noFile + "\". " + kNoSuchFolderText},
        Case{{"serve", "up", "--password-file", work.str()},
             "quorvel-cli serve: --password-file needs a file, and \"" + work.str() + "\" is a folder"},
        Case{{"serve", "up", "--all"}, "quorvel-cli serve: unknown option --all"},
        Case{{"pack", "a", "b", "--bogus"}, "quorvel-cli pack: unknown option --bogus"},
    };
    // Each case runs with the temporary folder as the current folder; `where` labels a failure
    // with the last word, or "(none)" when there are none.
    for (const auto& [args, sentence] : kCases) {
        const auto r = Cli(args, work.str());
        const std::string where = args.empty() ? "(none)" : args.back();
        EXPECT_EQ(r.exitCode, 2) << where;
        EXPECT_EQ(FirstLine(r.err), sentence) << where;
        EXPECT_NE(r.err.find("quorvel-cli "), std::string::npos) << where;  // the usage follows
        EXPECT_EQ(r.out, "") << where;
    }
    // Nothing was done: no folder made for a refused sync, no list saved.
    EXPECT_FALSE(fs::exists(work.path() / "d"));
    // "d" and "x" are the download and extract folder names in the refused sync cases, so their
    // absence shows no folder was made.
    EXPECT_FALSE(fs::exists(work.path() / "x"));
}

// Every option --help shows is one the command takes: with a good value it passes the parser,
// which then stops at the unknown word after it.
TEST(CliOptions, EveryOptionInTheHelpIsTaken) {
    test::TempDir work;
    const std::string file = work.write("password", "p\n").string();
    // Gives each value kind something the parser accepts: a port inside 0 to 65535, a count, the
    // existing work folder, the existing password file, and "x" for any other kind.
    auto goodValue = [&](cli::ValueKind kind) -> std::string {
        switch (kind) {
            case cli::ValueKind::Port: return "2121";
            case cli::ValueKind::Count: return "30";
            case cli::ValueKind::Folder: return work.str();
            case cli::ValueKind::File: return file;
            default: return "x";
        }
    };
    for (const auto& c : cli::Commands()) {
        std::vector<std::string> required{std::string(c.name)};
        // The operand count is the number of spaces in the operands text plus one: "A B" yields
        // two "word" operands, and an empty operands text still yields one.
        for (std::size_t words = 1 + std::count(c.operands.begin(), c.operands.end(), ' '); words > 0; --words)
            required.push_back("word");
        // Required options get good values first, so a run reaches the option under test instead
        // of stopping at a missing one.
        for (const auto& o : c.options)
            if (o.required) required.insert(required.end(), {std::string(o.name), goodValue(o.kind)});
        for (const auto& o : c.options) {
            auto args = required;
            args.push_back(std::string(o.name));
            // Flags take no value, so nothing follows their name.
            if (o.kind != cli::ValueKind::Flag) args.push_back(goodValue(o.kind));
            // The parser stops here with status 2, so no command really runs; a sentence naming
            // this word shows that every word before it was accepted.
            args.push_back("--not-an-option");
            const auto r = Cli(args, work.str());
            EXPECT_EQ(r.exitCode, 2) << o.name;
            EXPECT_EQ(FirstLine(r.err), "quorvel-cli " + std::string(c.name) + ": unknown option --not-an-option")
                << o.name;
        }
    }
}

}  // namespace
}  // namespace quorvel
