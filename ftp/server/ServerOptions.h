#pragma once
#include <chrono>

namespace quorvel::ftpserver {

// Time limits of the FTP server, settable so that tests need not wait for the defaults.
struct ServerOptions {
    std::chrono::milliseconds dataTimeout{60'000};   // a data connection to open, a stalled transfer
    std::chrono::milliseconds replyTimeout{60'000};  // a reply the client does not take in
};

}  // namespace quorvel::ftpserver
