#include "util/Errors.h"

#include <cerrno>
#include <cstring>

namespace quorvel {

#ifndef _WIN32  // the Windows texts come from util/platform/windows
namespace {
// strerror_r comes in two flavours; both are handled so the text never comes from a shared buffer.
[[maybe_unused]] const char* Pick(int result, const char* buffer) { return result == 0 ? buffer : "Unknown error"; }
[[maybe_unused]] const char* Pick(const char* result, const char*) { return result; }
}  // namespace

std::string SystemErrorText(int code) {
    char buffer[256] = {};
    return Pick(strerror_r(code, buffer, sizeof buffer), buffer);
}

#endif

std::string OSErrorMessage(int code) {
    if (code == 0) return "A call to an OS function failed";
    return "System Error.  Code: " + std::to_string(code) + ".\n" + SystemErrorText(code);
}

void RaiseOSError(int code) { throw Error(OSErrorMessage(code)); }

#ifndef _WIN32
void RaiseLastOSError() { RaiseOSError(errno); }

int LastOSError() { return errno; }

int LastCRuntimeError() { return errno; }
#endif

std::string FileOpenErrorMessage(const std::string& path, int code) {
    return "Cannot open file \"" + path + "\". " + SystemErrorText(code);
}

}  // namespace quorvel
