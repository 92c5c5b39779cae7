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
}  // namespace

std::string FileMD5Hex(const std::string& path) {
    const std::atomic<bool> never{false};
    return FileMD5Hex(path, never);
}

std::string FileMD5Hex(const std::string& path, const std::atomic<bool>& cancel) {
    const win::Handle file(CreateFileW(win::Widen(path).c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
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
