#include <windows.h>

#include <cstdio>

#include "util/DateTime.h"
#include "util/Errors.h"
#include "util/platform/windows/WinText.h"

namespace quorvel {

DateTime GetFileModifiedDate(const std::string& path) {
    // Opened for reading, so that a file the user may not read fails as on POSIX.
    const win::Handle file(win::OpenExisting(path, GENERIC_READ));
    if (!file) RaiseLastOSError();
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.get(), &info)) RaiseLastOSError();
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RaiseOSError(ERROR_ACCESS_DENIED);
    return FileTimeToDateTime(win::Ticks(info.ftLastWriteTime));
}

std::string LongTimeNow() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", now.wHour, now.wMinute, now.wSecond);
    return text;
}

}  // namespace quorvel
