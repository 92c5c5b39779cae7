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

// "Cannot open file "%s". %s"
std::string FileOpenErrorMessage(const std::string& path, int code);

}  // namespace quorvel
