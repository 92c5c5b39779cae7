// The Win32 window's side of the window's logic: calls handed to the window's thread, work off
// that thread while the window goes on handling events, message boxes, controls turned on and
// off, logs, the views of the models and the close of the window.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/win32/Win32FolderChooser.h"
#include "app/win32/Win32Shell.h"
#include "tests/support/TempDir.h"
#include "tests/windows/ListViewText.h"
#include "util/Paths.h"
#include "util/platform/windows/WinText.h"

namespace quorvel::win32 {
namespace {

class Win32ShellTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    static void TearDownTestSuite() { CoUninitialize(); }

    MainWindow window{GetModuleHandleW(nullptr), [this](std::string_view name) { clicked.emplace_back(name); }};
    std::vector<std::string> clicked;
    Win32Shell shell{window};

    // A quit left behind by an earlier test's window is no concern of this one.
    void SetUp() override {
        MSG quit;
        while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }

    // Handles what waits in the thread's queue now; true when the thread was told to quit.
    bool letRun() {
        MSG message;
        bool quit = false;
        for (int round = 0; round < 1000 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++round) {
            if (message.message == WM_QUIT) quit = true;
            else window.dispatch(message);
        }
        return quit;
    }
    std::string text(std::string_view component) { return TextOf(window.control(component)); }
    // What the user would do: the text of an edit replaced, as typing does.
    void type(std::string_view component, const std::string& what) {
        SetWindowTextW(window.control(component), win::Widen(what).c_str());
    }
};

TEST_F(Win32ShellTest, PostedCallsRunOnTheWindowThreadInOrder) {
    std::vector<int> ran;
    std::vector<bool> onWindow;
    shell.runWithEvents([&] {
        for (int i = 0; i < 200; ++i) {
            shell.post([&, i] {
                ran.push_back(i);
                onWindow.push_back(shell.onWindowThread());
            });
        }
    });
    // runWithEvents has returned only after every call the work posted had run.
    ASSERT_EQ(ran.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(ran[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(std::count(onWindow.begin(), onWindow.end(), false), 0);
}

TEST_F(Win32ShellTest, WorkRunsOffTheWindowThreadWhileClicksAreHandled) {
    std::atomic<bool> workOnWindowThread{true};
    std::atomic<bool> clickSeen{false};
    shell.runWithEvents([&] {
        workOnWindowThread = shell.onWindowThread();
        // The user clicks while the work runs; the window handles it before the work ends.
        PostMessageW(window.control("Button2"), BM_CLICK, 0, 0);
        for (int i = 0; i < 2000 && clicked.empty(); ++i) Sleep(5);
        clickSeen = !clicked.empty();
    });
    EXPECT_FALSE(workOnWindowThread);
    EXPECT_TRUE(clickSeen);
    EXPECT_EQ(clicked, std::vector<std::string>{"Button2"});
}

TEST_F(Win32ShellTest, WorkFailuresReachTheCallerAndCallsWaitForTheWindow) {
    int onWindow = 0;
    EXPECT_THROW(shell.runWithEvents([&] {
        shell.callAndWait([&] { onWindow += shell.onWindowThread() ? 1 : 100; });
        // callAndWait returned: the call has run.
        if (onWindow != 1) throw std::logic_error("the call had not run");
        throw std::runtime_error("the work failed");
    }),
                 std::runtime_error);
    EXPECT_EQ(onWindow, 1);
    // A failure of the call reaches the work that asked for it.
    bool passedOn = false;
    shell.runWithEvents([&] {
        try {
            shell.callAndWait([] { throw std::runtime_error("in the call"); });
        } catch (const std::runtime_error&) {
            passedOn = true;
        }
    });
    EXPECT_TRUE(passedOn);
}

TEST_F(Win32ShellTest, CallsAfterTheCloseAreFreedUnrun) {
    auto held = std::make_shared<int>(0);
    bool ran = false;
    shell.post([&ran, held] { ran = true; });  // waiting when the queue closes
    shell.calls().close();
    shell.post([&ran, held] { ran = true; });  // arrives afterwards
    letRun();
    EXPECT_FALSE(ran);
    EXPECT_EQ(held.use_count(), 1);
    // Work that waits for the window does not hang once the window has gone.
    shell.runWithEvents([&] { shell.callAndWait([&] { ran = true; }); });
    EXPECT_FALSE(ran);
}

TEST_F(Win32ShellTest, MessagesAreShownOnTheWindowThreadAfterTheViewsCaughtUp) {
    std::string field = "before";
    shell.addView<FieldView>("Edit2", field, nullptr);
    std::vector<std::string> shown;
    shell.setPresenter([&](MessageKind kind, const std::string& message) {
        shown.push_back(std::to_string(static_cast<int>(kind)) + (shell.onWindowThread() ? " window " : " worker ") +
                        message + " / " + text("Edit2"));
    });
    field = "after";
    shell.present(MessageKind::Guard, "Guard text");
    shell.runWithEvents([&] { shell.present(MessageKind::Error, "Error text"); });
    EXPECT_EQ(shown, (std::vector<std::string>{"1 window Guard text / after", "2 window Error text / after"}));
}

TEST_F(Win32ShellTest, ControlsAndPagesAreTurnedOffByName) {
    const auto greyed = [&](std::string_view component) { return !IsWindowEnabled(window.control(component)); };
    EXPECT_TRUE(shell.enabled("Button2"));
    shell.setEnabled("Button2", false);
    EXPECT_FALSE(shell.enabled("Button2"));
    EXPECT_TRUE(greyed("Button2"));
    shell.setEnabled("Button2", true);
    EXPECT_FALSE(greyed("Button2"));

    // A page turned off greys its controls, which come back with it, each as it was.
    shell.setEnabled("Button3", false);
    shell.setEnabled("TabSheet1", false);
    EXPECT_FALSE(shell.enabled("TabSheet1"));
    EXPECT_FALSE(shell.enabled("Button2"));
    EXPECT_TRUE(greyed("Button2"));
    EXPECT_TRUE(greyed("edSelected"));
    EXPECT_TRUE(shell.enabled("Button12"));
    EXPECT_FALSE(greyed("Button12"));
    shell.setEnabled("Button4", false);  // while its page is off
    shell.setEnabled("TabSheet1", true);
    EXPECT_TRUE(shell.enabled("Button2"));
    EXPECT_FALSE(greyed("Button2"));
    EXPECT_FALSE(greyed("edSelected"));
    EXPECT_FALSE(shell.enabled("Button3"));
    EXPECT_TRUE(greyed("Button3"));
    EXPECT_FALSE(shell.enabled("Button4"));
    EXPECT_TRUE(greyed("Button4"));
    EXPECT_FALSE(shell.enabled("NoSuchControl"));
}

TEST_F(Win32ShellTest, TheWaitCursorCoversEveryControl) {
    const auto cursorOver = [&](std::string_view component) {
        HWND hwnd = window.control(component);
        SendMessageW(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        return GetCursor();
    };
    const HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
    shell.setWaitCursor(true);
    EXPECT_EQ(cursorOver("Button2"), wait);
    EXPECT_EQ(cursorOver("StringGrid1"), wait);
    EXPECT_EQ(cursorOver("Edit4"), wait);
    shell.setWaitCursor(false);
    EXPECT_NE(cursorOver("Button2"), wait);
}

TEST_F(Win32ShellTest, LogLinesFromAnyThreadArriveInOrder) {
    LogSink& upload = shell.log(LogPane::Upload);
    upload.append("first");
    EXPECT_EQ(shell.logLines(LogPane::Upload), 1);  // on the window's thread at once
    shell.runWithEvents([&] {
        std::vector<std::thread> writers;
        for (int t = 0; t < 2; ++t)
            writers.emplace_back([&, t] {
                for (int i = 0; i < 100; ++i) shell.log(LogPane::Server).append("line " + std::to_string(t));
            });
        for (auto& w : writers) w.join();
        for (int i = 0; i < 3; ++i) upload.append("worker " + std::to_string(i));
    });
    upload.append("last");
    EXPECT_EQ(text("Memo1"), "first\r\nworker 0\r\nworker 1\r\nworker 2\r\nlast");
    EXPECT_EQ(shell.logLines(LogPane::Upload), 5);
    EXPECT_EQ(shell.logLines(LogPane::Server), 200);
    EXPECT_EQ(shell.logLines(LogPane::Client), 0);
    upload.clear();
    EXPECT_EQ(text("Memo1"), "");
    EXPECT_EQ(shell.logLines(LogPane::Upload), 0);
    upload.append("two\nlines");
    EXPECT_EQ(text("Memo1"), "two\r\nlines");
}

TEST_F(Win32ShellTest, FieldsGoBothWaysWithoutLooping) {
    std::string field = "127.0.0.1";
    std::vector<std::string> edits;
    shell.addView<FieldView>("Edit2", field, [&] { edits.push_back(field); });
    EXPECT_EQ(text("Edit2"), "127.0.0.1");
    EXPECT_TRUE(edits.empty());  // showing the first value is no edit

    type("Edit2", "10.0.0.5");
    EXPECT_EQ(field, "10.0.0.5");
    EXPECT_EQ(edits, std::vector<std::string>{"10.0.0.5"});

    field = "Ünïcode host";
    shell.catchUp();
    shell.catchUp();  // nothing new: no edit
    EXPECT_EQ(text("Edit2"), "Ünïcode host");
    EXPECT_EQ(edits, (std::vector<std::string>{"10.0.0.5", "Ünïcode host"}));

    // A handler that catches up again from inside the edit does not start over.
    int depth = 0, deepest = 0;
    std::string port = "21";
    shell.addView<FieldView>("Edit8", port, [&] {
        deepest = std::max(deepest, ++depth);
        shell.catchUp();
        --depth;
    });
    type("Edit8", "2121");
    EXPECT_EQ(port, "2121");
    EXPECT_EQ(deepest, 1);
}

// The row-count rules of the string grids: only rows 0 .. RowCount-1 show, row 0 as the header
// while the grid has a fixed row.
TEST_F(Win32ShellTest, GridsShowTheirRowsAndHeader) {
    Grid grid(2, 2);
    grid.setCell(0, 0, "Addon");
    grid.setCell(1, 0, "Key");
    GridView& view = shell.addView<GridView>("StringGrid1", grid);
    HWND list = window.control("StringGrid1");
    const auto cell = [&](int row, int column) { return test::ListCellText(list, row, column); };
    const auto header = [&](int column) {
        wchar_t buffer[256] = {};
        LVCOLUMNW lc{};
        lc.mask = LVCF_TEXT;
        lc.pszText = buffer;
        lc.cchTextMax = 256;
        SendMessageW(list, LVM_GETCOLUMNW, column, reinterpret_cast<LPARAM>(&lc));
        return win::Narrow(buffer);
    };
    const auto rows = [&] { return test::ListRows(list); };
    const auto headerShown = [&] { return (GetWindowLongW(list, GWL_STYLE) & LVS_NOCOLUMNHEADER) == 0; };

    EXPECT_EQ(rows(), 1);  // RowCount 2: the header and one empty row
    EXPECT_TRUE(headerShown());
    EXPECT_EQ(header(0), "Addon");
    EXPECT_EQ(header(1), "Key");

    for (int r = 1; r <= 4; ++r) {
        grid.setCell(0, r, "\\AddOns\\a" + std::to_string(r) + ".pbo");
        grid.setCell(1, r, "key" + std::to_string(r));
    }
    grid.setRowCount(4);  // cell 4 stays written but does not show
    shell.catchUp();
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(cell(0, 0), "\\AddOns\\a1.pbo");
    EXPECT_EQ(cell(2, 1), "key3");
    EXPECT_EQ(view.shownRows(), 3);

    grid.setRowCount(1);  // the header becomes an ordinary row for good
    shell.catchUp();
    EXPECT_FALSE(headerShown());
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(cell(0, 0), "Addon");
    grid.setRowCount(3);
    shell.catchUp();
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(cell(2, 1), "key2");
}

TEST_F(Win32ShellTest, CheckListsShowTicksAndTakeTheUsers) {
    CheckList list;
    list.add("a.pbo", true);
    list.add("b.pbo", false);
    shell.addView<CheckListView>("CheckListBox2", list);
    HWND view = window.control("CheckListBox2");
    const auto ticked = [&](int row) {
        return ((SendMessageW(view, LVM_GETITEMSTATE, row, LVIS_STATEIMAGEMASK) & LVIS_STATEIMAGEMASK) >> 12) == 2;
    };
    ASSERT_EQ(SendMessageW(view, LVM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_TRUE(ticked(0));
    EXPECT_FALSE(ticked(1));

    // The user ticks the second row.
    LVITEMW state{};
    state.stateMask = LVIS_STATEIMAGEMASK;
    state.state = INDEXTOSTATEIMAGEMASK(2);
    SendMessageW(view, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
    EXPECT_TRUE(list.items()[1].checked);
    EXPECT_TRUE(list.items()[0].checked);

    list.clear();
    list.add("c.pbo", false);
    shell.catchUp();
    EXPECT_EQ(SendMessageW(view, LVM_GETITEMCOUNT, 0, 0), 1);
    EXPECT_FALSE(ticked(0));
    EXPECT_FALSE(list.items()[0].checked);  // catching up wrote no tick back
}

TEST_F(Win32ShellTest, ListsCountsAndMetersFollowTheirModels) {
    std::vector<std::string> lines{"a.zip", "b.zip"};
    int count = 7;
    PercentMeter meter;
    shell.addView<StringListView>("ListBox1", lines);
    shell.addView<CountView>("Edit5", count);
    shell.addView<MeterView>("AbMeter1", meter, shell.calls());
    HWND list = window.control("ListBox1");
    EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(text("Edit5"), "7");

    lines.push_back("c.zip");
    count = 0;
    shell.catchUp();
    EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(text("Edit5"), "0");

    // The worker's meter moves the bar without anyone catching up.
    shell.runWithEvents([&] {
        for (int p = 0; p <= 64; p += 8) meter = p;
    });
    EXPECT_EQ(SendMessageW(window.control("AbMeter1"), PBM_GETPOS, 0, 0), 64);
}

TEST_F(Win32ShellTest, ClosingAsksTheCloseSequenceAndWaitsForTheWork) {
    int asked = 0;
    bool allow = false;
    shell.onClose([&] {
        ++asked;
        return allow;
    });
    ShowWindow(window.handle(), SW_SHOWNOACTIVATE);
    SendMessageW(window.handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(IsWindow(window.handle()));
    EXPECT_TRUE(IsWindowVisible(window.handle()));
    // The end of the session closes the window as the user would.
    EXPECT_TRUE(SendMessageW(window.handle(), WM_QUERYENDSESSION, 0, 0));
    SendMessageW(window.handle(), WM_ENDSESSION, TRUE, 0);
    EXPECT_EQ(asked, 2);
    SendMessageW(window.handle(), WM_ENDSESSION, FALSE, 0);  // the session goes on after all
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(IsWindowVisible(window.handle()));

    // Closed while an operation's work runs: hidden at once, gone once the work has returned.
    allow = true;
    bool hiddenDuringWork = false;
    shell.runWithEvents([&] {
        SendMessageW(window.handle(), WM_CLOSE, 0, 0);
        hiddenDuringWork = !IsWindowVisible(window.handle()) && IsWindow(window.handle());
    });
    EXPECT_TRUE(hiddenDuringWork);
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(letRun());  // the program's loop ends
    EXPECT_EQ(window.handle(), nullptr);
}

TEST(Win32FolderChooser, AFolderThatDoesNotExistIsMadeAfterAYes) {
    const test::TempDir dir;
    std::vector<std::string> questions;
    bool answer = false;
    const auto confirm = [&](const std::string& question) {
        questions.push_back(question);
        return answer;
    };
    EXPECT_TRUE(AcceptChosenFolder(dir.str(), confirm));
    EXPECT_TRUE(questions.empty());

    const std::string missing = (dir.path() / "new" / "deeper").string();
    EXPECT_FALSE(AcceptChosenFolder(missing, confirm));
    EXPECT_FALSE(DirectoryExists(missing));
    answer = true;
    EXPECT_TRUE(AcceptChosenFolder(missing, confirm));
    EXPECT_TRUE(DirectoryExists(missing));
    EXPECT_EQ(questions, std::vector<std::string>(2, "The specified directory does not exist. Create it?"));
}

}  // namespace
}  // namespace quorvel::win32
