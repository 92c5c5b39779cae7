// Extraction on Windows: an entry marked read-only lands read-only, and an earlier read-only copy
// in the way is replaced, as extraction does on POSIX through the files' modes.
#include <gtest/gtest.h>
#include <zip.h>

#include <fstream>
#include <iterator>
#include <string>

#include "client/Extract.h"
#include "tests/support/TempDir.h"
#include "util/DirSearch.h"
#include "util/Paths.h"

namespace quorvel {
namespace {

constexpr zip_uint32_t kDosReadOnly = 0x01;

// An archive of (name, content, read-only) entries, as a Windows packer marks them.
void MakeArchive(const std::string& path, const std::vector<std::tuple<std::string, std::string, bool>>& entries) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const auto& [name, content, readOnly] : entries) {
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0);
        zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_DOS,
                                         readOnly ? kDosReadOnly : 0);
    }
    ASSERT_EQ(zip_close(archive), 0);
}

std::string Content(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(WindowsExtract, ReadOnlyEntriesLandReadOnlyAndReplaceReadOnlyCopies) {
    test::TempDir dir;
    const std::string archive = JoinPath(dir.str(), "mod.pbo.zip");
    MakeArchive(archive, {{"AddOns/locked.pbo", "locked", true}, {"AddOns/open.pbo", "open", false}});
    const std::string extract = JoinPath(dir.str(), "game");
    const std::string earlier = dir.write("game/AddOns/open.pbo", "earlier").string();
    ASSERT_TRUE(SetFileAttributesOf(earlier, Attr::ReadOnly));

    {
        ExtractionRun run(extract, 1, nullptr);
        run.add(archive);
        EXPECT_TRUE(run.finish().empty());
    }
    const std::string locked = JoinPath(extract, "AddOns\\locked.pbo"), open = JoinPath(extract, "AddOns\\open.pbo");
    EXPECT_EQ(Content(locked), "locked");
    EXPECT_EQ(Content(open), "open");
    EXPECT_TRUE(GetFileAttributesOf(locked) & Attr::ReadOnly);
    EXPECT_FALSE(GetFileAttributesOf(open) & Attr::ReadOnly);
}

}  // namespace
}  // namespace quorvel
