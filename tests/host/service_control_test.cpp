// "Start Server", "Stop Server", the server port text, and the login check with its log line.
#include <gtest/gtest.h>
#include <optional>
#include <regex>
#include <stdexcept>

#include "host/HostingService.h"
#include "tests/ftp/server_RawClient.h"
#include "tests/host/service_Support.h"
#include "tests/support/Process.h"
#include "tests/support/TestSocket.h"
#include "util/Errors.h"
#include "util/TextLog.h"

namespace quorvel {
namespace {

class RecordingFrontend : public Frontend {
public:
    void showMessage(Notice kind, const std::string& text) override { messages.push_back({kind, text}); }
    std::vector<std::pair<Notice, std::string>> messages;
};

class ServiceControl : public ::testing::Test {
protected:
    ServiceControl() : service([this](std::string line) { log.append(std::move(line)); }) {
        service.setUploadFolder(up.str());
        service.setLogin("MyLogin", "TeaKettles");
        setPort(std::to_string(test::FreePort()));
    }
    ~ServiceControl() override { service.stop(); }

    void setPort(const std::string& text) { port = text; }
    bool start() { return StartServer(uploadShown, port, service, log, ui); }
    static bool LogLine(const std::string& line, const std::string& prefix) {
        return std::regex_match(line, std::regex(prefix + "[0-9]{2}:[0-9]{2}:[0-9]{2}"));
    }

    test::TempDir up;
    bool uploadShown = true;
    std::string port;
    TextLog log;
    RecordingFrontend ui;
    HostingService service;
};

TEST_F(ServiceControl, StartAndStopShowStatusAndLog) {
    EXPECT_TRUE(start());
    EXPECT_TRUE(service.active());
    EXPECT_EQ(service.listeningPort(), std::stoi(port));
    test::RawFtp("127.0.0.1", service.listeningPort()).greeting();

    // A second start keeps the socket and adds a line.
    EXPECT_TRUE(start());
    StopServer(service, log);
    EXPECT_FALSE(service.active());
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(LogLine(lines[0], "Server created : "));
    EXPECT_TRUE(LogLine(lines[1], "Server created : "));
    EXPECT_TRUE(LogLine(lines[2], "Server Stopped : "));
    EXPECT_THROW(test::TestSocket::Connect("127.0.0.1", service.listeningPort()), std::runtime_error);

    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ServiceControl, StopWithoutStartStillReports) {
    StopServer(service, log);
    ASSERT_EQ(log.lineCount(), 1u);
    EXPECT_TRUE(LogLine(log.lines()[0], "Server Stopped : "));
}

TEST_F(ServiceControl, RestartTakesTheNewPort) {
    start();
    StopServer(service, log);
    const std::string next = std::to_string(test::FreePort());
    setPort(next);
    start();
    EXPECT_EQ(std::to_string(service.listeningPort()), next);
    test::RawFtp("127.0.0.1", service.listeningPort()).greeting();
}

TEST_F(ServiceControl, GuardsLeaveEverythingAsItWas) {
    struct Case {
        bool uploadShown;
        std::string port, guard, error;
    };
    const std::vector<Case> cases{
        {false, "21", "select upload directory first !", ""},
        {true, "abc", "", "'abc' is not a valid integer value"},
        {true, "", "", "'' is not a valid integer value"},
        {true, "21 ", "", "'21 ' is not a valid integer value"},
        {true, "99999999999", "", "'99999999999' is not a valid integer value"},
    };
    for (const auto& [shown, text, guard, error] : cases) {
        uploadShown = shown;
        setPort(text);
        ui.messages.clear();
        std::string thrown;
        try {
            EXPECT_FALSE(start());
        } catch (const Error& e) {
            thrown = e.what();
        }
        EXPECT_EQ(thrown, error) << text;
        EXPECT_EQ(ui.messages.empty(), guard.empty()) << text;
        if (!guard.empty()) {
            ASSERT_EQ(ui.messages.size(), 1u);
            EXPECT_EQ(ui.messages[0].first, Notice::Guard);
            EXPECT_EQ(ui.messages[0].second, guard);
        }
        EXPECT_FALSE(service.active());
        EXPECT_EQ(log.lineCount(), 0u);
    }
}

TEST_F(ServiceControl, PortInUseFailsAndStaysStopped) {
    std::optional<test::TestListener> taken(std::in_place, "0.0.0.0");
    setPort(std::to_string(taken->port()));
    try {
        start();
        FAIL() << "the port was taken";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Could not bind socket. Address and port are already in use.");
    }
    EXPECT_FALSE(service.active());
    EXPECT_EQ(log.lineCount(), 0u);
    taken.reset();
    EXPECT_TRUE(start());  // a later start tries again
    EXPECT_TRUE(service.active());
}

TEST_F(ServiceControl, ActiveConnectionsComeFromPortBelowListeningPort) {
    // A listening port whose neighbour below is free, so that the data port can be had.
    int listening = 0;
    for (int i = 0; i < 20 && listening == 0; ++i) {
        const int candidate = test::FreePort();
        try {
            test::TestListener probe("0.0.0.0", candidate - 1);
            listening = candidate;
        } catch (const std::runtime_error&) {
        }
    }
    ASSERT_NE(listening, 0);
    setPort(std::to_string(listening));
    start();

    test::RawFtp ftp("127.0.0.1", listening);
    ftp.login();
    test::TestListener listener("0.0.0.0");
    const int port = listener.port();
    EXPECT_EQ(ftp.command("PORT 127,0,0,1," + std::to_string(port / 256) + "," + std::to_string(port % 256)),
              "200 PORT Command successful.\r\n");
    EXPECT_EQ(ftp.command("LIST"), "125 Opening ASCII mode data connection for /bin/ls.\r\n");
    test::TestSocket data = listener.accept();
    ASSERT_TRUE(data);
    EXPECT_EQ(data.peerPort(), listening - 1);
    EXPECT_EQ(data.readToEnd(), "total 0\r\n");
    EXPECT_EQ(ftp.reply(), "226 Closing data connection.\r\n");
}

TEST_F(ServiceControl, LoginAdmitsExactlyTheHostingPageLogin) {
    start();
    const int port = service.listeningPort();
    const auto attempt = [&](const std::string& user, const std::string& passCommand) {
        test::RawFtp ftp("127.0.0.1", port);
        ftp.greeting();
        ftp.command("USER " + user);
        return ftp.command(passCommand);
    };
    struct Case {
        std::string login, password, user, passCommand;
        bool admitted;
    };
    const std::vector<Case> cases{
        {"MyLogin", "TeaKettles", "MyLogin", "PASS TeaKettles", true},
        {"MyLogin", "TeaKettles", "mylogin", "PASS TeaKettles", false},
        {"MyLogin", "TeaKettles", "MyLogin ", "PASS TeaKettles", false},
        {"MyLogin", "TeaKettles", "MyLogin", "PASS TeaKettles ", false},
        {"MyLogin", "TeaKettles", "anonymous", "PASS me@example.org", false},
        {"anonymous", "me@example.org", "anonymous", "PASS me@example.org", true},
        {"MyLogin", "", "MyLogin", "PASS", true},
        {"MyLogin", "x", "MyLogin", "PASS", false},
    };
    for (const auto& [login, password, user, passCommand, admitted] : cases) {
        // The password field changes while the service runs: the next PASS sees the new text.
        service.setLogin(login, password);
        const std::size_t before = log.lineCount();
        EXPECT_EQ(attempt(user, passCommand), admitted ? "230 User logged in, proceed.\r\n" : "530 Not logged in.\r\n")
            << user << " / " << passCommand;
        // One "Sombody Connect : " line per admitted login, none for a refused one.
        ASSERT_EQ(log.lineCount(), before + (admitted ? 1 : 0));
        if (admitted) {
            EXPECT_TRUE(LogLine(log.lines().back(), "Sombody Connect : "));
        }
    }
}

}  // namespace
}  // namespace quorvel
