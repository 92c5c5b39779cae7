// The client against our own hosting service (quorvel-cli serve) on loopback.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "client/Connection.h"
#include "client/Download.h"
#include "ftp/FtpClient.h"
#include "tests/client/client_Player.h"
#include "tests/client/connection_TestFrontend.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace quorvel {
namespace {

using namespace std::chrono_literals;
using test::RecordingFrontend;
using test::WithoutRates;
using Lines = std::vector<std::string>;

// Fixture: each test starts a real quorvel-cli serve process on a free loopback port, serving a
// temp folder that holds a 600,000-byte archive and an empty list file, and points a test::Player
// at it.
class OwnHost : public ::testing::Test {
protected:
    void SetUp() override {
        served.write("a.pbo.zip", content);
        served.write("addonserverlistfile.dat", "");
        port = test::FreePort();
        host = std::make_unique<test::BackgroundProcess>(
            std::vector<std::string>{QUORVEL_CLI_PATH, "serve", served.str(), "--port", std::to_string(port)});
        // The host starts in the background, so connecting before its port answers could race its
        // listen; on failure the process output is printed.
        ASSERT_TRUE(test::WaitForPort(port)) << host->output();
        ws.port = std::to_string(port);
        // The download guard reads downloadField (clearing it gives "No Download folder picked" in
        // download_test), so both the field and the folder are set.
        ws.downloadField = ws.downloadFolder = downloads.str();
        // A 5 s reply timeout makes a stuck host fail the test instead of hanging it.
        session.ftp().setLimits({.replyTimeout = 5s});
    }

    static std::string RandomBytes(std::size_t size) {
        std::string bytes(size, '\0');
        // The fixed seed 11 gives the same bytes on every run, and the bytes cover all 256 values,
        // so any byte changed in transit shows as a content mismatch.
        std::mt19937 random(11);
        for (char& ch : bytes) ch = static_cast<char>(random());
        return bytes;
    }

    const std::string content = RandomBytes(600'000);
    test::TempDir served, downloads;
    int port = 0;
    std::unique_ptr<test::BackgroundProcess> host;
    test::Player ws;
    RecordingFrontend ui;
    // Members are destroyed in reverse order, so the session closes before the host process is
    // stopped.
    ClientSession session;
};

TEST_F(OwnHost, ConnectsListsAndDownloads) {
    ws.connect(session, ui);
    ASSERT_EQ(ws.log.lines().back(), "connected to server") << ::testing::PrintToString(ws.log.lines());
    EXPECT_EQ(std::count_if(ws.listing.begin(), ws.listing.end(),
                            [](const std::string& line) { return line.ends_with(" a.pbo.zip"); }),
              1);
    EXPECT_FALSE(session.ftp().passive());  // active mode reaches a host on the same machine

    // A stale copy shows that the download replaces the file rather than appending to it or
    // skipping it.
    downloads.write("a.pbo.zip", "an earlier copy");
    ws.log.clear();
    ws.download(session, ui, "a.pbo.zip");
    // A refused name between two good ones shows that a failure neither stops later downloads nor
    // leaves a file behind.
    ws.download(session, ui, "missing.zip");
    ws.download(session, ui, "addonserverlistfile.dat");
    EXPECT_EQ(test::ReadFile(downloads.path() / "a.pbo.zip"), content);
    EXPECT_EQ(test::ReadFile(downloads.path() / "addonserverlistfile.dat"), "");
    EXPECT_FALSE(std::filesystem::exists(downloads.path() / "missing.zip"));
    auto log = WithoutRates(ws.log.lines());
    EXPECT_EQ(Lines(log.begin(), log.begin() + 3), (Lines{"a.pbo.zip", "0.00 Kb/s", "0 / 600000 octets"}));
    // The refused missing.zip adds only "Something is wrong !", with no begin lines, and the empty
    // list file still logs a full 0 / 0 sequence.
    EXPECT_EQ(Lines(log.end() - 7, log.end()),
              (Lines{"600000/600000 octets", "Transfert Complete : a.pbo.zip", "Something is wrong !",
                     "addonserverlistfile.dat", "0.00 Kb/s", "0 / 0 octets",
                     "Transfert Complete : addonserverlistfile.dat"}));
    // None of these outcomes reaches the front end as a message; they show only in the log.
    EXPECT_TRUE(ui.messages.empty());

    ws.disconnect(session, ui);
    EXPECT_EQ(ws.log.lines().back(), "Dissconnected from server");
}

TEST_F(OwnHost, WrongPasswordIsRefused) {
    ws.password = "Coffee";
    ws.connect(session, ui);
    EXPECT_EQ(ui.messages.at(0).text, "Wrong password or loginname !");
    // The login attempt is the only line logged; "connected to server" never follows.
    EXPECT_EQ(ws.log.lines(), Lines{"trying to connect to server..."});
    EXPECT_FALSE(session.ftp().connected());
}

}  // namespace
}  // namespace quorvel
