/*
 * Identifies a file or folder by its volume serial number and 64-bit file index, read through a
 * handle, so two paths to one file give equal values; the result is nullopt when the path cannot
 * be opened or queried.
 */
#include <windows.h>

#include "util/FileIdentity.h"
#include "util/platform/windows/WinText.h"

namespace quorvel {

std::optional<FileIdentity> IdentityOf(const std::string& path) {
    const win::Handle handle(win::OpenExisting(path, FILE_READ_ATTRIBUTES));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!handle || !GetFileInformationByHandle(handle.get(), &info)) return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace quorvel
