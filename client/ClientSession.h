#pragma once
// The client's connection (the FTP client engine) and its transfer state, owned by the window
// or the CLI for the life of the process.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/PassiveHosts.h"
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
    // The pauses before each new try of a download that failed in a way that may mend itself;
    // their count is the number of retries.
    std::vector<std::chrono::milliseconds> retryPauses{std::chrono::seconds(1), std::chrono::seconds(4),
                                                       std::chrono::seconds(15)};
    TransferState& transfer() { return transfer_; }

    // Where hosts that need passive mode are remembered; none until set.
    void setPassiveHosts(PassiveHosts hosts) { passiveHosts_ = std::move(hosts); }
    // Before connect(): start passive with a host remembered as needing it.
    void applyRememberedPassive();
    // After a transfer: remember the host when active mode just failed with it.
    void rememberPassiveIfNeeded();

private:
    std::unique_ptr<FtpClient> ftp_;
    TransferState transfer_;
    PassiveHosts passiveHosts_;
    bool rememberedPassive_ = false;  // the connected host is already remembered
};

}  // namespace quorvel
