// The client engine where the network or the host lets it down: a host that cannot reach us,
// a download resumed part-way, a transfer cancelled from another thread, and the kind every
// failure carries.
#include <gtest/gtest.h>

#include <array>
#include <functional>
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

// The commands each login produces, counting the SYST and FEAT that connect sends before it.
const std::vector<std::string_view> kLogin = {"SYST", "FEAT", "USER MyLogin", "PASS TeaKettles", "FEAT"};

// Concatenates the parts in order; the views still point at the caller's strings, which are
// literals in every use here.
std::vector<std::string_view> Join(std::vector<std::vector<std::string_view>> parts) {
    std::vector<std::string_view> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(ClientRecovery, SilentHostIsLeftForAFreshPassiveConnection) {
    // The host accepts PORT, then neither connects nor answers: after one data-connection limit
    // the client logs in again and runs this transfer and every later one passive.
    struct Case {
        std::string_view what;
        // Runs two transfers, the first across the stall and the second on the passive connection.
        std::function<void(FtpClient&, const std::string& dir)> twice;
        std::vector<std::string_view> commands;
    };
    const std::array cases{
        Case{"download",
             [](FtpClient& ftp, const std::string& dir) {
                 ftp.setTransferType(FtpTransferType::Binary);
                 ftp.get("a.zip", dir + "/first");
                 ftp.get("a.zip", dir + "/second");
                 EXPECT_EQ(test::ReadFile(dir + "/first"), "abc");
                 EXPECT_EQ(test::ReadFile(dir + "/second"), "abc");
             },
             Join({kLogin, {"TYPE A", "TYPE I", "PORT*", "RETR a.zip"}, kLogin,
                   {"TYPE I", "EPSV", "RETR a.zip", "EPSV", "RETR a.zip"}})},
        Case{"listing",
             [](FtpClient& ftp, const std::string&) {
                 ftp.setTransferType(FtpTransferType::Binary);
                 EXPECT_EQ(ftp.list().size(), 2u);
                 EXPECT_EQ(ftp.list().size(), 2u);
             },
             Join({kLogin, {"TYPE A", "TYPE I", "TYPE A", "PORT*", "LIST"}, kLogin,
                   {"TYPE A", "EPSV", "LIST", "TYPE I", "TYPE A", "EPSV", "LIST", "TYPE I"}})},
    };
    for (const auto& [what, twice, commands] : cases) {
        SCOPED_TRACE(what);
        test::TempDir dir;
        FakeFtpServer host({.files = {{"a.zip", "abc"}}, .stuckConnecting = true});
        FtpClient ftp;
        Aim(ftp, host);
        ftp.connect();
        ftp.login();
        twice(ftp, dir.path().string());
        EXPECT_TRUE(ftp.passive());
        EXPECT_TRUE(ftp.passiveNeeded());
        EXPECT_EQ(host.sessionsStarted(), 2);
        ExpectCommands(host.commands(), commands);
    }
}

TEST(ClientRecovery, HostThatConnectsBeforeItsReplyIsStillHeardFirst) {
    // Such a host may still refuse the request: its reply, not the open data connection, decides.
    test::TempDir dir;
    // The host opens the data connection as soon as PORT arrives, before replying to RETR, so the
    // reply still has to decide: here 550, a permanent failure with the host's text.
    FakeFtpServer host({.files = {{"a.zip", "abc"}}, .connectAtPort = true});
    FtpClient ftp;
    // A 30s stall limit would make the test take that long if the client waited on the open data
    // connection instead of reading the reply.
    Aim(ftp, host, [](FtpClientLimits& limits) { limits.transferStallTimeout = 30s; });  // never waited for
    ftp.connect();
    ftp.login();
    try {
        ftp.get("missing.zip", (dir.path() / "missing.zip").string());
        ADD_FAILURE() << "no failure";
    } catch (const FtpError& e) {
        EXPECT_EQ(std::string_view(e.what()), "No such file.");
        EXPECT_EQ(e.kind(), FtpFailure::Permanent);
    }
    ftp.get("a.zip", (dir.path() / "a.zip").string());
    EXPECT_EQ(test::ReadFile(dir.path() / "a.zip"), "abc");
    // A refused RETR does not count against active mode, so passive is not marked needed.
    EXPECT_FALSE(ftp.passiveNeeded());
    ExpectCommands(host.commands(), Join({kLogin, {"TYPE A", "PORT*", "RETR missing.zip", "PORT*", "RETR a.zip"}}));
}

TEST(ClientRecovery, StartPassiveSkipsActiveModeFromTheFirstTransfer) {
    test::TempDir dir;
    FakeFtpServer host({.files = {{"a.zip", "abc"}}, .stuckConnecting = true});
    FtpClient ftp;
    // A 30s connect limit would make the test slow if the client tried PORT against this host
    // first.
    Aim(ftp, host, [](FtpClientLimits& limits) { limits.dataConnectTimeout = 30s; });  // never waited for
    ftp.setStartPassive(true);
    ftp.connect();
    ftp.login();
    ftp.get("a.zip", (dir.path() / "a.zip").string());
    EXPECT_EQ(test::ReadFile(dir.path() / "a.zip"), "abc");
    EXPECT_TRUE(ftp.passive());
    EXPECT_FALSE(ftp.passiveNeeded());  // active mode was never tried
    ExpectCommands(host.commands(), Join({kLogin, {"TYPE A", "EPSV", "RETR a.zip"}}));
}

// REST 4 goes after PORT or EPSV and before RETR, and the local file is cut to 4 bytes before
// appending. In the passive case "abcdXYZXYZXYZ" keeps only "abcd", which then gains "efghij".
TEST(ClientRecovery, ResumeSendsRestAndAppendsToTheKeptBytes) {
    const std::string content = "abcdefghij";
    struct Case {
        std::string_view what;
        bool startPassive;
        std::string partial;  // the local file before the download
        std::vector<std::string_view> transfer;
    };
    const std::array cases{
        Case{"active", false, "abcd", {"PORT*", "REST 4", "RETR a.zip"}},
        Case{"passive, stale bytes past the offset", true, "abcdXYZXYZXYZ", {"EPSV", "REST 4", "RETR a.zip"}},
    };
    for (const auto& [what, startPassive, partial, transfer] : cases) {
        SCOPED_TRACE(what);
        test::TempDir dir;
        FakeFtpServer host({.files = {{"a.zip", content}}});
        FtpClient ftp;
        Aim(ftp, host);
        ftp.setStartPassive(startPassive);
        ftp.connect();
        ftp.login();
        auto target = dir.write("a.zip.part", partial);
        ftp.get("a.zip", target.string(), 4);
        EXPECT_EQ(test::ReadFile(target), content);
        ExpectCommands(host.commands(), Join({kLogin, {"TYPE A"}, transfer}));
    }
}

TEST(ClientRecovery, ResumeIntoTheCallersSinkGetsOnlyTheRest) {
    FakeFtpServer host({.files = {{"a.zip", "abcdefghij"}}});
    FtpClient ftp;
    Aim(ftp, host);
    ftp.connect();
    ftp.login();
    std::string got;
    // With a caller's sink there are no local bytes to keep: offset 7 of "abcdefghij" delivers
    // only "hij".
    ftp.get("a.zip", [&](const char* bytes, std::size_t size) { got.append(bytes, size); }, 7);
    EXPECT_EQ(got, "hij");
}

// Refused REST fails as ResumeRefused, and a partial file of 2 bytes cannot resume at offset 4,
// which is Permanent; neither is transient. A SIZE of 10 afterwards shows replies are still in
// step, and a get without an offset then rewrites the same file in full.
TEST(ClientRecovery, ResumeThatCannotWorkFailsCleanly) {
    test::TempDir dir;
    struct Case {
        std::string_view what;
        bool hostResumes;
        std::string partial;
        FtpFailure kind;
    };
    const std::array cases{
        Case{"host refuses REST", false, "abcd", FtpFailure::ResumeRefused},
        Case{"partial shorter than the offset", true, "ab", FtpFailure::Permanent},
    };
    for (const auto& [what, hostResumes, partial, kind] : cases) {
        SCOPED_TRACE(what);
        FakeFtpServer host({.files = {{"a.zip", "abcdefghij"}}, .rest = hostResumes});
        FtpClient ftp;
        Aim(ftp, host);
        ftp.connect();
        ftp.login();
        auto target = dir.write("a.part", partial);
        try {
            ftp.get("a.zip", target.string(), 4);
            ADD_FAILURE() << "no failure";
        } catch (const FtpError& e) {
            EXPECT_EQ(e.kind(), kind);
            EXPECT_FALSE(e.transient());
        }
        EXPECT_EQ(ftp.size("a.zip"), 10);  // replies still in step
        ftp.get("a.zip", target.string());  // starting over works
        EXPECT_EQ(test::ReadFile(target), "abcdefghij");
    }
}

TEST(ClientRecovery, EveryFailureCarriesItsKind) {
    FakeFtpServer host({.files = {{"a.zip", "abc"}}});
    FakeFtpServer busy({.greeting = "421 Too many users"});
    FakeFtpServer unwell({.files = {{"a.zip", "abc"}}, .replies = {{"RETR", "450 File busy."}}});
    FakeFtpServer mute({.replies = {{"SIZE", ""}}});
    struct Case {
        std::string_view what;
        const FakeFtpServer* server;  // none: nothing listens
        std::string password;
        std::function<void(FtpClient&)> run;
        FtpFailure kind;
        std::string_view text;  // the host's or the system's own text; empty: not checked
    };
    // Wraps a step to run after connect and login, for the cases that need a session first.
    const auto loggedIn = [](std::function<void(FtpClient&)> then) {
        return [then](FtpClient& ftp) {
            ftp.connect();
            ftp.login();
            then(ftp);
        };
    };
    const auto connect = [](FtpClient& ftp) { ftp.connect(); };
    // Refusals at greeting, a refused connection, a 4xx reply and a reply timeout are Transient; a
    // wrong password, a missing file and a full disk are Permanent, and transient() must agree
    // with the kind in every case.
    const std::array cases{
        Case{"wrong password", &host, "Coffee", loggedIn([](FtpClient&) {}), FtpFailure::Permanent, "Login incorrect."},
        Case{"greeting 421", &busy, "", connect, FtpFailure::Transient, "Too many users"},
        Case{"nothing listening", nullptr, "", connect, FtpFailure::Transient, ""},
        Case{"file missing", &host, "TeaKettles", loggedIn([](FtpClient& f) { f.get("b.zip", "/dev/null"); }),
             FtpFailure::Permanent, "No such file."},
        Case{"4xx to RETR", &unwell, "TeaKettles", loggedIn([](FtpClient& f) { f.get("a.zip", "/dev/null"); }),
             FtpFailure::Transient, "File busy."},
        Case{"local disk full", &host, "TeaKettles", loggedIn([](FtpClient& f) { f.get("a.zip", "/dev/full"); }),
             FtpFailure::Permanent, ""},
        Case{"no reply in time", &mute, "", [](FtpClient& f) { f.connect(); f.size("a.zip"); },
             FtpFailure::Transient, "Read timed out."},
    };
    for (const auto& [what, server, password, run, kind, text] : cases) {
        SCOPED_TRACE(what);
        FtpClient ftp({.replyTimeout = 300ms});
        // A null server means nothing listens, so the case targets FreePort().
        const int port = server ? server->port() : test::FreePort();
        ftp.setEndpoint({.host = "127.0.0.1", .port = port, .username = "MyLogin", .password = password});
        try {
            run(ftp);
            ADD_FAILURE() << "no failure";
        } catch (const FtpError& e) {
            EXPECT_EQ(e.kind(), kind);
            EXPECT_EQ(e.transient(), kind == FtpFailure::Transient);
            if (!text.empty()) {
                EXPECT_EQ(std::string_view(e.what()), text);
            }
        }
    }
}

// The 60s limits make any wait that ends by itself far outlast the test. The client must throw a
// cancelled FtpError with its own text, send ABOR and QUIT, close the connection, and start no
// second session.
TEST(ClientRecovery, CancelFromAnotherThreadEndsTheWaitWithAborAndQuit) {
    // Each wait would last far longer than the test: the commands show it ended early (no
    // passive retry, no second session) and said ABOR and QUIT.
    struct Case {
        std::string_view what;
        FakeFtpOptions options;
        std::function<void(FtpClient&, const std::string& dir)> run;
        std::vector<std::string_view> tail;
    };
    const std::array cases{
        Case{"waiting for the host's data connection",
             {.files = {{"a.zip", "abc"}}, .stuckConnecting = true},
             [](FtpClient& f, const std::string& dir) { f.get("a.zip", dir + "/a.zip"); },
             {"PORT*", "RETR a.zip", "ABOR", "QUIT"}},
        Case{"waiting for a reply",
             {.replies = {{"SIZE", ""}}},
             [](FtpClient& f, const std::string&) { f.size("a.zip"); },
             {"SIZE a.zip", "ABOR", "QUIT"}},
        Case{"receiving a slow download",
             {.files = {{"big.zip", std::string(1 << 20, 'x')}}, .chunkPause = 5ms},
             [](FtpClient& f, const std::string& dir) { f.get("big.zip", dir + "/big.zip"); },
             {"PORT*", "RETR big.zip", "ABOR", "QUIT"}},
    };
    for (const auto& [what, options, run, tail] : cases) {
        SCOPED_TRACE(what);
        test::TempDir dir;
        FakeFtpServer host(options);
        FtpClient ftp;
        Aim(ftp, host, [](FtpClientLimits& limits) { limits.replyTimeout = limits.dataConnectTimeout = 60s; });
        ftp.connect();
        ftp.login();
        std::thread canceller([&] {
            std::this_thread::sleep_for(300ms);
            ftp.cancel();
        });
        try {
            run(ftp, dir.path().string());
            ADD_FAILURE() << "no failure";
        } catch (const FtpError& e) {
            EXPECT_TRUE(e.cancelled());
            EXPECT_EQ(std::string_view(e.what()), "The transfer was cancelled.");
        }
        canceller.join();
        EXPECT_FALSE(ftp.connected());
        ASSERT_TRUE(host.waitSessionsEnded(1));
        EXPECT_EQ(host.sessionsStarted(), 1);
        auto commands = host.commands();
        // The first six commands are kLogin's five plus the TYPE A that login sends.
        commands.erase(commands.begin(), commands.begin() + 6);  // through TYPE A
        ExpectCommands(commands, tail);
        // Cancelled stays cancelled until cleared; then the client works again.
        EXPECT_THROW(ftp.connect(), FtpError);
        ftp.clearCancel();
        EXPECT_NO_THROW(ftp.connect());
    }
}

}  // namespace
}  // namespace quorvel
