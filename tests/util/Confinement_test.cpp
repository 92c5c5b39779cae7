/*
 * Checks, on each platform, the path rules that keep archive entries and FTP paths inside a
 * folder: which names Windows reads as something other than a plain file, which folder holds a
 * path, which paths share a same-file key, how canonical paths resolve, and how short aliases map
 * back to long names. kWindows chooses the expected answer from one shared table. Cases whose
 * answer itself differs by platform sit behind _WIN32. Tests that touch the disk work inside a
 * fresh TempDir.
 */
#include "util/Confinement.h"

#include <array>
#include <filesystem>
#include <gtest/gtest.h>
#include <string_view>
#ifdef _WIN32
#include <windows.h>
#endif

#include "tests/support/TempDir.h"
#include "util/Paths.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

// Names an archive entry or an FTP path may hold. On Windows the misleading ones reach a stream,
// a device or a trimmed name; on POSIX every one is an ordinary file name.
TEST(Confinement, NamesThatWindowsDoesNotTakeAtFaceValue) {
    struct Case {
        std::string_view name;
        bool misleading;
    };
    // Near-misses such as "CON_", "COM10", "LPT" and "xCON" stay plain, because only the exact
    // device name counts, with or without an extension. A colon anywhere, or a trailing dot or
    // space, makes a name misleading.
    static constexpr std::array<Case, 38> kCases = {{
        {"a.pbo", false},          {"AddOns", false},       {".hidden", false},       {"a..b", false},
        {"my~file.txt", false},    {"CONSOLE", false},      {"CON_", false},          {"COM10", false},
        {"LPT", false},            {"NULL.txt", false},     {"aux1", false},          {"xCON", false},
        {".", false},              {"..", false},           {"", false},              {"a.pbo:hidden", true},
        {"a.pbo::$DATA", true},    {"C:", true},            {":", true},              {"CON", true},
        {"con", true},             {"Nul.txt", true},       {"prn.tar.gz", true},     {"AUX", true},
        {"COM1", true},            {"com9.log", true},      {"LPT1", true},           {"lpt5.dat", true},
        {"COM\xC2\xB9", true},     {"CONIN$", true},        {"conout$", true},        {"NUL .txt", true},
        {"a.pbo.", true},          {"a.pbo ", true},        {"AddOns.", true},        {"...", true},
        {"trailing. ", true},      {"COM0", true},
    }};
    for (const auto& [name, misleading] : kCases) {
        EXPECT_EQ(IsMisleadingOnWindows(name), misleading) << '"' << name << '"';
        // IsPlainName fails only where Windows is the platform and the name is misleading, so
        // "CON" is refused on Windows and accepted on POSIX. By this table "", "." and ".." pass
        // as plain on both platforms.
        EXPECT_EQ(IsPlainName(name), !(kWindows && misleading)) << '"' << name << '"';
    }
}

TEST(Confinement, EveryComponentOfARelativePathIsChecked) {
    struct Case {
        std::string_view path;
        bool plainOnWindows;
    };
    static constexpr std::array<Case, 8> kCases = {{
        {"/AddOns/a.pbo", true},
        {"AddOns/sub/b.pbo", true},
        {"//AddOns//a.pbo", true},
        {"/AddOns/CON/a.pbo", false},
        {"/AddOns/a.pbo:stream", false},
        {"/AddOns./a.pbo", false},
        {"/AddOns/nul.pbo", false},
        {"/Add Ons /a.pbo", false},
    }};
    // On POSIX every case is expected to pass. On Windows a single misleading component fails the
    // whole path; for example "/Add Ons /a.pbo" fails by the trailing space in "Add Ons ". The
    // empty components from doubled or leading slashes do not fail it.
    for (const auto& [path, plain] : kCases) EXPECT_EQ(HasOnlyPlainNames(path), plain || !kWindows) << path;
#ifdef _WIN32
    EXPECT_FALSE(HasOnlyPlainNames("AddOns\\AUX\\a.pbo"));  // "\" separates here too
#else
    EXPECT_TRUE(HasOnlyPlainNames("AddOns\\AUX\\a.pbo"));  // one odd but ordinary name
#endif
}

// Inside means the root itself or a path that continues it at a separator, so "/srv/up" does not
// hold "/srv/upload" or "/srv/u". On Windows the comparison also ignores letter case, and a root
// written with a trailing separator works the same.
TEST(Confinement, InsideMeansTheFolderOrBelowIt) {
    struct Case {
        std::string_view root, path;
        bool inside;
    };
#ifdef _WIN32
    static constexpr std::array<Case, 9> kCases = {{
        {"C:\\Up", "C:\\Up", true},
        {"C:\\Up", "C:\\Up\\a.zip", true},
        {"C:\\Up", "c:\\uP\\AddOns\\a.zip", true},  // letter case tells no names apart
        {"C:\\Up\\", "C:\\Up\\a.zip", true},
        {"C:\\", "C:\\Windows", true},
        {"C:\\Up", "C:\\Upload\\a.zip", false},
        {"C:\\Up", "C:\\", false},
        {"C:\\Up", "D:\\Up\\a.zip", false},
        {"C:\\\xC3\x9C" "ber", "C:\\\xC3\xBC" "BER\\a.zip", true},  // beyond ASCII as well
    }};
#else
    static constexpr std::array<Case, 7> kCases = {{
        {"/srv/up", "/srv/up", true},
        {"/srv/up", "/srv/up/a.zip", true},
        {"/", "/etc/passwd", true},
        {"/srv/up", "/srv/UP/a.zip", false},  // letter case makes another folder
        {"/srv/up", "/srv/upload/a.zip", false},
        {"/srv/up", "/srv", false},
        {"/srv/up", "/srv/u", false},
    }};
#endif
    for (const auto& [root, path, inside] : kCases)
        EXPECT_EQ(IsInsideFolder(std::string(root), std::string(path)), inside) << root << " | " << path;
}

// Archives extracted side by side wait for each other when they write the same file.
TEST(Confinement, PathsThatNameTheSameFileShareAKey) {
    struct Case {
        std::string_view a, b;
        bool sameOnWindows;
    };
    static constexpr std::array<Case, 5> kCases = {{
        {"/AddOns/a.pbo", "/AddOns/a.pbo", true},
        {"/AddOns/a.pbo", "/ADDONS/A.PBO", true},
        {"/\xC3\xBC" "ber/x", "/\xC3\x9C" "BER/X", true},  // beyond ASCII as well
        {"/AddOns/a.pbo", "/AddOns/b.pbo", false},
        {"/AddOns/a.pbo", "/AddOns/a.pbo.zip", false},
    }};
    // On POSIX two keys are expected to match only for byte-equal paths. On Windows they also
    // match across letter case, beyond ASCII as well, but never across different names or extra
    // suffixes.
    for (const auto& [a, b, same] : kCases) {
        const bool expected = kWindows ? same : a == b;
        EXPECT_EQ(SameFileKey(a) == SameFileKey(b), expected) << a << " | " << b;
    }
}

TEST(Confinement, CanonicalPathResolvesWhatLeadsElsewhere) {
    test::TempDir dir;
    dir.write("AddOns/a.pbo", "x");
    // The root is made canonical first, so that each later comparison with IsInsideFolder is
    // between resolved forms.
    const auto root = CanonicalPath(dir.str());
    ASSERT_TRUE(root);
    const auto direct = CanonicalPath(JoinPath(*root, "AddOns"));
    ASSERT_TRUE(direct);
    EXPECT_TRUE(IsInsideFolder(*root, *direct));
    // Going up from AddOns through ".." resolves back to exactly the canonical root.
    EXPECT_EQ(CanonicalPath(JoinPath(JoinPath(*root, "AddOns"), "..")), root);
    // A path that does not exist yields an empty result instead of a guess.
    EXPECT_FALSE(CanonicalPath(JoinPath(*root, "missing")));
    EXPECT_FALSE(IsInsideFolder(*direct, *root));
#ifdef _WIN32
    // Another letter case reaches the same folder and comes back as stored.
    EXPECT_EQ(CanonicalPath(JoinPath(*root, "ADDONS")), direct);
#else
    EXPECT_FALSE(CanonicalPath(JoinPath(*root, "ADDONS")));
    // A link placed below the root that points at "/" resolves to somewhere outside the root, so
    // the check on the resolved path refuses it.
    fs::create_directory_symlink("/", dir.path() / "out");
    const auto linked = CanonicalPath(JoinPath(*root, "out"));
    ASSERT_TRUE(linked);
    EXPECT_FALSE(IsInsideFolder(*root, *linked));
#endif
}

TEST(Confinement, ShortNamesBecomeLongNames) {
    test::TempDir dir;
    dir.write("LongAddonFolderName/long_addon_file_name.pbo", "x");
    const std::vector<std::string> fresh = {"New~1", "never~seen.pbo"};
    // Names that match nothing on disk come back unchanged, even when they contain a tilde.
    EXPECT_EQ(WithLongNames(dir.str(), fresh), fresh);  // nothing there yet: taken as they are
#ifdef _WIN32
    std::wstring alias(MAX_PATH, L'\0');
    const std::wstring folder = (dir.path() / "LongAddonFolderName").wstring();
    // On success the call returns the alias length without the terminator, which the resize below
    // then trims to.
    const DWORD n = GetShortPathNameW(folder.c_str(), alias.data(), MAX_PATH);
    ASSERT_GT(n, 0u);
    alias.resize(n);
    const std::string shortName = fs::path(alias).filename().string();
    // If the alias has no "~", the volume made no 8.3 name, and there is nothing to map back.
    if (shortName.find('~') == std::string::npos) GTEST_SKIP() << "this volume keeps no short names";
    const auto longNames = WithLongNames(dir.str(), {shortName, "long_addon_file_name.pbo"});
    ASSERT_TRUE(longNames);
    EXPECT_EQ(*longNames, (std::vector<std::string>{"LongAddonFolderName", "long_addon_file_name.pbo"}));
#else
    // On POSIX no name is an alias, so tilde names that look like 8.3 forms come back as they are.
    const std::vector<std::string> parts = {"LONGAD~1", "LONG_A~1.PBO"};
    EXPECT_EQ(WithLongNames(dir.str(), parts), parts);
#endif
}

}  // namespace
}  // namespace quorvel
