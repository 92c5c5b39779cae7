// quorvel-cli sync past a failed item: what arrived is extracted and checked against the host's
// keys, each failure is named, a summary line ends the run, and a rerun fetches only what is
// still missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <thread>

#include "inventory/ListFiles.h"
#include "tests/client/extract_ZipBuilder.h"
#include "tests/client/sync_Support.h"
#include "tests/ftp/client_FakeFtpServer.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"
#include "util/FileMD5.h"

namespace quorvel {
namespace {

using test::FakeFtpOptions;
using test::FakeFtpServer;
using test::Records;

// Writes the content to one scratch file, overwriting it on each call, and returns its MD5 in hex:
// the key a list record carries for that content.
std::string KeyOf(test::TempDir& dir, const std::string& content) {
    return FileMD5Hex(dir.write("keyed", content).string());
}

// Reads the whole file as binary. A missing file opens in a failed state and yields an empty
// string.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Counts the commands that exactly equal "RETR " plus the name, so any other argument is not
// counted.
int Retrievals(const FakeFtpServer& host, const std::string& name) {
    const auto commands = host.commands();
    return static_cast<int>(std::count(commands.begin(), commands.end(), "RETR " + name));
}

TEST(ClientSyncItems, GoesOnPastFailedItemsThenARerunFinishes) {
    test::TempDir dir;
    const std::map<std::string, std::string> addon{
        {"good", "good addon"}, {"bad", "bad addon"}, {"gone", "gone addon"}, {"damaged", "damaged addon"}};
    std::vector<ListRecord> listed;
    // The map iterates in key order (bad, damaged, gone, good). Each record carries the key of the
    // addon's true content and the download name "<name>.pbo.zip".
    for (const auto& [name, content] : addon)
        listed.push_back({"\\AddOns\\" + name + ".pbo", KeyOf(dir, content), name + ".pbo.zip"});
    // The local list holds only an unrelated addon, so every one of the four listed addons counts
    // as missing.
    dir.write(kLocalListFile, Records({{"\\AddOns\\other.pbo", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", ""}}));
    auto passwordFile = dir.write("password", "TeaKettles");
    const auto zip = [](const std::string& name, const std::string& content) {
        return test::BuildZip({{"AddOns/" + name + ".pbo", content}});
    };

    // The host lacks one archive, holds a stale copy of another and a damaged copy of a third.
    const std::string damaged =
        test::BuildZip({{"AddOns/damaged.pbo", addon.at("damaged"), false, std::nullopt, 0x12345678u}});
    // There is no gone.pbo.zip, bad.pbo.zip holds other content than its key says, and
    // damaged.pbo.zip is the damaged archive; only good.pbo.zip is right.
    FakeFtpOptions broken{.files = {{"addonserverlistfile.dat", Records(listed)},
                                    {"good.pbo.zip", zip("good", addon.at("good"))},
                                    {"bad.pbo.zip", zip("bad", "an older bad addon")},
                                    {"damaged.pbo.zip", damaged}}};
    // Both runs pass the same download and extract folders, so the rerun sees what the first run
    // left behind.
    const auto sync = [&](const FakeFtpServer& host) {
        return test::Run({QUORVEL_CLI_PATH, "sync", "127.0.0.1", "--port", std::to_string(host.port()),
                          "--download", (dir.path() / "down").string(), "--extract", (dir.path() / "x").string(),
                          "--password-file", passwordFile.string()},
                         dir.str(), std::chrono::seconds(60));
    };
    {
        FakeFtpServer host(broken);
        auto run = sync(host);
        // An exit code of 1 means the run ended with at least one failed item.
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        // Each kind of failure is named with its own prefix: the absent archive by its download
        // name alone, the stale one as a failed verify of the addon name, and the damaged one as
        // an entry that was not extracted.
        for (const std::string_view named : {"gone.pbo.zip: ", "Verify failed : \\AddOns\\bad.pbo from bad.pbo.zip: ",
                                             "Not extracted : AddOns/damaged.pbo from damaged.pbo.zip: "})
            EXPECT_NE(run.err.find(named), std::string::npos) << named << "\n" << run.err;
        // The good item succeeded, so its name must not appear anywhere in stderr.
        EXPECT_EQ(run.err.find("good"), std::string::npos) << run.err;
        // Four items are listed. Three arrive (gone is absent) and only good verifies, so gone,
        // bad and damaged make three failures.
        EXPECT_NE(run.out.find("Sync : 4 items listed, 3 delivered, 1 verified, 3 failed\n"), std::string::npos)
            << run.out;
        // The good addon is in place even though every other item failed.
        EXPECT_EQ(ReadAll(dir.path() / "x" / "AddOns" / "good.pbo"), addon.at("good"));
    }
    {
        // The mended options copy the broken ones and replace only the three faulty archives;
        // good.pbo.zip is unchanged.
        FakeFtpOptions mended = broken;
        mended.files["bad.pbo.zip"] = zip("bad", addon.at("bad"));
        mended.files["gone.pbo.zip"] = zip("gone", addon.at("gone"));
        mended.files["damaged.pbo.zip"] = zip("damaged", addon.at("damaged"));
        // A fresh host has an empty command log, so the retrieval counts below cover only the
        // rerun.
        FakeFtpServer host(mended);
        auto run = sync(host);
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_NE(run.out.find("Sync : 4 items listed, 4 delivered, 4 verified, 0 failed\n"), std::string::npos)
            << run.out;
        // Only what was still missing is fetched again.
        EXPECT_EQ(Retrievals(host, "good.pbo.zip"), 0);
        // Each item that failed before is fetched exactly once more, while the already verified
        // good item is not fetched again.
        EXPECT_EQ(Retrievals(host, "bad.pbo.zip"), 1);
        EXPECT_EQ(Retrievals(host, "gone.pbo.zip"), 1);
        EXPECT_EQ(Retrievals(host, "damaged.pbo.zip"), 1);
        // After the rerun all four extracted addons hold their true content.
        for (const auto& [name, content] : addon) EXPECT_EQ(ReadAll(dir.path() / "x" / "AddOns" / (name + ".pbo")), content);
    }
}

// An archive holding two listed files is named twice in the mismatch list: it is fetched and
// unpacked once, and both files are checked.
TEST(ClientSyncItems, AnArchiveNamedTwiceIsFetchedOnce) {
    test::TempDir dir;
    dir.write(kLocalListFile, Records({{"\\AddOns\\other.pbo", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", ""}}));
    // Both records name pair.zip as their download, so that one archive appears twice in the
    // mismatch list.
    const std::string list = Records({{"\\AddOns\\one.pbo", KeyOf(dir, "one"), "pair.zip"},
                                      {"\\AddOns\\two.pbo", KeyOf(dir, "two"), "pair.zip"}});
    const std::string pair = test::BuildZip({{"AddOns/one.pbo", "one"}, {"AddOns/two.pbo", "two"}});
    auto passwordFile = dir.write("password", "TeaKettles");
    FakeFtpServer host({.files = {{"addonserverlistfile.dat", list}, {"pair.zip", pair}}});
    auto run = test::Run({QUORVEL_CLI_PATH, "sync", "127.0.0.1", "--port", std::to_string(host.port()), "--download",
                          (dir.path() / "down").string(), "--extract", (dir.path() / "x").string(),
                          "--password-file", passwordFile.string()},
                         dir.str(), std::chrono::seconds(60));
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    // Both items count as delivered and verified even though only one archive was transferred.
    EXPECT_NE(run.out.find("Sync : 2 items listed, 2 delivered, 2 verified, 0 failed\n"), std::string::npos) << run.out;
    // A single RETR shows that the second mention of pair.zip reused the first download.
    EXPECT_EQ(Retrievals(host, "pair.zip"), 1);
    // The second file of the shared archive was extracted as well.
    EXPECT_EQ(ReadAll(dir.path() / "x" / "AddOns" / "two.pbo"), "two");
}

TEST(ClientSyncItems, TermStopsASyncMidDownloadAndTheRerunResumes) {
#ifdef _WIN32
    GTEST_SKIP() << "a stop by SIGTERM is POSIX (console events cannot reach a child that Wine runs without a console)";
#endif
    test::TempDir dir;
    // A 1 MiB addon filled with varied bytes from a fixed formula of each byte's index, so every
    // run builds the same archive.
    std::string content(1024 * 1024, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 2654435761u) >> 13);
    const std::string archive = test::BuildZip({{"AddOns/big.pbo", content}});
    dir.write(kLocalListFile, Records({{"\\AddOns\\other.pbo", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", ""}}));
    const std::string list = Records({{"\\AddOns\\big.pbo", KeyOf(dir, content), "big.pbo.zip"}});
    auto passwordFile = dir.write("password", "TeaKettles");
    // A 5 ms pause after every 4 KiB chunk makes the download slow enough to stop partway through.
    FakeFtpOptions slow{.files = {{"addonserverlistfile.dat", list}, {"big.pbo.zip", archive}},
                        .chunkPause = std::chrono::milliseconds(5)};
    FakeFtpServer host(slow);
    const std::vector<std::string> argv{QUORVEL_CLI_PATH, "sync", "127.0.0.1", "--port", std::to_string(host.port()),
                                        "--download", (dir.path() / "down").string(), "--extract",
                                        (dir.path() / "x").string(), "--password-file", passwordFile.string()};
    // Names the partial download the client is expected to keep in the download folder: the
    // download name, the host and port, and the full archive size, wrapped in ".incoming-" and
    // ".part".
    const auto partial = dir.path() / "down" /
                         (".incoming-big.pbo.zip.127.0.0.1-" + std::to_string(host.port()) + "." +
                          std::to_string(archive.size()) + ".part");
    {
        test::BackgroundProcess sync(argv, dir.str());
        // With an error code, file_size does not throw while the partial file does not exist yet,
        // and the wait loop keeps polling.
        std::error_code none;
        // Bounded: at most 20 s for the first block to land.
        for (int i = 0; i < 2000 && !(std::filesystem::file_size(partial, none) > 0 && !none); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Stopping inside this block ends the process before the partial file is inspected. A
        // death by SIGTERM is expected to show as 128 plus the signal number.
        EXPECT_EQ(sync.stop(SIGTERM), 128 + SIGTERM) << sync.output();
    }
    // The partial file must survive the stop and be shorter than the archive, or the rerun would
    // have nothing to resume.
    ASSERT_TRUE(std::filesystem::exists(partial));
    const auto kept = std::filesystem::file_size(partial);
    EXPECT_LT(kept, archive.size());

    auto rerun = test::Run(argv, dir.str(), std::chrono::seconds(60));
    EXPECT_EQ(rerun.exitCode, 0) << rerun.out << rerun.err;
    const auto commands = host.commands();
    // The rerun must ask to restart at exactly the byte count that was kept, which shows it
    // resumed instead of starting over.
    EXPECT_NE(std::find(commands.begin(), commands.end(), "REST " + std::to_string(kept)), commands.end());
    // The resumed download must match the archive byte for byte, so the kept part and the rest
    // were joined correctly.
    EXPECT_EQ(ReadAll(dir.path() / "down" / "big.pbo.zip"), archive);
    EXPECT_EQ(ReadAll(dir.path() / "x" / "AddOns" / "big.pbo"), content);
}

TEST(ClientSyncItems, TermDuringExtractionStopsWithEveryFileWhole) {
#ifdef _WIN32
    GTEST_SKIP() << "a stop by SIGTERM is POSIX (console events cannot reach a child that Wine runs without a console)";
#endif
    test::TempDir dir;
    // 32 MiB of content, so the unpacking lasts long enough for the signal to arrive during it.
    std::string content(32 * 1024 * 1024, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 2654435761u) >> 13);
    const std::string archive = test::BuildZip({{"AddOns/big.pbo", content}});
    dir.write(kLocalListFile, Records({{"\\AddOns\\other.pbo", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", ""}}));
    const std::string list = Records({{"\\AddOns\\big.pbo", KeyOf(dir, content), "big.pbo.zip"}});
    auto passwordFile = dir.write("password", "TeaKettles");
    // An earlier big.pbo is already in place, so a stop must leave either it or the whole new
    // file.
    dir.write("x/AddOns/big.pbo", "earlier");
    FakeFtpServer host({.files = {{"addonserverlistfile.dat", list}, {"big.pbo.zip", archive}}});
    const std::vector<std::string> argv{QUORVEL_CLI_PATH, "sync", "127.0.0.1", "--port", std::to_string(host.port()),
                                        "--download", (dir.path() / "down").string(), "--extract",
                                        (dir.path() / "x").string(), "--password-file", passwordFile.string()};
    const auto addons = dir.path() / "x" / "AddOns";
    // The file being unpacked grows under a temporary name beside its destination.
    const auto unpacking = [&] {
        // Any entry in AddOns other than big.pbo is taken as the temporary file of an unpacking in
        // progress.
        for (const auto& entry : std::filesystem::directory_iterator(addons))
            if (entry.path().filename() != "big.pbo") return true;
        return false;
    };
    int code = 0;
    {
        // Polls each millisecond until the unpacking shows up or the process has ended.
        test::BackgroundProcess sync(argv, dir.str());
        // Bounded: at most 20 s for the unpacking to begin.
        for (int i = 0; i < 20000 && !unpacking() && sync.running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        code = sync.stop(SIGTERM);
    }
    // If the sync finished before the signal arrived, the test has nothing to check, so it skips
    // instead of failing.
    if (code == 0) GTEST_SKIP() << "the sync ended before the signal came";
    EXPECT_EQ(code, 128 + SIGTERM);
    // After the stop, no temporary file may remain beside the destination.
    EXPECT_FALSE(unpacking()) << "a half-written file is left";
    const std::string landed = ReadAll(addons / "big.pbo");
    // The destination must be whole: either still the earlier file or the complete new content,
    // never a mix.
    EXPECT_TRUE(landed == "earlier" || landed == content) << "the file is neither the earlier one nor the new one";
}

}  // namespace
}  // namespace quorvel
