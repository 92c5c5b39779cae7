/*
 * Checks that KeyPipeline, given paths, a worker count and a second limit, hands out each file's
 * MD5 hex through take(i) in list order. It must throw Error at the index of a file it cannot
 * read, and it must end cleanly when destroyed with keys still untaken.
 */
#include "inventory/KeyPipeline.h"

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"
#include "util/Errors.h"
#include "util/FileMD5.h"

namespace quorvel {
namespace {

TEST(KeyPipeline, KeysComeInListOrderAndFailuresAtTheirOwnPlace) {
    test::TempDir dir;
    std::vector<std::string> paths;
    for (int i = 0; i < 30; ++i) {
        // File 17 is never written, so take(17) must throw while 18 onward still arrive.
        const bool missing = i == 17;
        const auto file = dir.path() / ("f" + std::to_string(i));
        if (!missing) dir.write(file.filename().string(), std::string(i * 5000, 'x'));
        paths.push_back(file.string());
    }
    for (const auto& [workers, ahead] : {std::pair{1u, 1u}, std::pair{3u, 1u}, std::pair{4u, 8u}}) {
        KeyPipeline keys(paths, workers, ahead);
        for (std::size_t i = 0; i < paths.size(); ++i) {
            if (i == 17) {
                EXPECT_THROW(keys.take(i), Error);
                continue;
            }
            EXPECT_EQ(keys.take(i), FileMD5Hex(paths[i])) << i << " with " << workers << " workers";
        }
    }
}

TEST(KeyPipeline, ManySmallFilesWithLittleRoomAheadAllArriveInOrder) {
    test::TempDir dir;
    std::vector<std::string> paths;
    // 700 tiny files, with limits from 3 to 1000, check ordering when each hash is short.
    for (int i = 0; i < 700; ++i) paths.push_back(dir.write("f" + std::to_string(i), std::to_string(i)).string());
    for (const auto& [workers, ahead] : {std::pair{2u, 3u}, std::pair{4u, 100u}, std::pair{2u, 1000u}}) {
        KeyPipeline keys(paths, workers, ahead);
        for (std::size_t i = 0; i < paths.size(); ++i)
            ASSERT_EQ(keys.take(i), FileMD5Hex(paths[i])) << i << " with " << workers << " workers";
    }
}

TEST(KeyPipeline, StopsWithoutTakingEverything) {
    test::TempDir dir;
    std::vector<std::string> paths;
    for (int i = 0; i < 20; ++i) paths.push_back(dir.write("f" + std::to_string(i), std::string(200'000, 'y')).string());
    KeyPipeline keys(paths, 2, 4);
    // Only index 0 is awaited; the other 19 are never taken before keys is destroyed.
    keys.wait(0);
    EXPECT_TRUE(keys.ready(0));
    // Leaving the scope stops the workers and joins them; nothing else to check but that it returns.
}

}  // namespace
}  // namespace quorvel
