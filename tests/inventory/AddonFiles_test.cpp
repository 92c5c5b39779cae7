#include "inventory/AddonFiles.h"

#include <algorithm>
#include <gtest/gtest.h>

#include "tests/support/TempDir.h"
#include "util/FileIdentity.h"

namespace quorvel {
namespace {

std::vector<std::string> Relatives(const std::vector<FoundAddon>& found) {
    std::vector<std::string> names;
    for (const auto& f : found) names.push_back(f.relative);
    std::sort(names.begin(), names.end());
    return names;
}

// The loop guard tells folders apart by their identity: sibling and nested folders are all
// entered (on Windows the C runtime's stat gives every folder the same inode number 0, which
// once made the scan list only the top-level files).
TEST(FindAddonFiles, EntersNestedAndSiblingFolders) {
    test::TempDir dir;
    for (const char* file : {"top.pbo", "@a/addons/one.pbo", "@a/addons/deep/er/two.pbo", "@b/addons/three.pbo",
                             "@b/keys/b.bikey", "@b/notes.txt"})
        dir.write(std::string("game/") + file, "x");
    const std::string game = (dir.path() / "game").string();
    std::vector<FoundAddon> found;
    FindAddonFiles(game, "*.pbo", game.size(), found);
    EXPECT_EQ(Relatives(found), (std::vector<std::string>{"\\@a\\addons\\deep\\er\\two.pbo", "\\@a\\addons\\one.pbo",
                                                          "\\@b\\addons\\three.pbo", "\\top.pbo"}));
}

TEST(FileIdentity, TellsFoldersApartAndKnowsOneFolderByTwoNames) {
    test::TempDir dir;
    dir.write("a/x", "");
    dir.write("b/y", "");
    const auto a = IdentityOf((dir.path() / "a").string()), b = IdentityOf((dir.path() / "b").string());
    const auto again = IdentityOf((dir.path() / "b" / ".." / "a").string());
    ASSERT_TRUE(a && b && again);
    EXPECT_NE(*a, *b);
    EXPECT_EQ(*a, *again);
    EXPECT_FALSE(IdentityOf((dir.path() / "missing").string()));
}

}  // namespace
}  // namespace quorvel
