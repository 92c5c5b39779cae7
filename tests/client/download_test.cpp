// DownloadFile and the transfer log; "Retrieve Server List".
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>
#include <random>
#include <string_view>

#include "client/Connection.h"
#include "client/Download.h"
#include "ftp/FtpClient.h"
#include "inventory/ListFiles.h"
#include "tests/client/client_Player.h"
#include "tests/client/connection_ForeignHost.h"
#include "tests/client/connection_TestFrontend.h"
#include "tests/ftp/client_FakeFtpServer.h"
#include "tests/support/TempDir.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::FakeFtpOptions;
using test::FakeFtpServer;
using test::kRateLine;
using test::RecordingFrontend;
using test::WithoutRates;
using Lines = std::vector<std::string>;


// A client logged in to a host, with a download folder, its log cleared of the connect lines.
struct Client {
    test::TempDir folder;
    test::Player ws;
    RecordingFrontend ui;
    ClientSession session;

    // The constructor connects and checks the connect line. blockBytes sets the size of each
    // logged count step, and the 300 ms data-connect timeout makes a failed data connection end
    // quickly.
    explicit Client(int port, std::size_t blockBytes = 256 * 1024) {
        ws.port = std::to_string(port);
        ws.downloadField = ws.downloadFolder = folder.str();
        session.ftp().setLimits({.replyTimeout = 2s, .dataConnectTimeout = 300ms, .blockBytes = blockBytes});
        ws.connect(session, ui);
        // This is an EXPECT because a fatal assertion cannot return out of a constructor.
        EXPECT_EQ(ws.log.lines().back(), "connected to server");
        // The log is cleared so that tests compare only the lines of their own downloads.
        ws.log.clear();
    }
    Outcome download(const std::string& name) { return ws.download(session, ui, name); }
    std::vector<std::string> log() const { return WithoutRates(ws.log.lines()); }
    // Every file in the download folder, hidden ones too.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        // directory_iterator is not recursive but lists every entry, including leftover
        // dot-prefixed partial files; sorting makes the comparison stable.
        for (auto& e : fs::directory_iterator(folder.path())) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// With 1000-byte blocks a 2503-byte file logs counts at 1000, 2000 and then 2503, its last short
// block.
TEST(ClientDownload, TransferLogOfAnEmptyFileAndOfSeveralBlocks) {
    const std::string content = std::string(2500, 'x') + "end";
    struct Case {
        std::string name;
        FakeFtpOptions options;
        Lines log;
    };
    const std::array cases{
        Case{"empty.zip",
             {.files = {{"empty.zip", ""}}},
             {"empty.zip", "0.00 Kb/s", "0 / 0 octets", "Transfert Complete : empty.zip"}},
        Case{"a.zip",
             {.files = {{"a.zip", content}}},
             {"a.zip", "0.00 Kb/s", "0 / 2503 octets", "1000/2503 octets", "2000/2503 octets", "2503/2503 octets",
              "Transfert Complete : a.zip"}},
        // No size from the host: 0.
        Case{"a.zip",
             {.files = {{"a.zip", "abc"}}, .replies = {{"SIZE", "502 Command not implemented."}}},
             {"a.zip", "0.00 Kb/s", "0 / 0 octets", "3/0 octets", "Transfert Complete : a.zip"}},
    };
    for (const auto& [name, options, log] : cases) {
        FakeFtpServer host(options);
        Client c(host.port(), 1000);
        c.download(name);
        EXPECT_EQ(c.log(), log) << name;
        EXPECT_EQ(test::ReadFile(c.folder.path() / name), options.files.at(name)) << name;
        // Only the target file may remain; no partial file is left.
        EXPECT_EQ(c.files(), Lines{name}) << name;
        // After completion the transfer state is reset: no transfer in progress, no expected size
        // and no current name.
        const TransferState& state = c.session.transfer();
        EXPECT_FALSE(state.TransferInProgress);
        EXPECT_EQ(state.ExpectedSize, 0);
        EXPECT_EQ(state.CurrentDownloadName, "");
    }
}

// 100,000 bytes in 1000-byte blocks must log exactly 100 count lines, from 1000 to 100000.
TEST(ClientDownload, RateLinesOnlyFollowTheFirstMillisecond) {
    FakeFtpServer host({.files = {{"a.zip", std::string(100'000, 'x')}}});
    Client c(host.port(), 1000);
    c.download("a.zip");
    auto lines = c.ws.log.lines();
    // After the three begin lines: optional rate line, then a count line, per block.
    std::size_t counts = 0;
    // Starts after the name, first-rate and 0 / size lines; i + 1 < size stops before the final
    // "Transfert Complete" line.
    for (std::size_t i = 3; i + 1 < lines.size(); ++i) {
        // A rate line may appear between counts, but it must be followed by a count line.
        if (std::regex_match(lines[i], kRateLine)) {
            ASSERT_TRUE(i + 1 < lines.size() && lines[i + 1].ends_with("/100000 octets")) << lines[i + 1];
        } else {
            // Every other line must be the next running count, in order.
            EXPECT_EQ(lines[i], std::to_string(++counts * 1000) + "/100000 octets");
        }
    }
    EXPECT_EQ(counts, 100u);
}

TEST(ClientDownload, FailedDownloadKeepsTheEarlierCopyAndGivesItsCause) {
    struct Case {
        std::string_view what;
        FakeFtpOptions options;
        Lines log;
        std::string_view cause;  // part of the failure's cause: the host's reply
    };
    // A refused file logs only the failure line. A bad final reply or a short transfer logs a full
    // transfer, then the failure. The 5000000000 case exceeds 32 bits and checks that the size is
    // neither cut nor wrapped in the log.
    const std::array cases{
        Case{"refused file", {.files = {}}, {"Something is wrong !"}, "No such file."},
        Case{"bad final reply",
             {.files = {{"a.zip", "new"}}, .retrFinalReply = "451 Local error in processing."},
             {"a.zip", "0.00 Kb/s", "0 / 3 octets", "3/3 octets", "Transfert Complete : a.zip", "Something is wrong !"},
             "Local error in processing."},
        // The host announced more than it sent (the archive was cut or re-packed meanwhile).
        Case{"one byte short",
             {.files = {{"a.zip", "new"}}, .replies = {{"SIZE", "213 4"}}},
             {"a.zip", "0.00 Kb/s", "0 / 4 octets", "3/4 octets", "Transfert Complete : a.zip", "Something is wrong !"},
             "The transfer ended short of the announced size"},
        // Sizes of 2 GiB and more keep all their bits.
        Case{"far short of a large size",
             {.files = {{"a.zip", "new"}}, .replies = {{"SIZE", "213 5000000000"}}},
             {"a.zip", "0.00 Kb/s", "0 / 5000000000 octets", "3/5000000000 octets", "Transfert Complete : a.zip",
              "Something is wrong !"},
             "The transfer ended short of the announced size"},
    };
    for (const auto& [what, options, log, cause] : cases) {
        FakeFtpServer host(options);
        Client c(host.port());
        c.session.retryPauses.clear();  // one try each; retries have their own test
        // The earlier copy is longer than any new content, so an overwrite in place that did not
        // truncate would leave its tail visible.
        c.folder.write("a.zip", "the earlier, longer copy");
        const Outcome fetched = c.download("a.zip");
        EXPECT_FALSE(fetched) << what;
        EXPECT_EQ(fetched.message(), "Something is wrong !") << what;
        // The cause starts with the file name and ": ", then carries the host's reply or the
        // short-transfer text.
        EXPECT_TRUE(fetched.cause().starts_with("a.zip: ")) << fetched.cause();
        EXPECT_NE(fetched.cause().find(cause), std::string::npos) << what << ": " << fetched.cause();
        EXPECT_EQ(c.log(), log) << what;
        EXPECT_EQ(test::ReadFile(c.folder.path() / "a.zip"), "the earlier, longer copy") << what;
        EXPECT_EQ(c.files(), Lines{"a.zip"}) << what;  // nothing left behind
    }
}

TEST(ClientDownload, NamesThatWouldLeaveTheDownloadFolderAreNotFetched) {
    test::TempDir outside;
    FakeFtpServer host({.files = {{"a.zip", "abc"}}});
    Client c(host.port());
    // Names holding a line break or NUL would forge or cut a command: never sent, not even to SIZE.
    for (const std::string& name : Lines{"../a.zip", "..\\a.zip", "sub/a.zip", "C:a.zip", "c:\\a.zip", ".", "..", "",
                             outside.str() + "/a.zip", "a.zip\r\nDELE a.zip", "a\nb.zip", std::string("a.zip\0x", 7)}) {
        // Each bad name logs one failure line only. The length 7 in the last name keeps its
        // embedded NUL and the trailing x.
        c.ws.log.clear();
        EXPECT_FALSE(c.download(name)) << name;
        EXPECT_EQ(c.log(), Lines{"Something is wrong !"}) << name;
    }
    // Nothing is written inside or outside the folder, and the host never receives RETR or SIZE
    // for any bad name.
    EXPECT_TRUE(c.files().empty());
    EXPECT_TRUE(fs::is_empty(outside.path()));
    for (auto& command : host.commands()) {
        EXPECT_FALSE(command.starts_with("RETR")) << command;
        EXPECT_FALSE(command.starts_with("SIZE")) << command;
    }
    // Later names are fetched as usual.
    c.ws.log.clear();
    // The rejections leave the session usable for a normal download.
    EXPECT_TRUE(c.download("a.zip"));
    EXPECT_EQ(c.log().back(), "Transfert Complete : a.zip");
}

TEST(ClientDownload, FetchingTwiceReplacesNeverAppends) {
    FakeFtpServer host({.files = {{"addonserverlistfile.dat", "list"}}});
    Client c(host.port());
    EXPECT_TRUE(c.download("addonserverlistfile.dat"));
    // The second fetch of the same name must leave "list" once, not twice.
    EXPECT_TRUE(c.download("addonserverlistfile.dat"));
    EXPECT_EQ(test::ReadFile(c.folder.path() / "addonserverlistfile.dat"), "list");
}

TEST(ClientDownload, GuardsAndMissingConnection) {
    FakeFtpServer host({.files = {{"a.zip", "abc"}}});
    Client c(host.port());
    auto before = host.commands().size();
    // An empty folder field triggers the guard: one Guard message, no command to the host, and no
    // current download name set.
    c.ws.downloadField.clear();
    c.download("a.zip");
    EXPECT_EQ(c.ui.messages,
              (std::vector<RecordingFrontend::Message>{{Notice::Guard, " No Download folder picked :)"}}));
    EXPECT_EQ(host.commands().size(), before);
    EXPECT_EQ(c.session.transfer().CurrentDownloadName, "");

    c.ws.downloadField = c.folder.str();
    // With the connection gone, download throws Error instead of logging, so the log stays empty.
    c.session.ftp().disconnect();
    EXPECT_THROW(c.download("a.zip"), Error);
    EXPECT_TRUE(c.ws.log.lines().empty());
}

TEST(ClientDownload, FetchesFromAForeignHost) {
#ifdef _WIN32
    GTEST_SKIP() << "the foreign host is Python's pyftpdlib, a Linux peer";
#endif
    test::TempDir served;
    std::string content(700'000, '\0');
    std::mt19937 random(7);
    for (char& ch : content) ch = static_cast<char>(random());
    served.write("b.zip", content);
    // The third-party host needs a login and password, and 700,000 seeded random bytes cross it as
    // a binary transfer.
    test::ForeignFtpHost host(served.str(), "MyLogin", "TeaKettles");
    Client c(host.port());
    c.download("b.zip");
    c.download("missing.zip");
    EXPECT_EQ(test::ReadFile(c.folder.path() / "b.zip"), content);
    auto log = c.log();
    EXPECT_EQ(Lines(log.begin(), log.begin() + 3), (Lines{"b.zip", "0.00 Kb/s", "0 / 700000 octets"}));
    EXPECT_EQ(Lines(log.end() - 3, log.end()),
              (Lines{"700000/700000 octets", "Transfert Complete : b.zip", "Something is wrong !"}));
}

// Encodes one list record with a fixed path and hash; with "a.pbo.zip" it is 753 bytes, as the
// "fetched" case's log shows.
std::string ServerListBytes(const std::string& downloadName) {
    ListRecord record{"\\AddOns\\a.pbo", "0123456789ABCDEF0123456789ABCDEF", downloadName};
    auto bytes = record.encode();
    return std::string(bytes.begin(), bytes.end());
}

// The list reader runs whatever the download did: on the fetched list, and also after the
// folder guard or a refused file, on the list that an earlier fetch left in the download folder.
TEST(ClientDownload, RetrieveServerListLoadsWhateverListTheDownloadFolderHolds) {
    struct Case {
        std::string_view what;
        std::map<std::string, std::string> hosted;
        bool folderField;
        Lines messages, log;
        std::string_view listed;  // download name in server row 1
    };
    const std::array cases{
        Case{"fetched",
             {{kServerListFile, ServerListBytes("a.pbo.zip")}},
             true,
             {},
             {kServerListFile, "0.00 Kb/s", "0 / 753 octets", "753/753 octets",
              std::string("Transfert Complete : ") + kServerListFile},
             "a.pbo.zip"},
        Case{"no download folder picked", {{kServerListFile, ServerListBytes("a.pbo.zip")}}, false,
             {" No Download folder picked :)"}, {}, "earlier.zip"},
        Case{"host refuses the list", {}, true, {}, {"Something is wrong !"}, "earlier.zip"},
    };
    for (const auto& [what, hosted, folderField, messages, log, listed] : cases) {
        SCOPED_TRACE(std::string(what));
        FakeFtpServer host({.files = hosted});
        Client c(host.port());
        // An older list naming earlier.zip is used when the fetch is skipped by the guard or
        // refused by the host.
        c.folder.write(kServerListFile, ServerListBytes("earlier.zip"));
        // The local path and hash both differ from the server record, so that record lands in the
        // mismatch list.
        c.ws.local.table.setCell(0, 1, "\\AddOns\\other.pbo");  // a local list, so the mismatch list is built
        c.ws.local.table.setCell(1, 1, "FEDCBA9876543210FEDCBA9876543210");
        c.ws.local.table.setRowCount(2);
        if (!folderField) c.ws.downloadField.clear();

        c.ws.retrieveServerList(c.session, c.ui);

        Lines shown;
        for (const auto& m : c.ui.messages) shown.push_back(m.text);
        EXPECT_EQ(shown, messages);
        EXPECT_EQ(c.log(), log);
        EXPECT_EQ(c.ws.server.table.cell(2, 1), listed);
        // Exactly one mismatch item, named by the download name of whichever list was loaded:
        // a.pbo.zip when fetched, earlier.zip otherwise.
        ASSERT_EQ(c.ws.mismatch.count(), 1);
        EXPECT_EQ(c.ws.mismatch.items()[0].text, listed);
    }
}

}  // namespace
}  // namespace quorvel
