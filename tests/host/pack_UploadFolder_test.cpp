// Sync List, Pack And Copy and ShowFiles against real folders; archives checked by Info-ZIP and
// by Python's zipfile.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <random>
#include <string_view>

#include "host/UploadFolder.h"
#include "inventory/ListFiles.h"
#include "tests/host/pack_Support.h"
#include "tests/support/TempDir.h"
#include "util/Errors.h"
#include "util/FileOps.h"
#include "util/TextLog.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using test::PackRecorder;
using test::ReadFile;
using test::TempDir;

// The text line is repeated until it reaches size, then cut to exactly size bytes; the repetition
// makes it deflate well.
std::string Compressible(std::size_t size) {
    std::string s;
    while (s.size() < size) s += "class CfgPatches { units[] = {}; weapons[] = {}; };\n";
    s.resize(size);
    return s;
}

// A fixed seed gives the same bytes in every run; each byte is the low 8 bits of one draw, and
// such data does not compress, so PackTest expects it stored (method 0).
std::string Random(std::size_t size, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(size, '\0');
    for (char& c : s) c = static_cast<char>(gen());
    return s;
}

// Only the folder's direct entries, files and subfolders alike, sorted so that comparisons do not
// depend on directory order.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The file is read as whole records of ListRecord::kSize bytes; a partial record at the end is
// left out.
std::vector<ListRecord> ServerList(const fs::path& file) {
    const std::string bytes = ReadFile(file);
    std::vector<ListRecord> records;
    for (std::size_t at = 0; at + ListRecord::kSize <= bytes.size(); at += ListRecord::kSize)
        records.push_back(ListRecord::decode(reinterpret_cast<const unsigned char*>(bytes.data() + at)));
    return records;
}

class PackTest : public ::testing::Test {
protected:
    TempDir root;
    fs::path game = root.path() / "game";
    fs::path upload = root.path() / "upload";
    // The upload folder is kept as a separate string so a test can clear it without touching the
    // upload path itself.
    std::string uploadFolder = upload.string();
    LocalAddonList local;
    HostingList hosting;
    TextLog uploadLog;
    PackRecorder ui;

    void SetUp() override {
        fs::create_directories(game);
        fs::create_directories(upload);
    }
    std::optional<int> Pack() {
        // ui serves both as the front end and as the receiver of pack events, so the messages and
        // the rows it records interleave in one order.
        return PackAndCopy({game.string(), uploadFolder, local, hosting.entries.items()}, ui, uploadLog, nullptr, ui);
    }
    // Local addon table as a scan leaves it: rows 1..n, row count n + 1.
    void Table(const std::vector<std::pair<std::string, std::string>>& rows) {
        // Row 0 is left alone; entries start at row 1.
        int r = 1;
        for (const auto& [name, key] : rows) {
            local.table.setCell(0, r, name);
            local.table.setCell(1, r, key);
            ++r;
        }
        // After the loop r is n + 1, which becomes the row count.
        local.table.setRowCount(r);
    }
    void TickAll() {
        hosting.entries.clear();
        // Every row from 1 to rowCount - 1 becomes a ticked entry, in table order, replacing what
        // the hosting list held.
        for (int r = 1; r < local.table.rowCount(); ++r) hosting.entries.add(local.table.cell(0, r), true);
    }
};

TEST_F(PackTest, SyncListTicksAllButTheGamesOwnAddOnsFolder) {
    struct Case {
        std::string_view name;
        bool ticked;
    };
    // Expected here: an entry is left unticked exactly when its first seven characters are
    // "\AddOns"; letter case matters, "\AddOnsExtra" matches as well, and a shorter name is
    // ticked.
    static constexpr std::array kCases{
        Case{"\\AddOns\\a.pbo", false},      Case{"\\Mod1\\addons\\b.pbo", true},
        Case{"\\Keys\\c.bikey", true},       Case{"\\addons\\x.pbo", true},   // letter case counts
        Case{"\\Mod1\\AddOns\\x.pbo", true}, Case{"\\AddOnsExtra\\x.pbo", false},
        Case{"\\AddOn", true},               // shorter than seven characters
    };
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& [name, ticked] : kCases) rows.emplace_back(std::string(name), "KEY");
    Table(rows);
    // A cell in the row just past the row count must not become an entry.
    local.table.setCell(0, static_cast<int>(rows.size()) + 1, "\\past\\the\\count.pbo");  // not an entry

    SyncList(local, hosting, ui);

    ASSERT_EQ(hosting.entries.count(), static_cast<int>(kCases.size()));
    for (std::size_t i = 0; i < kCases.size(); ++i) {
        EXPECT_EQ(hosting.entries.items()[i].text, kCases[i].name);
        EXPECT_EQ(hosting.entries.items()[i].checked, kCases[i].ticked) << kCases[i].name;
    }
    EXPECT_EQ(hosting.count, static_cast<int>(kCases.size()));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(PackTest, SyncListWithoutAnyListShowsBothMessagesAndKeepsTheHostingList) {
    hosting.entries.add("\\earlier.pbo", true);
    const fs::path before = fs::current_path();
    // The working directory is switched to a folder without a local list and restored straight
    // after the call.
    fs::current_path(root.path());  // no addonlistfile.dat here
    SyncList(local, hosting, ui);
    fs::current_path(before);
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"No list Found !", "There was no list found"}));
    EXPECT_EQ(ui.messages.back().first, Notice::Guard);
    // The entry added before the call is still there.
    ASSERT_EQ(hosting.entries.count(), 1);
}

TEST_F(PackTest, GuardsChangeNothing) {
    root.write("upload/old.zip", "old");
    Table({{"\\AddOns\\a.pbo", "K"}});
    TickAll();

    // First guard: no upload folder chosen gives a message and no result.
    uploadFolder.clear();  // no folder chosen
    EXPECT_EQ(Pack(), std::nullopt);
    uploadFolder = upload.string();
    // Second guard: an empty hosting list also gives no result, and no message is added.
    hosting.entries.clear();  // nothing to pack: not even a message
    EXPECT_EQ(Pack(), std::nullopt);

    EXPECT_EQ(ui.texts(), (std::vector<std::string>(1, "You did not selected a directory to upload from")));
    EXPECT_TRUE(fs::exists(upload / "old.zip"));
    // Neither guarded call enters busy mode, and the old file in the upload folder stays.
    EXPECT_TRUE(std::none_of(ui.events.begin(), ui.events.end(), [](auto& e) { return e == "pack started"; }));
}

TEST_F(PackTest, PacksEachTickedEntryIntoItsOwnArchive) {
    // a.pbo compresses well; b.pbo does not and so is stored. Files named like the addon in other
    // folders (any letter case) join its archive; hidden ones and hidden folders stay out.
    const auto a = root.write("game/AddOns/a.pbo", Compressible(50000));
    const auto aOther = root.write("game/Mod/Sub/A.PBO", Compressible(3000));
    root.write("game/.hidden/a.pbo", "hidden folder");
    SetHidden((root.path() / "game/.hidden").string(), true);  // a leading dot hides nothing on Windows
    root.write("game/Mod/.a.pbo", "hidden file, other name anyway");
    const auto b = root.write("game/Mod1/addons/b.pbo", Random(20000, 1));
    const auto c = root.write("game/Keys/c.bikey", "key");
    // 31 seconds is odd, so the archive lists 10:15:30; for b, 23:59:59 becomes 23:59:58.
    test::SetModified(a, 2009, 5, 3, 10, 15, 31);
    test::SetModified(aOther, 2010, 1, 2, 3, 4, 6);
    test::SetModified(b, 1999, 12, 31, 23, 59, 59);
    test::SetModified(c, 2021, 7, 8, 9, 10, 11);
    // The stale plain file must go, while the subfolder and the hidden file must survive the run.
    root.write("upload/stale.zip", "removed by the run");
    root.write("upload/Sub/kept.txt", "subfolders survive");
    SetHidden(root.write("upload/.hidden", "hidden files survive").string(), true);
    Table({{"\\AddOns\\a.pbo", "KA"}, {"\\Mod1\\addons\\b.pbo", "KB"}, {"\\Keys\\c.bikey", "KC"}});
    TickAll();
    // Entry 2 (c.bikey) is unticked, so only two archives are made and Pack returns 2.
    hosting.entries.setChecked(2, false);

    EXPECT_EQ(Pack(), 2);

    EXPECT_EQ(ui.events, (std::vector<std::string>{"pack started",
                                                   "All files packed and moved to the upload folder !",
                                                   "The serverlist File has been saved to the upload folder",
                                                   "pack ended"}));
    EXPECT_EQ(Names(upload), (std::vector<std::string>{".hidden", "Sub", "a.pbo.zip", "addonserverlistfile.dat",
                                                       "b.pbo.zip"}));
    // Entry names use forward slashes relative to the game folder; both files holding a's name are
    // deflated (method 8) with their sizes and stamps.
    EXPECT_EQ(test::ZipfileListing(upload / "a.pbo.zip"),
              "AddOns/a.pbo 8 2009-05-03 10:15:30 True 50000\n"
              "Mod/Sub/A.PBO 8 2010-01-02 03:04:06 True 3000\n");
    EXPECT_EQ(test::ZipfileListing(upload / "b.pbo.zip"), "Mod1/addons/b.pbo 0 1999-12-31 23:59:58 True 20000\n");
    for (const char* archive : {"a.pbo.zip", "b.pbo.zip"}) {
        EXPECT_TRUE(test::ArchiveTestsSound(upload / archive)) << archive;
#ifndef _WIN32  // the other common tools, where they are at hand
        // 7z and zipinfo are also asked to read both archives, beyond the sound-archive check.
        EXPECT_EQ(test::Run({"7z", "t", "-bso0", (upload / archive).string()}).exitCode, 0) << archive;
        const auto info = test::Run({"zipinfo", "-1", (upload / archive).string()});
        EXPECT_EQ(info.exitCode, 0);
        EXPECT_NE(info.out.find(archive[0] == 'a' ? "AddOns/a.pbo" : "Mod1/addons/b.pbo"), std::string::npos);
#endif
    }

    // The upload log holds the names of the packed entries in packing order.
    EXPECT_EQ(uploadLog.lines(), (std::vector<std::string>{"\\AddOns\\a.pbo", "\\Mod1\\addons\\b.pbo"}));
    EXPECT_EQ(ui.archives, 2);
    const std::array<std::array<std::string, 3>, 2> rows{{{"\\AddOns\\a.pbo", "KA", "a.pbo.zip"},
                                                          {"\\Mod1\\addons\\b.pbo", "KB", "b.pbo.zip"}}};
    ASSERT_EQ(ui.rows.size(), 2u);
    for (std::size_t r = 0; r < 2; ++r) {
        EXPECT_EQ(ui.rows[r].AddonName, rows[r][0]);
        EXPECT_EQ(ui.rows[r].CrcKey, rows[r][1]);
        EXPECT_EQ(ui.rows[r].DownloadName, rows[r][2]);
    }

    const auto records = ServerList(upload / "addonserverlistfile.dat");
    ASSERT_EQ(records.size(), 2u);
    // The server list holds exactly two records, with no closing empty record.
    EXPECT_EQ(fs::file_size(upload / "addonserverlistfile.dat"), 2 * ListRecord::kSize);
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(records[r].AddonName, rows[r][0]);
        EXPECT_EQ(records[r].CrcKey, rows[r][1]);
        EXPECT_EQ(records[r].DownloadName, rows[r][2]);
    }

    // The reported listing includes "." and ".."; it is sorted because its order is not fixed.
    auto listing = ui.listing;
    std::sort(listing.begin(), listing.end());
    EXPECT_EQ(listing, (std::vector<std::string>{".", "..", ".hidden", "Sub", "a.pbo.zip", "addonserverlistfile.dat",
                                                 "b.pbo.zip"}));
}

// Two entries whose files are both named x.pbo share one x.pbo.zip that holds both files, while
// each keeps its own record and key.
TEST_F(PackTest, TwoEntriesWhoseFilesShareANameShareOneArchive) {
    root.write("game/AddOns/x.pbo", "first");
    root.write("game/Mod/AddOns/x.pbo", "second");
    Table({{"\\AddOns\\x.pbo", "K1"}, {"\\Mod\\AddOns\\x.pbo", "K2"}});
    TickAll();

    Pack();

    EXPECT_EQ(Names(upload), (std::vector<std::string>{"addonserverlistfile.dat", "x.pbo.zip"}));
    const std::string listing = test::ZipfileListing(upload / "x.pbo.zip");
    EXPECT_NE(listing.find("AddOns/x.pbo "), std::string::npos);
    EXPECT_NE(listing.find("Mod/AddOns/x.pbo "), std::string::npos);
    // Exactly two lines, so neither file is in the archive twice.
    EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 2);
    const auto records = ServerList(upload / "addonserverlistfile.dat");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].CrcKey, "K1");
    EXPECT_EQ(records[1].CrcKey, "K2");
    EXPECT_EQ(records[0].DownloadName, "x.pbo.zip");
    EXPECT_EQ(records[1].DownloadName, "x.pbo.zip");
}

TEST_F(PackTest, AllEntriesUntickedEmptiesTheFolderAndWritesAnEmptyServerList) {
    root.write("game/AddOns/a.pbo", "a");
    root.write("upload/old.pbo.zip", "old");
    SetHidden(root.write("upload/.keep", "hidden").string(), true);
    root.write("upload/sub/inner.zip", "in a subfolder");
    Table({{"\\AddOns\\a.pbo", "K"}});
    // SyncList leaves the only entry unticked, since it starts with "\AddOns".
    SyncList(local, hosting, ui);  // the only entry starts unticked

    // Nothing is ticked, so nothing is packed and Pack returns 0, yet both closing messages
    // appear.
    EXPECT_EQ(Pack(), 0);

    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"All files packed and moved to the upload folder !",
                                                    "The serverlist File has been saved to the upload folder"}));
    EXPECT_EQ(Names(upload), (std::vector<std::string>{".keep", "addonserverlistfile.dat", "sub"}));
    EXPECT_TRUE(fs::exists(upload / "sub" / "inner.zip"));
    // The server list is written even with no records, as an empty file.
    EXPECT_EQ(fs::file_size(upload / "addonserverlistfile.dat"), 0u);
    // -1 is PackRecorder's initial count, so archivePacked was never called.
    EXPECT_EQ(ui.archives, -1) << "no archive reported";
    EXPECT_TRUE(uploadLog.lines().empty());
}

TEST_F(PackTest, EntryValueIsTheTextAfterTheFirstEqualsSignOrWithoutItsFirstCharacter) {
    struct Case {
        std::string_view text, value;
    };
    // The value is the text after the first '=' when there is one; otherwise it is the text
    // without its first character, and empty text stays empty.
    static constexpr std::array kCases{
        Case{"\\AddOns\\a.pbo", "AddOns\\a.pbo"},
        Case{"name=Mod\\b.pbo=x", "Mod\\b.pbo=x"},
        Case{"\\", ""},
        Case{"", ""},
    };
    for (const auto& [text, value] : kCases) EXPECT_EQ(EntryValue(std::string(text)), value) << text;
}

TEST_F(PackTest, AFailureStopsAtItsEntryAndLeavesNoHalfWrittenArchive) {
    root.write("game/AddOns/a.pbo", Compressible(100000));
    root.write("game/AddOns/c.pbo", Compressible(100000));
    // gone.pbo has no file, so the second of the three entries fails.
    Table({{"\\AddOns\\a.pbo", "KA"}, {"\\AddOns\\gone.pbo", "KG"}, {"\\AddOns\\c.pbo", "KC"}});
    TickAll();

    try {
        Pack();
        FAIL() << "packing a file that is not there succeeded";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("gone.pbo"), std::string::npos) << e.what();
    }

    // The entry before the failure is complete; nothing of those after it appears, not even
    // under a temporary name; busy mode has been left.
    EXPECT_EQ(Names(upload), (std::vector<std::string>{"a.pbo.zip"}));
    EXPECT_TRUE(test::ArchiveTestsSound(upload / "a.pbo.zip"));
    EXPECT_EQ(uploadLog.lines(), (std::vector<std::string>{"\\AddOns\\a.pbo"}));
    EXPECT_EQ(ui.archives, 1);
    // No closing messages were shown, yet "pack ended" is the last event, so busy mode was left.
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(ui.events.back(), "pack ended");
    // The listing's initial value "not reported" has been replaced by an empty one.
    EXPECT_TRUE(ui.listing.empty());
}

TEST_F(PackTest, ShowFilesDeletesPlainFilesOnly) {
    root.write("upload/a.zip", "a");
    root.write("upload/notes.txt", "n");
    SetHidden(root.write("upload/.hidden", "h").string(), true);
    root.write("upload/dir/inner", "i");
    uploadLog.append("old line");
    // Plain files are deleted while the hidden file and the subfolder with its content stay, and
    // the upload log is cleared.
    ShowFiles(uploadFolder, uploadLog);
    EXPECT_EQ(Names(upload), (std::vector<std::string>{".hidden", "dir"}));
    EXPECT_TRUE(uploadLog.lines().empty());

    // An empty folder name deletes nothing, not even in the working directory.
    ShowFiles("", uploadLog);  // no folder: nothing anywhere is deleted
    EXPECT_TRUE(fs::exists(upload / ".hidden"));
}

TEST_F(PackTest, UploadListingOfAMissingFolderIsEmpty) {
    // A folder that is not there and an empty name both give an empty listing.
    EXPECT_TRUE(UploadListing((root.path() / "missing").string()).empty());
    EXPECT_TRUE(UploadListing("").empty());
}

}  // namespace
}  // namespace quorvel
