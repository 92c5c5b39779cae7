// Hosts that needed passive mode are remembered in the settings file, and the next connection
// to them starts passive without waiting for an active data connection that never comes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>

#include "client/PassiveHosts.h"
#include "ftp/FtpClient.h"
#include "tests/client/client_Player.h"
#include "tests/client/connection_TestFrontend.h"
#include "tests/ftp/client_FakeFtpServer.h"
#include "tests/support/TempDir.h"

namespace quorvel {
namespace {

using namespace std::chrono_literals;

// Counts the data requests that ask for active mode (PORT or EPRT) among every command the fake
// host has recorded so far, so a test can tell whether the client tried an active data connection.
int ActiveRequests(const test::FakeFtpServer& host) {
    const auto commands = host.commands();
    return static_cast<int>(std::count_if(commands.begin(), commands.end(), [](const std::string& line) {
        return line.starts_with("PORT ") || line.starts_with("EPRT ");
    }));
}

// The settings file starts with an unrelated section, so the test can check that remembering hosts
// leaves it in place at the start of the file. Lookups match the exact address and port pair, for
// IPv4 and IPv6 addresses alike.
TEST(PassiveHosts, RememberedPerAddressAndPortBesideTheOtherSettings) {
    test::TempDir dir;
    const auto file = dir.write("quorvel.ini", "[clientport]\nclientportLast=2121\n").string();
    const PassiveHosts hosts(file);
    ASSERT_TRUE(hosts.remember("10.0.0.5", 21));
    ASSERT_TRUE(hosts.remember("fe80::1", 2121));
    struct Case {
        std::string host;
        int port;
        bool needed;
    };
    for (const auto& [host, port, needed] : std::array{Case{"10.0.0.5", 21, true}, Case{"10.0.0.5", 2121, false},
                                                        Case{"10.0.0.6", 21, false}, Case{"fe80::1", 2121, true},
                                                        Case{"fe80::1", 21, false}})
        EXPECT_EQ(hosts.needed(host, port), needed) << host << " " << port;
    std::ifstream in(file);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_TRUE(text.starts_with("[clientport]\nclientportLast=2121\n")) << text;
    // A PassiveHosts built without a file answers false to every lookup and cannot remember
    // anything.
    EXPECT_FALSE(PassiveHosts().needed("10.0.0.5", 21));
    EXPECT_FALSE(PassiveHosts().remember("10.0.0.5", 21));
}

TEST(PassiveHosts, AHostThatNeededPassiveIsConnectedPassiveTheNextTime) {
    test::TempDir dir;
    // The settings path lies in a subfolder the test never creates, yet the first run must still
    // remember the host there.
    const std::string settings = (dir.path() / "sub" / "quorvel.ini").string();
    // With stuckConnecting the host never answers an active transfer but serves passive ones, so a
    // run can only finish by falling back to passive mode.
    test::FakeFtpServer host({.stuckConnecting = true});
    const auto connect = [&] {
        test::Player player;
        player.port = std::to_string(host.port());
        test::RecordingFrontend ui;
        ClientSession session;
        // The short data connection timeout keeps the first run's wait for an active connection
        // that never arrives brief.
        session.ftp().setLimits({.replyTimeout = 2s, .dataConnectTimeout = 300ms});
        session.setPassiveHosts(PassiveHosts(settings));
        player.connect(session, ui);
        EXPECT_EQ(player.log.lines().back(), "connected to server");
    };
    connect();
    const int firstRun = ActiveRequests(host);
    EXPECT_GE(firstRun, 1);
    EXPECT_TRUE(PassiveHosts(settings).needed("127.0.0.1", host.port()));
    connect();
    // The same host object records the commands of both sessions, so an unchanged count shows that
    // the second run sent no PORT or EPRT at all.
    EXPECT_EQ(ActiveRequests(host), firstRun);  // no active attempt the second time
}

}  // namespace
}  // namespace quorvel
