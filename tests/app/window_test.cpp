// The window: its pages and controls, start-up, the Browse buttons, busy mode and holding off,
// the error box, and a scan run by clicking.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <array>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

#include "tests/app/AppTestSupport.h"
#include "util/Errors.h"

namespace quorvel {
namespace {

using test::ShownMessage;
using test::TempDir;
using test::WindowHarness;

TEST(Window, PagesCaptionAndFixedSize) {
    TempDir dir;
    WindowHarness w(dir);
    QWidget& form = w.form();
    EXPECT_EQ(form.windowTitle(), "Quorvel V1.");
    EXPECT_EQ(form.size(), QSize(829, 554));
    // Equal minimum and maximum sizes make the window fixed-size.
    EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "the user cannot resize the window";
    EXPECT_EQ(form.pos(), QPoint(151, 111));

    auto* pages = w.find<QTabWidget>("PageControl1");
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->geometry(), QRect(8, 24, 809, 521));
    static constexpr std::array<std::pair<const char*, const char*>, 4> kPages{{
        {"TabSheet1", "FindArma"},
        {"TabSheet2", "Client Sync Addons"},
        {"TabSheet3", "Server Host Addons"},
        {"TabSheet4", "Version"},
    }};
    ASSERT_EQ(pages->count(), 4);
    // Pages are checked by position, so the tab order matters as well as the names.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pages->widget(i)->objectName(), kPages[static_cast<std::size_t>(i)].first);
        EXPECT_EQ(pages->tabText(i), kPages[static_cast<std::size_t>(i)].second);
    }
    EXPECT_EQ(pages->currentIndex(), 0) << "FindArma is the active page";
}

TEST(Window, ControlsAtTheirBoundsWithTheirStartTexts) {
    TempDir dir;
    WindowHarness w(dir);
    struct Control {
        const char* name;
        QRect bounds;
        const char* text;  // caption or start text
    };
    // Thirty controls, each with its expected bounds and start text. The trailing space in
    // Button2's caption is part of the expected text.
    static const std::array<Control, 30> kControls{{
        {"edSelected", {208, 112, 369, 21}, ""},
        {"Button1", {592, 112, 75, 25}, "Browse"},
        {"Button2", {200, 152, 193, 25}, "Find all .Pbo, .BiSign and .BiKey files "},
        {"Button4", {408, 152, 75, 25}, "Save List"},
        {"Button3", {496, 152, 75, 25}, "Open List"},
        {"Edit1", {656, 168, 57, 21}, "0"},
        {"Edit2", {96, 8, 113, 21}, "127.0.0.1"},
        {"Edit12", {96, 32, 113, 21}, "MyLogin"},
        {"Edit13", {96, 56, 113, 21}, "TeaKettles"},
        {"Edit3", {96, 80, 49, 21}, "21"},
        {"Button5", {8, 112, 105, 25}, "Connect To Server"},
        {"Button6", {8, 144, 105, 25}, "Retrieve Server List"},
        {"Button17", {8, 176, 105, 25}, "dissconnect"},
        {"Edit10", {408, 8, 273, 21}, ""},
        {"Button15", {704, 8, 75, 25}, "Browse"},
        {"Button21", {408, 184, 105, 25}, "Download the Zip's"},
        {"Button22", {528, 184, 105, 25}, "Extract the Zip's"},
        {"Button7", {648, 184, 105, 25}, "Remove ZipFiles"},
        {"Edit15", {96, 216, 57, 21}, "0"},
        {"Edit4", {184, 32, 201, 21}, ""},
        {"Button8", {392, 32, 57, 25}, "Browse"},
        {"Button9", {8, 72, 75, 25}, "Sync List"},
        {"Edit5", {88, 72, 49, 21}, "0"},
        {"Button11", {8, 312, 89, 25}, "Pack And Copy"},
        {"Edit14", {96, 344, 49, 21}, "0"},
        {"Edit6", {544, 264, 89, 21}, "MyLogin"},
        {"Edit7", {544, 288, 89, 21}, "TeaKettles"},
        {"Edit8", {544, 312, 57, 21}, "21"},
        {"Edit9", {544, 336, 57, 21}, "Inactive"},
        {"Button19", {672, 360, 75, 25}, "Clear Log"},
    }};
    for (const auto& [name, bounds, text] : kControls) {
        SCOPED_TRACE(name);
        QWidget* control = w.find(name);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->geometry(), bounds);
        EXPECT_FALSE(control->isHidden());
        // Anything that is not a push button must be a QLineEdit. Any other type gives a null
        // pointer from `qobject_cast` and fails the test.
        if (auto* button = qobject_cast<QPushButton*>(control)) {
            EXPECT_EQ(button->text(), text);
        } else {
            EXPECT_EQ(qobject_cast<QLineEdit*>(control)->text(), text);
        }
    }
    // Both password fields hide what is typed.
    EXPECT_EQ(w.find<QLineEdit>("Edit13")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(w.find<QLineEdit>("Edit7")->echoMode(), QLineEdit::Password);

    // For these panes only the presence and geometry are checked, not their contents.
    static const std::array<std::pair<const char*, QRect>, 10> kPanes{{
        {"StringGrid1", {24, 192, 753, 281}},
        {"Memo3", {128, 112, 257, 89}},
        {"StringGrid2", {8, 240, 385, 241}},
        {"AbMeter2", {528, 217, 249, 15}},
        {"CheckListBox1", {408, 240, 369, 241}},
        {"CheckListBox2", {8, 104, 377, 201}},
        {"Memo1", {8, 368, 377, 97}},
        {"AbMeter1", {8, 472, 377, 16}},
        {"ListBox1", {432, 104, 321, 153}},
        {"Memo2", {432, 392, 321, 94}},
    }};
    for (const auto& [name, bounds] : kPanes) {
        SCOPED_TRACE(name);
        ASSERT_NE(w.find(name), nullptr);
        EXPECT_EQ(w.find(name)->geometry(), bounds);
    }
    EXPECT_TRUE(w.find<QPlainTextEdit>("Memo1")->isReadOnly());
    EXPECT_TRUE(w.find<QPlainTextEdit>("Memo2")->isReadOnly());
    // Memo3 alone of the three memos accepts typing.
    EXPECT_FALSE(w.find<QPlainTextEdit>("Memo3")->isReadOnly());

    // A null caption means there is no button text to compare. Label34 is listed only to require
    // its presence, and the loop skips its hidden check.
    static constexpr std::array<std::pair<const char*, const char*>, 7> kHidden{{
        {"ListBox2", nullptr},
        {"Button18", "Put List to stringgrid"},
        {"Button20", "Show Diff"},
        {"StringGrid3", nullptr},
        {"Button10", "ShowFiles"},
        {"Button14", "Save Server list"},
        {"Label34", nullptr},  // shown: checked below for its look
    }};
    for (const auto& [name, caption] : kHidden) {
        SCOPED_TRACE(name);
        QWidget* control = w.find(name);
        ASSERT_NE(control, nullptr) << "present";
        if (std::string_view(name) == "Label34") continue;
        EXPECT_TRUE(control->isHidden()) << "never shown";
        if (caption) {
            EXPECT_EQ(qobject_cast<QPushButton*>(control)->text(), caption);
        }
    }
    auto* warning = w.find<QLabel>("Label34");
    EXPECT_EQ(warning->text(), "( This will clean-out the upload folder first !! )");
    EXPECT_TRUE(warning->font().bold());
    EXPECT_EQ(warning->pos(), QPoint(112, 320));

    const QString version = w.find<QPlainTextEdit>("Memo4")->toPlainText();
    // Only the first line of the version text is fixed. The rest need only mention the test build.
    EXPECT_EQ(version.section('\n', 0, 0), "Version 1.");
    EXPECT_TRUE(version.contains("test version"));
}

TEST(Window, EveryControlNamedForAccessibility) {
    TempDir dir;
    WindowHarness w(dir);
    // Controls paired with their accessible names. Memo3, CheckListBox2 and Memo1 use their own
    // component name as the accessible name.
    static constexpr std::array<std::pair<const char*, const char*>, 22> kNames{{
        {"edSelected", "Please Specify your Arma2 directory :"},
        {"Edit1", "Files Found"},
        {"StringGrid1", "All found files on your system:"},
        {"Edit2", "Server Adress :"},
        {"Edit12", "Login Name :"},
        {"Edit13", "Login Password :"},
        {"Edit3", "Server Port :"},
        {"Edit10", "Select or create a Download folder :"},
        {"Edit11", "Select or create an extract folder :"},
        {"StringGrid2", "Server Addon List"},
        {"CheckListBox1", "Addon Mismatch List"},
        {"Memo3", "Memo3"},
        {"Edit4", "Pick or create an upload directory :"},
        {"Edit5", "Files in List"},
        {"Edit14", "Files processed :"},
        {"CheckListBox2", "CheckListBox2"},
        {"Memo1", "Memo1"},
        {"ListBox1", "Files now in Upload folder:"},
        {"Edit6", "Server Login :"},
        {"Edit8", "Server port :"},
        {"Memo2", "Server Log File"},
        {"Button2", "Find all .Pbo, .BiSign and .BiKey files "},
    }};
    for (const auto& [name, accessibleName] : kNames) {
        SCOPED_TRACE(name);
        ASSERT_NE(w.find(name), nullptr);
        EXPECT_EQ(w.find(name)->accessibleName(), accessibleName);
    }
    // Every control of the window carries its component name as its accessible description.
    const QRegularExpression ours("^(Label|Edit|Button|Memo|StringGrid|CheckListBox|ListBox|AbMeter|TabSheet)\\d+$|"
                                  "^(edSelected|PageControl1)$");
    for (QWidget* child : w.form().findChildren<QWidget*>(ours)) {
        EXPECT_EQ(child->accessibleDescription(), child->objectName());
    }
}

TEST(Window, TablesStartWithTheirHeaderAndEmptyRows) {
    TempDir dir;
    WindowHarness w(dir);
    struct Table {
        const char* name;
        // The model row count, which is the grid's row count minus the header row.
        int rows;  // empty rows under the header
        std::vector<const char*> header;
        std::vector<int> widths;
    };
    const std::array<Table, 3> tables{{
        {"StringGrid1", 1, {"Addon Name", "CRC key"}, {462, 283}},
        {"StringGrid2", 4, {"Addon Name", "CRC key", "Download name"}, {218, 150, 220}},
        {"StringGrid3", 2, {"Addon Name", "CRC key", "Download name"}, {211, 151, 209}},
    }};
    for (const auto& [name, rows, header, widths] : tables) {
        SCOPED_TRACE(name);
        auto* view = w.find<QTableView>(name);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->model()->rowCount(), rows);
        for (int c = 0; c < static_cast<int>(header.size()); ++c) {
            EXPECT_EQ(view->model()->headerData(c, Qt::Horizontal).toString(), header[static_cast<std::size_t>(c)]);
            EXPECT_EQ(view->columnWidth(c), widths[static_cast<std::size_t>(c)]);
        }
        // No trigger at all can start cell editing.
        EXPECT_EQ(view->editTriggers(), QAbstractItemView::NoEditTriggers) << "cells are not editable";
    }
}

TEST(Window, BrowseButtonsSetTheFolderSettings) {
    TempDir dir;
    WindowHarness w(dir);
    CurrentSettings& s = w.ws().settings;
    struct Browse {
        const char* button;
        const char* field;
        // A pointer to a member selects which setting each Browse button must change.
        std::string CurrentSettings::*setting;
    };
    static constexpr std::array<Browse, 3> kChoosers{{
        {"Button8", "Edit4", &CurrentSettings::uploadFolder},
        {"Button15", "Edit10", &CurrentSettings::downloadFolder},
        {"Button16", "Edit11", &CurrentSettings::extractFolder},
    }};
    for (const auto& [button, field, setting] : kChoosers) {
        SCOPED_TRACE(button);
        const std::string chosen = dir.str() + "/" + button;
        // Answers are used in order. The first click gets the folder, and `std::nullopt` makes the
        // second click a cancel.
        w.chooser().selectAnswers = {chosen, std::nullopt};
        w.messages.clear();
        QTest::mouseClick(w.find<QPushButton>(button), Qt::LeftButton);
        EXPECT_EQ(s.*setting, chosen);
        EXPECT_EQ(w.find<QLineEdit>(field)->text().toStdString(), chosen);
        // Whatever folder is already set, the chooser is opened at the filesystem root.
        EXPECT_EQ(w.chooser().startFolders.back(), "/") << "the chooser opens at the root";
        EXPECT_TRUE(w.messages.empty());

        QTest::mouseClick(w.find<QPushButton>(button), Qt::LeftButton);  // cancelled
        // A cancel shows a single message and leaves both the setting and the field as they were.
        EXPECT_EQ(w.texts(), std::vector<std::string>{"You did not select a folder"});
        EXPECT_EQ(s.*setting, chosen);
        EXPECT_EQ(w.find<QLineEdit>(field)->text().toStdString(), chosen);
    }
    EXPECT_TRUE(w.ws().ListBox1.empty()) << "the upload Browse does not refresh the listing";

    // The game-folder browser: a cancel shows "Nothing selected" and keeps the setting.
    w.chooser().browseAnswers = {dir.str()};
    QTest::mouseClick(w.find<QPushButton>("Button1"), Qt::LeftButton);
    EXPECT_EQ(w.chooser().titles.back(), "Choose your Arma2 Folder ");
    EXPECT_EQ(s.gameFolder, dir.str());
    EXPECT_EQ(w.find<QLineEdit>("edSelected")->text().toStdString(), dir.str());
    QTest::mouseClick(w.find<QPushButton>("Button1"), Qt::LeftButton);
    EXPECT_EQ(w.find<QLineEdit>("edSelected")->text(), "Nothing selected");
    EXPECT_EQ(s.gameFolder, dir.str());
}

TEST(Window, TypingChangesOnlyTheServerPortSetting) {
    TempDir dir;
    WindowHarness w(dir);
    auto* port = w.find<QLineEdit>("Edit8");
    port->selectAll();
    // Edit8 is bound to the server-port setting, so typing updates the setting at once.
    QTest::keyClicks(port, "2121");
    EXPECT_EQ(w.ws().settings.serverPort, "2121");

    static constexpr std::array<std::pair<const char*, std::string CurrentSettings::*>, 5> kTyped{{
        {"edSelected", &CurrentSettings::gameFolder},
        {"Edit2", &CurrentSettings::clientAddress},
        {"Edit13", &CurrentSettings::clientPassword},
        {"Edit6", &CurrentSettings::serverLogin},
        {"Edit10", &CurrentSettings::downloadFolder},
    }};
    for (const auto& [name, setting] : kTyped) {
        SCOPED_TRACE(name);
        const std::string before = w.ws().settings.*setting;
        auto* field = w.find<QLineEdit>(name);
        // There is no `selectAll` here, so `typed` is appended to each field's current text.
        QTest::keyClicks(field, "typed");
        EXPECT_TRUE(field->text().endsWith("typed"));
        EXPECT_EQ(w.ws().settings.*setting, before);
    }
    // The address field's text is the default plus the typed suffix. It is mirrored in the
    // window's state while the setting itself stays at the default.
    EXPECT_EQ(w.ws().Edit2, "127.0.0.1typed") << "the field's text reaches the window's state";
}

TEST(Window, UploadListingAtStartUp) {
    TempDir dir;
    const auto upload = dir.path() / "up";
    dir.write("up/a.pbo.zip", "a");
    dir.write("up/b.pbo.zip", "b");
    dir.write("quorvel.ini", "[UploadPath]\nupLast=" + upload.string() + "\n");
    WindowHarness w(dir);
    auto* listing = w.find<QListWidget>("ListBox1");
    std::vector<std::string> names;
    for (int i = 0; i < listing->count(); ++i) names.push_back(listing->item(i)->text().toStdString());
    // The listing holds the `.` and `..` entries followed by the folder's files.
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0], ".");
    EXPECT_EQ(names[1], "..");
    // Only the file names are sorted before comparing, because the order in which directory
    // entries are read is not fixed.
    std::sort(names.begin() + 2, names.end());
    EXPECT_EQ(names[2], "a.pbo.zip");
    EXPECT_EQ(names[3], "b.pbo.zip");

    std::filesystem::remove_all(upload);
    w.reopen();
    // The upload folder was removed before reopening, so the listing stays empty and no message is
    // raised.
    EXPECT_EQ(w.find<QListWidget>("ListBox1")->count(), 0);
    EXPECT_TRUE(w.messages.empty()) << "a missing upload folder is no error";
}

TEST(Window, BusyModeDisablesTheOperationsButtonsAndTheWorkPages) {
    TempDir dir;
    WindowHarness w(dir);
    struct Busy {
        BusyOperation operation;
        std::vector<const char*> disabled;
        const char* stillEnabled;  // a button of another operation on the same page or elsewhere
    };
    const std::array<Busy, 2> cases{{
        {BusyOperation::AddonScan, {"Button1", "Button2", "Button3", "Button4"}, "Button8"},
        {BusyOperation::PackAndCopy, {"Button8", "Button9", "Button11"}, "Button1"},
    }};
    auto* pages = w.find<QTabWidget>("PageControl1");
    for (const auto& [operation, disabled, other] : cases) {
        w.form().logic().busyCursor(true);
        w.form().logic().busyControls(operation, true);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // `WA_ForceDisabled` is set only on widgets disabled directly. Checking it tells apart
        // buttons switched off themselves from those disabled because their page is, which matters
        // for Button8 on a disabled page.
        for (const char* name : disabled) EXPECT_TRUE(w.find(name)->testAttribute(Qt::WA_ForceDisabled)) << name;
        EXPECT_FALSE(w.find(other)->testAttribute(Qt::WA_ForceDisabled)) << "only the operation's own buttons";
        for (const char* page : {"TabSheet1", "TabSheet2", "TabSheet3"}) EXPECT_FALSE(w.find(page)->isEnabled()) << page;
        EXPECT_TRUE(w.find("TabSheet4")->isEnabled()) << "the Version page stays usable";
        // The tabs remain enabled, so the user can still switch to the Version page while work
        // runs.
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(pages->tabBar()->isTabEnabled(i)) << "tabs stay usable";

        // Leaving busy mode must undo both the cursor and the button changes, even though no
        // operation ran.
        w.form().logic().leaveBusyMode();  // as after a failure
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        for (const char* name : disabled) EXPECT_TRUE(w.find(name)->isEnabled()) << name;
        EXPECT_TRUE(w.find(other)->isEnabled());
    }
}

TEST(Window, WorkHoldsOffInputAndMessagesReachTheWindowThread) {
    TempDir dir;
    WindowHarness w(dir);
    auto* scan = w.find<QPushButton>("Button2");
    std::atomic<bool> release{false};
    std::atomic<bool> sawPagesDisabled{false};
    // The timer fires on the window thread while `runBlocking` waits. It can only fire if the
    // event loop keeps running during the work.
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (!w.find("TabSheet1")->isEnabled() && !w.find("TabSheet3")->isEnabled() && w.find("TabSheet4")->isEnabled()) {
            sawPagesDisabled = true;
            QTest::mouseClick(scan, Qt::LeftButton);  // held off: no scan starts
        }
        release = true;
    });
    probe.start(5);
    w.form().logic().runBlocking([&] {
        w.find<LogView>("Memo3")->append("from the worker");
        w.form().logic().showMessage(Notice::Info, "shown on the window's thread");
        // Bounded to about two seconds, so the worker cannot hang the test if the probe never
        // fires.
        for (int i = 0; i < 2000 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    probe.stop();
    EXPECT_TRUE(sawPagesDisabled);
    EXPECT_TRUE(w.find("TabSheet1")->isEnabled()) << "given back afterwards";
    // The worker's message is the only one, so the click made during the work had no effect.
    EXPECT_EQ(w.texts(), std::vector<std::string>{"shown on the window's thread"});
    EXPECT_TRUE(w.find<QPlainTextEdit>("Memo3")->toPlainText().contains("from the worker"));

    // An exception thrown by the work comes back to the caller of `runBlocking` as the same type.
    EXPECT_THROW(w.form().logic().runBlocking([] { throw Error("passed on"); }), Error);
}

TEST(Window, ClosesWhileWorkRuns) {
    TempDir dir;
    WindowHarness w(dir);
    std::atomic<bool> closed{false};
    // The close is queued to run on the window thread while `runBlocking` is still in progress.
    QTimer::singleShot(5, [&] { closed = w.close(); });
    w.form().logic().runBlocking([&] {
        // The worker keeps going until the close has finished, so the close sequence overlaps the
        // work.
        for (int i = 0; i < 2000 && !closed; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    EXPECT_TRUE(closed) << "the close sequence ran while the work went on";
    EXPECT_FALSE(w.form().isVisible());
    EXPECT_TRUE(std::filesystem::exists(w.settingsPath()));
}

TEST(Window, ScanByClickingFindAll) {
    TempDir dir;
    const auto game = dir.path() / "Arma2";
    dir.write("Arma2/arma2.exe", "exe");
    dir.write("Arma2/AddOns/a.pbo", "abc");
    dir.write("Arma2/AddOns/a.pbo.x.bisign", "sig");
    dir.write("Arma2/Dta/core.pbo", "core");
    dir.write("Arma2/keys/bi.bikey", "bi");
    dir.write("Arma2/keys/other.bikey", "other");
    WindowHarness w(dir);

    // Not a game folder first: the guard's message, nothing else.
    QTest::mouseClick(w.find<QPushButton>("Button2"), Qt::LeftButton);
    EXPECT_EQ(w.texts(), std::vector<std::string>{"Arma2.exe or Arma2Server.exe NOT found, change directory !"});

    w.messages.clear();
    auto* field = w.find<QLineEdit>("edSelected");
    // The path is appended to the field, which started empty, without Browse, so it becomes the
    // field's text but not the setting.
    QTest::keyClicks(field, QString::fromStdString(game.string()));
    // The window is busy while the scan runs; the message comes after busy mode has ended.
    bool busyWhenShown = true;
    // Records whether the pages were still disabled at the moment the completion message was
    // shown.
    w.onMessage = [&](const ShownMessage&) { busyWhenShown = !w.find("TabSheet1")->isEnabled(); };
    QTest::mouseClick(w.find<QPushButton>("Button2"), Qt::LeftButton);
    EXPECT_EQ(w.texts(), std::vector<std::string>{"All files have been listed !"});
    EXPECT_FALSE(busyWhenShown);

    auto* table = w.find<QTableView>("StringGrid1");
    // Three files are listed. `Dta/core.pbo`, `keys/bi.bikey` and the executable do not appear in
    // the table.
    ASSERT_EQ(table->model()->rowCount(), 3);
    auto cell = [&](int row, int col) { return table->model()->index(row, col).data().toString().toStdString(); };
    // Names are given relative to the game folder with backslash separators. The second column
    // holds a hex key in capitals.
    EXPECT_EQ(cell(0, 0), "\\AddOns\\a.pbo");
    EXPECT_EQ(cell(0, 1), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(cell(1, 0), "\\AddOns\\a.pbo.x.bisign");
    EXPECT_EQ(cell(2, 0), "\\keys\\other.bikey");
    EXPECT_EQ(field->text(), QString::fromStdString(game.string()));
    EXPECT_EQ(w.find<QLineEdit>("Edit1")->text(), "3");
    // Sync List ran at the end: the hosting list, with the game folder's own AddOns unticked.
    auto* hosting = w.find<QListWidget>("CheckListBox2");
    ASSERT_EQ(hosting->count(), 3);
    // The first hosting entry, from the game folder's own AddOns, is unticked, while the key file
    // in row 2 is ticked.
    EXPECT_EQ(hosting->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(hosting->item(2)->checkState(), Qt::Checked);
    EXPECT_EQ(w.find<QLineEdit>("Edit5")->text(), "3");
    EXPECT_TRUE(w.find("Button2")->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The scan used the typed folder without storing it in the settings.
    EXPECT_TRUE(w.ws().settings.gameFolder.empty()) << "a typed game folder is not the setting";
}

TEST(Window, TheErrorBoxShowsWhatAHandlerLetsThrough) {
    TempDir dir;
    WindowHarness w(dir);
    // "dissconnect" right after start-up: the connection layer's failure, no log line.
    QTest::mouseClick(w.find<QPushButton>("Button17"), Qt::LeftButton);
    ASSERT_EQ(w.messages.size(), 1u);
    EXPECT_EQ(w.messages[0].kind, MessageKind::Error);
    EXPECT_FALSE(w.messages[0].text.empty());
    // The failure is shown only in the box, with nothing added to the client log.
    EXPECT_TRUE(w.find<QPlainTextEdit>("Memo3")->toPlainText().isEmpty());
    EXPECT_TRUE(w.find("TabSheet2")->isEnabled()) << "the window goes on";
    // The error box does not leave the page or the button disabled.
    EXPECT_TRUE(w.find("Button17")->isEnabled());
}

}  // namespace
}  // namespace quorvel
