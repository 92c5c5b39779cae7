// Downloads that fail in a way that may mend itself are tried again after growing pauses, each
// retry a line in the client log; permanent failures are not.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "client/Download.h"
#include "ftp/FtpClient.h"
#include "tests/client/client_Player.h"
#include "tests/client/connection_TestFrontend.h"
#include "tests/ftp/client_FakeFtpServer.h"
#include "tests/support/TempDir.h"

namespace quorvel {
namespace {

using namespace std::chrono_literals;

TEST(ClientDownloadRetry, TransientFailuresAreRetriedPermanentOnesAreNot) {
    struct Case {
        std::string_view what;
        test::FakeFtpOptions host;
        int retrievals;  // RETR sent
        std::vector<std::string> retryLines;
    };
    // A 451 reply after the data is treated as transient: one try plus two retries gives 3 RETR.
    // Each retry logs its number, the total, the pause, the name and the host's reply text. A file
    // the host lacks gets a 5xx refusal, which ends after one RETR with no retry lines.
    const std::array cases{
        Case{"4xx after the data",
             {.files = {{"a.zip", "new"}}, .retrFinalReply = "451 Local error in processing."},
             3,
             {"Retry 1 of 2 in 1 ms : a.zip (Local error in processing.)",
              "Retry 2 of 2 in 2 ms : a.zip (Local error in processing.)"}},
        Case{"5xx refusal", {.files = {}}, 1, {}},
    };
    for (const auto& [what, options, retrievals, retryLines] : cases) {
        test::FakeFtpServer host(options);
        test::TempDir folder;
        test::Player player;
        player.port = std::to_string(host.port());
        player.useFolders(folder.str());
        test::RecordingFrontend ui;
        ClientSession session;
        session.ftp().setLimits({.replyTimeout = 2s});
        // Two pauses allow at most two retries; 1 and 2 ms keep the test fast and appear in the
        // expected log lines.
        session.retryPauses = {1ms, 2ms};
        player.connect(session, ui);
        // The earlier copy must survive every failed attempt, retries included.
        folder.write("a.zip", "the earlier copy");
        EXPECT_FALSE(player.download(session, ui, "a.zip")) << what;

        const auto commands = host.commands();
        EXPECT_EQ(std::count(commands.begin(), commands.end(), "RETR a.zip"), retrievals) << what;
        std::vector<std::string> logged;
        // Only the retry lines are compared, so the other transfer lines cannot disturb the check.
        for (const auto& line : player.log.lines())
            if (line.starts_with("Retry ")) logged.push_back(line);
        EXPECT_EQ(logged, retryLines) << what;
        EXPECT_EQ(test::ReadFile(folder.path() / "a.zip"), "the earlier copy") << what;
    }
}

}  // namespace
}  // namespace quorvel
