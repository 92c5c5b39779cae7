#pragma once
// Failures carry the system's own texts; they are caught once, at the window's or the CLI's edge.
#include <stdexcept>
#include <string>

namespace quorvel {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The operating system's text for an error number (thread-safe).
std::string SystemErrorText(int code);

// "System Error.  Code: %d." + line break + the system's text for the code;
// "A call to an OS function failed" when there is no code.
std::string OSErrorMessage(int code);
[[noreturn]] void RaiseOSError(int code);
[[noreturn]] void RaiseLastOSError();  // from errno; on Windows from GetLastError()
// The code RaiseLastOSError would raise.
int LastOSError();

// The code for the C library's last failure in the system's own numbering: errno on POSIX; on
// Windows the system's code that the C runtime keeps beside its errno (which has other numbers).
int LastCRuntimeError();

// The code of the system's "invalid argument" (EINVAL; ERROR_INVALID_PARAMETER on Windows).
#ifdef _WIN32
inline constexpr int kInvalidArgumentCode = 87;
#else
inline constexpr int kInvalidArgumentCode = 22;
#endif

// "Cannot open file "%s". %s"
std::string FileOpenErrorMessage(const std::string& path, int code);

}  // namespace quorvel
