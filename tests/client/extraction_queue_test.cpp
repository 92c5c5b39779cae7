// Archives unpacked as they arrive, each file keyed as it is written: the keys stand for the
// files as they landed, and what could not be written whole has no key, so that checking
// against the host's keys still names a damaged archive, a stale one and a failed write.
#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "client/ExtractionQueue.h"
#include "client/Verify.h"
#include "tests/client/extract_Support.h"
#include "tests/client/extract_ZipBuilder.h"
#include "tests/support/TempDir.h"
#include "util/FileMD5.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using test::BuildZip;
using test::ReadFile;

class ExtractionQueueTest : public ::testing::Test {
protected:
    test::TempDir root;
    fs::path extract = root.path() / "extract";

    void SetUp() override { fs::create_directories(extract); }
    std::string Archive(const std::string& name, const std::string& bytes) {
        return root.write("download/" + name, bytes).string();
    }
    std::string KeyOf(const std::string& content) { return FileMD5Hex(root.write("keyed", content).string()); }
    // A server list whose rows name each addon file with its host key and its archive.
    static ServerAddonList Listed(const std::vector<std::array<std::string, 3>>& rows) {
        ServerAddonList server;
        server.table.setRowCount(static_cast<int>(rows.size()));
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (int c = 0; c < 3; ++c) server.table.setCell(c, static_cast<int>(r) + 1, rows[r][c]);
        return server;
    }
};

TEST_F(ExtractionQueueTest, KeysStandForTheFilesAsTheyLandedAndFailuresKeepTheirItem) {
    const std::string damagedData(300 * 1024, 'd');  // more than one block: the CRC fails at the end
    struct Item {
        std::string_view name;
        std::string bytes;
    };
    const std::array items{
        Item{"first.zip", BuildZip({{"AddOns/a.pbo", "first a"}, {"AddOns/shared.pbo", "older shared"}})},
        Item{"damaged.zip", BuildZip({{"AddOns/d.pbo", damagedData, false, std::nullopt, 0x12345678u}})},
        Item{"garbage.zip", "these bytes are no archive"},
        Item{"second.zip", BuildZip({{"AddOns/shared.pbo", "newer shared", true}})},
    };
    root.write("extract/AddOns/d.pbo", "the player's copy");
    ExtractionQueue::Result done;
    {
        ExtractionQueue queue(extract.string(), {});
        for (const auto& [name, bytes] : items) queue.add(std::string(name), Archive(std::string(name), bytes));
        done = queue.finish();
    }

    // Every file written whole is keyed as it stands; the later archive wins the shared file.
    // Keyed by the file's identity (letter case is no difference on Windows).
    EXPECT_EQ(done.keys, (WrittenKeys{{WrittenKeyPath({"AddOns", "a.pbo"}), KeyOf("first a")},
                                      {WrittenKeyPath({"AddOns", "shared.pbo"}), KeyOf("newer shared")}}));
    for (const auto& [path, key] : done.keys) EXPECT_EQ(FileMD5Hex((extract.string() + path)), key) << path;
    EXPECT_EQ(ReadFile(extract / "AddOns/shared.pbo"), "newer shared");
    EXPECT_EQ(ReadFile(extract / "AddOns/d.pbo"), "the player's copy");

    // The damaged entry is named with its archive; the archive that cannot be opened with its item.
    ASSERT_EQ(done.entries.size(), 1u);
    EXPECT_EQ(done.entries[0].message(), "Not extracted : AddOns/d.pbo from damaged.zip");
    ASSERT_EQ(done.archives.size(), 1u);
    EXPECT_EQ(done.archives[0].item, "garbage.zip");
    EXPECT_NE(done.archives[0].failure.cause().find("garbage.zip"), std::string::npos) << done.archives[0].failure.cause();

    // Checked against the host's keys, with the run's keys: the stale file is named, and the file
    // the damaged archive did not replace is read where it lies and named too.
    const ServerAddonList server = Listed({{"\\AddOns\\a.pbo", KeyOf("first a"), "first.zip"},
                                           {"\\AddOns\\shared.pbo", KeyOf("newest shared"), "second.zip"},
                                           {"\\AddOns\\d.pbo", KeyOf(damagedData), "damaged.zip"}});
    struct Check {
        std::string_view item, failure;  // failure: "" when the item verifies
    };
    for (const auto& [item, failure] : {Check{"first.zip", ""},
                                        Check{"second.zip", "Verify failed : \\AddOns\\shared.pbo from second.zip"},
                                        Check{"damaged.zip", "Verify failed : \\AddOns\\d.pbo from damaged.zip"}}) {
        const auto failures = VerifyItem(server, std::string(item), extract.string(), &done.keys);
        if (failure.empty()) {
            EXPECT_TRUE(failures.empty()) << item << ": " << failures.front().describe();
            continue;
        }
        ASSERT_EQ(failures.size(), 1u) << item;
        EXPECT_EQ(failures[0].message(), failure);
        EXPECT_NE(failures[0].cause().find("its key is "), std::string::npos) << failures[0].cause();
    }
}

// A write the disk refuses leaves no key: the earlier copy stays, and it is what gets checked.
TEST_F(ExtractionQueueTest, AFileNotWrittenWholeHasNoKey) {
    test::SmallFileSystem small(root.path() / "small", 256 * 1024);
    if (!small.mounted()) GTEST_SKIP() << "no small file system can be mounted here (needs root)";
    root.write("small/AddOns/huge.pbo", "the earlier copy");
    const std::string huge(1 << 20, 'h');
    ExtractionQueue::Result done;
    {
        ExtractionQueue queue(small.path().string(), {});
        queue.add("huge.zip", Archive("huge.zip", BuildZip({{"AddOns/huge.pbo", huge, true}, {"AddOns/small.pbo", "s"}})));
        done = queue.finish();
    }
    EXPECT_EQ(done.keys, (WrittenKeys{{"/AddOns/small.pbo", KeyOf("s")}}));
    ASSERT_EQ(done.entries.size(), 1u);
    EXPECT_EQ(done.entries[0].message(), "Not extracted : AddOns/huge.pbo from huge.zip");

    const ServerAddonList server = Listed({{"\\AddOns\\huge.pbo", KeyOf(huge), "huge.zip"}});
    const auto failures = VerifyItem(server, "huge.zip", small.path().string(), &done.keys);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].cause().find("its key is " + KeyOf("the earlier copy")), std::string::npos)
        << failures[0].cause();
}

// A stop ends the queue at once: the archives not started stay packed.
TEST_F(ExtractionQueueTest, AStopStartsNoFurtherArchive) {
    std::atomic<bool> stopping{true};
    ExtractionQueue queue(extract.string(), [&stopping] { return stopping.load(); });
    queue.add("a.zip", Archive("a.zip", BuildZip({{"AddOns/a.pbo", "a"}})));
    const auto done = queue.finish();
    EXPECT_TRUE(done.keys.empty());
    EXPECT_FALSE(fs::exists(extract / "AddOns"));
}

}  // namespace
}  // namespace quorvel
