// Packing addons on Windows: files in nested folders and under names outside ASCII reach their
// archive, and a new archive replaces an older one of the same name in the upload folder.
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <zip.h>

#include "host/ArchiveQueue.h"
#include "host/ZipWriter.h"
#include "tests/support/TempDir.h"
#include "util/Errors.h"
#include "util/FsPath.h"
#include "util/Paths.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

// Entry name → content, read back with libzip.
std::map<std::string, std::string> Entries(const std::string& archive) {
    std::map<std::string, std::string> entries;
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    if (!zip) return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &st);
        std::string data(st.size, '\0');
        zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
        zip_fread(file, data.data(), st.size);
        zip_fclose(file);
        entries[st.name] = data;
    }
    zip_close(zip);
    return entries;
}

// Every folder once had the same identity here, so the packer entered none below the top and
// wrote archives without entries.
TEST(WindowsPacking, FilesInNestedFoldersAndNamesOutsideAsciiReachTheArchive) {
    test::TempDir dir;
    const fs::path game = dir.path() / fs::path(u8"Jeux ü");
    test::WriteFile(game / "@mod" / "addons" / fs::path(u8"größe.pbo"), "deep");
    test::WriteFile(game / "@mod" / "addons" / "sub" / "more" / fs::path(u8"GRÖßE.pbo"), "deeper");
    test::WriteFile(game / "@other" / fs::path(u8"größe.pbo"), "other");
    test::WriteFile(game / "plain.pbo", "top");

    const AddonFileIndex index(Utf8Of(game));
    const auto inputs = index.filesNamed(Utf8Of(fs::path(u8"größe.pbo")));
    std::vector<std::string> names;
    for (const auto& input : inputs) names.push_back(input.entryName);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"@mod/addons/größe.pbo", "@other/größe.pbo"}))
        << "ASCII letter case only is ignored; Ö and ö stay apart";

    const fs::path upload = dir.path() / fs::path(u8"Hochladen ä");
    fs::create_directories(upload);
    const std::string archive = JoinPath(Utf8Of(upload), "größe.pbo.zip");
    WriteZipArchive(archive, inputs);
    EXPECT_EQ(Entries(archive),
              (std::map<std::string, std::string>{{"@mod/addons/größe.pbo", "deep"}, {"@other/größe.pbo", "other"}}));
}

// The archive is written under a temporary name beside its final one and moved over an older
// archive of that name; nothing else is left in the folder or above it, and the archive is not hidden.
TEST(WindowsPacking, AnArchiveReplacesAnOlderOneAndLeavesNoTemporary) {
    test::TempDir dir;
    test::WriteFile(dir.path() / "game" / "a.pbo", "new contents");
    const fs::path upload = dir.path() / "upload";
    test::WriteFile(upload / "a.pbo.zip", "an older archive");
    const std::string archive = JoinPath(upload.string(), "a.pbo.zip");

    const AddonFileIndex index((dir.path() / "game").string());
    PercentMeter percent;
    {
        ArchiveQueue queue(2, &percent);
        queue.add(archive, index.filesNamed("a.pbo"));
        queue.finishOldest();
    }
    EXPECT_EQ(Entries(archive), (std::map<std::string, std::string>{{"a.pbo", "new contents"}}));
    // Hidden while it was a temporary; shown once it holds its final name.
    const DWORD attributes = GetFileAttributesW(fs::path(archive).wstring().c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(attributes & FILE_ATTRIBUTE_HIDDEN, 0u);
    std::vector<std::string> left, above;
    for (const auto& e : fs::directory_iterator(upload)) left.push_back(e.path().filename().string());
    for (const auto& e : fs::directory_iterator(dir.path())) above.push_back(e.path().filename().string());
    std::sort(above.begin(), above.end());
    EXPECT_EQ(left, std::vector<std::string>{"a.pbo.zip"});
    EXPECT_EQ(above, (std::vector<std::string>{"game", "upload"}));
}

// The cause of a failure is the system's own text for the system's code, not the C runtime's.
TEST(WindowsPacking, AFailureGivesTheSystemsOwnText) {
    test::TempDir dir;
    const std::string archive = JoinPath(JoinPath(dir.str(), "missing"), "a.pbo.zip");
    try {
        WriteZipArchive(archive, {});
        FAIL() << "no folder to write in";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + archive + "\". " + SystemErrorText(ERROR_PATH_NOT_FOUND));
    }
}

}  // namespace
}  // namespace quorvel
