#include "util/Errors.h"

#include <cerrno>
#include <cstring>

namespace quorvel {

std::string OSErrorMessage(int code) {
    if (code == 0) return "A call to an OS function failed";
    return "System Error.  Code: " + std::to_string(code) + ".\n" + std::strerror(code);
}

void RaiseOSError(int code) { throw Error(OSErrorMessage(code)); }

void RaiseLastOSError() { RaiseOSError(errno); }

std::string FileOpenErrorMessage(const std::string& path, int code) {
    return "Cannot open file \"" + path + "\". " + std::strerror(code);
}

}  // namespace quorvel
