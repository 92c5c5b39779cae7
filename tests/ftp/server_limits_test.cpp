// The server's limits on loopback with raw clients: idle and login timeouts, caps on
// connections in all and per address, the pause after a failed login that holds nobody else,
// and active data connections to the unspecified address.
#include <gtest/gtest.h>
#include <thread>

#include "ftp/server/FtpServer.h"
#include "tests/ftp/server_RawClient.h"
#include "tests/support/TempDir.h"

namespace quorvel::ftpserver {
namespace {

using test::RawFtp;

constexpr std::string_view kGreeting = "220 Indy FTP Server ready.\r\n";
constexpr std::string_view kRefused = "421 Service not available, closing control connection.\r\n";

class OneLogin : public ServerEvents {
public:
    bool onUserLogin(ClientContext&, const std::string& user, const std::string& password) override {
        return user == "MyLogin" && password == "TeaKettles";
    }
    void onListDirectory(ClientContext&, const std::string&, Listing& listing, const std::string&,
                         const std::string&) override {
        ListingItem item;
        item.name = "a.zip";
        listing.items.push_back(item);
    }
    std::optional<std::int64_t> onGetFileSize(ClientContext&, const std::string&) override { return std::nullopt; }
    std::unique_ptr<FileStream> onRetrieveFile(ClientContext&, const std::string&) override { return nullptr; }
    void onMLST(ClientContext&, const std::string&, Listing&) override {}
    std::vector<std::string> onStat(ClientContext&) override { return {}; }
};

struct Server {
    explicit Server(ServerOptions options) : server(events, options) { server.start(0, 0); }
    RawFtp connect(const std::string& from = {}) { return RawFtp("127.0.0.1", server.port(), from); }
    // Waits (bounded) until the server counts `count` connections.
    bool connectionsAre(std::size_t count) {
        for (int i = 0; i < 100 && server.connectionCount() != count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return server.connectionCount() == count;
    }
    OneLogin events;
    FtpServer server;
};

TEST(ServerLimits, SilentConnectionsAreClosedBeforeAndAfterLogin) {
    Server host({.idleTimeout = std::chrono::milliseconds(400), .loginTimeout = std::chrono::milliseconds(200)});
    RawFtp waiting = host.connect();
    EXPECT_EQ(waiting.greeting(), kGreeting);
    EXPECT_EQ(waiting.reply(), kRefused);  // nothing sent: the login limit
    EXPECT_TRUE(waiting.closedByServer());

    RawFtp idle = host.connect();
    idle.login();
    EXPECT_EQ(idle.command("NOOP"), "200 NOOP Command successful.\r\n");
    EXPECT_EQ(idle.reply(), kRefused);  // logged in, then silent: the idle limit
    EXPECT_TRUE(idle.closedByServer());
    EXPECT_TRUE(host.connectionsAre(0));
}

TEST(ServerLimits, ConnectionsBeyondTheCapsAreRefused) {
    Server host({.maxConnections = 3, .maxPerAddress = 2});
    RawFtp first = host.connect("127.0.0.1"), second = host.connect("127.0.0.1");
    EXPECT_EQ(first.greeting(), kGreeting);
    EXPECT_EQ(second.greeting(), kGreeting);
    RawFtp third = host.connect("127.0.0.1");  // a third from one address
    EXPECT_EQ(third.greeting(), kRefused);
    EXPECT_TRUE(third.closedByServer());

    RawFtp other = host.connect("127.0.0.2");  // another address still gets in
    EXPECT_EQ(other.greeting(), kGreeting);
    RawFtp fourth = host.connect("127.0.0.3");  // but not beyond the cap in all
    EXPECT_EQ(fourth.greeting(), kRefused);

    EXPECT_EQ(first.command("QUIT"), "221 Goodbye.\r\n");
    ASSERT_TRUE(host.connectionsAre(2));
    RawFtp again = host.connect("127.0.0.1");  // a freed place is taken again
    again.login();
    EXPECT_EQ(again.command("NOOP"), "200 NOOP Command successful.\r\n");
}

TEST(ServerLimits, FailedLoginPausesOnlyItsOwnConnection) {
    Server host({.failedLoginDelay = std::chrono::seconds(2)});
    RawFtp guesser = host.connect("127.0.0.2");
    guesser.greeting();
    EXPECT_EQ(guesser.command("USER MyLogin"), "331 User name okay, need password.\r\n");
    guesser.sendRaw("PASS wrong\r\n");

    // Meanwhile another client logs in and is answered before the guesser.
    RawFtp player = host.connect("127.0.0.1");
    player.login();
    EXPECT_EQ(player.command("NOOP"), "200 NOOP Command successful.\r\n");
    EXPECT_FALSE(test::Readable(guesser.fd(), 0));
    EXPECT_EQ(guesser.reply(), "530 Not logged in.\r\n");
}

TEST(ServerLimits, UnspecifiedActiveAddressMeansTheClient) {
    Server host({});
    RawFtp ftp = host.connect();
    ftp.login();
    for (const bool extended : {false, true}) {
        UniqueFd listener = OpenListener(SocketAddress::Any(AF_INET, 0), 1);
        const int port = SocketAddress::LocalOf(listener.get()).port();
        const std::string command = extended ? "EPRT |1|0.0.0.0|" + std::to_string(port) + "|"
                                              : "PORT 0,0,0,0," + std::to_string(port / 256) + "," +
                                                    std::to_string(port % 256);
        EXPECT_EQ(ftp.command(command).substr(0, 4), "200 ") << command;
        EXPECT_EQ(ftp.command("NLST"), "125 Opening ASCII mode data connection for file list.\r\n");
        ASSERT_TRUE(test::Readable(listener.get()));
        UniqueFd data(::accept(listener.get(), nullptr, nullptr));
        EXPECT_EQ(test::ReadToEnd(data.get()), "a.zip\r\n");
        EXPECT_EQ(ftp.reply(), "226 Closing data connection.\r\n");
    }
}

}  // namespace
}  // namespace quorvel::ftpserver
