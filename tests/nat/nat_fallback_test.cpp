// A player behind a firewall that drops connections begun from outside, as a home router does,
// downloading from our own host in another network namespace: active mode cannot work, and the
// engine must find that out within one data-connection limit and finish passive.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "ftp/FtpClient.h"
#include "tests/nat/nat_Namespaces.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace quorvel {
namespace {

using namespace std::chrono_literals;

constexpr const char* kConnectLine = "Sombody Connect";
constexpr int kHostPort = 2121;  // the host's namespace is new: every port there is free

int CountLines(const std::string& text, const std::string& what) {
    int count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

std::string WaitForOutput(test::BackgroundProcess& process, const std::string& text) {
    for (int i = 0; i < 400 && process.output().find(text) == std::string::npos; ++i)
        std::this_thread::sleep_for(25ms);
    return process.output();
}

TEST(NatFallback, PlayerBehindADroppingFirewallDownloadsPassiveAfterOneLimit) {
    if (const std::string why = test::NamespacePair::Unavailable(); !why.empty()) GTEST_SKIP() << why;

    test::TempDir up, down;
    std::string content;
    for (int i = 0; content.size() < 300'000; ++i) content += std::to_string(i * 7919) + ",";
    up.write("a.zip", content);
    up.write("b.zip", "second archive");

    test::NamespacePair net;  // made before the host, so it goes after the host is stopped
    net.dropUnsolicitedInbound(net.player);
    test::BackgroundProcess host({"ip", "netns", "exec", net.host, QUORVEL_CLI_PATH, "serve", up.str(), "--port",
                                  std::to_string(kHostPort)});
    ASSERT_NE(WaitForOutput(host, "listening on port").find("listening on port"), std::string::npos)
        << host.output();

    test::NamespacePair::RunInside(net.player, [&] {
        FtpClient ftp;
        ftp.Host = test::NamespacePair::kHostAddress;
        ftp.Port = kHostPort;
        ftp.Username = "MyLogin";
        ftp.Password = "TeaKettles";
        ftp.limits.replyTimeout = 20s;
        ftp.limits.dataConnectTimeout = 2s;
        ftp.Connect();
        ftp.Login();
        ftp.TransferType(FtpTransferType::Binary);

        // The host's connection to the player is dropped: no data connection and no reply
        // within the limit, so the engine logs in again and goes passive.
        ftp.Get("a.zip", (down.path() / "a.zip").string());
        EXPECT_TRUE(ftp.passiveNeeded());
        EXPECT_TRUE(ftp.passive());
        EXPECT_EQ(CountLines(host.output(), kConnectLine), 2) << host.output();

        // The next transfer on that connection is passive at once: no further connection.
        ftp.Get("b.zip", (down.path() / "b.zip").string());
        const auto listing = ftp.List();
        EXPECT_EQ(std::count_if(listing.begin(), listing.end(),
                                [](const std::string& line) { return line.ends_with(".zip"); }),
                  2)
            << ::testing::PrintToString(listing);
        EXPECT_EQ(CountLines(host.output(), kConnectLine), 2) << host.output();
        ftp.Disconnect();
    });
    EXPECT_EQ(test::ReadFile(down.path() / "a.zip"), content);
    EXPECT_EQ(test::ReadFile(down.path() / "b.zip"), "second archive");
}

TEST(NatFallback, CancelEndsAConnectionAttemptThatGetsNoAnswer) {
    if (const std::string why = test::NamespacePair::Unavailable(); !why.empty()) GTEST_SKIP() << why;
    test::NamespacePair net;
    net.dropUnsolicitedInbound(net.player);
    // From the host's side the player's firewall swallows every attempt: the connect would wait
    // out its whole limit, far longer than the test may take, unless cancel() ends it.
    test::NamespacePair::RunInside(net.host, [&] {
        FtpClient ftp;
        ftp.Host = test::NamespacePair::kPlayerAddress;
        ftp.Port = kHostPort;
        ftp.limits.replyTimeout = 1h;
        std::thread canceller([&] {
            std::this_thread::sleep_for(300ms);
            ftp.cancel();
        });
        try {
            ftp.Connect();
            ADD_FAILURE() << "connected through the firewall";
        } catch (const FtpError& e) {
            EXPECT_TRUE(e.cancelled()) << e.what();
        }
        canceller.join();
        EXPECT_FALSE(ftp.Connected());
    });
}

}  // namespace
}  // namespace quorvel
