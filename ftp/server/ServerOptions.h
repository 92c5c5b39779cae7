#pragma once
#include <chrono>
#include <cstddef>

namespace quorvel::ftpserver {

// Every limit of the FTP server, with the defaults a host on the internet needs. Tests shorten
// the times; `quorvel-cli serve` takes an option for each.
struct ServerOptions {
    std::chrono::milliseconds dataTimeout{60'000};   // a data connection to open, a stalled transfer
    std::chrono::milliseconds replyTimeout{60'000};  // a reply the client does not take in
    // No command for this long: 421 and the connection is closed. Before login, the shorter limit.
    std::chrono::milliseconds idleTimeout{300'000};
    std::chrono::milliseconds loginTimeout{60'000};
    // Connections at once, in all and from one address; one more is answered 421 and closed.
    std::size_t maxConnections = 1000;
    std::size_t maxPerAddress = 200;  // room for many players behind one router
    // The pause before the reply to a failed login, once for every failure from the same address
    // since its last good login (up to kMaxFailedLoginPauses), so that reconnecting gains nothing.
    std::chrono::milliseconds failedLoginDelay{1'000};
};

inline constexpr int kMaxFailedLoginPauses = 5;

}  // namespace quorvel::ftpserver
