// A player behind a firewall that drops connections begun from outside, as a home router does,
// downloading from a host (ours, and vsftpd) in another network namespace: active mode cannot work, and the
// engine must find that out within one data-connection limit and finish passive.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ftp/FtpClient.h"
#include "tests/nat/nat_Namespaces.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace quorvel {
namespace {

using namespace std::chrono_literals;

constexpr int kHostPort = 2121;  // the host's namespace is new: every port there is free

std::string WaitForOutput(test::BackgroundProcess& process, const std::string& text) {
    for (int i = 0; i < 400 && process.output().find(text) == std::string::npos; ++i)
        std::this_thread::sleep_for(25ms);
    return process.output();
}

// A host in namespace `ns` serving `folder` on kHostAddress:kHostPort; kept running while it lives.
struct RunningHost {
    std::unique_ptr<test::BackgroundProcess> process;
    std::string user, password;
};

RunningHost StartOurs(const std::string& ns, const test::TempDir& folder, const test::TempDir&) {
    RunningHost host{std::make_unique<test::BackgroundProcess>(std::vector<std::string>{
                         "ip", "netns", "exec", ns, QUORVEL_CLI_PATH, "serve", folder.str(), "--port",
                         std::to_string(kHostPort)}),
                     "MyLogin", "TeaKettles"};
    EXPECT_NE(WaitForOutput(*host.process, "listening on port").find("listening on port"), std::string::npos)
        << host.process->output();
    return host;
}

RunningHost StartVsftpd(const std::string& ns, const test::TempDir& folder, const test::TempDir& work) {
    // Anonymous sessions read as the ftp user: the folders must be open to it.
    std::filesystem::permissions(folder.path(), std::filesystem::perms(0755));
    std::filesystem::create_directories(work.path() / "empty");
    const auto config = work.write("vsftpd.conf", "listen=YES\nlisten_ipv6=NO\nlisten_address=" +
                                                      std::string(test::NamespacePair::kHostAddress) +
                                                      "\nlisten_port=" + std::to_string(kHostPort) +
                                                      "\nbackground=NO\nanonymous_enable=YES\nno_anon_password=YES\n"
                                                      "anon_root=" + folder.str() +
                                                      "\nlocal_enable=NO\nwrite_enable=NO\nconnect_from_port_20=NO\n"
                                                      "port_enable=YES\npasv_enable=YES\nsecure_chroot_dir=" +
                                                      (work.path() / "empty").string() +
                                                      "\nseccomp_sandbox=NO\nxferlog_enable=NO\n");
    RunningHost host{std::make_unique<test::BackgroundProcess>(
                         std::vector<std::string>{"ip", "netns", "exec", ns, "/usr/sbin/vsftpd", config.string()}),
                     "anonymous", ""};
    return host;
}

TEST(NatFallback, PlayerBehindADroppingFirewallDownloadsPassiveAfterOneLimit) {
    if (const std::string why = test::NamespacePair::Unavailable(); !why.empty()) GTEST_SKIP() << why;
    struct Case {
        std::string_view what;
        RunningHost (*start)(const std::string& ns, const test::TempDir& folder, const test::TempDir& work);
    };
    const std::array cases{Case{"our host", StartOurs}, Case{"vsftpd", StartVsftpd}};
    for (const auto& [what, start] : cases) {
        SCOPED_TRACE(what);
        if (std::string_view(what) == "vsftpd" && !std::filesystem::exists("/usr/sbin/vsftpd")) {
            ADD_FAILURE() << "vsftpd is missing: run ./setup";
            continue;
        }
        test::TempDir up, down, work;
        std::string content;
        for (int i = 0; content.size() < 300'000; ++i) content += std::to_string(i * 7919) + ",";
        up.write("a.zip", content);
        up.write("b.zip", "second archive");

        test::NamespacePair net;  // made before the host, so it goes after the host is stopped
        net.dropUnsolicitedInbound(net.player);
        net.countNewConnections(net.host, kHostPort);
        RunningHost host = start(net.host, up, work);

        test::NamespacePair::RunInside(net.player, [&] {
            FtpClient ftp({.replyTimeout = 20s, .dataConnectTimeout = 2s});
            ftp.setEndpoint({.host = test::NamespacePair::kHostAddress,
                             .port = kHostPort,
                             .username = host.user,
                             .password = host.password});
            // The host may take a moment to listen.
            for (int i = 0; i < 100 && !ftp.connected(); ++i) {
                try {
                    ftp.connect();
                } catch (const FtpError&) {
                    std::this_thread::sleep_for(50ms);
                }
            }
            ASSERT_TRUE(ftp.connected());
            const int connectionsBefore = net.newConnections(net.host);
            ftp.login();
            ftp.setTransferType(FtpTransferType::Binary);

            // The host's connection to the player is dropped: no data connection and no reply
            // within the limit, so the engine logs in again and goes passive.
            ftp.get("a.zip", (down.path() / "a.zip").string());
            EXPECT_TRUE(ftp.passiveNeeded());
            EXPECT_TRUE(ftp.passive());
            EXPECT_EQ(net.newConnections(net.host), connectionsBefore + 1);  // one new control connection

            // Later transfers on that connection are passive at once: no further control connection.
            ftp.get("b.zip", (down.path() / "b.zip").string());
            const auto listing = ftp.list();
            EXPECT_EQ(std::count_if(listing.begin(), listing.end(),
                                    [](const std::string& line) { return line.ends_with(".zip"); }),
                      2)
                << ::testing::PrintToString(listing);
            EXPECT_EQ(net.newConnections(net.host), connectionsBefore + 1);
            ftp.disconnect();
        });
        EXPECT_EQ(test::ReadFile(down.path() / "a.zip"), content);
        EXPECT_EQ(test::ReadFile(down.path() / "b.zip"), "second archive");
    }
}

TEST(NatFallback, CancelEndsAConnectionAttemptThatGetsNoAnswer) {
    if (const std::string why = test::NamespacePair::Unavailable(); !why.empty()) GTEST_SKIP() << why;
    test::NamespacePair net;
    net.dropUnsolicitedInbound(net.player);
    // From the host's side the player's firewall swallows every attempt: the connect would wait
    // out its whole limit, far longer than the test may take, unless cancel() ends it.
    test::NamespacePair::RunInside(net.host, [&] {
        FtpClient ftp({.replyTimeout = 1h});
        ftp.setEndpoint({.host = test::NamespacePair::kPlayerAddress, .port = kHostPort});
        std::thread canceller([&] {
            std::this_thread::sleep_for(300ms);
            ftp.cancel();
        });
        try {
            ftp.connect();
            ADD_FAILURE() << "connected through the firewall";
        } catch (const FtpError& e) {
            EXPECT_TRUE(e.cancelled()) << e.what();
        }
        canceller.join();
        EXPECT_FALSE(ftp.connected());
    });
}

}  // namespace
}  // namespace quorvel
