/*
 * Checks the list files, whose records are 753 bytes each. A record is three 251-byte fields, each
 * a length byte, up to 250 characters and zero padding, holding addon name, key and download name.
 * OpenList and SaveList move records between the local list in the current folder and the table.
 * ReadServerList fills the server table from the download folder and then calls the given
 * callback, and SaveServerList writes the upload folder's list. Messages and thrown Error values
 * are checked through RecordingFrontend's events.
 */
#include "inventory/ListFiles.h"

#include <array>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/inventory/RecordingFrontend.h"
#include "tests/support/TempDir.h"
#include "util/Errors.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Three fields of 251 bytes: 3 × 251 = 753.
constexpr std::size_t kRecord = 753;
constexpr const char* kKeyA = "900150983CD24FB0D6963F7D28E17F72";
constexpr const char* kKeyB = "D41D8CD98F00B204E9800998ECF8427E";

// One field as the format lays it out: length byte, the characters, zero bytes up to 251.
std::string Field(std::string_view text, int lengthByte = -1) {
    // A lengthByte other than -1 overrides the text's length, so tests can write damaged fields.
    std::string field(251, '\0');
    field[0] = static_cast<char>(lengthByte < 0 ? static_cast<int>(text.size()) : lengthByte);
    field.replace(1, text.size(), text);
    return field;
}
std::string Record(std::string_view name, std::string_view key, std::string_view download = {}) {
    return Field(name) + Field(key) + Field(download);
}

// Every test works in a temp folder of its own, as the local list lives in the current folder.
class ListFiles : public ::testing::Test {
protected:
    // The local list file name is relative, so the test moves into its temp folder here and the
    // destructor moves back.
    ListFiles() : previous(fs::current_path()) {
        fs::current_path(dir.path());
        fs::create_directories(uploadFolder);
        fs::create_directories(downloadFolder);
    }
    ~ListFiles() override { fs::current_path(previous); }

    // Rows 1 to rows get names a1.pbo upward, with key A on odd rows and key B on even ones. The
    // row count is rows + 1, since row 0 holds no data.
    void fillLocal(int rows) {
        for (int r = 1; r <= rows; ++r) {
            list.table.setCell(0, r, "\\AddOns\\a" + std::to_string(r) + ".pbo");
            list.table.setCell(1, r, r % 2 ? kKeyA : kKeyB);
        }
        list.table.setRowCount(rows + 1);
    }
    std::string local() const { return test::ReadFile(dir.path() / kLocalListFile); }
    void putList(std::string_view bytes) const { dir.write(std::string("down/") + kServerListFile, std::string(bytes)); }
    void putList() { ReadServerList(downloadFolder, server, ui, [this] { ui.events.push_back("show diff"); }); }

    test::TempDir dir;
    fs::path previous;
    std::string uploadFolder = (dir.path() / "up").string();
    std::string downloadFolder = (dir.path() / "down").string();
    LocalAddonList list;
    ServerAddonList server;
    test::RecordingFrontend ui;
};

// Three records, the last one empty, open as row count 3 with listed 2, and saving writes back the
// same bytes.
TEST_F(ListFiles, AGoldenListReadsAndWritesBackByteForByte) {
    const std::string golden = Record("\\AddOns\\a.pbo", kKeyA) + Record("\\keys\\other.bikey", kKeyB) + Record("", "");
    dir.write(kLocalListFile, golden);

    OpenList(list, ui);
    EXPECT_EQ(list.table.cell(0, 1), "\\AddOns\\a.pbo");
    EXPECT_EQ(list.table.cell(1, 2), kKeyB);
    EXPECT_EQ(list.table.rowCount(), 3);
    EXPECT_EQ(list.listed, 2);
    EXPECT_TRUE(ui.events.empty());

    fs::remove(kLocalListFile);
    SaveList(list, ui);
    EXPECT_EQ(local(), golden);
    EXPECT_EQ(ui.events, Lines{"info: File has been saved"});
}

// With row count 4, SaveList writes rows 1 to 4, so row 4, one past the three data rows, is the
// last record and row 5 is dropped. The download field at offset 2 × 251 = 502 stays zero.
TEST_F(ListFiles, SaveListWritesTheRowPastTheDataAsTheTrailingRecord) {
    fillLocal(3);
    list.table.setCell(0, 4, "left past the end");
    list.table.setCell(1, 4, std::string(300, 'k'));  // stored as its first 250 characters
    list.table.setCell(0, 5, "not saved");
    SaveList(list, ui);
    const std::string bytes = local();
    ASSERT_EQ(bytes.size(), 4 * kRecord);
    EXPECT_EQ(bytes.substr(0, kRecord), Record("\\AddOns\\a1.pbo", kKeyA));
    EXPECT_EQ(bytes.substr(3 * kRecord), Record("left past the end", std::string(250, 'k')));
    for (std::size_t r = 0; r < 4; ++r) EXPECT_EQ(bytes.substr(r * kRecord + 502, 251), std::string(251, '\0')) << r;
}

// fillLocal(7) gives row count 8, so 8 records are saved, and reopening sets row count 8 and
// listed 7.
TEST_F(ListFiles, SavingAndOpeningKeepsTheDataRowsAndTheCounter) {
    fillLocal(7);
    SaveList(list, ui);
    LocalAddonList other;
    OpenList(other, ui);
    EXPECT_EQ(other.table.rowCount(), 8);
    EXPECT_EQ(other.listed, 7);
    for (int r = 1; r <= 8; ++r)
        for (int c = 0; c < 2; ++c) EXPECT_EQ(other.table.cell(c, r), list.table.cell(c, r)) << r;
}

// OpenList writes record k to row k and leaves rows past the records unchanged. It sets the row
// count to the record count and listed to one less. A file with no whole record changes nothing,
// and a trailing piece under 753 bytes is ignored.
TEST_F(ListFiles, OpenListEdgeCases) {
    struct Case {
        const char* what;
        int records;
        std::size_t extraBytes;  // a trailing piece shorter than a record
        int rowCount;            // afterwards; -1: unchanged
        int listed;              // afterwards; 99 was there before
    };
    static constexpr std::array kCases{
        Case{"empty file", 0, 0, -1, 99},
        Case{"only a piece", 0, 100, -1, 99},
        Case{"one record", 1, 0, 1, 0},
        Case{"records and a piece", 3, 100, 3, 2},
        Case{"short list over a long table", 5, 752, 5, 4},
    };
    for (const auto& [what, records, extraBytes, rowCount, listed] : kCases) {
        SCOPED_TRACE(what);
        LocalAddonList table;
        for (int r = 1; r <= 20; ++r) table.table.setCell(0, r, "old " + std::to_string(r));
        table.table.setRowCount(21);
        table.listed = 99;
        std::string bytes;
        for (int k = 1; k <= records; ++k) bytes += Record("new " + std::to_string(k), kKeyA);
        bytes += std::string(extraBytes, 'z');
        dir.write(kLocalListFile, bytes);

        OpenList(table, ui);
        EXPECT_EQ(table.table.rowCount(), rowCount < 0 ? 21 : rowCount);
        EXPECT_EQ(table.listed, listed);
        for (int r = 1; r <= 20; ++r)
            EXPECT_EQ(table.table.cell(0, r), (r <= records ? "new " : "old ") + std::to_string(r)) << r;
        if (records == 1) {
            // With a row count of 1, no fixed row is kept.
            EXPECT_EQ(table.table.fixedRows(), 0);
        }
    }
    // The short list opened over the long table saves as many records as it had.
    LocalAddonList table;
    OpenList(table, ui);
    SaveList(table, ui);
    EXPECT_EQ(local().size(), 5 * kRecord);
}

// Length bytes above 250 read as 250 characters, so the 32-character key comes back followed by
// 218 zero bytes. A length byte of 0 gives an empty name though the field holds characters.
TEST_F(ListFiles, ADamagedLengthByteReadsAs250Characters) {
    const std::string damaged = Field(std::string(250, 'n'), 255) + Field(kKeyA, 251) + Field("zip", 0);
    const ListRecord record = ListRecord::decode(reinterpret_cast<const unsigned char*>(damaged.data()));
    EXPECT_EQ(record.AddonName, std::string(250, 'n'));
    EXPECT_EQ(record.CrcKey, kKeyA + std::string(250 - 32, '\0'));
    EXPECT_EQ(record.DownloadName, "");

    // The server list reads the same damaged field into its own table.
    putList(damaged);
    putList();
    EXPECT_EQ(server.table.cell(0, 1), std::string(250, 'n'));
}

// SaveList with an empty row 1 leaves the file as it was. A folder named like the list is not
// opened, and a missing server list is reported. Each ends in one guard message alone.
TEST_F(ListFiles, GuardsChangeNothing) {
    dir.write(kLocalListFile, "kept");
    SaveList(list, ui);  // row 1 is empty
    EXPECT_EQ(local(), "kept");
    fs::remove(kLocalListFile);
    fs::create_directory(kLocalListFile);  // a folder of that name is no list
    OpenList(list, ui);
    putList();
    EXPECT_EQ(ui.events, (Lines{"guard: no list found to save", "guard: No list Found !", "guard: No server list Found !"}));
    EXPECT_EQ(list.table.rowCount(), 2);
    EXPECT_EQ(list.listed, 0);
}

// Even with no rows the file is written, empty, and the completion message shown.
TEST_F(ListFiles, ServerListHoldsOneRecordPerArchive) {
    for (int n : {0, 3}) {
        SCOPED_TRACE(n);
        std::vector<ListRecord> rows;
        std::string expected;
        for (int r = 1; r <= n; ++r) {
            rows.push_back({"\\AddOns\\a" + std::to_string(r) + ".pbo", kKeyA, "a" + std::to_string(r) + ".pbo.zip"});
            expected += Record(rows.back().AddonName, rows.back().CrcKey, rows.back().DownloadName);
        }
        ui.events.clear();
        SaveServerList(uploadFolder, rows, ui);
        const std::string bytes = test::ReadFile(fs::path(uploadFolder) / kServerListFile);
        EXPECT_EQ(bytes, expected);
        EXPECT_EQ(ui.events, Lines{"info: The serverlist File has been saved to the upload folder"});
    }
}

// In every case, zero records included, the callback runs exactly once and nothing else is
// reported. The row count is set only when records exist, and cell (2, 4) keeps old.zip, so rows
// past the file are not cleared.
TEST_F(ListFiles, PutListFillsTheServerTableThenShowsTheDifference) {
    struct Case {
        int records;
        std::size_t extraBytes;
        int rowCount;  // -1: unchanged
        int read;
    };
    static constexpr std::array kCases{
        Case{0, 0, -1, 0},
        Case{1, 0, 1, 1},
        Case{3, 100, 3, 3},
    };
    for (const auto& [records, extraBytes, rowCount, read] : kCases) {
        SCOPED_TRACE(records);
        ServerAddonList table;
        test::RecordingFrontend recorder;
        table.table.setCell(2, 4, "old.zip");
        std::string bytes;
        for (int k = 1; k <= records; ++k) bytes += Record("n" + std::to_string(k), kKeyB, "d" + std::to_string(k));
        // Trailing bytes shorter than a record are not read.
        putList(bytes + std::string(extraBytes, '\1'));
        ReadServerList(downloadFolder, table, recorder, [&] { recorder.events.push_back("show diff"); });
        EXPECT_EQ(recorder.events, Lines{"show diff"});
        EXPECT_EQ(table.table.rowCount(), rowCount < 0 ? 5 : rowCount);
        EXPECT_EQ(table.read, read);
        for (int k = 1; k <= records; ++k) {
            EXPECT_EQ(table.table.cell(0, k), "n" + std::to_string(k));
            EXPECT_EQ(table.table.cell(1, k), kKeyB);
            EXPECT_EQ(table.table.cell(2, k), "d" + std::to_string(k));
        }
        EXPECT_EQ(table.table.cell(2, 4), "old.zip");
    }
}

TEST_F(ListFiles, FileSystemFailuresEndTheOperationWithoutItsCompletionMessage) {
#ifdef _WIN32
    GTEST_SKIP() << "a full device and an unreadable file of the process are POSIX";
#else
    // A full device fails the first write; reading the process's own memory at offset 0 fails the
    // first read. Neither depends on permissions, which root would pass.
    const std::vector<ListRecord> oneRow{{"\\AddOns\\a.pbo", kKeyA, "a.pbo.zip"}};
    fs::create_symlink("/dev/full", fs::path(uploadFolder) / kServerListFile);
    fs::create_symlink("/proc/self/mem", fs::path(downloadFolder) / kServerListFile);
    fs::create_directory(dir.path() / "locked");
    struct Case {
        const char* what;
        std::function<void()> run;
        std::string message;
    };
    const std::array kCases{
        Case{"write", [&] { SaveServerList(uploadFolder, oneRow, ui); }, "System Error.  Code: 28.\nNo space left on device"},
        Case{"read", [&] { putList(); }, "System Error.  Code: 5.\nInput/output error"},
        Case{"create",
             [&] {
                 // The upload folder does not exist, so opening the file fails before any write.
                 SaveServerList((dir.path() / "missing").string(), oneRow, ui);
             },
             "Cannot open file \"" + (dir.path() / "missing" / kServerListFile).string() +
                 "\". No such file or directory"},
    };
    for (const auto& [what, run, message] : kCases) {
        try {
            run();
            ADD_FAILURE() << what;
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), message) << what;
        }
    }
    // None of the three reached its completion message.
    EXPECT_TRUE(ui.events.empty());
#endif
}

}  // namespace
}  // namespace quorvel
