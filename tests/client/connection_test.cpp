// "Connect To Server" and "dissconnect": log lines, messages and failure paths.
#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "client/Connection.h"
#include "ftp/FtpClient.h"
#include "tests/client/client_Player.h"
#include "tests/client/connection_ForeignHost.h"
#include "tests/client/connection_TestFrontend.h"
#include "tests/ftp/client_FakeFtpServer.h"
#include "tests/support/TempDir.h"

namespace quorvel {
namespace {

using namespace std::chrono_literals;
using test::FakeFtpOptions;
using test::FakeFtpServer;
using test::kRateLine;
using test::RecordingFrontend;
using test::WithoutRates;


struct Client {
    test::Player ws;
    RecordingFrontend ui;
    ClientSession session;

    explicit Client(int port) {
        ws.host = "127.0.0.1";
        ws.port = std::to_string(port);
        session.ftp().setLimits({.replyTimeout = 2s, .dataConnectTimeout = 300ms});
    }
    void connect() { ws.connect(session, ui); }
    // Rate lines depend on timing, so they are dropped before comparing.
    std::vector<std::string> log() const { return WithoutRates(ws.log.lines()); }
};

using Lines = std::vector<std::string>;

TEST(ClientConnection, PortTextConvertsAsAWholeNumber) {
    struct Case {
        std::string_view text;
        int value;  // 0 with `fails`
        bool fails;
    };
    // "$15" and "0x15" both read as hexadecimal, giving 21, and leading spaces, "+" and "-1" are
    // accepted. A trailing space, a letter, a doubled minus, 2147483648 (one past the int maximum)
    // and a bare "$" all fail.
    const std::array cases{
        Case{"21", 21, false},     Case{"  2121", 2121, false}, Case{"+21", 21, false},
        Case{"$15", 21, false},    Case{"0x15", 21, false},     Case{"-1", -1, false},
        Case{"", 0, true},         Case{"21 ", 0, true},        Case{"2l", 0, true},
        Case{"--5", 0, true},      Case{"2147483648", 0, true}, Case{"$", 0, true},
    };
    for (const auto& [text, value, fails] : cases) {
        if (fails) {
            try {
                PortFromText(std::string(text));
                ADD_FAILURE() << text;
            } catch (const Error& e) {
                // The message quotes the text exactly as given, including its spaces.
                EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' is not a valid integer value");
            }
        } else {
            EXPECT_EQ(PortFromText(std::string(text)), value) << text;
        }
    }
}

TEST(ClientConnection, CompleteConnectLogsEachStepAfterItSucceeded) {
    FakeFtpServer host({});
    Client c(host.port());
    c.connect();
    EXPECT_TRUE(c.ui.messages.empty());
    // After login, an empty line, the listing's rate and byte counts, and then the final line
    // appear only once each step has succeeded.
    EXPECT_EQ(c.log(), (Lines{"trying to connect to server...", "trying to login to server...", "", "0.00 Kb/s",
                              "0 / 0 octets", "86/0 octets", "connected to server"}));
    EXPECT_EQ(c.ws.listing, (Lines{"-rw-r--r-- 1 ftp ftp 3 Jan 01 00:00 a.zip",
                                    "-rw-r--r-- 1 ftp ftp 0 Jan 01 00:00 b.zip"}));
    // A completed connect must not leave a transfer marked as running.
    EXPECT_FALSE(c.session.transfer().TransferInProgress);
}

TEST(ClientConnection, FailuresShowTheirMessageAndLogOnlyWhatSucceeded) {
    FakeFtpServer host({});
    struct Case {
        std::string_view what;
        std::string port;  // empty: the host's
        std::string password;
        std::string_view message;
        Lines log;
    };
    // Port 0 and a free port with nothing listening give the same not-running message and log
    // nothing; a wrong password logs only the connect step.
    const std::array cases{
        Case{"port 0", "0", "TeaKettles", "Maybe the server is not running", {}},
        Case{"nothing listening", std::to_string(test::FreePort()), "TeaKettles", "Maybe the server is not running", {}},
        Case{"wrong password", "", "Coffee", "Wrong password or loginname !", {"trying to connect to server..."}},
    };
    for (const auto& [what, port, password, message, log] : cases) {
        Client c(host.port());
        if (!port.empty()) c.ws.port = port;
        c.ws.password = password;
        c.connect();
        EXPECT_EQ(c.ui.messages, (std::vector<RecordingFrontend::Message>{{Notice::Guard, std::string(message)}}))
            << what;
        EXPECT_EQ(c.log(), log) << what;
        EXPECT_FALSE(c.session.ftp().connected()) << what;
    }
    EXPECT_EQ(host.commands().back(), "QUIT");  // a refused login closes with QUIT
}

// The conversion error leaves `connect` as an exception rather than becoming a message: nothing is
// logged, the endpoint keeps its default port 21, and the host sees no session.
TEST(ClientConnection, PortThatIsNoNumberStopsBeforeAnyTraffic) {
    FakeFtpServer host({});
    Client c(host.port());
    c.ws.port = "2l";
    try {
        c.connect();
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "'2l' is not a valid integer value");
    }
    EXPECT_TRUE(c.ws.log.lines().empty());
    EXPECT_EQ(c.session.ftp().endpoint().host, "127.0.0.1");  // the host is already set, the port is not
    EXPECT_EQ(c.session.ftp().endpoint().port, 21);
    EXPECT_EQ(host.sessionsStarted(), 0);
}

// A second connect while connected shows the not-running message and drops the link without
// sending QUIT; a third connect succeeds with no further message.
TEST(ClientConnection, SecondConnectWhileConnectedClosesAndAThirdConnectsAfresh) {
    FakeFtpServer host({});
    Client c(host.port());
    c.connect();
    c.connect();
    EXPECT_EQ(c.ui.messages.at(0).text, "Maybe the server is not running");
    EXPECT_FALSE(c.session.ftp().connected());
    ASSERT_TRUE(host.waitSessionsEnded(1));
    for (auto& command : host.commands()) EXPECT_NE(command, "QUIT");
    c.connect();
    EXPECT_EQ(c.ws.log.lines().back(), "connected to server");
    EXPECT_EQ(c.ui.messages.size(), 1u);
}

// Disconnecting without a connection throws and logs nothing; with one, the last two commands sent
// are ABOR and then QUIT.
TEST(ClientConnection, DissconnectSendsAborThenQuitAndFailsWithoutAConnection) {
    FakeFtpServer host({});
    Client c(host.port());
    EXPECT_THROW(c.ws.disconnect(c.session, c.ui), Error);
    EXPECT_TRUE(c.ws.log.lines().empty());
    c.connect();
    c.ws.disconnect(c.session, c.ui);
    EXPECT_EQ(c.ws.log.lines().back(), "Dissconnected from server");
    EXPECT_FALSE(c.session.ftp().connected());
    ASSERT_TRUE(host.waitSessionsEnded(1));
    auto commands = host.commands();
    EXPECT_EQ(Lines(commands.end() - 2, commands.end()), (Lines{"ABOR", "QUIT"}));
}

TEST(ClientConnection, ListingThatNeverArrivesIsSilentAndStaysLoggedIn) {
    // With no data connection and neither EPSV nor PASV offered, the listing never arrives: only
    // the first two steps are logged, no message is shown, and the control link stays up.
    FakeFtpServer host({.neverConnect = true, .epsv = false, .pasv = false});
    Client c(host.port());
    c.connect();
    EXPECT_TRUE(c.ui.messages.empty());
    EXPECT_EQ(c.log(), (Lines{"trying to connect to server...", "trying to login to server..."}));
    EXPECT_TRUE(c.session.ftp().connected());
}

// When passive mode is offered, the client reaches the listing and ends in passive mode.
TEST(ClientConnection, ListingReachesAHostBehindNatInPassiveMode) {
    FakeFtpServer host({.neverConnect = true});
    Client c(host.port());
    c.connect();
    EXPECT_EQ(c.ws.log.lines().back(), "connected to server");
    EXPECT_TRUE(c.session.ftp().passive());
}

TEST(ClientConnection, SessionEndQuitsTheConnection) {
    FakeFtpServer host({});
    {
        Client c(host.port());
        c.connect();
    }
    ASSERT_TRUE(host.waitSessionsEnded(1));
    EXPECT_EQ(host.commands().back(), "QUIT");
}

TEST(ClientConnection, ConnectsToAForeignHost) {
#ifdef _WIN32
    GTEST_SKIP() << "the foreign host is Python's pyftpdlib, a Linux peer";
#endif
    test::TempDir served;
    served.write("a.zip", "abc");
    test::ForeignFtpHost host(served.str(), "MyLogin", "TeaKettles");
    Client c(host.port());
    c.connect();
    EXPECT_TRUE(c.ui.messages.empty());
    EXPECT_EQ(c.ws.log.lines().back(), "connected to server");
    ASSERT_EQ(c.ws.listing.size(), 1u);
    EXPECT_NE(c.ws.listing[0].find("a.zip"), std::string::npos);
    // Against this host the client stays in active mode, and a wrong password again logs only the
    // connect step.
    EXPECT_FALSE(c.session.ftp().passive());

    Client wrong(host.port());
    wrong.ws.password = "Coffee";
    wrong.connect();
    EXPECT_EQ(wrong.ui.messages.at(0).text, "Wrong password or loginname !");
    EXPECT_EQ(wrong.log(), (Lines{"trying to connect to server..."}));
}

}  // namespace
}  // namespace quorvel
