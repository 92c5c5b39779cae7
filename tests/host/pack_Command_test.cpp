// quorvel-cli pack, run as a separate process in a working folder holding the local list.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string_view>

#include "inventory/ListFiles.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

// addonlistfile.dat as Save List writes it: one record per row and the empty row past them.
void WriteLocalList(const fs::path& folder, const std::vector<std::string>& names) {
    // Binary mode keeps the encoded records byte for byte, with no newline translation.
    std::ofstream out(folder / kLocalListFile, std::ios::binary);
    auto records = names;
    // An empty name is appended as the trailing empty row.
    records.emplace_back();
    for (const auto& name : records) {
        // Named records carry "KEY" as their second field; the empty row carries nothing there.
        const auto bytes = ListRecord{name, name.empty() ? "" : "KEY", ""}.encode();
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
}

TEST(PackCommand, PacksFromTheLocalListAndPrintsTheLogAndTheMessages) {
    struct Case {
        std::string_view label;
        bool list, all, missingFile;
        int exitCode;
        std::string_view out, errPart;
        // Names of the archives in the upload folder, space-separated, in a-then-b order.
        std::string_view archives;  // upload folder afterwards, without the server list
    };
    static constexpr std::array kCases{
        Case{"all entries", true, true, false, 0,
             "\\AddOns\\a.pbo\n\\Mod\\b.pbo\nAll files packed and moved to the upload folder !\n"
             "The serverlist File has been saved to the upload folder\n",
             "", "a.pbo.zip b.pbo.zip"},
        Case{"ticked as Sync List ticks", true, false, false, 0,
             "\\Mod\\b.pbo\nAll files packed and moved to the upload folder !\n"
             "The serverlist File has been saved to the upload folder\n",
             "", "b.pbo.zip"},
        Case{"no local list", false, true, false, 1, "", "No list Found !\nThere was no list found\n", ""},
        Case{"an addon file gone", true, true, true, 1, "\\AddOns\\a.pbo\n", "b.pbo", "a.pbo.zip"},
    };
    // Each case gets a fresh temporary root, so archives and lists never carry over between cases.
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.label));
        test::TempDir root;
        const fs::path work = root.path() / "work", upload = root.path() / "upload";
        fs::create_directories(work);
        fs::create_directories(upload);
        root.write("game/AddOns/a.pbo", "aaaa");
        // With missingFile the list still names b.pbo but the file is absent: a.pbo is packed, the
        // exit code is 1, stderr mentions b.pbo and no server list is written.
        if (!c.missingFile) root.write("game/Mod/b.pbo", "bbbb");
        if (c.list) WriteLocalList(work, {"\\AddOns\\a.pbo", "\\Mod\\b.pbo"});

        // The arguments are the game folder and the upload folder; the run starts in work so the
        // CLI finds the local list in its working folder.
        std::vector<std::string> argv{QUORVEL_CLI_PATH, "pack", (root.path() / "game").string(), upload.string()};
        // Without --all only \Mod\b.pbo is packed, as the second case expects.
        if (c.all) argv.push_back("--all");
        const auto r = test::Run(argv, work.string());

        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_EQ(r.out, c.out);
        if (c.errPart.empty())
            EXPECT_EQ(r.err, "");
        else
            EXPECT_NE(r.err.find(c.errPart), std::string::npos) << r.err;
        std::string archives;
        for (const auto& name : {"a.pbo.zip", "b.pbo.zip"})
            if (fs::exists(upload / name)) archives += archives.empty() ? name : std::string(" ") + name;
        EXPECT_EQ(archives, c.archives);
        // The server list exists exactly when the run exits with 0.
        EXPECT_EQ(fs::exists(upload / kServerListFile), c.exitCode == 0);
    }
}

TEST(PackCommand, WrongWordsGiveTheUsage) {
    // Three wrong forms: no folders, one folder, and an unknown flag after both folders.
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"pack"}, {"pack", "only-one"}, {"pack", "a", "b", "--bogus"}}) {
        std::vector<std::string> argv{QUORVEL_CLI_PATH};
        argv.insert(argv.end(), words.begin(), words.end());
        const auto r = test::Run(argv);
        // Each wrong form exits with 2 and prints usage on stderr.
        EXPECT_EQ(r.exitCode, 2) << words.size();
        EXPECT_NE(r.err.find("usage"), std::string::npos);
    }
}

}  // namespace
}  // namespace quorvel
