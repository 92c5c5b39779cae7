// Addons travel from host to player by clicking through two windows: the host scans, packs and
// serves; the player, who holds part of the addons already, connects, retrieves the server
// list, downloads what is missing and extracts it.
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <array>
#include <filesystem>
#include <gtest/gtest.h>

#include "tests/app/AppTestSupport.h"
#include "tests/support/Process.h"
#include "util/FileMD5.h"

namespace quorvel {
namespace {

using test::TempDir;
using test::Click;
using test::WindowHarness;
namespace fs = std::filesystem;

// Selecting all the text first makes the typed keys replace whatever the field held, such as a
// preset port.
void Retype(WindowHarness& w, const char* field, const std::string& text) {
    auto* edit = w.find<QLineEdit>(field);
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromStdString(text));
}

TEST(Journey, AddonsTravelFromHostToPlayerByClicking) {
    TempDir dir;
    struct Addon {
        const char* path;
        const char* content;
        bool playerHasIt;
    };
    // Only a.pbo is given to the player beforehand, so the other three are what the player must
    // fetch; the addons span AddOns, a mod's addons folder and keys.
    static constexpr std::array<Addon, 4> kAddons{{
        {"AddOns/a.pbo", "alpha", true},
        {"AddOns/b.pbo", "bravo", false},
        {"Mod1/addons/c.pbo", "charlie", false},
        {"keys/k.bikey", "kilo", false},
    }};
    // Each game folder gets an empty executable file next to its addons.
    dir.write("host/game/arma2.exe", "");
    dir.write("player/game/arma2server.exe", "");
    for (const auto& [path, content, playerHasIt] : kAddons) {
        dir.write(std::string("host/game/") + path, content);
        if (playerHasIt) dir.write(std::string("player/game/") + path, content);
    }
    const auto extract = dir.path() / "player/extract";
    // A file of the player's own in the extract folder shows at the end whether extraction leaves
    // unrelated files untouched.
    dir.write("player/extract/mine.txt", "the player's own file");
    // One free port serves both windows: the host serves on it and the player connects to it.
    const int port = test::FreePort();

    // ---- host ----
    TempDir hostSettings;
    WindowHarness host(hostSettings);
    // After Button1 and Button2 the hosting list must hold all four addons.
    host.chooser().browseAnswers = {(dir.path() / "host/game").string()};
    Click(host, "Button1");  // packing takes the addons from the chosen game folder
    Click(host, "Button2");
    auto* hosting = host.find<QListWidget>("CheckListBox2");
    ASSERT_EQ(hosting->count(), 4);
    for (int i = 0; i < hosting->count(); ++i) hosting->item(i)->setCheckState(Qt::Checked);  // host AddOns too
    // The upload folder answer is queued before the click that asks for it; an empty queue would
    // be read as a cancel.
    host.chooser().selectAnswers = {(dir.path() / "host/upload").string()};
    Click(host, "Button8");
    Click(host, "Button11");
    Retype(host, "Edit8", std::to_string(port));
    Click(host, "Button12");
    // Exactly these three message boxes, in this order, are expected from the host's clicks; any
    // extra box fails the test.
    EXPECT_EQ(host.texts(), (std::vector<std::string>{"All files have been listed !",
                                                      "All files packed and moved to the upload folder !",
                                                      "The serverlist File has been saved to the upload folder"}));
    // The host must be serving before the player's clicks start, so this is asserted rather than
    // expected.
    ASSERT_EQ(host.find<QLineEdit>("Edit9")->text(), "activated");
    EXPECT_EQ(host.find<QLineEdit>("Edit14")->text(), "4") << "archives made";
    EXPECT_EQ(host.find<QPlainTextEdit>("Memo1")->blockCount(), 4) << "one upload log line per archive";

    // ---- player ----
    TempDir playerSettings;
    WindowHarness player(playerSettings);
    Retype(player, "edSelected", (dir.path() / "player/game").string());
    Click(player, "Button2");
    // Two folder answers are queued in order: the first goes to Button15's chooser, the second to
    // Button16's.
    player.chooser().selectAnswers = {(dir.path() / "player/download").string(), extract.string()};
    Click(player, "Button15");
    Click(player, "Button16");
    Retype(player, "Edit3", std::to_string(port));
    Click(player, "Button5");
    Click(player, "Button6");
    auto* mismatch = player.find<QListWidget>("CheckListBox1");
    std::vector<std::string> missing;
    for (int i = 0; i < mismatch->count(); ++i) missing.push_back(mismatch->item(i)->text().toStdString());
    // The mismatch list must name exactly the archives of the three addons the player lacks, in
    // this order.
    EXPECT_EQ(missing, (std::vector<std::string>{"b.pbo.zip", "c.pbo.zip", "k.bikey.zip"}));
    Click(player, "Button21");
    // The transfer log, written on the worker's thread, is all there when the click returns.
    EXPECT_NE(player.find<QPlainTextEdit>("Memo3")->toPlainText().indexOf("Transfert Complete : k.bikey.zip"), -1);
    // The listing box is the player's only message, so no error box appeared during download or
    // extraction.
    Click(player, "Button22");
    EXPECT_EQ(player.texts(), std::vector<std::string>{"All files have been listed !"});

    const std::string log = player.find<QPlainTextEdit>("Memo3")->toPlainText().toStdString();
    EXPECT_NE(log.find("connected to server"), std::string::npos) << log;
    EXPECT_EQ(log.find("Something is wrong !"), std::string::npos) << log;
    // Every extracted item was checked against the keys the host lists.
    EXPECT_NE(log.find("Sync : 3 items listed, 3 delivered, 3 verified, 0 failed"), std::string::npos) << log;
    EXPECT_EQ(log.find("Verify failed : "), std::string::npos) << log;
    // The host's log records the player's connection.
    EXPECT_NE(host.find<QPlainTextEdit>("Memo2")->toPlainText().indexOf("Sombody Connect : "), -1);

    // Every extracted addon has the key the host listed; nothing else in the folder changed.
    const auto& hostTable = host.ws().local.table;
    std::vector<std::string> extracted;
    // Only regular files count, as paths relative to the extract folder, so directories do not
    // enter the comparison.
    for (const auto& entry : fs::recursive_directory_iterator(extract)) {
        if (entry.is_regular_file()) extracted.push_back(fs::relative(entry.path(), extract).string());
    }
    std::sort(extracted.begin(), extracted.end());
    EXPECT_EQ(extracted, (std::vector<std::string>{"AddOns/b.pbo", "Mod1/addons/c.pbo", "keys/k.bikey", "mine.txt"}));
    // Rows run from 1 to just before rowCount; the name cell starts with a separator that
    // substr(1) drops, and its backslashes become slashes, so "\AddOns\b.pbo" becomes
    // "AddOns/b.pbo".
    for (int row = 1; row < hostTable.rowCount(); ++row) {
        std::string relative = hostTable.cell(0, row).substr(1);
        std::replace(relative.begin(), relative.end(), '\\', '/');
        if (!fs::exists(extract / relative)) continue;  // the player had it already
        EXPECT_EQ(FileMD5Hex((extract / relative).string()), hostTable.cell(1, row)) << relative;
    }
    // The player's own file keeps its exact contents.
    EXPECT_EQ(test::ReadFile(extract / "mine.txt"), "the player's own file");
}

}  // namespace
}  // namespace quorvel
