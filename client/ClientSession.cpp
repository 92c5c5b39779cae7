// Placeholder so that everything links while this is being built; replaced by the real code.
#include "client/ClientSession.h"
#include "util/Errors.h"

namespace quorvel {

namespace {
[[noreturn]] void NotBuilt() { throw Error("not built yet"); }
}  // namespace

class FtpClient {};
ClientSession::ClientSession() : ftp_(std::make_unique<FtpClient>()) {}
ClientSession::~ClientSession() = default;
FtpClient& ClientSession::ftp() { return *ftp_; }
}  // namespace quorvel
