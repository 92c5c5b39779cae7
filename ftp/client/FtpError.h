#pragma once
// Failures of the FTP client engine, each with its kind, so a caller can tell a failure worth
// retrying (a reset, a timeout, a 4xx reply) from one that will not mend itself (a 5xx reply,
// a wrong password, a local file that cannot be written).
#include <string>

#include "util/Errors.h"

namespace quorvel {

enum class FtpFailure {
    Transient,      // the connection broke or timed out, or the host answered 4xx: try again
    Permanent,      // the host refused for good (5xx), or the request itself cannot work
    ResumeRefused,  // the host refused REST: start the download over from the beginning
    Cancelled,      // cancel() ended the operation
};

class FtpError : public Error {
public:
    FtpError(const std::string& text, FtpFailure kind) : Error(text), kind_(kind) {}
    FtpFailure kind() const { return kind_; }
    bool transient() const { return kind_ == FtpFailure::Transient; }
    bool cancelled() const { return kind_ == FtpFailure::Cancelled; }

private:
    FtpFailure kind_;
};

}  // namespace quorvel
