/*
 * Windows versions of the date helpers, built on the CRT's localtime_s, gmtime_s and _mkgmtime.
 */
#include <windows.h>

#include <cstdio>

#include "util/DateTime.h"
#include "util/Errors.h"
#include "util/platform/windows/WinText.h"

namespace quorvel {

bool LocalFieldsOf(std::time_t t, std::tm& fields) { return localtime_s(&fields, &t) == 0; }
bool UtcFieldsOf(std::time_t t, std::tm& fields) { return gmtime_s(&fields, &t) == 0; }

long LocalOffsetFromUtc(std::time_t t) {
    std::tm local{};
    if (localtime_s(&local, &t) != 0) return 0;
    // Reading the local fields back as if they were UTC gives the offset: at UTC+2, 12:00 UTC
    // reads 14:00, which as UTC lies 7200 seconds later.
    const std::time_t asUtc = _mkgmtime(&local);
    return asUtc == -1 ? 0 : static_cast<long>(asUtc - t);
}

std::time_t LocalReadingAsUtc(std::time_t t) {
    std::tm fields{};
    if (localtime_s(&fields, &t) != 0) return t;
    const std::time_t utc = _mkgmtime(&fields);
    // When either step fails, the time comes back unchanged.
    return utc == -1 ? t : utc;
}

DateTime GetFileModifiedDate(const std::string& path) {
    // Opened for reading, so that a file the user may not read fails as on POSIX.
    const win::Handle file(win::OpenExisting(path, GENERIC_READ));
    if (!file) RaiseLastOSError();
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.get(), &info)) RaiseLastOSError();
    // A folder has no date the caller can use here, so it is refused as access denied.
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RaiseOSError(ERROR_ACCESS_DENIED);
    return FileTimeToDateTime(win::Ticks(info.ftLastWriteTime));
}

std::string LongTimeNow() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char text[16];
    // Sixteen bytes hold HH:MM:SS and its terminating NUL.
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", now.wHour, now.wMinute, now.wSecond);
    return text;
}

}  // namespace quorvel
