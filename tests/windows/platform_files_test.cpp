// Behaviour that only Windows has, or that Windows once got wrong: backslash paths, names
// outside ASCII, the file system's own attributes, files locked by another program, the
// system's error texts and settings saved over an older file.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "tests/support/TempDir.h"
#include "util/DirSearch.h"
#include "util/Errors.h"
#include "util/FileMD5.h"
#include "util/FileOps.h"
#include "util/IniFile.h"
#include "util/FsPath.h"
#include "util/Paths.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const std::string& pattern, std::uint32_t mask) {
    std::vector<std::string> names;
    ListFolderNames(pattern, mask, names);
    std::sort(names.begin(), names.end());
    return names;
}

constexpr std::uint32_t kFiles = Attr::ReadOnly | Attr::Archive | Attr::Normal;

TEST(WindowsPaths, JoinPathUsesBackslashAndTakesEitherSeparatorAtTheEnd) {
    EXPECT_EQ(JoinPath("C:\\Games\\Arma 2", "addons"), "C:\\Games\\Arma 2\\addons");
    EXPECT_EQ(JoinPath("C:\\Games\\", "a.pbo"), "C:\\Games\\a.pbo");
    EXPECT_EQ(JoinPath("C:/Games/", "a.pbo"), "C:/Games/a.pbo");
    EXPECT_EQ(JoinPath("", "a.pbo"), "\\a.pbo");
}

// Names outside ASCII reach the program as UTF-8 and go back to the system unharmed.
TEST(WindowsPaths, NamesOutsideAsciiAreListedHashedAndSized) {
    test::TempDir dir;
    const fs::path folder = dir.path() / fs::path(u8"Ärger ß 日本");
    fs::create_directories(folder);
    const fs::path file = folder / fs::path(u8"ünï_コード.pbo");
    { std::ofstream(file, std::ios::binary) << "abc"; }

    const std::string utf8Folder = Utf8Of(folder), utf8File = Utf8Of(file);
    EXPECT_EQ(Names(JoinPath(utf8Folder, "*.pbo"), kFiles), std::vector<std::string>{"ünï_コード.pbo"});
    EXPECT_EQ(FileMD5Hex(utf8File), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(FileSizeOf(utf8File), 3);
    EXPECT_TRUE(FileExists(utf8File));
    EXPECT_TRUE(DirectoryExists(utf8Folder));
    EXPECT_FALSE(FileExists(utf8Folder));
    DirEntry entry;
    ASSERT_TRUE(GetEntryInfo(utf8File, entry));
    EXPECT_EQ(entry.name, "ünï_コード.pbo");
    EXPECT_EQ(entry.size, 3u);
}

TEST(WindowsPaths, APatternWithForwardSlashesSearchesTheSameFolder) {
    test::TempDir dir;
    dir.write("sub/a.pbo", "1");
    dir.write("sub/b.txt", "2");
    std::string slashed = Utf8Of(dir.path() / "sub");
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    EXPECT_EQ(Names(slashed + "/*.pbo", kFiles), std::vector<std::string>{"a.pbo"});
}

// Hidden, system and read-only are the file system's attributes here.
TEST(WindowsAttributes, SearchReportsAndFiltersTheRealAttributes) {
    test::TempDir dir;
    const std::string hidden = dir.write("hidden.pbo", "").string(), system = dir.write("system.pbo", "").string();
    const std::string readOnly = dir.write("readonly.pbo", "").string();
    ASSERT_TRUE(SetFileAttributesOf(hidden, Attr::Hidden));
    ASSERT_TRUE(SetFileAttributesOf(system, Attr::System));
    ASSERT_TRUE(SetFileAttributesOf(readOnly, Attr::ReadOnly));

    const std::string pattern = JoinPath(dir.str(), "*.pbo");
    EXPECT_EQ(Names(pattern, kFiles), (std::vector<std::string>{"readonly.pbo"}));
    EXPECT_EQ(Names(pattern, kFiles | Attr::Hidden | Attr::System),
              (std::vector<std::string>{"hidden.pbo", "readonly.pbo", "system.pbo"}));
    EXPECT_TRUE(GetFileAttributesOf(readOnly) & Attr::ReadOnly);
    EXPECT_TRUE(GetFileAttributesOf(hidden) & Attr::Hidden);
    EXPECT_TRUE(GetFileAttributesOf(dir.str()) & Attr::Directory);
    EXPECT_EQ(GetFileAttributesOf(JoinPath(dir.str(), "missing")), Attr::Invalid);
    ASSERT_TRUE(SetFileAttributesOf(readOnly, Attr::Normal));
    EXPECT_FALSE(GetFileAttributesOf(readOnly) & Attr::ReadOnly);
}

TEST(WindowsAttributes, SearchGivesTheFileSystemsTimesAndDotsFirst) {
    test::TempDir dir;
    const std::string file = dir.write("timed.pbo", "12345").string();
    // 2010-06-15 12:00:00 UTC (the creation time is asked for too, though not every file system
    // under Wine keeps one).
    constexpr FileTime kWritten = 129210768000000000ull, kCreated = 129383136000000000ull;
    {
        HANDLE h = CreateFileW(fs::path(file).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        FILETIME written{static_cast<DWORD>(kWritten), static_cast<DWORD>(kWritten >> 32)};
        FILETIME created{static_cast<DWORD>(kCreated), static_cast<DWORD>(kCreated >> 32)};
        EXPECT_TRUE(SetFileTime(h, &created, nullptr, &written));
        CloseHandle(h);
    }
    DirSearch search(JoinPath(dir.str(), "*"), kFiles | Attr::Directory);
    DirEntry entry;
    std::vector<std::string> order;
    while (search.next(entry)) {
        order.push_back(entry.name);
        if (entry.name != "timed.pbo") continue;
        EXPECT_EQ(entry.lastWriteTime, kWritten);
        EXPECT_NE(entry.creationTime, 0u);
        EXPECT_EQ(entry.size, 5u);
        EXPECT_TRUE(entry.attributes & Attr::Archive);
    }
    EXPECT_EQ(order, (std::vector<std::string>{".", "..", "timed.pbo"}));
    EXPECT_NEAR(GetFileModifiedDate(file), 40344.5, 1e-9);  // the same moment as a date-time value
}

// Another program holding a file open without sharing: the key and the size fail the way a
// file that cannot be read fails, with the system's reason.
TEST(WindowsLocks, AFileLockedByAnotherProgramCannotBeHashedAndHasSizeZero) {
    test::TempDir dir;
    const auto file = dir.write("locked.pbo", "abc");
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    try {
        FileMD5Hex(file.string());
        ADD_FAILURE() << "a locked file was hashed";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot open file \"" + file.string() + "\". " + SystemErrorText(ERROR_SHARING_VIOLATION));
    }
    EXPECT_EQ(FileSizeOf(file.string()), 0);
    CloseHandle(h);
    EXPECT_EQ(FileMD5Hex(file.string()), "900150983CD24FB0D6963F7D28E17F72");
}

TEST(WindowsLocks, DeviceNamesHaveNoContentToHash) {
    EXPECT_THROW(FileMD5Hex("NUL"), Error);
    EXPECT_EQ(FileSizeOf("NUL"), 0);
}

// Error texts are the system's own, without the line break and full stop Windows ends them with.
TEST(WindowsErrors, TextsComeFromTheSystemsMessages) {
    for (DWORD code : {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION}) {
        const std::string text = SystemErrorText(static_cast<int>(code));
        SCOPED_TRACE(text);
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text.find("Unknown error"), std::string::npos);
        EXPECT_NE(text.back(), '.');
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
    }
    EXPECT_NE(SystemErrorText(ERROR_FILE_NOT_FOUND), SystemErrorText(ERROR_ACCESS_DENIED));
    SetLastError(ERROR_ACCESS_DENIED);
    try {
        RaiseLastOSError();
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "System Error.  Code: 5.\n" + SystemErrorText(ERROR_ACCESS_DENIED));
    }
}

// The C runtime numbers its errno apart from the system's codes; texts need the system's code.
TEST(WindowsErrors, CRuntimeFailuresGiveTheSystemsCode) {
    test::TempDir dir;
    const std::string missing = JoinPath(JoinPath(dir.str(), "missing"), "list.dat");
    ASSERT_EQ(::_open(missing.c_str(), _O_RDONLY | _O_BINARY), -1);
    EXPECT_EQ(LastCRuntimeError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(FileOpenErrorMessage(missing, LastCRuntimeError()),
              "Cannot open file \"" + missing + "\". " + SystemErrorText(ERROR_PATH_NOT_FOUND));
}

// The settings file is written aside and moved over the older one, which a plain rename
// refuses to do here; a read-only settings file stays as it is.
// Downloads, archives and extracted files replace what stood there, read-only or not, as they do
// on POSIX; a file that cannot be moved leaves the read-only file as it was.
TEST(WindowsAttributes, AReadOnlyFileIsReplacedAndRemoved) {
    test::TempDir dir;
    const std::string target = dir.write("addon.pbo", "old").string();
    const std::string incoming = dir.write(".extract-new", "new").string();
    ASSERT_TRUE(SetFileAttributesOf(target, Attr::ReadOnly));
    EXPECT_NE(MoveReplacing(JoinPath(dir.str(), "missing"), target), 0);
    EXPECT_TRUE(GetFileAttributesOf(target) & Attr::ReadOnly);
    ASSERT_EQ(MoveReplacing(incoming, target), 0);
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new");
    in.close();
    ASSERT_TRUE(SetFileAttributesOf(target, Attr::ReadOnly));
    EXPECT_EQ(RemoveFile(target), 0);
    EXPECT_EQ(GetFileAttributesOf(target), Attr::Invalid);
}

TEST(WindowsSettings, SavingReplacesTheOlderFileButNotAReadOnlyOne) {
    test::TempDir dir;
    const std::string path = Utf8Of(dir.path() / fs::path(u8"réglages.ini"));
    IniFile first;
    first.write("Main", "Folder", "C:\\Spiele\\Arma 2");
    first.save(path);
    IniFile second = IniFile::Load(path);
    EXPECT_EQ(second.readString("Main", "Folder", ""), "C:\\Spiele\\Arma 2");
    second.write("Main", "Folder", "D:\\Arma");
    second.save(path);
    EXPECT_EQ(IniFile::Load(path).readString("Main", "Folder", ""), "D:\\Arma");
    EXPECT_EQ(Names(JoinPath(dir.str(), "*"), kFiles | Attr::Hidden), std::vector<std::string>{"réglages.ini"});

    ASSERT_TRUE(SetFileAttributesOf(path, Attr::ReadOnly));
    second.write("Main", "Folder", "E:\\");
    try {
        second.save(path);
        ADD_FAILURE() << "a read-only settings file was replaced";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
    }
    EXPECT_EQ(IniFile::Load(path).readString("Main", "Folder", ""), "D:\\Arma");
}

}  // namespace
}  // namespace quorvel
