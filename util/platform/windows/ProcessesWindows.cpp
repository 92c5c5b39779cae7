/*
 * Tells whether a process id belongs to a running process, and gives the program's arguments as
 * UTF-8 taken from the wide command line.
 */
#include <windows.h>
#include <shellapi.h>

#include "util/Processes.h"
#include "util/platform/windows/WinText.h"

namespace quorvel {

std::int64_t CurrentProcessId() { return GetCurrentProcessId(); }

bool ProcessRuns(std::int64_t pid) {
    // The program's own id counts as running without opening it.
    if (pid == GetCurrentProcessId()) return true;
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    // A process of another user cannot be opened but exists all the same.
    if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
    // A zero-time wait gives a timeout while the process still runs and a signal once it has
    // ended.
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

}  // namespace quorvel

namespace quorvel {

// argc and argv are not used; the wide command line is split instead and the program name at index
// 0 is skipped, and a failed split gives no arguments.
std::vector<std::string> ProgramArguments(int, char**) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; wide && i < count; ++i) arguments.push_back(win::Narrow(wide[i]));
    LocalFree(wide);
    return arguments;
}

}  // namespace quorvel
