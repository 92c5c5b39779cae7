/*
 * Computes the MD5 of a file's content as upper-case hex, reading 128 KiB at a time. It also gives
 * facts for plain files on disk: size, last write and change times in nanoseconds since 1970,
 * volume and index. FileHasher keeps one buffer across calls and returns the digest together with
 * the facts. The FileMD5Hex functions use a fresh buffer each time. Each check of the cancel flag
 * is made before a read and throws Error("cancelled"), and a failed open throws an Error made by
 * FileOpenErrorMessage.
 */
#include <windows.h>

#include <vector>

#include "util/Digest.h"
#include "util/Errors.h"
#include "util/FileMD5.h"
#include "util/platform/windows/WinText.h"

namespace quorvel {

namespace {
constexpr DWORD kReadBuffer = 128 * 1024;

[[noreturn]] void FailOpen(const std::string& path, DWORD code) {
    throw Error(FileOpenErrorMessage(path, static_cast<int>(code)));
}

// File times count 100-nanosecond steps from 1601.
std::int64_t Nanoseconds(std::int64_t ticks) { return (ticks - 116444736000000000LL) * 100; }

// Facts of an open file; none for anything but a plain file on disk.
std::optional<FileFacts> FactsOf(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_BASIC_INFO times{};
    // The checks run in order, so a device or a folder is refused before the second query; the
    // change time comes only from FileBasicInfo.
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        !GetFileInformationByHandleEx(file, FileBasicInfo, &times, sizeof times))
        return std::nullopt;
    return FileFacts{(static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
                     Nanoseconds(times.LastWriteTime.QuadPart), Nanoseconds(times.ChangeTime.QuadPart),
                     info.dwVolumeSerialNumber,
                     (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// All sharing is allowed, and the sequential-scan hint suits the one front-to-back pass.
HANDLE OpenForReading(const std::string& path) {
    return CreateFileW(win::Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}
}  // namespace

// The platform's digest is made anew for every file; nothing is kept between files.
struct FileHasher::Digest {};

// The buffer is sized once and reused by every hash call.
FileHasher::FileHasher() : digest_(std::make_unique<Digest>()), buffer_(kReadBuffer) {}
FileHasher::~FileHasher() = default;

HashedFile FileHasher::hash(const std::string& path, const std::atomic<bool>& cancel) {
    const win::Handle file(OpenForReading(path));
    if (!file) FailOpen(path, GetLastError());
    const auto facts = FactsOf(file.get());
    // A file that is not on disk or has no facts fails as if opening it had failed with an
    // invalid-parameter code.
    if (!facts) FailOpen(path, ERROR_INVALID_PARAMETER);

    quorvel::Digest md5(DigestKind::Md5);
    for (;;) {
        if (cancel.load(std::memory_order_relaxed)) throw Error("cancelled");
        DWORD n = 0;
        // A failed read raises the system error; a read of 0 bytes ends the loop.
        if (!ReadFile(file.get(), buffer_.data(), static_cast<DWORD>(buffer_.size()), &n, nullptr)) RaiseLastOSError();
        if (n == 0) break;
        md5.update(buffer_.data(), n);
    }
    // The facts were taken before reading, so they describe the file as it was opened.
    return {HexUpper(md5.finish()), *facts};
}

std::optional<FileFacts> FileFactsOf(const std::string& path) {
    const win::Handle file(win::OpenExisting(path, FILE_READ_ATTRIBUTES));
    // Opened for attributes only, so a folder opens but FactsOf then refuses it.
    return file ? FactsOf(file.get()) : std::nullopt;
}

std::string FileMD5Hex(const std::string& path) {
    // A flag that nothing sets, so the hash runs to the end.
    const std::atomic<bool> never{false};
    return FileMD5Hex(path, never);
}

std::string FileMD5Hex(const std::string& path, const std::atomic<bool>& cancel) {
    const win::Handle file(OpenForReading(path));
    if (!file) FailOpen(path, GetLastError());
    // Only a plain file on disk has content of its own to hash (not a device such as NUL or COM1).
    if (GetFileType(file.get()) != FILE_TYPE_DISK) FailOpen(path, ERROR_INVALID_PARAMETER);

    Digest md5(DigestKind::Md5);
    std::vector<unsigned char> buffer(kReadBuffer);
    for (;;) {
        if (cancel.load(std::memory_order_relaxed)) throw Error("cancelled");
        DWORD n = 0;
        if (!ReadFile(file.get(), buffer.data(), kReadBuffer, &n, nullptr)) RaiseLastOSError();
        if (n == 0) break;
        md5.update(buffer.data(), n);
    }
    return HexUpper(md5.finish());
}

}  // namespace quorvel
