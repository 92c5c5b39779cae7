#include <windows.h>
#include <shellapi.h>

#include "util/Processes.h"
#include "util/platform/windows/WinText.h"

namespace quorvel {

std::int64_t CurrentProcessId() { return GetCurrentProcessId(); }

bool ProcessRuns(std::int64_t pid) {
    if (pid == GetCurrentProcessId()) return true;
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    // A process of another user cannot be opened but exists all the same.
    if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

std::string ProgramFolder() {
    std::wstring buffer(MAX_PATH, L'\0');
    while (true) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return ".";
        if (n < buffer.size()) {
            buffer.resize(n);
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    const auto separator = buffer.find_last_of(L"\\/");
    return separator == std::wstring::npos ? "." : win::Narrow(std::wstring_view(buffer).substr(0, separator));
}

bool CanWrite(const std::string& path) {
    // Asks for write access the way a writer would; a folder needs the right to add files.
    const DWORD attributes = GetFileAttributesW(win::Widen(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    const bool folder = attributes & FILE_ATTRIBUTE_DIRECTORY;
    if (!folder && (attributes & FILE_ATTRIBUTE_READONLY)) return false;
    const win::Handle handle(win::OpenExisting(path, folder ? FILE_ADD_FILE : GENERIC_WRITE));
    return static_cast<bool>(handle);
}

}  // namespace quorvel

namespace quorvel {

std::vector<std::string> ProgramArguments(int, char**) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; wide && i < count; ++i) arguments.push_back(win::Narrow(wide[i]));
    LocalFree(wide);
    return arguments;
}

}  // namespace quorvel
