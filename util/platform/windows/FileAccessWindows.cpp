/*
 * Opens, creates, reads, writes, resizes and stamps files through system handles that are turned
 * into C runtime descriptors held by UniqueFd. Every open goes through Adopt, which reports a
 * failed open or a failed conversion as an error code in OpenedFile. Later calls recover the
 * system handle from the descriptor with HandleOf. Results are system error codes, with 0 meaning
 * success.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <random>

#include "util/FileAccess.h"
#include "util/platform/windows/WinText.h"

namespace quorvel {

namespace {

// Other openers may read, write, delete or rename the file at the same time.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Writes go out in pieces a DWORD can count.
constexpr std::size_t kMaxPiece = 1u << 30;

// The system handle becomes a C runtime descriptor, which owns it from then on.
OpenedFile Adopt(HANDLE handle, int flags) {
    // The error is taken at once, before any other call can change it.
    if (handle == INVALID_HANDLE_VALUE) return {UniqueFd(), static_cast<int>(GetLastError())};
    // _O_BINARY keeps the runtime from translating line ends.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (fd < 0) {
        // The conversion failed, so no descriptor owns the handle and it is closed here.
        CloseHandle(handle);
        return {UniqueFd(), ERROR_TOO_MANY_OPEN_FILES};
    }
    return {UniqueFd(fd), 0};
}

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

}  // namespace

OpenedFile OpenForReading(const std::string& path) {
    return Adopt(CreateFileW(win::Widen(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr),
                 _O_RDONLY);
}

OpenedFile OpenForWriting(const std::string& path, bool truncate) {
    // With truncate, the file is emptied or created; without it, the file is opened or created and
    // its content kept.
    return Adopt(CreateFileW(win::Widen(path).c_str(), GENERIC_WRITE, kShareAll, nullptr,
                             truncate ? CREATE_ALWAYS : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr),
                 0);
}

OpenedFile CreateUniqueFile(std::string& pathTemplate) {
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    constexpr std::size_t kRandomChars = 6;
    constexpr int kTries = 100;
    // The template must end in six X, as in "logXXXXXX"; otherwise it is left untouched and an
    // invalid-parameter error is returned.
    if (pathTemplate.size() < kRandomChars ||
        pathTemplate.compare(pathTemplate.size() - kRandomChars, kRandomChars, "XXXXXX") != 0)
        return {UniqueFd(), ERROR_INVALID_PARAMETER};
    thread_local std::mt19937 random{std::random_device{}()};
    // sizeof counts the terminating null, so the top index is sizeof - 2, which is 61 for the 62
    // letters and digits.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kChars - 2);
    for (int attempt = 0; attempt < kTries; ++attempt) {
        // Overwrites the last six characters on each attempt, so on return the template holds the
        // last name tried, which is the created path on success.
        for (std::size_t i = pathTemplate.size() - kRandomChars; i < pathTemplate.size(); ++i)
            pathTemplate[i] = kChars[pick(random)];
        OpenedFile file = Adopt(CreateFileW(win::Widen(pathTemplate).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll,
                                            nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr),
                                0);
        // Only a name collision leads to another try; success and any other error return at once.
        if (file.fd || (file.error != ERROR_FILE_EXISTS && file.error != ERROR_ALREADY_EXISTS)) return file;
    }
    // Reached only after 100 collisions in a row.
    return {UniqueFd(), ERROR_FILE_EXISTS};
}

std::int64_t ReadAt(int fd, void* buffer, std::size_t size, std::uint64_t offset, int& error) {
    OVERLAPPED at{};
    // The 64-bit offset is split into the OVERLAPPED halves, so each read states its own position.
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    // Reads at most kMaxPiece bytes, so a caller must loop for more; returns the count, 0 at end
    // of file, or -1 with the error set.
    if (ReadFile(HandleOf(fd), buffer, static_cast<DWORD>(std::min(size, kMaxPiece)), &got, &at)) return got;
    const DWORD code = GetLastError();
    if (code == ERROR_HANDLE_EOF) return 0;
    error = static_cast<int>(code);
    return -1;
}

int WriteAll(int fd, const void* data, std::size_t size) {
    auto bytes = static_cast<const char*>(data);
    while (size > 0) {
        DWORD written = 0;
        if (!WriteFile(HandleOf(fd), bytes, static_cast<DWORD>(std::min(size, kMaxPiece)), &written, nullptr))
            return static_cast<int>(GetLastError());
        // A write that succeeds with 0 bytes is reported as disk full, which keeps the loop from
        // running forever.
        if (written == 0) return ERROR_DISK_FULL;
        bytes += written;
        size -= written;
    }
    return 0;
}

std::int64_t SizeOfOpenFile(int fd, int& error) {
    LARGE_INTEGER size{};
    if (GetFileSizeEx(HandleOf(fd), &size)) return size.QuadPart;
    error = static_cast<int>(GetLastError());
    return -1;
}

int ResizeOpenFile(int fd, std::int64_t size) {
    LARGE_INTEGER to{};
    to.QuadPart = size;
    // The file pointer is left at the new end.
    if (!SetFilePointerEx(HandleOf(fd), to, nullptr, FILE_BEGIN) || !SetEndOfFile(HandleOf(fd)))
        return static_cast<int>(GetLastError());
    return 0;
}

int SetOpenFileTimes(int fd, std::int64_t accessed, std::int64_t modified) {
    auto filetime = [](std::int64_t seconds) {
        // Whole seconds since 1970 become file ticks through FileTimeFromUnix and are split into
        // halves; the creation time is left alone.
        const FileTime ticks = FileTimeFromUnix(std::timespec{static_cast<std::time_t>(seconds), 0});
        return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    };
    const FILETIME access = filetime(accessed), write = filetime(modified);
    return SetFileTime(HandleOf(fd), nullptr, &access, &write) ? 0 : static_cast<int>(GetLastError());
}

}  // namespace quorvel
