// Checking extracted addon files against the host's keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "client/Verify.h"
#include "tests/support/TempDir.h"
#include "util/FileMD5.h"

namespace quorvel {
namespace {

// The key comes from the real extracted file. In each case only the first row belongs to the
// checked item a.zip; the second row, c.pbo from c.zip, must be ignored.
TEST(VerifyItem, EachListedFileOfTheItemIsCheckedWhereItLanded) {
    test::TempDir dir;
    dir.write("x/AddOns/a.pbo", "a content");
    const std::string key = FileMD5Hex((dir.path() / "x/AddOns/a.pbo").string());
    std::string lowerKey = key;
    // A lower-case copy of the key shows that keys are compared regardless of letter case.
    std::transform(lowerKey.begin(), lowerKey.end(), lowerKey.begin(), [](unsigned char c) { return std::tolower(c); });
    struct Case {
        std::string_view what, addonName;
        std::string key, cause;  // cause: "" when the file verifies
    };
    const std::array cases{
        Case{"matching", "\\AddOns\\a.pbo", key, ""},
        Case{"key in lower case", "\\AddOns\\a.pbo", lowerKey, ""},
        Case{"forward slashes", "/AddOns/a.pbo", key, ""},
        Case{"other content", "\\AddOns\\a.pbo", std::string(32, '0'), "its key is " + key},
        Case{"missing", "\\AddOns\\b.pbo", key, "missing after extraction"},
        Case{"leaving the folder", "\\..\\a.pbo", key, "the name leads outside the extract folder"},
    };
    for (const auto& [what, addonName, rowKey, cause] : cases) {
        ServerAddonList server;
        // Rows 1 and 2 are filled below, so the row count of 2 covers both of them.
        server.table.setRowCount(2);
        const std::array<std::array<std::string, 3>, 2> rows{{{std::string(addonName), std::string(rowKey), "a.zip"},
                                                              {"\\AddOns\\c.pbo", "11111111111111111111111111111111", "c.zip"}}};
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c) server.table.setCell(c, r + 1, rows[r][c]);
        // Checks only the rows whose download name is a.zip and resolves their addon names under
        // the x folder.
        const auto failures = VerifyItem(server, "a.zip", (dir.path() / "x").string());
        if (cause.empty()) {
            EXPECT_TRUE(failures.empty()) << what << ": " << failures.front().describe();
            continue;
        }
        // Exactly one failure is expected, because only one row belongs to a.zip.
        ASSERT_EQ(failures.size(), 1u) << what;
        // The message repeats the addon name exactly as listed, slashes included, followed by the
        // item's name.
        EXPECT_EQ(failures[0].message(), "Verify failed : " + std::string(addonName) + " from a.zip") << what;
        EXPECT_NE(failures[0].cause().find(cause), std::string::npos) << what << ": " << failures[0].cause();
    }
}

}  // namespace
}  // namespace quorvel
