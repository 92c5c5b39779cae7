// quorvel-cli pack --keep-unchanged: archives of an earlier run stay when nothing about them
// changed; everything else is packed and cleaned out as a plain run does.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "inventory/ListFiles.h"
#include "tests/host/pack_Support.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"
#include "util/FileIdentity.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

class KeepUnchanged : public ::testing::Test {
protected:
    // Each test gets a temporary root holding game/Mod/a.pbo, b.pbo and c.pbo, each 5000 bytes of
    // its own letter and all with one fixed modification time, plus a key of 32 'A' for each addon
    // name; work and upload are made empty here.
    KeepUnchanged() {
        fs::create_directories(work);
        fs::create_directories(upload);
        for (const auto& name : {"a", "b", "c"}) {
            root.write(std::string("game/Mod/") + name + ".pbo", std::string(5000, name[0]));
            // An even second is used because a ZIP's MS-DOS stamp keeps only two-second steps
            // (PackTest shows 10:15:31 listed as 10:15:30), so the time stored in an archive
            // matches the file's own.
            test::SetModified(root.path() / "game/Mod" / (std::string(name) + ".pbo"), 2020, 1, 2, 3, 4, 6);
            // Keys are named the way entries are: a backslash path below the game folder, with a
            // leading backslash.
            keys[std::string("\\Mod\\") + name + ".pbo"] = std::string(32, 'A');
        }
    }
    // addonlistfile.dat with the keys of `keys`, as Save List writes it.
    void writeLocalList() const {
        std::ofstream out(work / kLocalListFile, std::ios::binary);
        for (const auto& [name, key] : keys) {
            const auto bytes = ListRecord{name, key, ""}.encode();
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        // A default record follows the named ones, so the written list always ends with one empty
        // record.
        const auto last = ListRecord{}.encode();
        out.write(reinterpret_cast<const char*>(last.data()), static_cast<std::streamsize>(last.size()));
    }
    test::RunResult pack(bool keep) const {
        // The list is written again before every run, so a key the test changed in `keys` reaches
        // the next run.
        writeLocalList();
        std::vector<std::string> argv{QUORVEL_CLI_PATH, "pack", (root.path() / "game").string(), upload.string(), "--all"};
        if (keep) argv.push_back("--keep-unchanged");
        // The CLI runs in work, the folder where writeLocalList put the local list.
        return test::Run(argv, work.string());
    }
    // Identity (inode, file index) of every file in the upload folder: a kept archive keeps its own.
    std::map<std::string, std::uint64_t> files() const {
        std::map<std::string, std::uint64_t> found;
        for (const auto& entry : fs::directory_iterator(upload))
            found[entry.path().filename().string()] = IdentityOf(entry.path().string()).value_or(FileIdentity{}).index;
        return found;
    }

    // root is declared before work and upload because their initializers call root.path(), and
    // members are initialized in declaration order.
    test::TempDir root;
    fs::path work = root.path() / "work", upload = root.path() / "upload";
    // An ordered map, so the list records are always written sorted by addon name.
    std::map<std::string, std::string> keys;
};

TEST_F(KeepUnchanged, OnlyTheChangedAddonIsPackedAgainAndTheRunLooksLikeAPlainOne) {
    // The plain run gives the baseline archives, server list and output that the kept run is
    // compared against.
    const auto plain = pack(false);
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    const auto before = files();
    const std::string serverList = test::ReadFile(upload / kServerListFile);

    // Only b changes, in both its key and its content (6000 bytes of 'x'), while a and c stay
    // exactly as packed.
    keys["\\Mod\\b.pbo"] = std::string(32, 'B');
    root.write("game/Mod/b.pbo", std::string(6000, 'x'));
    // A plain file left in the upload folder by someone else must be removed as a plain run would
    // remove it.
    root.write("upload/stray.txt", "left by someone");
    const auto kept = pack(true);
    ASSERT_EQ(kept.exitCode, 0) << kept.err;
    // Keeping archives must not show in what the user sees: stdout and stderr equal those of the
    // plain run.
    EXPECT_EQ(kept.out, plain.out);
    EXPECT_EQ(kept.err, plain.err);

    const auto after = files();
    ASSERT_EQ(after.size(), before.size()) << "the stray file is cleaned out";
    EXPECT_EQ(after.at("a.pbo.zip"), before.at("a.pbo.zip"));
    EXPECT_EQ(after.at("c.pbo.zip"), before.at("c.pbo.zip"));
    EXPECT_NE(after.at("b.pbo.zip"), before.at("b.pbo.zip"));
    // " 8 " after the entry name is compression method 8 (deflate); the repeated 'x' bytes
    // compress, so the new b is deflated.
    EXPECT_NE(test::ZipfileListing(upload / "b.pbo.zip").find("Mod/b.pbo 8 "), std::string::npos);
    EXPECT_NE(test::ReadFile(upload / kServerListFile), serverList);  // the new key of b
}

// In every case a's key in the local list stays the same, so only the archive itself or the game
// files can show the change; a must be packed again while b is kept.
TEST_F(KeepUnchanged, AnArchiveIsPackedAgainWhenAnythingButItsRecordTellsOfAChange) {
    struct Case {
        const char* label;
        void (*change)(const fs::path& game, const fs::path& upload);
    };
    static constexpr Case kCases[] = {
        {"damaged data", [](const fs::path&, const fs::path& upload) {
             // One byte at offset 40 is overwritten in place, so the archive keeps its size and
             // its file identity.
             std::fstream f(upload / "a.pbo.zip", std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(40);
             f.put('\x7f');
         }},
        {"cut archive", [](const fs::path&, const fs::path& upload) { fs::resize_file(upload / "a.pbo.zip", 100); }},
        {"file of another size under the same key", [](const fs::path& game, const fs::path&) {
             std::ofstream(game / "Mod/a.pbo", std::ios::app) << "more";
             // The old time is set again after the append, so only the size (4 bytes more)
             // differs.
             test::SetModified(game / "Mod/a.pbo", 2020, 1, 2, 3, 4, 6);
         }},
        {"file touched", [](const fs::path& game, const fs::path&) {
             // Only the year of the modification time changes; size and content stay the same.
             test::SetModified(game / "Mod/a.pbo", 2021, 1, 2, 3, 4, 6);
         }},
        {"second file of that name", [](const fs::path& game, const fs::path&) {
             // A second file named a.pbo in another folder joins a's archive under the name rule
             // that PackTest checks, so the archive must take it in.
             std::ofstream(game / "Other/a.pbo") << "other";
         }},
    };
    for (const auto& [label, change] : kCases) {
        SCOPED_TRACE(label);
        // Every case starts again from an empty upload folder, an empty Other folder and a.pbo as
        // the constructor wrote it, then makes its own baseline with a plain run.
        fs::remove_all(upload);
        fs::create_directories(upload);
        fs::remove_all(root.path() / "game/Other");
        fs::create_directories(root.path() / "game/Other");
        root.write("game/Mod/a.pbo", std::string(5000, 'a'));
        test::SetModified(root.path() / "game/Mod/a.pbo", 2020, 1, 2, 3, 4, 6);
        ASSERT_EQ(pack(false).exitCode, 0);
        const auto before = files();
        change(root.path() / "game", upload);

        const auto r = pack(true);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const auto after = files();
        EXPECT_NE(after.at("a.pbo.zip"), before.at("a.pbo.zip"));
        EXPECT_EQ(after.at("b.pbo.zip"), before.at("b.pbo.zip"));
        // The archive packed again must read back whole, not only differ from the one before.
        EXPECT_TRUE(test::ArchiveTestsSound(upload / "a.pbo.zip"));
    }
}

TEST_F(KeepUnchanged, ArchivesNoLongerTickedAndNamesLeavingTheFolderAreDeletedOrPassedOver) {
    ASSERT_EQ(pack(false).exitCode, 0);
    // A server list naming a file outside the upload folder must not make the run touch it.
    const fs::path outside = root.write("outside.zip", "keep me");
    {
        std::ofstream out(upload / kServerListFile, std::ios::binary | std::ios::app);
        const auto bytes = ListRecord{"\\x", "K", "../outside.zip"}.encode();
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // c leaves the local list, so its archive from the first run is no longer wanted.
    keys.erase("\\Mod\\c.pbo");
    const auto r = pack(true);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto after = files();
    EXPECT_EQ(after.count("c.pbo.zip"), 0u);
    // Three entries: a.pbo.zip, b.pbo.zip and the server list.
    EXPECT_EQ(after.size(), 3u);  // a, b and the server list
    EXPECT_TRUE(fs::exists(outside));
}

}  // namespace
}  // namespace quorvel
