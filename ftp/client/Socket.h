#pragma once
// The client's small socket layer: IPv4 TCP sockets owned by one RAII type, with every wait
// bounded by a deadline. Only the FTP client engine uses it.
#include <netinet/in.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel::ftpclient {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::milliseconds;

class Socket {
public:
    Socket() = default;
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() { close(); }
    Socket(Socket&& other) noexcept : fd_(other.release()) {}
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    int fd() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void close();
    int release();

private:
    int fd_ = -1;
};

// Resolves `host` (a name or a dotted IPv4 address) and connects within `timeout`.
// Throws Error with the reason when no address can be reached.
Socket ConnectTcp(const std::string& host, int port, Milliseconds timeout);
Socket ConnectTcp(const sockaddr_in& address, Milliseconds timeout);

// A listening socket on `local` with a port chosen by the system.
Socket ListenOn(in_addr local);
// The connection that arrives within `timeout`, or an invalid socket when none does.
Socket AcceptWithin(const Socket& listener, Milliseconds timeout);

sockaddr_in LocalAddress(const Socket& socket);
sockaddr_in PeerAddress(const Socket& socket);
std::string AddressText(const sockaddr_in& address);  // "127.0.0.1:21"

enum class Ready { Timeout, First, Second };
// Waits until `first` (or else `second`, when valid) can be read, at most until `deadline`.
Ready WaitReadable(const Socket& first, const Socket* second, Clock::time_point deadline);

// Sends every byte; throws Error when the peer is gone.
void SendAll(const Socket& socket, std::string_view bytes);
// One read of at most `size` bytes: the count, 0 at the end of the stream; throws on failure.
std::size_t ReadSome(const Socket& socket, char* buffer, std::size_t size);

// The system's text for an error number.
std::string ErrorText(int code);

}  // namespace quorvel::ftpclient
