// A download that stopped part-way goes on where it stopped when the same host still announces
// the same size; any other partial file is removed and the download starts over.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <thread>

#include "client/Download.h"
#include "ftp/FtpClient.h"
#include "tests/client/client_Player.h"
#include "tests/client/connection_TestFrontend.h"
#include "tests/ftp/client_FakeFtpServer.h"
#include "tests/support/TempDir.h"

namespace quorvel {
namespace {

using namespace std::chrono_literals;

// Returns the file's size, or 0 when it is missing or unreadable, so the canceller can poll before
// the partial file exists.
std::uintmax_t PartialBytes(const std::filesystem::path& path) {
    std::error_code none;
    const auto size = std::filesystem::file_size(path, none);
    // The error_code overload does not throw and yields (uintmax_t)-1 on error, which has to be
    // mapped to 0.
    return none ? 0 : size;
}

TEST(ClientDownloadResume, MatchingPartialIsContinuedOthersStartOver) {
    const std::string content = "0123456789abcdefghij";  // 20 bytes
    struct Case {
        std::string_view what;
        std::string partialHost;  // "" : the host's own address and port
        std::string partialSize, partialContent;
        bool rest;            // the host accepts REST
        std::string expectRest;  // "" : no REST sent
    };
    // A partial file's name holds its owner (host-port) and the announced size. Only the first two
    // cases match this host with size 20 and 8 of the 20 bytes, so the client sends REST 8. When
    // REST is refused, the download still completes in full. A changed size, another host or a
    // partial as long as the file is deleted, and the download starts over with no REST.
    const std::array cases{
        Case{"same host, same size", "", "20", content.substr(0, 8), true, "REST 8"},
        Case{"host refuses REST", "", "20", content.substr(0, 8), false, "REST 8"},
        Case{"size changed on the host", "", "19", content.substr(0, 8), true, ""},
        Case{"another host", "10.0.0.9-21", "20", content.substr(0, 8), true, ""},
        Case{"partial as long as the file", "", "20", content, true, ""},
    };
    // Each case gets a fresh host, folder and session, so no state passes between cases.
    for (const auto& [what, partialHost, partialSize, partialContent, rest, expectRest] : cases) {
        test::FakeFtpServer host({.files = {{"a.zip", content}}, .rest = rest});
        test::TempDir folder;
        folder.write("a.zip", "the earlier copy");
        // For this host on port 2121 the partial would be
        // ".incoming-a.zip.127.0.0.1-2121.20.part".
        const std::string owner = partialHost.empty() ? "127.0.0.1-" + std::to_string(host.port()) : partialHost;
        const std::string partial = ".incoming-a.zip." + owner + "." + partialSize + ".part";
        folder.write(partial, partialContent);

        test::Player player;
        player.port = std::to_string(host.port());
        player.useFolders(folder.str());
        test::RecordingFrontend ui;
        ClientSession session;
        session.ftp().setLimits({.replyTimeout = 2s});
        // With no retry pauses the client makes a single attempt, so the commands hold exactly one
        // try.
        session.retryPauses.clear();
        player.connect(session, ui);
        EXPECT_TRUE(player.download(session, ui, "a.zip")) << what;

        const auto commands = host.commands();
        // Finds the first REST command, if any; an empty expectRest means none may be sent.
        const auto sentRest = std::find_if(commands.begin(), commands.end(),
                                           [](const std::string& line) { return line.starts_with("REST "); });
        EXPECT_EQ(sentRest == commands.end() ? std::string() : *sentRest, expectRest) << what;
        // Whether resumed or restarted, the result is the whole file, and it replaces the earlier
        // copy.
        EXPECT_EQ(test::ReadFile(folder.path() / "a.zip"), content) << what;
        EXPECT_FALSE(std::filesystem::exists(folder.path() / partial)) << what;  // used up or removed
    }
}

TEST(ClientDownloadResume, CancelledDownloadKeepsItsPartialAndTheRerunSendsRest) {
    // The pattern repeats every 251 bytes, which does not divide the 4096-byte block, so data
    // spliced at a wrong offset would not match.
    std::string content(64 * 1024, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 % 251);
    test::TempDir folder;
    folder.write("a.zip", "the earlier copy");
    // chunkPause slows the host so that the canceller can act while the transfer is still running.
    test::FakeFtpServer host({.files = {{"a.zip", content}}, .chunkPause = 20ms});
    const std::string partial = ".incoming-a.zip.127.0.0.1-" + std::to_string(host.port()) + ".65536.part";
    // Each call builds a new player and session on the same host and folder, so the second run
    // sees only the partial file the first one left.
    const auto download = [&](bool cancelPartWay) {
        test::Player player;
        player.port = std::to_string(host.port());
        player.useFolders(folder.str());
        test::RecordingFrontend ui;
        ClientSession session;
        session.ftp().setLimits({.replyTimeout = 2s, .blockBytes = 4096});  // written out block by block
        session.retryPauses.clear();
        player.connect(session, ui);
        // A jthread joins when destroyed, and it is declared after the session, so it finishes
        // before the session it cancels goes away.
        std::jthread canceller;
        if (cancelPartWay)
            canceller = std::jthread([&] {
                // Bounded: at most 5 s for the first bytes to land.
                for (int i = 0; i < 500 && PartialBytes(folder.path() / partial) < 4096; ++i)
                    std::this_thread::sleep_for(10ms);
                session.ftp().cancel();
            });
        return static_cast<bool>(player.download(session, ui, "a.zip"));
    };
    // The cancelled run reports failure and must leave a partial file strictly between 0 and 65536
    // bytes.
    EXPECT_FALSE(download(true));
    ASSERT_TRUE(std::filesystem::exists(folder.path() / partial));
    const auto kept = std::filesystem::file_size(folder.path() / partial);
    EXPECT_GT(kept, 0u);
    EXPECT_LT(kept, content.size());
    EXPECT_EQ(test::ReadFile(folder.path() / "a.zip"), "the earlier copy");  // never lost

    EXPECT_TRUE(download(false));
    const auto commands = host.commands();
    // The rerun must send REST with exactly the kept size: 8192 kept bytes give "REST 8192".
    EXPECT_NE(std::find(commands.begin(), commands.end(), "REST " + std::to_string(kept)), commands.end());
    EXPECT_EQ(test::ReadFile(folder.path() / "a.zip"), content);
    // The partial file is used up once the download completes.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / partial));
}

}  // namespace
}  // namespace quorvel
