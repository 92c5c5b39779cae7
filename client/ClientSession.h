#pragma once
// The client's connection (the FTP client engine) and its transfer state, owned by the window
// or the CLI for the life of the process.
#include <cstdint>
#include <memory>
#include <string>

#include "util/DateTime.h"

namespace quorvel {

struct TransferState {
    bool TransferInProgress = false;
    std::int64_t ExpectedSize = 0;  // 64-bit: no size shows as its low 32 bits
    std::string CurrentDownloadName;
    double TransferStart = 0;       // steady-clock seconds
};

class FtpClient;  // ftp/FtpClient.h

class ClientSession {
public:
    ClientSession();
    ~ClientSession();  // aborts a running transfer, then disconnects
    ClientSession(const ClientSession&) = delete;
    ClientSession& operator=(const ClientSession&) = delete;

    FtpClient& ftp();
    TransferState& transfer() { return transfer_; }

private:
    std::unique_ptr<FtpClient> ftp_;
    TransferState transfer_;
};

}  // namespace quorvel
