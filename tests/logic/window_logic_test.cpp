// The window's logic driven without a toolkit: what any front end gets when it binds the
// controls by name and clicks.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "app/logic/WindowLogic.h"
#include "tests/logic/logic_FakeShell.h"
#include "tests/support/TempDir.h"

namespace quorvel {
namespace {

using test::FakeShell;
using test::TempDir;

// Every call counts and returns nothing chosen (an empty folder, false), so `asked` shows only
// whether a click reached the chooser.
class CountingChooser : public FolderChooser {
public:
    int asked = 0;
    std::string browseForFolder(const std::string&) override {
        ++asked;
        return {};
    }
    bool selectDirectory(std::string&) override {
        ++asked;
        return false;
    }
};

struct Window {
    // `shell` is a member and is constructed before this body runs, so the logic is built on a
    // shell that already exists; `logic` is declared last and is destroyed before `shell`.
    explicit Window(const std::string& settingsFile, const TempDir& dir) {
        auto owned = std::make_unique<CountingChooser>();
        // Taken before the move: once `owned` is moved into the logic it is empty.
        chooser = owned.get();
        logic = std::make_unique<WindowLogic>(shell, std::move(owned), settingsFile,
                                              (dir.path() / "user" / "password.key").string());
        logic->start();
    }
    FakeShell shell;
    CountingChooser* chooser = nullptr;
    std::unique_ptr<WindowLogic> logic;
};

TEST(WindowLogic, AScanByClickRunsInBusyModeKeepsOtherClicksOutAndEndsWithItsMessage) {
    TempDir dir;
    dir.write("Arma2/arma2.exe", "exe");
    dir.write("Arma2/@m/addons/a.pbo", "a");
    dir.write("Arma2/@m/addons/a.pbo.b.bisign", "sig");
    Window w((dir.path() / "quorvel.ini").string(), dir);
    w.logic->state().edSelected = (dir.path() / "Arma2").string();
    // The shell runs this once on the test's thread while the scan's work runs, so the Browse
    // click lands in the middle of the scan.
    w.shell.whileWorking = [&] { w.logic->click("Button1"); };  // "Browse" while the scan runs

    w.logic->click("Button2");

    EXPECT_EQ(w.shell.boxes, (std::vector<FakeShell::Box>{{MessageKind::Info, "All files have been listed !"}}));
    EXPECT_EQ(w.logic->state().local.listed, 2);
    // A count of zero shows that the Browse click made during the scan never reached the chooser.
    EXPECT_EQ(w.chooser->asked, 0) << "an operation never starts inside another one";
    // The busy mode begins with the cursor and then turns off each control in this order; it ends
    // with all of them enabled again, the last one being TabSheet3.
    const std::vector<std::string> busy{"cursor on",  "Button1 off",   "Button2 off",   "Button3 off",
                                        "Button4 off", "TabSheet1 off", "TabSheet2 off", "TabSheet3 off"};
    ASSERT_GE(w.shell.changes.size(), busy.size());
    EXPECT_EQ(std::vector<std::string>(w.shell.changes.begin(), w.shell.changes.begin() + busy.size()), busy);
    EXPECT_EQ(w.shell.changes.back(), "TabSheet3 on");
    for (const char* control : {"Button1", "Button2", "Button3", "Button4", "TabSheet1", "TabSheet2", "TabSheet3"})
        EXPECT_TRUE(w.shell.enabled(control)) << control;
}

TEST(WindowLogic, TheCloseSequenceSavesTheSettingsOrShowsWhyAndKeepsTheWindowOpen) {
    struct Case {
        const char* settingsFile;  // under the test's folder; "blocker" is a file
        bool closes;
    };
    // The first file can be written. The second lies under "blocker", which is a file, so the save
    // fails and the window must stay open.
    for (const Case& c : {Case{"quorvel.ini", true}, Case{"blocker/quorvel.ini", false}}) {
        SCOPED_TRACE(c.settingsFile);
        TempDir dir;
        dir.write("blocker", "a file where a folder would be");
        const std::string settings = (dir.path() / c.settingsFile).string();
        Window w(settings, dir);
        // The field is changed and then reported through `edited`, as a front end would report
        // typing.
        w.logic->state().Edit7 = "S3cret-Kettle";
        w.logic->edited("Edit7");
        w.logic->state().settings.serverPassword = "S3cret-Kettle";

        EXPECT_EQ(w.logic->closeRequested(), c.closes);

        if (c.closes) {
            EXPECT_TRUE(w.shell.boxes.empty());
            // The file exists only in the closing case; the other case never reads it.
            const std::string saved = test::ReadFile(settings);
            EXPECT_NE(saved.find("[serverpassword]"), std::string::npos) << saved;
            EXPECT_EQ(saved.find("S3cret-Kettle"), std::string::npos) << "passwords are never stored in the clear";
            // A second window on the same settings file and key path must read the password back
            // from the saved form.
            Window again(settings, dir);
            EXPECT_EQ(again.logic->state().Edit7, "S3cret-Kettle");
        } else {
            ASSERT_EQ(w.shell.boxes.size(), 1u);
            EXPECT_EQ(w.shell.boxes[0].kind, MessageKind::Error);
            // An rfind at position 0 that returns 0 means the text starts with this prefix.
            EXPECT_EQ(w.shell.boxes[0].text.rfind("Unable to write to ", 0), 0u) << w.shell.boxes[0].text;
        }
        EXPECT_EQ(w.logic->state().Edit9, "inactive");
    }
}

}  // namespace
}  // namespace quorvel
