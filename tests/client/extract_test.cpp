// "Extract the Zip's": restored paths, dates and modes, replaced files, and bad input of every
// kind: nothing outside the extract folder is ever written.
#include <gtest/gtest.h>

#include <array>
#include <string_view>
#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#endif

#include "client/Extract.h"
#include "client/Mismatch.h"
#include "tests/client/client_Player.h"
#include "tests/client/extract_Support.h"
#include "tests/client/extract_ZipBuilder.h"
#include "tests/support/FileStamps.h"
#include "tests/support/Process.h"
#include "util/Errors.h"
#include "util/FileMD5.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using test::BuildEntry;
using test::BuildZip;
using test::ReadFile;
using test::Snapshot;

// This is the time every extracted file is expected to carry. It is the default dosDate and
// dosTime of BuildEntry read as UTC, and the first test checks it for entries built with those
// defaults.
constexpr std::time_t k20090503_101530 = 1241345730;

// Each test gets a fresh temporary root holding download, extract and an outside/marker file.
// Outcome lists everything but the download folder, so any write outside the extract folder shows
// up as a difference.
class ExtractTest : public ::testing::Test {
protected:
    test::TempDir root;
    fs::path download = root.path() / "download";
    fs::path extract = root.path() / "extract";
    test::Player ws;
    // Collects the messages and guard count of a run and answers whether to stop; StopsAfter
    // overrides that answer.
    test::ExtractRecorder ui;

    void SetUp() override {
        fs::create_directories(download);
        fs::create_directories(extract);
        root.write("outside/marker", "untouched");
        // Each folder is set together with its field, since tests change them apart: the guards
        // test sets only the fields, and the missing-folder test sets only extractFolder.
        ws.downloadFolder = ws.downloadField = download.string();
        ws.extractFolder = ws.extractField = extract.string();
    }
    void Archive(const std::string& name, const std::vector<BuildEntry>& entries) {
        root.write("download/" + name, BuildZip(entries));
    }
    // Replaces the difference list with the given names, all ticked, in the order given; archives
    // are extracted in that order.
    void List(std::initializer_list<std::string_view> items) {
        ws.mismatch.clear();
        for (auto item : items) ws.mismatch.add(std::string(item), true);
    }
    // Everything below the temp folder but the download folder.
    std::map<std::string, std::string> Outcome() {
        auto all = Snapshot(root.path());
        // This is a prefix test. It drops "download" itself and everything below it, and keeps
        // paths such as "extract/AddOns" and "outside/marker".
        std::erase_if(all, [](const auto& kv) { return kv.first.rfind("download", 0) == 0; });
        return all;
    }
};

TEST_F(ExtractTest, RestoresStoredPathsWithTheEntrysDateTimeAndMode) {
    BuildEntry dos{"Keys/ro.bikey", "key"};
    dos.madeBy = 0;
    dos.external = 0x21;  // MS-DOS read-only and archive
    BuildEntry exec{"Mod/Sub/b.pbo", "bbb"};
    exec.external = 0104750u << 16;  // set-id bits are not restored
    // The archive holds a folder entry, a 5000-byte deflated file that replaces a longer one, a
    // Unix-mode file and an MS-DOS one.
    Archive("a.pbo.zip", {{"AddOns/", ""}, {"AddOns/a.pbo", std::string(5000, 'a'), true}, exec, dos});
    root.write("extract/AddOns/a.pbo", std::string(9000, 'o'));  // older and longer: replaced whole
    List({"a.pbo.zip"});
    ws.mismatch.setChecked(0, false);  // unticked items are extracted all the same

    ws.extractZips(ui);

    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(ReadFile(extract / "AddOns/a.pbo"), std::string(5000, 'a'));
    EXPECT_EQ(ReadFile(extract / "Mod/Sub/b.pbo"), "bbb");
    EXPECT_EQ(ReadFile(extract / "Keys/ro.bikey"), "key");
    struct Expect {
        std::string_view file;
        unsigned mode;
    };
    // The expected modes follow from the attributes. The default 0100644 gives 0644. 0104750
    // masked with 07777 is 04750 but is expected as 0750, so the 04000 bit must be dropped. The
    // MS-DOS 0x21 carries read-only 0x01, which gives 0444.
    for (const auto& [file, mode] : {Expect{"AddOns/a.pbo", 0644}, Expect{"Mod/Sub/b.pbo", 0750},
                                     Expect{"Keys/ro.bikey", 0444}}) {
#ifdef _WIN32
        // No mode bits: a read-only entry gets the read-only attribute.
        EXPECT_EQ(test::OwnerMayWrite(extract / file), (mode & 0200) != 0) << file;
#else
        struct stat st {};
        ASSERT_EQ(::stat((extract / file).c_str(), &st), 0);
        // Masking with 07777 drops the file-type bits and leaves the permission and set-id bits.
        EXPECT_EQ(st.st_mode & 07777, mode) << file;
#endif
        EXPECT_EQ(test::StampsOf(extract / file).modified, k20090503_101530) << file;
    }
    EXPECT_EQ(ws.percent.load(), 100);
    // The seven are AddOns, AddOns/a.pbo, Mod, Mod/Sub, Mod/Sub/b.pbo, Keys and Keys/ro.bikey; any
    // leftover temporary file would raise the count.
    EXPECT_EQ(Outcome().size(), 10u);  // outside, marker, extract and 7 below it: no leftovers
}

TEST_F(ExtractTest, EntriesThatWouldLeaveTheExtractFolderArePassedOverAndNamed) {
    // An absolute name pointing into the outside folder, written as the first entry of a.zip.
    const std::string absolute = (root.path() / "outside" / "abs.pbo").string();
    // The names use parent steps with either slash, a root-relative name, drive letters with and
    // without a slash, and a bare "..". Each must be refused on every platform.
    static constexpr std::array<std::string_view, 10> kEvil{
        "../evil.pbo",       "AddOns/../../evil.pbo", "..\\evil.pbo", "AddOns\\..\\..\\evil.pbo",
        "\\outside\\a.pbo",  "C:/evil.pbo",           "c:evil.pbo",   "C:\\evil.pbo",
        "./../evil.pbo",     "..",
    };
    std::vector<BuildEntry> entries{{absolute, "abs"}};
    for (auto name : kEvil) entries.push_back({std::string(name), "evil"});
    entries.push_back({"AddOns/good.pbo", "good"});
    // The good entry comes after all the refused ones, and b.zip follows. A refusal therefore
    // passes over one entry without ending the archive or the run.
    Archive("a.zip", entries);
    Archive("b.zip", {{"AddOns/b.pbo", "b"}});
    List({"a.zip", "b.zip"});
    // The snapshot is taken before the run, so the only changes allowed are the three added below.
    auto expected = Outcome();
    expected["extract/AddOns"] = "<dir>";
    expected["extract/AddOns/good.pbo"] = "good";
    expected["extract/AddOns/b.pbo"] = "b";

    const auto failures = ws.extractZips(ui);

    EXPECT_EQ(Outcome(), expected);
    EXPECT_TRUE(ui.messages.empty());
    // There is one line per refused entry, in archive order; the good entries add none.
    std::vector<std::string> log{"Not extracted : " + absolute + " from a.zip (The name leads outside the extract folder)"};
    for (auto name : kEvil)
        log.push_back("Not extracted : " + std::string(name) + " from a.zip (The name leads outside the extract folder)");
    EXPECT_EQ(ws.log.lines(), log);
    std::vector<std::string> named;  // the failures handed back are the entries the log names
    for (const auto& failure : failures) named.push_back(NotExtractedLine(failure));
    EXPECT_EQ(named, log);
}

// Archives never make links: a link below the extract folder is the player's (an AddOns folder
// on another disk), and entries go through it. A link in a file's place is replaced.
TEST_F(ExtractTest, FoldersThePlayerLinkedAreWrittenThrough) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need a privilege on Windows that a test cannot count on";
#endif
    root.write("elsewhere/AddOns/old.pbo", "the player's");
    // extract/AddOns becomes a link to a folder outside the extract folder, and linkfile.pbo
    // becomes a link to a file in the outside folder.
    fs::create_directory_symlink(root.path() / "elsewhere" / "AddOns", extract / "AddOns");
    root.write("outside/target.pbo", "untouched");
    fs::create_symlink(root.path() / "outside" / "target.pbo", extract / "linkfile.pbo");
    Archive("b.zip", {{"AddOns/a.pbo", "through a link"}, {"AddOns/new/b.pbo", "below a link"},
                      {"linkfile.pbo", "replaces the link, not its target"}});
    List({"b.zip"});

    EXPECT_TRUE(ws.extractZips(ui).empty());

    // Both entries below AddOns land in the linked folder beside the player's file, and the new
    // subfolder is created through the link.
    EXPECT_EQ(Snapshot(root.path() / "elsewhere"),
              (std::map<std::string, std::string>{{"AddOns", "<dir>"},
                                                  {"AddOns/a.pbo", "through a link"},
                                                  {"AddOns/new", "<dir>"},
                                                  {"AddOns/new/b.pbo", "below a link"},
                                                  {"AddOns/old.pbo", "the player's"}}));
    EXPECT_TRUE(fs::is_symlink(extract / "AddOns"));
    // Reading through the path gives the new content while the old target stays the same, so the
    // link itself was replaced.
    EXPECT_EQ(ReadFile(extract / "linkfile.pbo"), "replaces the link, not its target");
    EXPECT_EQ(ReadFile(root.path() / "outside/target.pbo"), "untouched");
    EXPECT_TRUE(ws.log.lines().empty());
}

TEST_F(ExtractTest, AnEntryWhoseDataFailKeepsTheEarlierFileAndIsNamed) {
    struct Case {
        std::string_view label;
        BuildEntry entry;
    };
    const std::string data(3000, 'd');
    // The fields are filled in declaration order: name, data, deflate, statedSize, crc, dosDate,
    // dosTime, madeBy, external, flags, method. The encrypted case therefore sets flags 1, and the
    // last case sets method 14, with both dates zero.
    std::vector<Case> cases{
        {"stated size too small", {"x/f.pbo", data, true, 100}},
        {"stated size too large", {"x/f.pbo", data, true, 1u << 30}},
        {"stored, stated size too small", {"x/f.pbo", data, false, 10}},
        {"bad CRC", {"x/f.pbo", data, true, std::nullopt, 0x12345678u}},
        {"encrypted", {"x/f.pbo", data, false, std::nullopt, std::nullopt, 0, 0, 3, 0100644u << 16, 1}},
        {"method not unpacked here", {"x/f.pbo", data, false, std::nullopt, std::nullopt, 0, 0, 3, 0100644u << 16, 0, 14}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.label));
        // Each case starts from x/ holding only f.pbo. The bad entry sits between two good ones so
        // that both neighbours can be checked.
        fs::remove_all(extract / "x");
        root.write("extract/x/f.pbo", "was here");
        Archive("a.zip", {{"x/before.pbo", "before"}, c.entry, {"x/after.pbo", "after"}});
        List({"a.zip"});

        ws.log.clear();
        std::vector<quorvel::Outcome> failures;
        // An exception becomes a test failure here instead of escaping. In that case failures
        // stays empty, and the size check below ends the test.
        try {
            failures = ws.extractZips(ui);  // the entry is passed over; the run goes on
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].message(), "Not extracted : x/f.pbo from a.zip");
        // The message names only the entry and the archive; the cause must name the entry too.
        EXPECT_NE(failures[0].cause().find("x/f.pbo"), std::string::npos) << failures[0].cause();

        // The earlier f.pbo is kept unchanged, and no temporary file is left beside it.
        EXPECT_EQ(Snapshot(extract / "x"), (std::map<std::string, std::string>{
                                               {"after.pbo", "after"}, {"before.pbo", "before"}, {"f.pbo", "was here"}}));
        const auto log = ws.log.lines();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_TRUE(log[0].starts_with("Not extracted : x/f.pbo from a.zip (")) << log[0];
    }
}

// Answers "stop" from the `after`+1-th time it is asked: the window closing, or a signal, at a
// chosen step of a run.
class StopsAfter : public test::ExtractRecorder {
public:
    explicit StopsAfter(int after) : after_(after) {}
    // Every call is counted, the first included. With after 2, calls one and two answer false, and
    // the third and later calls answer true. The counter is mutable so that a const override can
    // bump it.
    bool stopping() const override { return ++asked_ > after_; }

private:
    int after_;
    mutable std::atomic<int> asked_{0};
};

TEST_F(ExtractTest, AStopMidEntryKeepsTheEarlierFileAndStartsNothingMore) {
    root.write("extract/x/big.pbo", "was here");
    // 4 << 20 is 4 MiB, so the entry's data take more than one block and the stop falls while the
    // entry is still being written.
    Archive("a.zip", {{"x/big.pbo", std::string(4 << 20, 'b'), true}, {"x/after.pbo", "after"}});
    List({"a.zip"});
    // Asked for the item, before the entry, then between blocks: the stop comes in the first block.
    StopsAfter closing(2);
    // Nothing half-written is left: no temporary file, the earlier file whole, the next entry not begun.

    const auto failures = ws.extractZips(closing);

    // Only the folder and the earlier big.pbo remain. There is no after.pbo, because nothing
    // starts after the stop, and there is no temporary file.
    EXPECT_EQ(Snapshot(extract), (std::map<std::string, std::string>{{"x", "<dir>"}, {"x/big.pbo", "was here"}}));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].message(), "Not extracted : x/big.pbo from a.zip");
    EXPECT_EQ(failures[0].cause(), kExtractionStopped);
}

TEST_F(ExtractTest, AnArchiveThatCannotBeOpenedEndsTheRunAtItsItem) {
    // The first archive holds a refused entry, so its log line must survive the later throw.
    const std::string good = BuildZip({{"AddOns/first.pbo", "1"}, {"../evil.pbo", "passed over"}});
    const std::string valid = BuildZip({{"AddOns/x.pbo", std::string(4000, 'x'), true}});
    struct Case {
        std::string_view label;
        std::string bytes;
    };
    const std::vector<Case> cases{
        {"empty file", ""},
        {"not an archive", "this is not an archive, only text"},
        {"truncated", valid.substr(0, valid.size() - 30)},
        {"central directory in the wrong place", valid.substr(0, valid.size() - 6) + std::string("\x7f\x7f\x00\x00\x00\x00", 6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.label));
        // The extract folder is rebuilt for each case, so the snapshot below shows only this
        // case's output.
        fs::remove_all(extract);
        fs::create_directories(extract);
        root.write("download/first.zip", good);
        root.write("download/bad.zip", c.bytes);
        // last.zip is never reached: the snapshot below has no last.pbo.
        root.write("download/last.zip", BuildZip({{"AddOns/last.pbo", "3"}}));
        List({"first.zip", "bad.zip", "last.zip"});
        ws.log.clear();

        try {
            ws.extractZips(ui);
            // Reached only if no Error was thrown.
            ADD_FAILURE() << "no failure";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("bad.zip"), std::string::npos) << e.what();
        }
        // The entries of the archives before are named all the same.
        EXPECT_EQ(ws.log.lines(), std::vector<std::string>{
                                      "Not extracted : ../evil.pbo from first.zip (The name leads outside the extract folder)"});
        EXPECT_EQ(Snapshot(extract), (std::map<std::string, std::string>{{"AddOns", "<dir>"}, {"AddOns/first.pbo", "1"}}));
    }
}

TEST_F(ExtractTest, AMissingExtractFolderOrAFileInTheWayOfAFolderEndsTheRun) {
    Archive("a.zip", {{"AddOns/a.pbo", "a"}});
    List({"a.zip"});
    ws.extractFolder = (root.path() / "missing").string();
    EXPECT_THROW(ws.extractZips(ui), Error);
    // The missing folder is not created.
    EXPECT_FALSE(fs::exists(root.path() / "missing"));

    ws.extractFolder = extract.string();
    root.write("extract/AddOns", "a file where a folder belongs");
    EXPECT_THROW(ws.extractZips(ui), Error);
    // The blocking file is left as it was.
    EXPECT_EQ(ReadFile(extract / "AddOns"), "a file where a folder belongs");
}

TEST_F(ExtractTest, AnItemWithoutArchiveIsSkippedWithALogLine) {
    Archive("b.zip", {{"b.pbo", "b"}});
    root.write("download/sub.zip/inner", "a folder is not an archive");
    // The items are a missing file, a folder with an archive's name, and a name that steps out of
    // the download folder. The last one is logged as not found even though it leads to b.zip, and
    // b.zip itself still extracts.
    List({"gone.zip", "sub.zip", "../download/b.zip", "b.zip"});

    ws.extractZips(ui);

    EXPECT_EQ(ws.log.lines(), (std::vector<std::string>{"No archive found : gone.zip", "No archive found : sub.zip",
                                                           "No archive found : ../download/b.zip"}));
    EXPECT_EQ(ReadFile(extract / "b.pbo"), "b");
}

TEST_F(ExtractTest, LaterArchivesWinWhereTheyWriteTheSameFile) {
    std::vector<std::string_view> names{"a.zip", "b.zip", "c.zip", "d.zip", "e.zip", "f.zip"};
    // Archive i writes same.pbo as 20000 + i copies of the letter 'a' + i, so each version differs
    // in length and content. f.zip, with i = 5, gives 20005 'f'.
    for (std::size_t i = 0; i < names.size(); ++i)
        Archive(std::string(names[i]), {{"AddOns/same.pbo", std::string(20000 + i, static_cast<char>('a' + i)), true},
                                        {"AddOns/own" + std::to_string(i) + ".pbo", "own"}});
    List({"a.zip", "b.zip", "c.zip", "d.zip", "e.zip", "f.zip"});

    ws.extractZips(ui);

    EXPECT_EQ(ReadFile(extract / "AddOns/same.pbo"), std::string(20005, 'f'));
    // The eight are AddOns, same.pbo and own0.pbo to own5.pbo.
    EXPECT_EQ(Snapshot(extract).size(), 8u);
}

// With the server list at hand, "Extract the Zip's" checks what it wrote against the host's
// keys: a later archive that replaced a file with other content, and an entry whose data are
// damaged, are named and counted as failures of their items.
TEST_F(ExtractTest, TheServerListChecksWhatLandedAgainstTheHostsKeys) {
    Archive("a.zip", {{"AddOns/a.pbo", "a"}, {"AddOns/shared.pbo", "shared as the host has it"}});
    Archive("b.zip", {{"AddOns/b.pbo", "b"}, {"AddOns/shared.pbo", "an older shared"}});
    // A 300 KiB stored entry whose stated CRC is wrong, so its data fail once they are read.
    Archive("d.zip", {{"AddOns/d.pbo", std::string(300 * 1024, 'd'), false, std::nullopt, 0x12345678u}});
    const auto key = [&](const std::string& content) {
        // Writes the content to one file under the root, overwriting it on each call, and returns
        // that file's MD5 in hex.
        return FileMD5Hex(root.write("keyed", content).string());
    };
    ServerAddonList server;
    const std::vector<std::array<std::string, 3>> rows{
        {"\\AddOns\\a.pbo", key("a"), "a.zip"},
        {"\\AddOns\\shared.pbo", key("shared as the host has it"), "a.zip"},
        {"\\AddOns\\b.pbo", key("b"), "b.zip"},
        {"\\AddOns\\d.pbo", key(std::string(300 * 1024, 'd')), "d.zip"}};
    server.table.setRowCount(static_cast<int>(rows.size()));
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (int c = 0; c < 3; ++c) server.table.setCell(c, static_cast<int>(r) + 1, rows[r][c]);
    List({"a.zip", "b.zip", "d.zip"});

    const ExtractRequest request{ws.mismatch.items(), true, download.string(), extract.string(), &server};
    // The one failure returned is d.zip's damaged entry; the verify failure shows only in the log.
    EXPECT_EQ(ExtractTheZips(request, ws.log, nullptr, ui).size(), 1u);

    const auto lines = ws.log.lines();
    // The damaged entry's item has failed already: it is not checked again.
    ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
    EXPECT_TRUE(lines[0].starts_with("Not extracted : AddOns/d.pbo from d.zip (")) << lines[0];
    EXPECT_EQ(lines[1], "Verify failed : \\AddOns\\shared.pbo from a.zip: its key is " + key("an older shared") +
                            ", the host lists " + key("shared as the host has it"));
    // Traced: a.zip fails its check because b.zip, extracted later, replaced shared.pbo. b.zip
    // verifies, and d.zip failed while extracting. That gives 3 delivered, 1 verified and 2
    // failed.
    EXPECT_EQ(lines[2], "Sync : 3 items listed, 3 delivered, 1 verified, 2 failed");
}

TEST_F(ExtractTest, GuardsComeBeforeAnyWork) {
    struct Case {
        std::string_view label;
        bool items;
        std::string_view download, extract, message;
    };
    // Each case leaves the list or one field empty. The messages are compared verbatim, leading
    // space included.
    static constexpr std::array kCases{
        Case{"no items", false, "d", "e", "Nothing in the difference list"},
        Case{"no download folder", true, "", "e", " Define download or Extract folder please !"},
        Case{"no extract folder", true, "d", "", " Define download or Extract folder please !"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.label));
        test::ExtractRecorder recorder;
        ws.mismatch.clear();
        if (c.items) ws.mismatch.add("a.zip", true);
        ws.downloadField = c.download;
        ws.extractField = c.extract;
        ws.extractZips(recorder);
        EXPECT_EQ(recorder.messages, std::vector<std::string>{std::string(c.message)});
        // Exactly one guard fires per run, and each run uses a fresh recorder.
        EXPECT_EQ(recorder.guards, 1);
    }
}

TEST(ExtractEntryNames, OnlyNamesBelowTheFolderAreKept) {
    struct Case {
        std::string_view name;
        std::string_view joined;  // "" when passed over
    };
    // On Windows a stream, a device or a name the system trims would not be the file it names.
#ifdef _WIN32
    constexpr bool kWindows = true;
#else
    constexpr bool kWindows = false;
#endif
    static constexpr std::array kCases{
        Case{"AddOns/a.pbo", "AddOns/a.pbo"}, Case{"AddOns\\a.pbo", "AddOns/a.pbo"},
        Case{"./a//b/./c", "a/b/c"},          Case{"a/", "a"},
        Case{"xy:z/a.pbo", kWindows ? "" : "xy:z/a.pbo"},  // not a drive: two letters before ":"
        Case{"a/b:c", kWindows ? "" : "a/b:c"},
        Case{"AddOns/a.pbo::$DATA", kWindows ? "" : "AddOns/a.pbo::$DATA"},
        Case{"AddOns/CON", kWindows ? "" : "AddOns/CON"},
        Case{"nul.txt/a.pbo", kWindows ? "" : "nul.txt/a.pbo"},
        Case{"AddOns./a.pbo", kWindows ? "" : "AddOns./a.pbo"},
        Case{"AddOns/a.pbo ", kWindows ? "" : "AddOns/a.pbo "},
        Case{"", ""},
        Case{"/a", ""},                       Case{"\\a", ""},
        Case{"a/../b", ""},                   Case{"D:a", ""},
        Case{"./", ""},                       Case{"a/..", ""},
    };
    for (const auto& [name, joined] : kCases) {
        // SafeEntryParts gives the name's parts or nothing. The parts are joined with "/" so that
        // each case reads as one string, with "" meaning refused.
        const auto parts = SafeEntryParts(name);
        std::string got;
        if (parts)
            for (const auto& p : *parts) got += (got.empty() ? "" : "/") + p;
        EXPECT_EQ(got, joined) << name;
        // This is checked apart from the text, so an accepted name that yields no parts would
        // still fail.
        EXPECT_EQ(parts.has_value(), !joined.empty()) << name;
    }
}

TEST_F(ExtractTest, ArchivesOfOtherWritersOpen) {
#ifdef _WIN32
    GTEST_SKIP() << "the other writers are Linux's Python and Info-ZIP zip";
#endif
    root.write("source/AddOns/z.pbo", std::string(3000, 'z'));
    struct Case {
        std::string_view writer;
        std::vector<std::string> command;
    };
    const std::array kCases{
        // Data descriptors and attributes of its own.
        Case{"python", {test::kDebianPython, "-c",
                        "import sys, zipfile\n"
                        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                        "    z.writestr(zipfile.ZipInfo('AddOns/z.pbo', (2011, 2, 3, 4, 5, 6)), 'z' * 3000)\n",
                        (download / "python.zip").string()}},
        // Writing to a pipe: data descriptors, and sizes in the local headers all the same.
        Case{"zip", {"/bin/sh", "-c", "cd \"$1\" && zip -q -r - AddOns | cat > \"$2\"", "sh",
                     (root.path() / "source").string(), (download / "zip.zip").string()}},
    };
    for (const auto& [writer, command] : kCases) {
        SCOPED_TRACE(std::string(writer));
        fs::remove_all(extract / "AddOns");
        // Runs the writer; a non-zero exit stops the test and shows its error output.
        const auto r = test::Run(command);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        List({std::string(writer) + ".zip"});
        ws.log.clear();
        EXPECT_TRUE(ws.extractZips(ui).empty());
        EXPECT_EQ(ReadFile(extract / "AddOns/z.pbo"), std::string(3000, 'z'));
        EXPECT_TRUE(ws.log.lines().empty());
    }
}

// A full disk refuses the new copy: the player's earlier copy stays, nothing is left behind,
// and the entry is named with the cause. The extract folder is a small file system of its own.
TEST_F(ExtractTest, AFullDiskKeepsTheEarlierFileAndNamesTheEntry) {
    // A 256 KiB file system is mounted for the test. The 1 MiB entry below cannot fit in it, while
    // the one-byte entry can.
    test::SmallFileSystem small(root.path() / "small", 256 * 1024);
    if (!small.mounted()) GTEST_SKIP() << "no small file system can be mounted here (needs root)";
    ws.extractFolder = ws.extractField = small.path().string();
    root.write("small/AddOns/huge.pbo", "the earlier good copy");
    Archive("huge.zip", {{"AddOns/huge.pbo", std::string(1 << 20, 'h'), true}, {"AddOns/small.pbo", "s"}});
    List({"huge.zip"});

    EXPECT_EQ(ws.extractZips(ui).size(), 1u);

    // The later small.pbo is still written: the full disk fails only its own entry.
    EXPECT_EQ(Snapshot(small.path()), (std::map<std::string, std::string>{{"AddOns", "<dir>"},
                                                                           {"AddOns/huge.pbo", "the earlier good copy"},
                                                                           {"AddOns/small.pbo", "s"}}));
    // The cause in brackets is the system's text for the refused write.
    EXPECT_EQ(ws.log.lines(),
              std::vector<std::string>{"Not extracted : AddOns/huge.pbo from huge.zip (No space left on device)"});
}

// A run killed partway through a file leaves its temporary file; the next run, of whatever
// archive, removes it, and leaves those of runs still going on.
TEST_F(ExtractTest, TemporaryFilesOfAKilledRunAreRemovedByTheNext) {
#ifdef _WIN32
    GTEST_SKIP() << "a run killed by a file-size limit needs fork and setrlimit, which are POSIX";
#else
    Archive("big.zip", {{"AddOns/big.pbo", std::string(1 << 20, 'b'), true}});
    List({"big.zip"});
    // The child runs the extraction under limits and must die; the parent checks how it died and
    // what it left behind.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Killed by the file-size limit partway through its one file.
        const rlimit noCore{0, 0}, fileSize{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::setrlimit(RLIMIT_FSIZE, &fileSize);
        ::signal(SIGXFSZ, SIG_DFL);
        // Writing the 1 MiB file passes the 64 KiB size limit. With SIGXFSZ at its default, the
        // child is killed partway through the file, and _exit is reached only if it is not.
        ws.extractZips(ui);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The run must have been ended by the size limit, not have finished or failed some other way.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    const auto temporary = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(extract / "AddOns"))
            if (e.path().filename().string().starts_with(".extract-")) names.push_back(e.path().filename().string());
        return names;
    };
    // Temporary files start with ".extract-"; the killed child leaves exactly one.
    ASSERT_EQ(temporary().size(), 1u) << "the killed run's file";
    const std::string running = ".extract-1-AbC123";  // process 1 runs
    root.write("extract/AddOns/" + running, "another run's");
    // Behind a folder the player linked, a file of the same killed run.
    const std::string killed = ".extract-" + std::to_string(child) + "-Zz0099";
    root.write("elsewhere/" + killed, "killed run's");
    fs::create_directory_symlink(root.path() / "elsewhere", extract / "Linked");

    // other.zip writes nothing under AddOns, yet its run must still clear the killed run's file
    // there and the one behind Linked.
    Archive("other.zip", {{"Other/o.pbo", "o"}, {"Linked/l.pbo", "l"}});
    List({"other.zip"});
    EXPECT_TRUE(ws.extractZips(ui).empty());

    // Only the file of process 1 remains, since that process is still running.
    EXPECT_EQ(temporary(), std::vector<std::string>{running});
    EXPECT_EQ(Snapshot(root.path() / "elsewhere"), (std::map<std::string, std::string>{{"l.pbo", "l"}}));
    EXPECT_EQ(ReadFile(extract / "Other/o.pbo"), "o");
#endif
}

}  // namespace
}  // namespace quorvel
