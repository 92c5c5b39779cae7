/*
 * Treats any reparse point as a symbolic link, and gives false when the attributes cannot be read.
 */
#include <windows.h>

#include "util/RealPath.h"
#include "util/platform/windows/WinText.h"

namespace quorvel {

bool IsSymbolicLink(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(win::Widen(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace quorvel
