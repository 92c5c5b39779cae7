#pragma once
// The small socket layer under the FTP server: addresses, a stop signal that every blocking wait
// also watches, and waits bounded in time. Sockets are non-blocking; nothing here blocks without
// also watching the stop signal.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/socket.h>

#include "util/UniqueFd.h"

namespace quorvel::ftpserver {

struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;

    int family() const { return storage.ss_family; }
    std::string host() const;  // numeric text, "127.0.0.1" or "::1"
    std::uint16_t port() const;
    void setPort(std::uint16_t port);
    // Same IP address (the port is not compared).
    bool sameHost(const SocketAddress& other) const;

    static SocketAddress Any(int family, std::uint16_t port);
    // Numeric text of the given family; false when it is not an address of that family.
    static bool Parse(int family, const std::string& host, std::uint16_t port, SocketAddress& out);
    static SocketAddress LocalOf(int fd);
    static SocketAddress PeerOf(int fd);
};

// Raised once, seen by every wait until reset: "Stop Server" wakes every connection thread.
class StopSignal {
public:
    StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    void raise();
    void reset();
    bool raised() const;
    int fd() const { return fd_.get(); }

private:
    UniqueFd fd_;
    std::atomic<bool> raised_{false};  // cheap to test inside busy loops
};

enum class WaitResult { Ready, Timeout, Stopped };

// Waits for `events` (POLLIN, POLLOUT) on `fd`, for the stop signal, or for `timeout`
// (zero or negative: no limit).
WaitResult WaitFor(int fd, short events, const StopSignal& stop, std::chrono::milliseconds timeout);

void SetNonBlocking(int fd);

// Writes all of `data`; false when the peer went away, the stop signal came or the writes
// stalled for `timeout`.
bool SendAll(int fd, std::string_view data, const StopSignal& stop, std::chrono::milliseconds timeout);

// A listening socket on `address`; on failure an empty descriptor and errno set.
UniqueFd OpenListener(const SocketAddress& address, int backlog);

}  // namespace quorvel::ftpserver
