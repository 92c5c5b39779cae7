// quorvel.exe itself: it starts, shows its window with the settings of its settings file, and a
// close of the window runs the close sequence (settings written, passwords protected) and ends
// the program.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "util/IniFile.h"
#include "util/platform/windows/WinText.h"

namespace quorvel {
namespace {

// Full path of the test's own executable from GetModuleFileNameW, cut after its last slash or
// backslash and joined with name. With no separator at all, find_last_of gives npos and npos + 1
// is 0, so name alone comes back.
std::wstring ProgramBeside(const wchar_t* name) {
    std::wstring self(MAX_PATH, L'\0');
    self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    return self.substr(0, self.find_last_of(L"\\/") + 1) + name;
}

// Carries the wanted process id into the EnumWindows callback and the matching window back out.
struct Found {
    DWORD process;
    HWND window = nullptr;
};

// The shown main window of that process; bounded wait.
HWND AwaitWindow(DWORD process) {
    // 600 rounds of 100 ms bound the wait to about a minute.
    for (int i = 0; i < 600; ++i) {
        Found found{process};
        EnumWindows(
            [](HWND hwnd, LPARAM param) -> BOOL {
                auto* f = reinterpret_cast<Found*>(param);
                DWORD owner = 0;
                GetWindowThreadProcessId(hwnd, &owner);
                wchar_t cls[64] = {};
                GetClassNameW(hwnd, cls, 64);
                // Windows of other processes, of another class or not yet visible are skipped;
                // returning FALSE stops the enumeration at the first match.
                if (owner != f->process || std::wstring(cls) != L"QuorvelMainWindow" || !IsWindowVisible(hwnd))
                    return TRUE;
                f->window = hwnd;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&found));
        if (found.window) return found.window;
        Sleep(100);
    }
    return nullptr;
}

TEST(QuorvelExe, ShowsItsWindowAndClosingRunsTheCloseSequence) {
    const test::TempDir dir;
    const std::string ini = (dir.path() / "quorvel.ini").string();
    // Port and password go in. After the close, the port must be kept, the password stored
    // starting with qvw1:, and a client address written that the file never held.
    dir.write("quorvel.ini", "[serverport]\nserverportLast=2121\n[serverpassword]\nserverpasswordLast=typed by hand\n");

    // The program finds its settings file through the environment it inherits.
    SetEnvironmentVariableW(L"QUORVEL_SETTINGS_FILE", win::Widen(ini).c_str());
    std::wstring command = L"\"" + ProgramBeside(L"quorvel.exe") + L"\"";
    STARTUPINFOW startup{sizeof(startup)};
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                        &startup, &process);
    // The child took its environment at creation, so the variable is cleared at once and does not
    // reach later tests.
    SetEnvironmentVariableW(L"QUORVEL_SETTINGS_FILE", nullptr);
    ASSERT_TRUE(started) << GetLastError();
    const win::Handle program(process.hProcess), thread(process.hThread);

    HWND window = AwaitWindow(process.dwProcessId);
    ASSERT_NE(window, nullptr) << "no window within a minute";
    wchar_t title[64] = {};
    GetWindowTextW(window, title, 64);
    EXPECT_EQ(win::Narrow(title), "Quorvel V1.");

    PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_EQ(WaitForSingleObject(program.get(), 60000), WAIT_OBJECT_0) << "the program did not end";
    // Preset to 1 so a failed GetExitCodeProcess does not read as a clean exit.
    DWORD status = 1;
    GetExitCodeProcess(program.get(), &status);
    EXPECT_EQ(status, 0u);

    const IniFile written = IniFile::Load(ini);
    EXPECT_EQ(written.read("serverport", "serverportLast"), "2121");
    EXPECT_EQ(written.read("serverpassword", "serverpasswordLast").value_or("").rfind("qvw1:", 0), 0u);
    EXPECT_EQ(written.read("clientadress", "clientadressLast"), "127.0.0.1");
}

}  // namespace
}  // namespace quorvel
