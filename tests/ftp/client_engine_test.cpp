// The FTP client engine against a scripted host: the exchange, the failure rules and the
// passive retry.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string_view>
#include <thread>

#include "ftp/FtpClient.h"
#include "tests/ftp/client_FakeFtpServer.h"
#include "tests/ftp/client_Support.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace quorvel {
namespace {

using test::Aim;
using test::ExpectCommands;
using test::FakeFtpOptions;
using test::FakeFtpServer;

using namespace std::chrono_literals;

// Collects the client's work events as strings so a test can compare the whole sequence at once;
// bind hands out three callbacks, for begin, work and end in that order, and they capture this, so
// the Events object must outlive the client's use of them.
struct Events {
    std::vector<std::string> seen;
    FtpWorkEvents bind() {
        return {[this](std::int64_t m) { seen.push_back("begin " + std::to_string(m)); },
                [this](std::int64_t c) { seen.push_back("work " + std::to_string(c)); },
                [this] { seen.push_back("end"); }};
    }
};

// The command list shows the exchange: SYST and FEAT on connect, USER, PASS and a second FEAT on
// login, then TYPE A and an active-mode PORT with the loopback address before LIST.
TEST(ClientEngine, CompleteConnectSendsTheExpectedExchange) {
    FakeFtpServer host({});
    FtpClient ftp;
    Aim(ftp, host);
    ftp.connect();
    ftp.login();
    auto listing = ftp.list();
    EXPECT_EQ(listing, (std::vector<std::string>{"-rw-r--r-- 1 ftp ftp 3 Jan 01 00:00 a.zip",
                                                 "-rw-r--r-- 1 ftp ftp 0 Jan 01 00:00 b.zip"}));
    // Active mode worked on the first try, so the client never switched to passive.
    EXPECT_FALSE(ftp.passive());
    ftp.disconnect();
    EXPECT_FALSE(ftp.connected());
    ASSERT_TRUE(host.waitSessionsEnded(1));
    // The PORT entry ends in "*" because the port bytes after the address change from run to run.
    ExpectCommands(host.commands(), {"SYST", "FEAT", "USER MyLogin", "PASS TeaKettles", "FEAT", "TYPE A",
                                     "PORT 127,0,0,1,*", "LIST", "QUIT"});
}

// Each case must either connect or throw Error, and connected() must then agree, so a failed
// connect leaves no half-open session behind.
TEST(ClientEngine, ConnectFailsAndLeavesNothingOpen) {
    FakeFtpServer refusing({.greeting = "421 Too many users"});
    FakeFtpServer chatty({.greeting = "120 Wait a moment\r\n220 Ready now"});
    FakeFtpServer mute({.greeting = "", .replies = {{"SYST", ""}}});
    struct Case {
        std::string_view what;
        std::string host;
        int port;
        bool connects;
    };
    // For the port past 65535, 65536 plus chatty's port reduces modulo 65536 to chatty's own port,
    // so a client that wrapped the value would reach a host that accepts instead of failing.
    const std::array cases{
        Case{"port 0", "127.0.0.1", 0, false},
        Case{"port past 65535", "127.0.0.1", 65536 + chatty.port(), false},
        Case{"empty host", "", chatty.port(), false},
        Case{"greeting not 220", "127.0.0.1", refusing.port(), false},
        Case{"1xx before 220", "127.0.0.1", chatty.port(), true},
        Case{"no greeting at all", "127.0.0.1", mute.port(), false},
        Case{"nothing listening", "127.0.0.1", test::FreePort(), false},
    };
    for (const auto& [what, hostName, port, connects] : cases) {
        // The short reply timeout keeps the mute host's case, which can only end by timing out,
        // quick.
        FtpClient ftp({.replyTimeout = 300ms});
        ftp.setEndpoint({.host = hostName, .port = port});
        if (connects) {
            EXPECT_NO_THROW(ftp.connect()) << what;
        } else {
            EXPECT_THROW(ftp.connect(), Error) << what;
        }
        EXPECT_EQ(ftp.connected(), connects) << what;
    }
    EXPECT_TRUE(refusing.commands().empty());  // no QUIT before a greeting was accepted
}

// A connect while already connected throws and drops the open connection, sending no QUIT; the
// only QUIT in the commands comes from the last disconnect.
TEST(ClientEngine, SecondConnectClosesTheOpenConnectionWithoutQuit) {
    FakeFtpServer host({});
    FtpClient ftp;
    Aim(ftp, host);
    ftp.connect();
    EXPECT_THROW(ftp.connect(), Error);
    EXPECT_FALSE(ftp.connected());
    // Waiting until the host has seen the first session end keeps its commands in a fixed order
    // before the next connect.
    ASSERT_TRUE(host.waitSessionsEnded(1));
    ftp.connect();  // a third try opens a new connection
    EXPECT_TRUE(ftp.connected());
    ftp.disconnect();
    ASSERT_TRUE(host.waitSessionsEnded(2));
    ExpectCommands(host.commands(), {"SYST", "FEAT", "SYST", "FEAT", "QUIT"});
}

TEST(ClientEngine, LoginFollowsTheReplyRules) {
    struct Case {
        std::string_view what;
        std::map<std::string, std::string> replies;
        std::string password;
        bool succeeds;
        std::string_view message;
    };
    const std::array cases{
        Case{"331 then 230", {}, "TeaKettles", true, ""},
        Case{"wrong password", {}, "Coffee", false, "Login incorrect."},
        Case{"230 to USER", {{"USER", "230 Welcome"}}, "x", true, ""},
        Case{"232 to USER", {{"USER", "232 Welcome"}}, "x", true, ""},
        Case{"account wanted", {{"USER", "332 Need account"}}, "x", false, "Need account"},
        Case{"202 to PASS", {{"PASS", "202 Superfluous"}}, "x", false, "Superfluous"},
        Case{"type refused", {{"TYPE", "504 No"}}, "TeaKettles", false, "No"},
    };
    for (const auto& [what, replies, password, succeeds, message] : cases) {
        FakeFtpServer host({.replies = replies});
        FtpClient ftp;
        Aim(ftp, host);
        // Sets the endpoint again only to swap in this case's password, keeping the limits Aim
        // set.
        ftp.setEndpoint({.host = "127.0.0.1", .port = host.port(), .username = "MyLogin", .password = password});
        ftp.connect();
        if (succeeds) {
            EXPECT_NO_THROW(ftp.login()) << what;
        } else {
            try {
                ftp.login();
                ADD_FAILURE() << what;
            } catch (const Error& e) {
                EXPECT_EQ(std::string_view(e.what()), message) << what;
            }
        }
    }
}

// SIZE gives the number from the reply, nothing for a file the host lacks, and an Error when not
// connected.
TEST(ClientEngine, SizeReadsTheNumberOrNothing) {
    FakeFtpServer host({.files = {{"a.zip", "abc"}}});
    FtpClient ftp;
    Aim(ftp, host);
    EXPECT_THROW(ftp.size("a.zip"), Error);  // never connected
    ftp.connect();
    EXPECT_EQ(ftp.size("a.zip"), 3);
    EXPECT_EQ(ftp.size("missing.zip"), std::nullopt);
    // A name holding CRLF is refused before sending, which the last command proves: it is still
    // the earlier SIZE.
    EXPECT_THROW(ftp.size("a.zip\r\nDELE a.zip"), Error);  // no second command smuggled in a name
    EXPECT_EQ(host.commands().back(), "SIZE missing.zip");
}

// With 1000-byte blocks the 2503-byte file arrives as 1000, 1000 and 503 bytes, and each work
// event carries the running total, so 1000, 2000, 2503, after begin reports the start offset 0.
TEST(ClientEngine, GetWritesTheWholeFileInBlocksWithWorkEvents) {
    test::TempDir dir;
    const std::string content = std::string(2500, 'x') + "end";
    FakeFtpServer host({.files = {{"a.zip", content}}});
    FtpClient ftp;
    Aim(ftp, host, [](FtpClientLimits& limits) { limits.blockBytes = 1000; });
    Events events;
    ftp.setWorkEvents(events.bind());
    ftp.connect();
    ftp.login();
    ftp.setTransferType(FtpTransferType::Binary);
    // The 5000-byte older copy proves that get truncates the target: without that, bytes past 2503
    // would survive.
    auto target = dir.write("a.zip", std::string(5000, 'o'));  // an older, longer copy
    ftp.get("a.zip", target.string());
    EXPECT_EQ(test::ReadFile(target), content);
    EXPECT_EQ(events.seen, (std::vector<std::string>{"begin 0", "work 1000", "work 2000", "work 2503", "end"}));
    // The listing switches to ASCII and back to image type.
    events.seen.clear();
    ftp.list();
    ExpectCommands(host.commands(), {"SYST", "FEAT", "USER MyLogin", "PASS TeaKettles", "FEAT", "TYPE A", "TYPE I",
                                     "PORT*", "RETR a.zip", "TYPE A", "PORT*", "LIST", "TYPE I"});
}

TEST(ClientEngine, FailedTransfersStillEndTheirWorkAndKeepTheConnectionInStep) {
    FakeFtpServer host({.files = {{"a.zip", "abc"}, {"bad.zip", "abc"}}});
    FtpClient ftp;
    Aim(ftp, host);
    Events events;
    ftp.setWorkEvents(events.bind());
    ftp.connect();
    ftp.login();
    // Refused before any data: no work events.
    EXPECT_THROW(ftp.get("missing.zip", "/dev/null"), Error);
    EXPECT_TRUE(events.seen.empty());
    // Writing fails part-way: begin and end all the same.
    EXPECT_THROW(ftp.get("a.zip", "/dev/full"), Error);
    EXPECT_EQ(events.seen, (std::vector<std::string>{"begin 0", "end"}));
    // A correct SIZE afterwards shows the failed transfer's final reply was read, so the next
    // reply is not misread.
    EXPECT_EQ(ftp.size("a.zip"), 3);  // the transfer's own reply was read, replies stay in step
}

TEST(ClientEngine, AFinalReplySeenBeforeTheDataConnectionStillGetsTheData) {
    test::TempDir dir;
    const std::string content(100000, 'd');
    // The host sends its final transfer reply before opening the data connection, and the client
    // must still read all 100000 bytes instead of stopping at that reply.
    FakeFtpServer host({.files = {{"a.zip", content}}, .finalReplyFirst = true});
    FtpClient ftp;
    Aim(ftp, host);
    ftp.connect();
    ftp.login();
    const auto target = dir.path() / "a.zip";
    ftp.get("a.zip", target.string());
    EXPECT_EQ(test::ReadFile(target), content);
    EXPECT_EQ(ftp.size("a.zip"), static_cast<std::int64_t>(content.size())) << "replies stay in step";
}

TEST(ClientEngine, BadFinalReplyFailsAfterTheData) {
    test::TempDir dir;
    // The data arrives in full but the final reply is 451, so get must still throw, after end has
    // been reported.
    FakeFtpServer host({.files = {{"a.zip", "abc"}}, .retrFinalReply = "451 Local error."});
    FtpClient ftp;
    Aim(ftp, host);
    Events events;
    ftp.setWorkEvents(events.bind());
    ftp.connect();
    ftp.login();
    EXPECT_THROW(ftp.get("a.zip", (dir.path() / "a.zip").string()), Error);
    EXPECT_EQ(events.seen.back(), "end");
}

// In each case active mode fails, the same transfer is retried passive and succeeds, and the next
// transfer goes passive directly. When the data connection never comes, the client waits one
// data-connection limit and sends ABOR first; when EPSV is unknown it falls back to PASV, and the
// second transfer tries EPSV again, so that failure is not remembered.
TEST(ClientEngine, MissingDataConnectionIsRetriedPassiveAndStaysPassive) {
    struct Case {
        std::string_view what;
        FakeFtpOptions options;
        std::vector<std::string_view> afterLogin;
    };
    const std::array cases{
        Case{"connection never comes",
             {.files = {{"a.zip", "abc"}}, .neverConnect = true},
             {"PORT*", "RETR a.zip", "ABOR", "EPSV", "RETR a.zip", "EPSV", "RETR a.zip"}},
        Case{"PORT refused, EPSV unknown",
             {.files = {{"a.zip", "abc"}}, .refusePort = true, .epsv = false},
             {"PORT*", "EPSV", "PASV", "RETR a.zip", "EPSV", "PASV", "RETR a.zip"}},
        // PORT "accepted" without taking the address: the host cannot connect and answers 425.
        Case{"host answers 425",
             {.files = {{"a.zip", "abc"}}, .replies = {{"PORT", "200 Fine."}}},
             {"PORT*", "RETR a.zip", "EPSV", "RETR a.zip", "EPSV", "RETR a.zip"}},
    };
    for (const auto& [what, options, afterLogin] : cases) {
        test::TempDir dir;
        FakeFtpServer host(options);
        FtpClient ftp;
        Aim(ftp, host);
        ftp.connect();
        ftp.login();
        ftp.setTransferType(FtpTransferType::Binary);
        auto first = dir.path() / "first";
        auto second = dir.path() / "second";
        ftp.get("a.zip", first.string());
        EXPECT_TRUE(ftp.passive()) << what;
        EXPECT_TRUE(ftp.passiveNeeded()) << what;
        ftp.get("a.zip", second.string());
        EXPECT_EQ(test::ReadFile(first), "abc") << what;
        EXPECT_EQ(test::ReadFile(second), "abc") << what;
        auto commands = host.commands();
        // The first seven commands are the five from connect and login plus TYPE A and TYPE I.
        commands.erase(commands.begin(), commands.begin() + 7);  // through TYPE I
        ExpectCommands(commands, afterLogin);
        // A new connection tries active mode first again.
        ftp.disconnect();
        ftp.connect();
        EXPECT_FALSE(ftp.passive()) << what;
        EXPECT_FALSE(ftp.passiveNeeded()) << what;
    }
}

TEST(ClientEngine, AbortAndDisconnect) {
    FakeFtpServer host({});
    FtpClient ftp;
    Aim(ftp, host);
    // Abort throws when never connected, while disconnect with nothing open does nothing.
    EXPECT_THROW(ftp.abort(), Error);  // never connected
    EXPECT_NO_THROW(ftp.disconnect());  // nothing to close
    ftp.connect();
    // Abort with no transfer running still sends ABOR and keeps the connection.
    ftp.abort();
    EXPECT_TRUE(ftp.connected());
    ftp.disconnect();
    EXPECT_THROW(ftp.abort(), Error);
    ASSERT_TRUE(host.waitSessionsEnded(1));
    ExpectCommands(host.commands(), {"SYST", "FEAT", "ABOR", "QUIT"});
}

TEST(ClientEngine, UnansweredAbortTimesOutAndKeepsTheConnection) {
    // The host never answers ABOR, so abort waits the 200ms reply limit, throws, and leaves the
    // connection open.
    FakeFtpServer host({.answerAbor = false});
    FtpClient ftp;
    Aim(ftp, host, [](FtpClientLimits& limits) { limits.replyTimeout = 200ms; });
    ftp.connect();
    EXPECT_THROW(ftp.abort(), Error);
    EXPECT_TRUE(ftp.connected());
}

TEST(ClientEngine, AbortFromAnotherThreadBreaksARunningTransferOff) {
    // A slow host: the transfer is still running when it is aborted.
    test::TempDir dir;
    // With 1 MiB sent in pauses of 5ms per chunk, the download is still running when the other
    // thread aborts it.
    FakeFtpServer host({.files = {{"big.zip", std::string(1 << 20, 'x')}}, .chunkPause = 5ms});
    FtpClient ftp;
    Aim(ftp, host, [](FtpClientLimits& limits) { limits.blockBytes = 4096; });
    // Atomic because the transfer thread increments it while the stopper thread reads it.
    std::atomic<int> blocks{0};
    ftp.setWorkEvents({[](std::int64_t) {}, [&](std::int64_t) { ++blocks; }, [] {}});
    ftp.connect();
    ftp.login();
    std::thread stopper([&] {
        // Waits up to 500 × 10ms = 5s for the first block, so the abort lands mid-transfer.
        for (int i = 0; i < 500 && blocks == 0; ++i) std::this_thread::sleep_for(10ms);
        ftp.abort();
    });
    EXPECT_THROW(ftp.get("big.zip", (dir.path() / "big.zip").string()), Error);
    stopper.join();
    EXPECT_TRUE(ftp.connected());
    // The SIZE reply of 1048576 shows the aborted transfer's replies were consumed.
    EXPECT_EQ(ftp.size("big.zip"), 1 << 20);  // replies still in step
}

}  // namespace
}  // namespace quorvel
