// quorvel-cli sync: the client log on standard output, messages, and exit status 1 at the first
// step that fails.
#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "inventory/ListFiles.h"
#include "tests/client/extract_ZipBuilder.h"
#include "tests/client/sync_Support.h"
#include "tests/ftp/client_FakeFtpServer.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace quorvel {
namespace {

using test::FakeFtpOptions;
using test::FakeFtpServer;
using test::Records;

TEST(ClientSync, EndsWithStatusOneAtTheFirstFailingStep) {
    // The local record and "same" carry the same hash, so nothing is missing; "newer" has a
    // different hash, so a.pbo.zip is fetched and extracted.
    const std::string local = Records({{"\\AddOns\\a.pbo", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", ""}});
    const std::string same = Records({{"\\AddOns\\a.pbo", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "a.pbo.zip"}});
    const std::string newer = Records({{"\\AddOns\\a.pbo", "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB", "a.pbo.zip"}});
    // The first entry's name climbs out of the extract folder; the second is an ordinary entry.
    const std::string leaving = test::BuildZip({{"../a.pbo", "outside"}, {"AddOns/a.pbo", "new"}});
    struct Case {
        std::string_view what;
        FakeFtpOptions host;
        bool localList;
        std::string password;  // the password file's first line
        int status;
        std::string_view out, err;  // texts the output holds
    };
    // Cases follow the order of the steps: local list, login, server list, extraction. In "nothing
    // missing" the password file ends its first line with CRLF and has a second line, yet login
    // succeeds and the status is 0.
    const std::array cases{
        Case{"no local list", {}, false, "TeaKettles", 1, "", "No list Found !"},
        Case{"wrong password", {}, true, "Coffee", 1, "trying to connect to server...", "Wrong password or loginname !"},
        Case{"no server list", {}, true, "TeaKettles", 1, "Something is wrong !",
             "Something is wrong !: addonserverlistfile.dat: "},
        Case{"nothing missing",
             {.files = {{"addonserverlistfile.dat", same}}}, true, "TeaKettles\r\nnot this line", 0,
             "Transfert Complete : addonserverlistfile.dat", ""},
        Case{"an entry not extracted",
             {.files = {{"addonserverlistfile.dat", newer}, {"a.pbo.zip", leaving}}}, true, "TeaKettles", 1,
             "Not extracted : ../a.pbo from a.pbo.zip (",
             "Not extracted : ../a.pbo from a.pbo.zip: The name leads outside the extract folder\n"},
    };
    for (const auto& [what, options, localList, password, status, out, err] : cases) {
        test::TempDir dir;
        // Without a local list the run stops at the first step with "No list Found !".
        if (localList) dir.write(kLocalListFile, local);
        auto passwordFile = dir.write("password", password);
        FakeFtpServer host(options);
        // The 60 s limit keeps a hung run from blocking the suite.
        auto run = test::Run({QUORVEL_CLI_PATH, "sync", "127.0.0.1", "--port", std::to_string(host.port()),
                              "--download", (dir.path() / "down").string(), "--extract",
                              (dir.path() / "x").string(), "--password-file", passwordFile.string()},
                             dir.str(), std::chrono::seconds(60));
        EXPECT_EQ(run.exitCode, status) << what << "\n" << run.out << run.err;
        // Finding an empty text always succeeds, so an empty out or err expectation checks
        // nothing.
        EXPECT_NE(run.out.find(out), std::string::npos) << what << "\n" << run.out;
        EXPECT_NE(run.err.find(err), std::string::npos) << what << "\n" << run.err;
    }
}

TEST(ClientSync, NoHostListeningAndWrongWords) {
    test::TempDir dir;
    dir.write(kLocalListFile, Records({{"\\AddOns\\a.pbo", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", ""}}));
    // The port was free when chosen and nothing listens on it, so the connection is refused.
    const std::string port = std::to_string(test::FreePort());
    auto refused = test::Run({QUORVEL_CLI_PATH, "sync", "127.0.0.1", "--port", port, "--download", dir.str(),
                              "--extract", dir.str()},
                             dir.str());
    EXPECT_EQ(refused.exitCode, 1);
    // The message, then its cause.
    EXPECT_EQ(refused.err, "Maybe the server is not running\nCannot connect to 127.0.0.1:" + port + ": Connection refused\n");
    EXPECT_EQ(refused.out, "");

    // A port that is not a number is a usage error with status 2, unlike runtime failures, which
    // give 1.
    auto noPort = test::Run({QUORVEL_CLI_PATH, "sync", "127.0.0.1", "--port", "2l", "--download", dir.str(),
                             "--extract", dir.str()},
                            dir.str());
    // A port that is not a number is a wrong command line, refused before any connection.
    EXPECT_EQ(noPort.exitCode, 2);
    EXPECT_NE(noPort.err.find("--port needs a port number from 0 to 65535, not '2l'"), std::string::npos);
    EXPECT_EQ(noPort.out, "");

    // Each list is a malformed command line: no host, no --extract, an extra positional word, an
    // unknown option, and --download with no value.
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"sync"}, {"sync", "h", "--download", "d"}, {"sync", "h", "i", "--download", "d"},
          {"sync", "h", "--download", "d", "--extract", "x", "--bogus", "1"}, {"sync", "h", "--download"}}) {
        // The CLI path goes first as argv[0], followed by the words.
        std::vector<std::string> argv{QUORVEL_CLI_PATH};
        argv.insert(argv.end(), words.begin(), words.end());
        EXPECT_EQ(test::Run(argv, dir.str()).exitCode, 2) << ::testing::PrintToString(words);
    }
}

}  // namespace
}  // namespace quorvel
