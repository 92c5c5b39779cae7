// Show Diff, Download the Zip's (as far as it goes without a host) and Remove ZipFiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "client/Mismatch.h"
#include "tests/client/client_Player.h"
#include "tests/client/extract_Support.h"
#include "tests/support/TempDir.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

// Fills rows 1..n of a table with keys (and download names "<key>.zip"); row count n + extra.
void Fill(Grid& grid, const std::vector<std::string>& keys, int extraRows, bool names) {
    int r = 1;
    for (const auto& key : keys) {
        grid.setCell(0, r, key.empty() ? "" : "\\AddOns\\" + key + ".pbo");
        grid.setCell(1, r, key);
        if (names) grid.setCell(2, r, key + ".zip");
        ++r;
    }
    grid.setRowCount(static_cast<int>(keys.size()) + extraRows);
}

std::vector<std::string> Items(const CheckList& list) {
    std::vector<std::string> texts;
    for (const auto& item : list.items()) texts.push_back(item.text + (item.checked ? "+" : "-"));
    return texts;
}

TEST(Mismatch, ListsEveryServerRowWhoseKeyTheLocalTableLacks) {
    struct Case {
        std::string_view label;
        std::vector<std::string> local, server;
        int localExtra, serverExtra;  // row count beyond the rows filled
        std::vector<std::string> listed;
    };
    const std::vector<Case> cases{
        {"rows 2 and 5 missing", {"K1", "K3", "K4"}, {"K1", "K2", "K3", "K4", "K5"}, 1, 0, {"K2.zip+", "K5.zip+"}},
        {"all present", {"K2", "K1"}, {"K1", "K2"}, 1, 0, {}},
        {"keys differing in letter case", {"ABCD"}, {"abcd"}, 1, 0, {"abcd.zip+"}},
        {"nothing trimmed", {"K1"}, {"K1 "}, 1, 0, {"K1 .zip+"}},
        // The server row at its row count is compared; the row past it is not.
        {"row at the server count", {"K1"}, {"K1", "K9", "K8"}, 1, -1, {"K9.zip+"}},
        // The local row at its row count counts as present.
        {"row at the local count", {"K1", "K2"}, {"K2"}, 0, 0, {}},
        {"local row past its count", {"K1", "K2"}, {"K2"}, -1, 0, {"K2.zip+"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.label));
        test::Player ws;
        test::ExtractRecorder ui;
        Fill(ws.local.table, c.local, c.localExtra, false);
        Fill(ws.server.table, c.server, c.serverExtra, true);
        ws.mismatch.add("earlier", false);
        ws.showDiff(ui);
        EXPECT_EQ(Items(ws.mismatch), c.listed);
        EXPECT_TRUE(ui.messages.empty());
    }
}

TEST(Mismatch, EitherTableWithoutAFirstRowKeepsTheList) {
    for (const bool localEmpty : {true, false}) {
        test::Player ws;
        test::ExtractRecorder ui;
        Fill(ws.local.table, {localEmpty ? "" : "K1"}, 1, false);
        Fill(ws.server.table, {localEmpty ? "K1" : ""}, 0, true);
        ws.mismatch.add("earlier", false);
        ws.showDiff(ui);
        EXPECT_EQ(ui.messages, std::vector<std::string>{"no list found to save"});
        EXPECT_EQ(ui.guards, 1);
        EXPECT_EQ(Items(ws.mismatch), std::vector<std::string>{"earlier-"});
    }
}

TEST(Mismatch, DownloadTakesTheTickedItemsOnlyInOrder) {
    // Without a download folder every ticked item shows its guard and nothing is fetched,
    // which shows which items the loop takes without a host.
    test::Player ws;
    test::ExtractRecorder ui;
    ClientSession session;
    ws.mismatch.add("a.zip", true);
    ws.mismatch.add("b.zip", false);
    ws.mismatch.add("c.zip", true);
    ws.downloadZips(session, ui);
    EXPECT_EQ(ui.messages, std::vector<std::string>(2, " No Download folder picked :)"));

    ws.mismatch.clear();
    ws.downloadZips(session, ui);  // an empty list does nothing
    EXPECT_EQ(ui.messages.size(), 2u);
}

TEST(Mismatch, RemoveZipFilesLogsAndDeletesEachArchive) {
    struct Case {
        std::string_view label;
        std::vector<std::string> files;
        bool folderSet;
        std::vector<std::string> logged, left;
    };
    const std::vector<Case> cases{
        {"two archives", {"a.zip", "b.ZIP", "list.dat", ".hidden.zip", "sub.zip/x"}, true,
         {"a.zip", "b.ZIP"}, {".hidden.zip", "list.dat", "sub.zip"}},
        {"no archive", {"list.dat"}, true, {}, {"list.dat"}},
        {"no download folder", {"a.zip"}, false, {}, {"a.zip"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.label));
        test::TempDir root;
        for (const auto& f : c.files) root.write(f, "x");
        test::Player ws;
        if (c.folderSet) ws.downloadFolder = root.str();
        ws.removeZips();
        auto logged = ws.log.lines();
        std::sort(logged.begin(), logged.end());
        EXPECT_EQ(logged, c.logged);
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(root.path())) left.push_back(e.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, c.left);
    }
}

}  // namespace
}  // namespace quorvel
