// The server's limits on loopback with raw clients: idle and login timeouts, caps on
// connections in all and per address, the pause after a failed login that holds nobody else,
// active data connections to the unspecified address, and a process out of descriptors.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <thread>
#include <vector>

#include "ftp/server/FtpServer.h"
#include "tests/ftp/server_RawClient.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestSocket.h"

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

#ifndef _WIN32
// The server in a child process allowed only `descriptors` open files, so that running out of
// them touches nothing else. The child tells its port through a pipe and stops once the pipe
// to it closes.
class DescriptorCappedServer {
public:
    explicit DescriptorCappedServer(rlim_t descriptors) {
        int toParent[2], toChild[2];
        if (::pipe2(toParent, O_CLOEXEC) != 0 || ::pipe2(toChild, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(toParent[0]);
            ::close(toChild[1]);
            const rlimit cap{descriptors, descriptors};
            int code = 1;
            try {
                if (::setrlimit(RLIMIT_NOFILE, &cap) != 0) throw std::runtime_error("setrlimit");
                OneLogin events;
                FtpServer server(events, {.maxConnections = 100'000, .maxPerAddress = 100'000});
                server.start(0, 0);
                const std::uint16_t chosen = server.port();
                if (::write(toParent[1], &chosen, sizeof chosen) != sizeof chosen) throw std::runtime_error("write");
                char end;
                while (::read(toChild[0], &end, 1) > 0) {
                }
                server.stop();
                code = 0;
            } catch (...) {
            }
            ::_exit(code);
        }
        ::close(toParent[1]);
        ::close(toChild[0]);
        toChild_ = UniqueFd(toChild[1]);
        UniqueFd fromChild(toParent[0]);
        pollfd ready{fromChild.get(), POLLIN, 0};
        if (pid_ < 0 || ::poll(&ready, 1, test::kSocketWaitMs) != 1 ||
            ::read(fromChild.get(), &port_, sizeof port_) != sizeof port_)
            throw std::runtime_error("the capped server did not start");
    }
    ~DescriptorCappedServer() {
        toChild_ = UniqueFd();
        for (int i = 0; i < 100 && ::waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (::kill(pid_, 0) == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    DescriptorCappedServer(const DescriptorCappedServer&) = delete;
    DescriptorCappedServer& operator=(const DescriptorCappedServer&) = delete;

    RawFtp connect() const { return RawFtp("127.0.0.1", port_); }

private:
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
    UniqueFd toChild_;
};
#endif

TEST(ServerLimits, OutOfDescriptorsNewConnectionsAreRefusedNotLeftWaiting) {
#ifdef _WIN32
    GTEST_SKIP() << "a cap on a process's open descriptors (setrlimit) is POSIX";
#else
#ifdef __SANITIZE_ADDRESS__
    // The sanitizers' runtime probes memory through a pipe of its own, which fails once the server
    // has used up its descriptors, and then reports sound objects as invalid.
    GTEST_SKIP() << "needs every descriptor of the process, which the sanitizers' runtime also uses";
#endif
    DescriptorCappedServer host(64);
    std::vector<RawFtp> idle;
    bool refused = false;
    for (int i = 0; i < 200 && !refused; ++i) {
        RawFtp client = host.connect();
        const std::string greeting = client.greeting();
        if (greeting == kRefused) {
            EXPECT_TRUE(client.closedByServer());
            refused = true;
            break;
        }
        ASSERT_EQ(greeting, kGreeting) << "connection " << i << " was left waiting";
        idle.push_back(std::move(client));
    }
    ASSERT_TRUE(refused) << "never ran out of descriptors";
    EXPECT_GT(idle.size(), 20u);

    // A few players leave; the server notices in its own time, so the next login tries a bounded
    // number of times.
    idle.erase(idle.begin(), idle.begin() + 4);
    bool loggedIn = false;
    for (int i = 0; i < 50 && !loggedIn; ++i) {
        RawFtp player = host.connect();
        if (player.greeting() != kGreeting) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        EXPECT_EQ(player.command("USER MyLogin").substr(0, 4), "331 ");
        EXPECT_EQ(player.command("PASS TeaKettles").substr(0, 4), "230 ");
        loggedIn = true;
    }
    EXPECT_TRUE(loggedIn);
#endif
}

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
    EXPECT_FALSE(guesser.readable(0));
    EXPECT_EQ(guesser.reply(), "530 Not logged in.\r\n");
}

TEST(ServerLimits, UnspecifiedActiveAddressMeansTheClient) {
    Server host({});
    RawFtp ftp = host.connect();
    ftp.login();
    for (const bool extended : {false, true}) {
        test::TestListener listener("0.0.0.0");
        const int port = listener.port();
        const std::string command = extended ? "EPRT |1|0.0.0.0|" + std::to_string(port) + "|"
                                              : "PORT 0,0,0,0," + std::to_string(port / 256) + "," +
                                                    std::to_string(port % 256);
        EXPECT_EQ(ftp.command(command).substr(0, 4), "200 ") << command;
        EXPECT_EQ(ftp.command("NLST"), "125 Opening ASCII mode data connection for file list.\r\n");
        test::TestSocket data = listener.accept();
        ASSERT_TRUE(data);
        EXPECT_EQ(data.readToEnd(), "a.zip\r\n");
        EXPECT_EQ(ftp.reply(), "226 Closing data connection.\r\n");
    }
}

}  // namespace
}  // namespace quorvel::ftpserver
