// The whole journey of an addon through quorvel-cli: the host scans its game folder, packs and
// serves it; a player with part of the addons syncs and ends with every addon it lacked, each
// with the key the host listed, and nothing else in its extract folder changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

#include "inventory/ListFiles.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"
#include "util/FileMD5.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;

// Decodes consecutive fixed-size records. Trailing bytes too few for a whole record are ignored.
std::vector<ListRecord> Records(const fs::path& file) {
    const std::string bytes = ReadFile(file);
    std::vector<ListRecord> records;
    for (std::size_t at = 0; at + ListRecord::kSize <= bytes.size(); at += ListRecord::kSize)
        records.push_back(ListRecord::decode(reinterpret_cast<const unsigned char*>(bytes.data() + at)));
    return records;
}

// Maps each path under root, relative to it, to the file's content or "<dir>", so comparing two
// trees catches any file or folder that was added, removed or changed.
std::map<std::string, std::string> Tree(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        files[fs::relative(e.path(), root).string()] = e.is_directory() ? "<dir>" : ReadFile(e.path());
    return files;
}

// Builds text of at least the given size, possibly a little more, since the loop stops once the
// size is reached. For example, b at 70000 and b at 100 give different content and so different
// keys.
std::string Addon(char letter, std::size_t size) {
    std::string s;
    for (std::size_t i = 0; s.size() < size; ++i) s += std::string(1, letter) + std::to_string(i * 7919 % 1000) + ";";
    return s;
}

TEST(CliJourney, AddonsTravelFromTheHostsGameFolderToThePlayersExtractFolder) {
    test::TempDir root;
    const fs::path host = root.path() / "host", player = root.path() / "player";
    const fs::path upload = host / "upload", download = player / "download", extract = player / "extract";
    for (const auto& folder : {host / "work", upload, player / "work", download, extract}) fs::create_directories(folder);

    // The host's game folder; the player has the same a.pbo and an older b.pbo.
    root.write("host/game/arma2.exe", "game");
    root.write("host/game/AddOns/a.pbo", Addon('a', 40000));
    root.write("host/game/AddOns/b.pbo", Addon('b', 70000));
    root.write("host/game/Mod1/addons/c.pbo", Addon('c', 5000));
    root.write("host/game/Mod1/addons/c.pbo.bisign", "signature");
    root.write("host/game/Keys/mod1.bikey", "key");
    root.write("player/game/arma2.exe", "game");
    root.write("player/game/AddOns/a.pbo", Addon('a', 40000));
    root.write("player/game/AddOns/b.pbo", Addon('b', 100));
    root.write("player/extract/notes.txt", "the player's own file");
    root.write("player/extract/AddOns/other.pbo", "another addon");
    const auto before = Tree(extract);

    const std::string cli = QUORVEL_CLI_PATH;
    // The host first scans its game folder, then packs every scanned file into the upload folder.
    auto r = test::Run({cli, "scan", (host / "game").string()}, (host / "work").string());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = test::Run({cli, "pack", (host / "game").string(), upload.string(), "--all"}, (host / "work").string());
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const auto hosted = Records(upload / kServerListFile);
    // The host's list is expected to hold five records.
    ASSERT_EQ(hosted.size(), 5u);

    r = test::Run({cli, "scan", (player / "game").string()}, (player / "work").string());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::set<std::string> playerKeys;
    // The keys of the player's own scanned files. A hosted record whose key is in this set is one
    // the player already has.
    for (const auto& record : Records(player / "work" / kLocalListFile)) playerKeys.insert(record.CrcKey);

    const int port = test::FreePort();
    // The host serves the upload folder on a free port, and the sync starts only once that port
    // accepts connections.
    test::BackgroundProcess server({cli, "serve", upload.string(), "--port", std::to_string(port)});
    ASSERT_TRUE(test::WaitForPort(port)) << server.output();

    r = test::Run({cli, "sync", "127.0.0.1", "--port", std::to_string(port), "--download", download.string(),
                   "--extract", extract.string()},
                  (player / "work").string(), std::chrono::seconds(120));
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;

    // Every addon the player lacked arrived with the host's key; the one it had was not fetched.
    auto expected = before;
    int arrived = 0;
    for (const auto& record : hosted) {
        // Drops the leading backslash and turns backslashes into slashes, giving the path relative
        // to the extract folder.
        std::string relative = record.AddonName.substr(1);
        std::replace(relative.begin(), relative.end(), '\\', '/');
        // The player already has this addon by key, so its archive must never have been
        // downloaded.
        if (playerKeys.count(record.CrcKey)) {
            EXPECT_FALSE(fs::exists(download / record.DownloadName)) << record.DownloadName;
            continue;
        }
        ASSERT_TRUE(fs::exists(extract / relative)) << relative;
        EXPECT_EQ(FileMD5Hex((extract / relative).string()), record.CrcKey) << relative;
        expected[relative] = ReadFile(extract / relative);
        // Adds each parent folder of the arrived file as a "<dir>" entry. emplace leaves existing
        // entries, such as AddOns, untouched.
        for (fs::path p = fs::path(relative).parent_path(); !p.empty(); p = p.parent_path())
            expected.emplace(p.string(), "<dir>");
        ++arrived;
    }
    // Only a.pbo matches the player's keys, so the other four records must arrive.
    EXPECT_EQ(arrived, 4);
    // The final tree must equal the earlier one plus the arrived files and their folders. This
    // shows the player's own files were left unchanged and nothing extra appeared.
    EXPECT_EQ(Tree(extract), expected);
}

}  // namespace
}  // namespace quorvel
